# Functions that make the project's libraries and programs. The JUCE layers
# (the processor and everything above it) are built only with
# TWL_BUILD_PLUGIN; these functions are where that choice is made, so a
# target on JUCE is never declared behind a condition of its own.

# twl_juce_library(<name> SOURCES <file>... LINK <library>...)
# A static library of ours on JUCE, made only with the plug-in: headers found
# from the project's root, compiled as a unity build (every file includes
# JUCE's large headers, which a batch of files then parses and instantiates
# once; names private to a file must therefore be unique within the library).
function(twl_juce_library name)
  if(NOT TWL_BUILD_PLUGIN)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 lib "" "" "SOURCES;LINK")
  add_library(${name} STATIC ${lib_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${lib_LINK})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
endfunction()

# twl_benchmark(<name> [WITH_PLUGIN] SOURCES <file>... LIBS <library>...
#               [INCLUDES <folder>...] [DEFINITIONS <definition>...]
#               [PLUGIN_LIBS <library>...] [PLUGIN_DEFINITIONS <definition>...])
# A Google Benchmark program in the build's bench folder, headers found from
# the project's root. WITH_PLUGIN: it runs on the JUCE layers and is made only
# with the plug-in. PLUGIN_LIBS and PLUGIN_DEFINITIONS are added when the
# plug-in is built, for a program that measures more with it.
function(twl_benchmark name)
  cmake_parse_arguments(PARSE_ARGV 1 bench "WITH_PLUGIN" ""
                        "SOURCES;LIBS;INCLUDES;DEFINITIONS;PLUGIN_LIBS;PLUGIN_DEFINITIONS")
  if(TWL_BUILD_PLUGIN)
    list(APPEND bench_LIBS ${bench_PLUGIN_LIBS})
    list(APPEND bench_DEFINITIONS ${bench_PLUGIN_DEFINITIONS})
  elseif(bench_WITH_PLUGIN)
    return()
  endif()
  add_executable(${name} ${bench_SOURCES})
  target_link_libraries(${name} PRIVATE ${bench_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${bench_INCLUDES})
  target_compile_definitions(${name} PRIVATE ${bench_DEFINITIONS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()
