#!/usr/bin/env bash
# check-exports.sh <shared library> <list file>: every line of the list (a demangled symbol as
# `nm -C -D --defined-only` prints it, without address and type) must be defined and exported by
# the library. Lines starting with '#' and empty lines are skipped. Prints what is missing.
set -euo pipefail
lib=$1
list=$2
exported=$(nm -C -D --defined-only "$lib" | cut -d' ' -f3-)
missing=0
while IFS= read -r symbol; do
  case "$symbol" in ''|'#'*) continue ;; esac
  if ! grep -qxF -- "$symbol" <<<"$exported"; then
    echo "not exported: $symbol"
    missing=1
  fi
done <"$list"
exit $missing
