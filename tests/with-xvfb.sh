#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, with GLX. Each run tries
# display numbers from a random start until its own server comes up there
# (the server's lock file decides, atomically), and waits for the signal
# that this server is ready, so tests started in parallel never reach another
# run's server (xvfb-run -a picks its number before the server starts). The
# numbers start at 100: JUCE connects to :0 when DISPLAY is unset, and a
# headless test must never find a test server there.
# With --window-manager, openbox manages the server's windows as on a
# desktop (placed, moved, resized and focused by it, the command's own
# requests going through it), and the command sees
# TWL_EXPECT_WINDOW_MANAGER=1; status 77 where openbox is not installed.
# Usage: with-xvfb.sh [--window-manager] WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
set -euo pipefail
manager=
if [ "$1" = --window-manager ]; then
  for tool in openbox xprop; do
    command -v "$tool" >/dev/null || { echo "no $tool: the run is skipped"; exit 77; }
  done
  manager=1
  shift
fi
screen=$1
shift
log=$(mktemp)
server= wm=
stop() {
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
cleanup() {
  stop "$wm"
  stop "$server"
  rm -f "$log"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
# The server tells the process that started it that it is ready with SIGUSR1
# when it starts with that signal ignored.
ready=
trap 'ready=1' USR1
number=$((100 + RANDOM % 800))
for attempt in $(seq 1 40); do
  (trap '' USR1; exec Xvfb ":$number" -nolisten tcp -screen 0 "$screen" +extension GLX 2>>"$log") &
  server=$!
  while [ -z "$ready" ] && kill -0 "$server" 2>/dev/null; do
    sleep 0.05
  done
  [ -n "$ready" ] && break
  wait "$server" 2>/dev/null || true
  server=
  number=$((number + 1 + RANDOM % 16))
done
if [ -z "$ready" ]; then
  echo "Xvfb did not start:" >&2
  cat "$log" >&2
  exit 1
fi
export DISPLAY=":$number"
if [ -n "$manager" ]; then
  # Its default configuration, not the user's; it has taken the display once
  # it announces itself on the root window.
  HOME=/nonexistent XDG_CONFIG_HOME=/nonexistent openbox --sm-disable >>"$log" 2>&1 &
  wm=$!
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    if ! kill -0 "$wm" 2>/dev/null; then
      wm=
      echo "openbox ended before it took the display:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.05
  done
  export TWL_EXPECT_WINDOW_MANAGER=1
fi
status=0
"$@" || status=$?
# A failure on a server that went away is the server's: say so, with its log.
if [ "$status" -ne 0 ] && ! kill -0 "$server" 2>/dev/null; then
  echo "the X server :$number ended while the command ran:" >&2
  cat "$log" >&2
fi
exit "$status"
