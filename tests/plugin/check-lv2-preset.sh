#!/usr/bin/env bash
# The LV2 bundle declares one preset, the plug-in's one program, and hosts
# list it by its label: the name of the factory default preset (the one the
# factory presets file names as its "favorite").
# Usage: check-lv2-preset.sh BUNDLE.lv2 FACTORY_PRESETS.json
set -euo pipefail
export LC_ALL=C
manifest=$1/manifest.ttl
factory=$2

expected=$(jq -r '.[] | .favorite as $f | .sections[].presets[] | select(.uuid == $f) | .name' "$factory")
[ -n "$expected" ] && [ "$(echo "$expected" | wc -l)" -eq 1 ] \
  || { echo "$factory names no single default preset: '$expected'"; exit 1; }

# N-Triples: one statement a line, subject, predicate and object apart.
triples=$(sordi "$manifest")
presets=$(awk '$2 == "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>" &&
               $3 == "<http://lv2plug.in/ns/ext/presets#Preset>" { print $1 }' <<<"$triples")
[ -n "$presets" ] && [ "$(echo "$presets" | wc -l)" -eq 1 ] \
  || { echo "expected one preset in $manifest, got: $presets"; exit 1; }
label=$(awk -v s="$presets" '$1 == s && $2 == "<http://www.w3.org/2000/01/rdf-schema#label>" {
          sub(/^[^ ]+ [^ ]+ "/, ""); sub(/" \.$/, ""); print }' <<<"$triples")
if [ "$label" != "$expected" ]; then
  echo "the preset $presets is labelled '$label', not '$expected'"
  exit 1
fi
echo "the preset $presets is labelled '$label'"
