# The JUCE modules, compiled once into one static library that the processor,
# the plug-in, the renderer and the tests all link. JUCE's module targets are
# interface libraries that carry their .cpp files as interface sources: linked
# PUBLIC they would be compiled again into every consumer, so they are linked
# PRIVATE here and only their include paths, definitions and link libraries
# are passed on.

find_package(JUCE CONFIG REQUIRED) # no version: the package accepts only an exact match
# The X server that JUCE's windows live on, which the GUI tests and the
# window benchmarks also talk to directly.
find_package(X11 REQUIRED)

set(TWL_JUCE_MODULES
  juce::juce_core
  juce::juce_events
  juce::juce_data_structures
  juce::juce_audio_basics
  juce::juce_audio_formats
  juce::juce_audio_processors
  juce::juce_audio_devices
  juce::juce_audio_utils
  juce::juce_dsp
  juce::juce_graphics
  juce::juce_gui_basics
  juce::juce_gui_extra
  juce::juce_opengl
)

add_library(twl_juce STATIC)
# Debian's JUCE decodes images with the system's libpng and libjpeg, which
# JUCE's own executable targets would add themselves.
target_link_libraries(twl_juce
  PRIVATE ${TWL_JUCE_MODULES}
  PUBLIC juce::juce_recommended_config_flags juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

# Debian's JUCE: no web view (no gtk headers), no curl (unresolved symbols),
# no bundled FLAC or Ogg codecs (removed from the package).
target_compile_definitions(twl_juce PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_PLUGINHOST_VST3=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Consumers see exactly what the modules were compiled with (module
# availability macros, include paths), without the module sources.
foreach(module IN LISTS TWL_JUCE_MODULES)
  target_include_directories(twl_juce SYSTEM PUBLIC
    $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(twl_juce PUBLIC
    $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()

# g++ 12 reports dozens of false dangling-pointer warnings in JUCE's listener
# lists; the modules' own code is not ours to warn about.
target_compile_options(twl_juce PRIVATE -w)
# A sanitizer build checks our code, not JUCE's: its modules there are
# compiled at -O1, which builds them about 30 % faster.
if(TWL_SANITIZER)
  target_compile_options(twl_juce PRIVATE -O1)
endif()
target_compile_options(twl_juce PUBLIC -Wno-dangling-pointer)

# JUCE's render loop swaps the whole window after every frame. Its call goes
# through a wrapper of ours (the --wrap link option on every program that
# links JUCE), so that a frame that changed nothing, or presented its changed
# boxes itself, can leave the swap out. The wrapper lives in this library so
# that JUCE's reference finds it whatever else a program links.
target_sources(twl_juce PRIVATE ${PROJECT_SOURCE_DIR}/framework/ui/gl/QelWindowPresent.cpp)
target_include_directories(twl_juce PRIVATE ${PROJECT_SOURCE_DIR})
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_link_options(twl_juce INTERFACE "LINKER:--wrap=glXSwapBuffers")
endif()
