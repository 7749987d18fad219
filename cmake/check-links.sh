#!/usr/bin/env bash
# check-links.sh <file> <pattern> [<file> <pattern>]...: for each pair, no library that the file
# loads (its whole `ldd` list, so also what its libraries load in turn) may match the extended
# regular expression <pattern>. Prints each library that does.
set -euo pipefail
if [ $# -eq 0 ] || [ $(($# % 2)) -ne 0 ]; then
  echo "usage: check-links.sh <file> <pattern> [<file> <pattern>]..." >&2
  exit 2
fi
failed=0
while [ $# -gt 0 ]; do
  file=$1 pattern=$2
  shift 2
  loaded=$(ldd "$file" | awk '{print $1}')
  if [ -z "$loaded" ]; then
    echo "$file: ldd lists nothing"
    failed=1
    continue
  fi
  while IFS= read -r library; do
    echo "$file loads $library"
    failed=1
  done < <(grep -E -- "$pattern" <<<"$loaded" || true)
done
exit $failed
