#!/usr/bin/env bash
# Fails unless the shared library defines exactly the named dynamic symbols.
#   check_exports.sh <library.so> <name>...
set -euo pipefail
library="$1"
shift
actual="$(nm -D --defined-only "$library" | awk 'NF == 3 && $2 != "A" {print $3}' | sort)"
expected="$(printf '%s\n' "$@" | sort)"
if [ "$actual" != "$expected" ]; then
  echo "$library defines:"; echo "$actual"; echo "expected:"; echo "$expected"
  exit 1
fi
