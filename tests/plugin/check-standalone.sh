#!/usr/bin/env bash
# The Standalone starts under a virtual display, keeps running, and quits
# cleanly when asked (JUCE quits its message loop on SIGINT).
# Usage: check-standalone.sh EXECUTABLE
set -euo pipefail
app=$1
run_for=5
started=$(date +%s)
status=0
# Its settings and preset files go to a scratch home, not the user's.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home "$(dirname "$0")/../with-xvfb.sh" 1024x768x24 \
  timeout --preserve-status -s INT -k 10 "$run_for" "$app" || status=$?
elapsed=$(( $(date +%s) - started ))
if [ "$status" -ne 0 ]; then
  echo "the Standalone exited with status $status"
  exit 1
fi
if [ "$elapsed" -lt $(( run_for - 1 )) ]; then
  echo "the Standalone ended by itself after ${elapsed}s instead of running until asked to quit"
  exit 1
fi
echo "the Standalone ran ${elapsed}s under Xvfb and quit with status 0"
