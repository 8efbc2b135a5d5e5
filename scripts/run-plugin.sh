#!/usr/bin/env bash
# Builds the plug-ins, installs them for the user, and runs a WAV file (a
# demo, or the one given) through the VST3 with the renderer.
# Usage: scripts/run-plugin.sh [input.wav] [Name=value ...]
#   e.g. scripts/run-plugin.sh guitar.wav "Rate=6" "Depth=80"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

input=""
if [ $# -gt 0 ] && [[ "$1" != *=* ]]; then
  input=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  [ -f "$input" ] || { echo "no such file: $1" >&2; exit 2; }
  shift
fi

cd "$root"
scripts/install-deps.sh

# juce_core embeds __DATE__/__TIME__; without this ccache never hits.
export CCACHE_SLOPPINESS=time_macros
build=${TWL_PLUGIN_BUILD_DIR:-build-plugin}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTWL_BUILD_TESTS=OFF -DTWL_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "${TWL_JOBS:-$(nproc)}" --target twl_plugin_All twl_renderer

artefacts="$build/plugin/twl_plugin_artefacts/Release"
vst3=$(ls -d "$artefacts"/VST3/*.vst3)
lv2=$(ls -d "$artefacts"/LV2/*.lv2)
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
for bundle in "$vst3:$HOME/.vst3" "$lv2:$HOME/.lv2"; do
  from=${bundle%%:*}
  to=${bundle#*:}/$(basename "$from")
  rm -rf "$to"
  cp -R "$from" "$to"
  echo "installed $to"
done

out_dir="$root/$build/output"
mkdir -p "$out_dir"
if [ -z "$input" ]; then
  input="$out_dir/demo.wav"
  # Four seconds of a sustained A minor chord: steady enough to hear the tremolo.
  sox -n -r 48000 -b 24 -c 2 "$input" synth 4 triangle 220 triangle 261.63 triangle 329.63 \
    remix 1,2,3 1,2,3 gain -n -6 fade 0.02 4 0.05
  echo "made the demo input $input"
fi
output="$out_dir/$(basename "${input%.*}")-processed.wav"

"$build/tools/twl_renderer" "$HOME/.vst3/$(basename "$vst3")" "$input" "$output" "$@"
echo "processed $input through the installed VST3 into $output"
