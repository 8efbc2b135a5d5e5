#pragma once

#include "framework/ui/QelColorPalette.h"
#include "framework/ui/QelColourId.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <optional>

// The one look of the process: the palette every Skia painter reads (through
// its component's render node) in a light and a dark scheme, copied into
// JUCE's colour table for the widgets JUCE paints itself.
class QelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QelLookAndFeel();

    static std::vector<std::pair<int, uint32_t>> defaultColours(std::optional<int> scheme)
    {
        return qelDefaultColours(scheme);
    }

    // Message thread. 1 dark, any other value light; painters see the new
    // colours at their next lookup.
    void setColourScheme(int scheme);

    // Opaque ARGB of the control of a parameter in the current scheme; any
    // thread. Throws std::out_of_range "array::at" for an index above 22.
    uint32_t getControlColour(int parameterIndex) const;

    // 0 light, 1 dark, 2 not chosen yet (drawn as light).
    std::atomic<int> colourScheme{2};
    // Window scale in percent, written by the editor.
    std::atomic<int> uiScalePercent{100};
    QelColorPalette palette;

private:
    void copyPaletteIntoJuce();
};

// Holder of the shared look-and-feel: while it lives, its look-and-feel is
// JUCE's default. Every Skia component's render node holds a reference.
class QelLookAndFeelWrapper
{
public:
    // The process's record of the shared instance.
    struct SharedRecord
    {
        std::atomic<int> spinLock{0};
        QelLookAndFeelWrapper* raw = nullptr;
        std::weak_ptr<QelLookAndFeelWrapper> weak;
    };

    QelLookAndFeelWrapper();
    ~QelLookAndFeelWrapper();
    QelLookAndFeelWrapper(const QelLookAndFeelWrapper&) = delete;
    QelLookAndFeelWrapper& operator=(const QelLookAndFeelWrapper&) = delete;

    // The live instance, or a new one (with scheme 2 and scale 100) when the
    // last reference has gone; making one changes JUCE's default
    // look-and-feel, so the first render node is made on the message thread. Whichever thread drops the last reference,
    // the instance is destroyed on the message thread: JUCE's default
    // look-and-feel may change only there.
    static std::shared_ptr<QelLookAndFeelWrapper> getShared(SharedRecord& record = processRecord());
    static SharedRecord& processRecord();
    // Drops the process record's weak reference (at process exit).
    static void releaseLookAndFeelHolder(SharedRecord& record = processRecord());

    QelLookAndFeel lookAndFeel;
};
