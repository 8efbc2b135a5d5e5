#pragma once

// Turns JUCE's key callbacks into matched key-down and key-up calls: keeps
// the keys that went down through it, swallows or marks auto-repeats, and
// reports each key's release once, also when the focus is lost. A base of
// every focusable control (QelControl) and of the product display. Message
// thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>

class QelKeyHandler : public juce::KeyListener
{
public:
    // The record handed to handleKeyDown and handleKeyUp.
    struct KeyRecord
    {
        juce::KeyPress key;               // key code, modifiers, text character
        int64_t eventTime = 0;            // ms since the epoch: key-down time, or release time in key-up calls
        int64_t downTime = 0;             // ms since the epoch of the last key-down of this key
        bool repeat = false;              // the key was already held when this key-down arrived
        juce::Component* origin = nullptr; // the component the key event came from
    };

    QelKeyHandler();
    ~QelKeyHandler() override;

    // JUCE's callbacks. Nothing thrown by the handlers leaves them: an
    // exception out of a key callback would end the host.
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    bool keyStateChanged(bool isKeyDown, juce::Component* origin) override;

    // Overridable; both return false in the base.
    virtual bool handleKeyDown(const KeyRecord& record);
    virtual bool handleKeyUp(const KeyRecord& record);
    // Whether a key event from that component belongs to this handler.
    virtual bool isKeyHandlerFor(juce::Component* origin) = 0;

    // Reports every held key as released (each gets handleKeyUp, in
    // ascending key-code order) and forgets them.
    void releaseAllKeys();
    // Focus gain: forgets the held keys without calling handleKeyUp.
    void forgetHeldKeys();

    bool isHeld(int keyCode) const { return heldKeys.count(keyCode) != 0; }
    size_t heldKeyCount() const { return heldKeys.size(); }

    // Swallow auto-repeated key-downs of held keys.
    bool ignoreRepeats = false;

    // The clock (ms since the epoch) and the key-state query; JUCE's by
    // default, replaceable by tests.
    std::function<int64_t()> clock;
    std::function<bool(int keyCode)> keyIsDown;

private:
    // Set by releaseAllKeys and by focus gain: the key being dispatched is
    // not recorded.
    bool releasedDuringDispatch = false;
    std::map<int, KeyRecord> heldKeys; // ascending key codes
};

// Keyboard focus back to the window: the nearest juce::AudioProcessorEditor
// above the component takes it when it wants focus and is enabled; otherwise
// the component that holds the focus gives it away.
void qelGiveFocusToEditor(juce::Component& component);

// Up, down, left or right: the keys that step a control.
bool qelIsArrowKey(int keyCode);
