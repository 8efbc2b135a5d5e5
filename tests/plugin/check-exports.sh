#!/usr/bin/env bash
# A plug-in module exports its host entry points and nothing else.
# Usage: check-exports.sh MODULE.so SYMBOL...
set -euo pipefail
module=$1
shift
actual=$(nm -D --defined-only "$module" | awk '{ print $NF }' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$actual" != "$expected" ]; then
  echo "exports of $module differ from the host entry points"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports of $(basename "$module"): $(echo $actual)"
