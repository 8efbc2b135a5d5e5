#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, with GLX. Each run tries
# display numbers from a random start until its own server comes up there
# (the server's lock file decides, atomically), and waits for the signal
# that this server is ready, so tests started in parallel never reach another
# run's server (xvfb-run -a picks its number before the server starts). The
# numbers start at 100: JUCE connects to :0 when DISPLAY is unset, and a
# headless test must never find a test server there.
# Usage: with-xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
set -euo pipefail
screen=$1
shift
log=$(mktemp)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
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
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
