#!/usr/bin/env bash
# Installs what is missing, builds everything the tests need and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

# juce_core embeds __DATE__/__TIME__; without this ccache never hits.
export CCACHE_SLOPPINESS=time_macros

build=${TWL_BUILD_DIR:-build-tests}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWL_BUILD_TESTS=ON -DTWL_BUILD_BENCHMARKS=ON
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
