#pragma once

// The fake xdg-open of the link tests, first on PATH for this process and
// the shells JUCE starts from it; it writes what it was given to a file.

#include <juce_core/juce_core.h>

#include <cstdlib>

class FakeBrowser
{
public:
    FakeBrowser()
    {
        static const bool onPath = [] {
            const juce::String path = juce::String(TWL_FAKE_BIN_DIR) + ":" + juce::String(std::getenv("PATH"));
            return setenv("PATH", path.toRawUTF8(), 1) == 0;
        }();
        juce::ignoreUnused(onPath);
        log.deleteFile();
        setenv("TWL_FAKE_XDG_OPEN_LOG", log.getFullPathName().toRawUTF8(), 1);
    }
    ~FakeBrowser() { log.deleteFile(); }

    bool opened() const { return log.existsAsFile(); }
    // The arguments it was given; empty until it ran.
    juce::StringArray arguments() const
    {
        juce::StringArray lines;
        if (!log.existsAsFile())
            return lines;
        lines.addLines(log.loadFileAsString());
        lines.removeEmptyStrings(false);
        if (lines.size() > 0 && lines[0].getIntValue() == lines.size() - 1)
            lines.remove(0);
        else
            lines.insert(0, "argument count does not match: " + lines.joinIntoString("|"));
        return lines;
    }

    const juce::File log = juce::File::getSpecialLocation(juce::File::tempDirectory)
                               .getChildFile("twl-fake-xdg-open-" + juce::String(juce::Time::currentTimeMillis()));
};
