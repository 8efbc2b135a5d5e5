#!/usr/bin/env bash
# Runs a command with openbox managing the windows of $DISPLAY, as on a
# desktop: windows are placed, moved, resized and focused by the window
# manager, and the command's own requests go through it. The command sees
# TWL_EXPECT_WINDOW_MANAGER=1.
# Usage: with-window-manager.sh COMMAND [ARGS...]   (status 77: no openbox)
set -euo pipefail
command -v openbox >/dev/null || { echo "no openbox: the run is skipped"; exit 77; }
command -v xprop >/dev/null || { echo "no xprop: the run is skipped"; exit 77; }
scratch=$(mktemp -d)
wm=
cleanup() {
  if [ -n "$wm" ]; then
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
# Its default configuration, not the user's.
HOME=$scratch XDG_CONFIG_HOME=$scratch/config openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
wm=$!
# It has taken the display once it announces itself on the root window.
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "openbox ended before it took the display:"
    cat "$scratch/openbox.log"
    exit 1
  fi
  sleep 0.05
done
status=0
TWL_EXPECT_WINDOW_MANAGER=1 "$@" || status=$?
exit "$status"
