#!/usr/bin/env bash
# Installs what is missing, builds everything the tests need and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
# The run's length and the cores it had, last in the output whatever the outcome.
trap 'echo "== the whole run: $SECONDS s on $(nproc) cores"' EXIT

scripts/install-deps.sh

# juce_core embeds __DATE__/__TIME__; without this ccache never hits.
export CCACHE_SLOPPINESS=time_macros

build=${TWL_BUILD_DIR:-build-tests}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWL_BUILD_TESTS=ON -DTWL_BUILD_BENCHMARKS=ON
cmake --build "$build" -j "$(nproc)"
echo "== built (at $SECONDS s)"

# Sanitizer passes over the tests that exercise memory and threads. Only those
# targets are built (a sanitized build of everything does not fit a 2-core CI
# budget), and their binaries are run directly: ctest would also list the tests
# of targets that these build directories never build.
sanitized_tests() {
  local dir=$1 sanitizer=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWL_BUILD_TESTS=ON \
    -DTWL_BUILD_BENCHMARKS=OFF -DTWL_SANITIZER="$sanitizer"
  cmake --build "$dir" -j "$(nproc)" --target "$@"
  local target binary display
  for target in "$@"; do
    binary=$(find "$dir/tests" -type f -name "$target" -perm -u+x | head -n 1)
    [ -n "$binary" ] || { echo "no binary for $target in $dir" >&2; exit 1; }
    echo "== $sanitizer: $target (at $SECONDS s)"
    display=()
    if [[ " ${gui_targets[*]} " == *" $target "* ]]; then
      display=("${gui_display[@]}")
    fi
    "${launcher[@]}" "${display[@]}" "$binary" --gtest_brief=1
  done
}

# GUI tests open real windows: the same display as their CTest registration.
gui_targets=(twl_ui_tests twl_widgets_tests twl_widgets_controls_tests twl_sketch_tests twl_editor_tests
  twl_editor_window_tests twl_presets_ui_tests twl_diagnostics_tests twl_editor_menus_tests twl_hosted_editor_tests
  twl_e2e_tests)
gui_display=("$PWD/tests/with-xvfb.sh" 3840x2160x24)

# ThreadSanitizer cannot map its shadow memory on kernels with wide address
# randomisation; running the test process without it is harmless.
launcher=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
  launcher=(setarch "$(uname -m)" -R)
fi
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/framework/ui/tsan-suppressions.txt ${TSAN_OPTIONS:-}"
# The processor under concurrent host calls and the GUI tests link JUCE,
# which this build compiles again with the sanitizer (about 8 minutes on 2 cores).
tsan_targets=(twl_dsp_thread_tests twl_host_tests twl_processor_core_tests twl_ui_core_tests
  twl_processor_thread_tests twl_ui_tests twl_widgets_tests twl_widgets_controls_core_tests
  twl_widgets_controls_tests twl_sketch_tests twl_editor_tests twl_editor_window_tests twl_presets_ui_tests twl_diagnostics_tests
  twl_editor_menus_tests twl_e2e_tests)
sanitized_tests build-tests-tsan thread "${tsan_targets[@]}"

launcher=()
export ASAN_OPTIONS="detect_leaks=1 strict_init_order=1 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tests/framework/ui/lsan-suppressions.txt ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 ${UBSAN_OPTIONS:-}"
asan_targets=(twl_dsp_thread_tests twl_vector_tests twl_dsp_tests twl_host_tests twl_processor_core_tests
  twl_ui_core_tests twl_widgets_controls_core_tests)
# The processor's own tests link JUCE, which a sanitized build compiles again
# (about 16 CPU minutes): only on request, e.g. TWL_SANITIZE_JUCE=1.
if [ "${TWL_SANITIZE_JUCE:-0}" = 1 ]; then
  asan_targets+=(twl_processor_tests twl_ui_tests twl_widgets_controls_tests twl_sketch_tests twl_editor_window_tests
    twl_e2e_tests)
fi
sanitized_tests build-tests-asan address,undefined "${asan_targets[@]}"

# The full suite last, so that its summary closes the output.
echo "== the full suite (at $SECONDS s)"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
