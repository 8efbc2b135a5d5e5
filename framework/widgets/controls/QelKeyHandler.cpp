/*
 * Routes JUCE key presses and key-state changes to handleKeyDown and handleKeyUp through the
 * heldKeys map. keyPressed adds a key only after its handler took it, and keyStateChanged polls
 * the map for keys that are no longer down. releaseAllKeys and forgetHeldKeys empty the map and
 * may run from inside a handler, so they leave a flag that keyPressed reads once the handler
 * returns.
 */
#include "framework/widgets/controls/QelKeyHandler.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

QelKeyHandler::QelKeyHandler()
    : clock([] { return juce::Time::currentTimeMillis(); })
    , keyIsDown([](int code) { return juce::KeyPress::isKeyCurrentlyDown(code); })
{
}

QelKeyHandler::~QelKeyHandler() = default;

bool QelKeyHandler::handleKeyDown(const KeyRecord&)
{
    // A key-down answered with false is not recorded as held, so it gets no key-up call later.
    return false;
}

bool QelKeyHandler::handleKeyUp(const KeyRecord&)
{
    return false;
}

bool QelKeyHandler::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    try
    {
        if (!isKeyHandlerFor(origin))
            return false;
        KeyRecord record;
        record.key = key;
        record.eventTime = record.downTime = clock();
        record.origin = origin;
        const int code = key.getKeyCode();
        if (heldKeys.count(code) != 0)
        {
            // The stored record stays untouched, so its downTime still tells the first press; a
            // repeat that a handler takes overwrites it.
            if (ignoreRepeats)
                return true;
            record.repeat = true;
        }
        releasedDuringDispatch = false;
        if (!handleKeyDown(record))
            return false;
        // The handler let go of all keys, for instance by moving the focus; recording this one now
        // would leave it held after that.
        if (releasedDuringDispatch)
            return true;
        heldKeys[code] = record;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool QelKeyHandler::keyStateChanged(bool isKeyDown, juce::Component* origin)
{
    try
    {
        if (isKeyDown || !isKeyHandlerFor(origin))
            return false;
        // Take the released keys out first: a handler may release all keys
        // or move the focus while it runs.
        std::vector<KeyRecord> released;
        for (auto it = heldKeys.begin(); it != heldKeys.end();)
        {
            if (!keyIsDown(it->first))
            {
                released.push_back(it->second);
                it = heldKeys.erase(it);
            }
            else
                ++it;
        }
        const int64_t now = released.empty() ? 0 : clock();
        bool handled = false;
        for (KeyRecord& record : released)
        {
            if (handled)
                break;
            record.eventTime = now;
            // A throwing handler leaves handled false, so the next released key still gets its
            // call.
            try
            {
                handled = handleKeyUp(record);
            }
            catch (...)
            {
            }
        }
        return handled;
    }
    catch (...)
    {
        return false;
    }
}

void QelKeyHandler::releaseAllKeys()
{
    releasedDuringDispatch = true;
    std::map<int, KeyRecord> keys;
    // Emptied before the calls: a handler that asks isHeld gets false, and a nested releaseAllKeys
    // finds nothing to report twice.
    keys.swap(heldKeys);
    if (keys.empty())
        return;
    int64_t now = 0;
    // If the clock throws, the releases still go out, with event time 0.
    try
    {
        now = clock();
    }
    catch (...)
    {
    }
    for (auto& [code, record] : keys)
    {
        record.eventTime = now;
        try
        {
            handleKeyUp(record);
        }
        catch (...)
        {
        }
    }
}

void QelKeyHandler::forgetHeldKeys()
{
    releasedDuringDispatch = true;
    heldKeys.clear();
}

void qelGiveFocusToEditor(juce::Component& component)
{
    if (auto* editor = component.findParentComponentOfClass<juce::AudioProcessorEditor>())
        if (editor->getWantsKeyboardFocus() && editor->isEnabled())
        {
            editor->grabKeyboardFocus();
            return;
        }
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

bool qelIsArrowKey(int keyCode)
{
    return keyCode == juce::KeyPress::upKey || keyCode == juce::KeyPress::downKey
           || keyCode == juce::KeyPress::leftKey || keyCode == juce::KeyPress::rightKey;
}
