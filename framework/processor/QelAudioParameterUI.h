#pragma once

// What the editor may do with a parameter: poll it for changes and read it.
class QelAudioParameterUI
{
public:
    virtual ~QelAudioParameterUI() = default;

    // True when a value was stored since the last poll: current is the
    // normalised value, previous the normalised value held before the latest
    // change. False leaves both untouched.
    virtual bool pollValueChange(float& current, float& previous) = 0;

    // The normalised value.
    virtual float getUIValue() const = 0;
};
