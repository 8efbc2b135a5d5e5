// The GUI tests' main: JUCE's message thread is this thread, and the image
// tests see only the fonts that the test fontconfig file names, so that their
// references do not change with the machine.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h> // last: its macros clash with names above

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("FONTCONFIG_FILE", TWL_UI_TEST_FONTCONFIG, 1);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // What a host does before it loads a plug-in, which JUCE leaves to the
    // host outside its own applications: Xlib in threaded mode (the render
    // thread talks to the server too), and X errors noted, not fatal. JUCE
    // sets window-manager properties whose atoms a bare test server lacks.
    XInitThreads();
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
