#!/usr/bin/env bash
# The LV2 UI in a real host: jalv.gtk3 embeds it (suil's X11-in-GTK3
# wrapper) while a JACK server runs with its dummy driver, under a virtual
# display. The editor must show drawn in jalv's window as its reviewed
# picture shows it, a drag on Depth must reach the host as a new Depth value
# (jalv's dump of what the UI sends the plug-in), and jalv must quit cleanly
# on SIGINT.
# Usage: check-jalv-ui.sh BUNDLE.lv2 REFERENCE_FOLDER X11_INPUT
#   X11_INPUT: the build's twl_x11_input (XTest pointer)
#   status 77: jalv or jackd missing
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in stdbuf jalv.gtk3 jackd jack_wait lv2ls xwininfo import identify convert compare; do
  command -v "$tool" >/dev/null || { echo "no $tool: the check is skipped"; exit 77; }
done
if [ -z "${TWL_CHECK_ON_XVFB:-}" ]; then
  exec env TWL_CHECK_ON_XVFB=1 "$here/../with-xvfb.sh" 1024x768x24 "$0" "$@"
fi
source "$here/editor-window.sh"
bundle=$(cd "$1" && pwd)
references=$2
x11_input=$3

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
# The pointer parked off the window: no hover in the picture.
"$x11_input" pointer 1023 767
# Its output line by line: the dump is read while it runs.
stdbuf -oL jalv.gtk3 --dump "$uri" >"$scratch/jalv.log" 2>&1 &
jalv=$!

# A fresh user's editor: UIScale 100, the advanced pane closed.
window=$(editor_window "$jalv" 534x404 60) || fail "jalv showed no drawn 534x404 editor"
echo "the editor is window $window in jalv.gtk3"
# The shape on the right-hand bar moves with the audio: it is left out.
matches_reference "$window" "$references/lv2_editor_in_jalv.png" 60 "470,55 533,125" \
  || fail "the editor in jalv differs from its reviewed picture"

# Depth, at its default (1, full scale) for a fresh user, dragged down its
# column: jalv's dump of the messages between the plug-in and its UI shows
# the host a lower Depth.
depth=$(awk '/^plug:/ { name = $1 } /rdfs:label "Depth"/ { sub(/^plug:/, "", name); print name; exit }' \
  "$bundle/dsp.ttl")
[ -n "$depth" ] || fail "no Depth parameter in $bundle/dsp.ttl"
depth_values() {
  awk -v key=":$depth>" '
    /patch:property/ { ours = index($0, key) > 0 }
    ours && /patch:value/ { split($0, q, "\""); print q[2]; ours = 0 }
  ' "$scratch/jalv.log"
}
# On a loaded machine the editor can be drawn before its first gesture is
# taken: the drag is made again every ten seconds until Depth falls.
lowered() { depth_values | awk '$1 < 1 { found = 1 } END { exit !found }'; }
end=$(( $(date +%s) + 60 ))
until lowered; do
  [ "$(date +%s)" -lt "$end" ] || fail "the drag on Depth reached jalv as no lower Depth"
  "$x11_input" drag "$window" 224 120 224 260
  next=$(( $(date +%s) + 10 ))
  until lowered || [ "$(date +%s)" -ge "$next" ]; do
    kill -0 "$jalv" 2>/dev/null || fail "jalv ended after the drag"
    sleep 0.1
  done
done
echo "the drag on Depth reached jalv: Depth $(depth_values | tail -n 1)"
stop_cleanly "$jalv" 15 || { jalv=; fail "jalv did not quit within 15 s of SIGINT"; }
jalv=
[ "$stop_status" -eq 0 ] || fail "jalv exited with status $stop_status"
echo "jalv.gtk3 showed the LV2 editor and quit with status 0"
