// The controls' tests: JUCE's message thread is this thread; the image tests
// see only the fonts that the test fontconfig file names, so that their
// references do not change with the machine.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h> // last: its macros clash with names above

#include <cstdlib>
#include <dlfcn.h>

int main(int argc, char** argv)
{
    setenv("FONTCONFIG_FILE", TWL_UI_TEST_FONTCONFIG, 1);
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // As a host does before it loads a plug-in (see tests/framework/ui/UiTestMain.cpp).
    XInitThreads();
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
