#!/usr/bin/env bash
# A plug-in module exports exactly the given symbols (C++ names demangled,
# e.g. "BinaryData::getNamedResource(char const*, int&)"), nothing more.
# Usage: check-exports.sh MODULE.so SYMBOL...
set -euo pipefail
module=$1
shift
# Address, type, then the name, which may hold spaces.
actual=$(nm -D --defined-only --demangle "$module" | cut -d' ' -f3- | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$actual" != "$expected" ]; then
  echo "exports of $module differ from the expected ones"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports of $(basename "$module"):"
echo "$actual"
