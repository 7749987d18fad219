#!/usr/bin/env bash
# check-defined-once.sh <shared library>...: no strong symbol (code, data; not a weak or inline
# one) is defined and exported by two of the libraries, so that what one of them keeps (a
# registry, a queue, a hook) cannot exist twice in a process that loads them all. Prints each
# symbol defined twice with the libraries that define it. The bounds that the linker makes for a
# library's own sections (__start_<section>, __stop_<section>) are each library's own.
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: check-defined-once.sh <shared library>..." >&2
  exit 2
fi
twice=$(for library in "$@"; do
          nm -D --defined-only "$library" |
            awk -v lib="$library" '$2 ~ /^[BDGRST]$/ && $3 !~ /^__(start|stop)_/ {print $3, lib}'
        done | sort | awk '$1 == last {print; print prev} {last = $1; prev = $0}' | sort -u)
if [ -n "$twice" ]; then
  echo "defined twice:"
  echo "$twice"
  exit 1
fi
