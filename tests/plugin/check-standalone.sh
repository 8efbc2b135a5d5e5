#!/usr/bin/env bash
# The Standalone starts under a virtual display, shows the editor drawn in its
# window, keeps running, and quits cleanly when asked (JUCE quits its message
# loop on SIGINT).
# Usage: check-standalone.sh EXECUTABLE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${TWL_CHECK_ON_XVFB:-}" ]; then
  exec env TWL_CHECK_ON_XVFB=1 "$here/../with-xvfb.sh" 1024x768x24 "$0" "$@"
fi
source "$here/editor-window.sh"
app=$1
run_for=5
# Its settings and preset files go to a scratch home, not the user's.
home=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
started=$(date +%s)
HOME=$home XDG_CONFIG_HOME=$home/.config "$app" &
pid=$!
# A fresh user's editor: UIScale 100, the advanced pane closed.
if ! window=$(editor_window "$pid" 534x404 60); then
  echo "the Standalone showed no drawn 534x404 editor"
  exit 1
fi
echo "the editor is window $window"
while [ $(( $(date +%s) - started )) -lt "$run_for" ]; do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the Standalone ended by itself after $(( $(date +%s) - started ))s instead of running until asked to quit"
    pid=
    exit 1
  fi
  sleep 0.2
done
if ! stop_cleanly "$pid" 10; then
  pid=
  echo "the Standalone did not quit within 10 s of SIGINT"
  exit 1
fi
pid=
elapsed=$(( $(date +%s) - started ))
if [ "$stop_status" -ne 0 ]; then
  echo "the Standalone exited with status $stop_status"
  exit 1
fi
echo "the Standalone ran ${elapsed}s under Xvfb, showed the editor and quit with status 0"
