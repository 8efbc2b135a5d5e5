#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, with GLX. The server picks
# a free display number itself and reports it (-displayfd), so tests started
# in parallel never race for a number and never reach another run's server
# (xvfb-run -a checks for a free number before it starts the server).
# Usage: with-xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
set -euo pipefail
screen=$1
shift
dir=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/display"
# Local connections only; the server lives as long as this script.
Xvfb -displayfd 3 -nolisten tcp -screen 0 "$screen" +extension GLX 3>"$dir/display" 2>"$dir/log" &
server=$!
number=
read -r number <"$dir/display" || true
if [ -z "$number" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
