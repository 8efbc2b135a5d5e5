#!/usr/bin/env bash
# Ardour's VST3 scanner loads the bundle the way the DAW does before offering
# it: the plug-in must be found. Skips (77) where Ardour is not installed.
set -euo pipefail
bundle=$(readlink -f "$1")
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$scanner" ] || { echo "no $scanner: skipped"; exit 77; }
# The scanner writes its cache under HOME: a scratch one keeps the user's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
output=$(HOME="$scratch" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f "$bundle" 2>&1) || {
  echo "$output"; echo "the scanner failed"; exit 1; }
echo "$output"
grep -q "Found Plugin" <<<"$output" || { echo "the scanner found no plug-in in $bundle"; exit 1; }
