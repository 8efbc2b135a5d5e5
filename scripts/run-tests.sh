#!/usr/bin/env bash
# Installs what is missing, builds everything the tests need and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
# The run's length and the cores it had, last in the output whatever the outcome.
trap 'echo "== the whole run: $SECONDS s on $(nproc) cores"' EXIT

scripts/install-deps.sh

# juce_core embeds __DATE__/__TIME__; without this ccache never hits.
export CCACHE_SLOPPINESS=time_macros

# Line tables only (-g1): failures and sanitizer reports still name files and
# lines, and full debug information would cost a third of the compile time.
build=${TWL_BUILD_DIR:-build-tests}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWL_BUILD_TESTS=ON -DTWL_BUILD_BENCHMARKS=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build "$build" -j "$(nproc)"
echo "== built (at $SECONDS s)"

# Sanitizer passes over the tests that exercise memory and threads. Only those
# targets are built (a sanitized build of everything does not fit a 2-core CI
# budget), and their binaries are run directly: ctest would also list the tests
# of targets that these build directories never build.
# sanitized_tests <dir> <sanitizer> <optimisation> <target>...: a target given
# as "name:filter" runs only the tests its GoogleTest filter selects.
sanitized_tests() {
  local dir=$1 sanitizer=$2 optimisation=$3
  shift 3
  local targets=("${@%%:*}")
  echo "== $sanitizer: the build (at $SECONDS s)"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWL_BUILD_TESTS=ON \
    -DTWL_BUILD_BENCHMARKS=OFF -DTWL_SANITIZER="$sanitizer" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$optimisation -g1 -DNDEBUG"
  cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
  local entry target filter binary display
  for entry in "$@"; do
    target=${entry%%:*}
    filter=()
    [ "$entry" = "$target" ] || filter=("--gtest_filter=${entry#*:}")
    binary=$(find "$dir/tests" -type f -name "$target" -perm -u+x | head -n 1)
    [ -n "$binary" ] || { echo "no binary for $target in $dir" >&2; exit 1; }
    echo "== $sanitizer: $target ${filter[*]} (at $SECONDS s)"
    display=()
    if [[ " ${gui_targets[*]} " == *" $target "* ]]; then
      display=("${gui_display[@]}")
    fi
    "${launcher[@]}" "${display[@]}" "$binary" --gtest_brief=1 "${filter[@]}"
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
# which this build compiles again with the sanitizer. The GUI tests here are
# those where threads meet: the render tree and the display (the render
# thread), the controls' published records, the editor window and its menus
# under running audio, and of the end-to-end suite resizes and scale changes,
# closes and several editors under running audio, host automation and MIDI
# from the audio thread. The widgets, toolbars, preset dialogs and
# diagnostics, and the end-to-end scenarios of the message thread alone
# (every control's table, the menus, the preset browser, the installed
# files), run in the normal build, and here too with TWL_SANITIZE_THREAD_ALL=1.
e2e_tsan=twl_e2e_tests:-EveryControl.*:PluginMenus.*:PresetBrowser.*:FailurePaths.*
message_thread_targets=()
if [ "${TWL_SANITIZE_THREAD_ALL:-0}" = 1 ]; then
  e2e_tsan=twl_e2e_tests
  message_thread_targets=(twl_widgets_tests twl_editor_tests twl_presets_ui_tests twl_diagnostics_tests)
fi
tsan_targets=(twl_dsp_thread_tests twl_host_tests twl_processor_core_tests twl_ui_core_tests
  twl_processor_thread_tests twl_ui_tests twl_widgets_controls_core_tests twl_widgets_controls_tests
  twl_sketch_tests twl_editor_window_tests twl_editor_menus_tests "${message_thread_targets[@]}" "$e2e_tsan")
sanitized_tests build-tests-tsan thread -O2 "${tsan_targets[@]}"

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
# -O1, as AddressSanitizer advises: these programs run for seconds, and -O2
# would double the time it takes to compile the kernels with the checks.
sanitized_tests build-tests-asan address,undefined -O1 "${asan_targets[@]}"

# The full suite last, so that its summary closes the output.
echo "== the full suite (at $SECONDS s)"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
