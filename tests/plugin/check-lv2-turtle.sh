#!/usr/bin/env bash
# lilv accepts the LV2 bundle, and the Turtle that JUCE writes for it holds no
# error beyond the pedantic ones every JUCE LV2 has (a doap:maintainer and
# doap:release on a plug-in that is not declared a doap:Project; the
# undeclared, unlabelled program-number property; lv2:portProperty on the
# discrete parameters, which are properties and not ports; and the editor's
# UI named as a feature and as extension data).
# Usage: check-lv2-turtle.sh BUNDLE.lv2
set -euo pipefail
export LC_ALL=C
bundle=$(cd "$1" && pwd)
# LV2_PATH names folders that hold bundles.
export LV2_PATH=$(dirname "$bundle")

uri=$(lv2ls)
[ "$(echo "$uri" | wc -l)" -eq 1 ] && [ -n "$uri" ] || { echo "expected one plug-in in $bundle, got: $uri"; exit 1; }
lv2info "$uri" > /dev/null

known='Subject not in domain <http://usefulinc.com/ns/doap#Project> | http://usefulinc.com/ns/doap#maintainer
Subject not in domain <http://usefulinc.com/ns/doap#Project> | http://usefulinc.com/ns/doap#release
Use of undefined property | '"$uri"':Program
Property <'"$uri"':Program> has no label | '"$uri"':Program
Subject not in domain <http://lv2plug.in/ns/lv2core#Port> | http://lv2plug.in/ns/lv2core#portProperty
Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData> | '"$uri"':UI
Object not in range <http://lv2plug.in/ns/lv2core#Feature> | '"$uri"':UI'

# Each error is its message line followed by subject, predicate and object
# lines; blank-node names change from run to run, so message and predicate
# identify an error.
# lv2_validate fails on any error, the known ones included: its status says nothing here.
found=$({ lv2_validate "$bundle"/*.ttl 2>&1 || true; } | awk '
  /^error: / { message = substr($0, 8); line = 0; next }
  message != "" { line++; gsub(/^ +/, ""); if (line == 2) { print message " | " $0; message = "" } }' | sort -u)
unexpected=$(comm -13 <(echo "$known" | sort -u) <(echo "$found"))
if [ -n "$unexpected" ]; then
  echo "lv2_validate reports errors beyond the known JUCE ones:"
  echo "$unexpected"
  exit 1
fi
echo "lilv loads <$uri>; lv2_validate reports only the known JUCE errors ($(echo "$found" | grep -c . || true))"
