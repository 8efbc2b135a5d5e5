#!/usr/bin/env bash
# The LV2 UI in a real host: jalv.gtk3 embeds it (suil's X11-in-GTK3
# wrapper) while a JACK server runs with its dummy driver, under a virtual
# display. The editor must show drawn in jalv's window, and jalv must quit
# cleanly on SIGINT.
# Usage: check-jalv-ui.sh BUNDLE.lv2   (status 77: jalv or jackd missing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in jalv.gtk3 jackd jack_wait lv2ls xwininfo import identify; do
  command -v "$tool" >/dev/null || { echo "no $tool: the check is skipped"; exit 77; }
done
if [ -z "${TWL_CHECK_ON_XVFB:-}" ]; then
  exec env TWL_CHECK_ON_XVFB=1 "$here/../with-xvfb.sh" 1024x768x24 "$0" "$@"
fi
source "$here/editor-window.sh"
bundle=$(cd "$1" && pwd)

scratch=$(mktemp -d)
jack= jalv=
cleanup() {
  [ -n "$jalv" ] && kill -KILL "$jalv" 2>/dev/null || true
  if [ -n "$jack" ]; then
    kill -TERM "$jack" 2>/dev/null || true
    wait "$jack" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "$1"
  for log in "$scratch"/*.log; do
    echo "--- $(basename "$log")"
    tail -n 30 "$log"
  done
  exit 1
}

# A server of this run's own name: checks running in parallel never meet.
# The plug-in's preferences and presets go to the scratch folder.
export JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=twl-jalv-$$
export LV2_PATH=$(dirname "$bundle") HOME=$scratch XDG_CONFIG_HOME=$scratch/config NO_AT_BRIDGE=1
uri=$(lv2ls)
[ -n "$uri" ] || fail "no plug-in in $bundle"

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jack=$!

# jalv crashes when it finds no server: it starts once the server takes
# clients.
jack_wait --server "$JACK_DEFAULT_SERVER" --wait --timeout 30 >"$scratch/jack_wait.log" 2>&1 \
  || fail "the JACK server did not come up"
jalv.gtk3 "$uri" >"$scratch/jalv.log" 2>&1 &
jalv=$!

# A fresh user's editor: UIScale 100, the advanced pane closed.
window=$(editor_window "$jalv" 534x404 60) || fail "jalv showed no drawn 534x404 editor"
echo "the editor is window $window in jalv.gtk3"
stop_cleanly "$jalv" 15 || { jalv=; fail "jalv did not quit within 15 s of SIGINT"; }
jalv=
[ "$stop_status" -eq 0 ] || fail "jalv exited with status $stop_status"
echo "jalv.gtk3 showed the LV2 editor and quit with status 0"
