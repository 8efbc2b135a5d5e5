#!/usr/bin/env bash
# The Standalone starts under a virtual display, shows the editor drawn in its
# window as its reviewed picture shows it, keeps running, and quits cleanly
# when asked (JUCE quits its message loop on SIGINT). It is started and quit
# 10 times (50 with TWL_VALIDATION_SOAK=1) by one user: each start reads the
# settings the last quit wrote.
# Usage: check-standalone.sh EXECUTABLE REFERENCE_FOLDER X11_INPUT
#   X11_INPUT: the build's twl_x11_input, which parks the pointer off the
#   window (no hover in the picture)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${TWL_CHECK_ON_XVFB:-}" ]; then
  exec env TWL_CHECK_ON_XVFB=1 "$here/../with-xvfb.sh" 1024x768x24 "$0" "$@"
fi
source "$here/editor-window.sh"
app=$1
references=$2
x11_input=$3
runs=10
[ "${TWL_VALIDATION_SOAK:-}" = 1 ] && runs=50
# The first run stays up this long before it is asked to quit.
run_for=5
# Its settings and preset files go to a scratch home, not the user's.
home=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
"$x11_input" pointer 1023 767
for run in $(seq 1 "$runs"); do
  started=$(date +%s)
  HOME=$home XDG_CONFIG_HOME=$home/.config "$app" &
  pid=$!
  # A fresh user's editor: UIScale 100, the advanced pane closed.
  if ! window=$(editor_window "$pid" 534x404 60); then
    echo "run $run: the Standalone showed no drawn 534x404 editor"
    exit 1
  fi
  matches_reference "$window" "$references/standalone_editor.png" 60 || { echo "run $run"; exit 1; }
  while [ "$run" -eq 1 ] && [ $(( $(date +%s) - started )) -lt "$run_for" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the Standalone ended by itself after $(( $(date +%s) - started ))s instead of running until asked to quit"
      pid=
      exit 1
    fi
    sleep 0.2
  done
  if ! stop_cleanly "$pid" 10; then
    pid=
    echo "run $run: the Standalone did not quit within 10 s of SIGINT"
    exit 1
  fi
  pid=
  if [ "$stop_status" -ne 0 ]; then
    echo "run $run: the Standalone exited with status $stop_status"
    exit 1
  fi
  echo "run $run: the editor is window $window; quit with status 0 after $(( $(date +%s) - started ))s"
done
echo "the Standalone started $runs times under Xvfb, showed the editor as reviewed and quit with status 0"
