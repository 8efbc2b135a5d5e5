#pragma once

// The settings URL: the product page, the version and every parameter that
// differs from its default, as text to copy, open or paste into another
// instance.

#include "product/TWLParamSpec.h"

#include <juce_core/juce_core.h>

#include <array>

class QelAudioProcessor;

// The 23 values in real units in, the URL out. Numbers print like %g with a
// decimal point whatever the locale.
juce::String encodeSettingsUrl(const std::array<float, numParams>& values);

juce::String makeSettingsUrl(const QelAudioProcessor& processor);

// Applies a pasted settings URL as one undo step (message thread). The text
// comes from the clipboard: a text longer than any settings URL, or one that
// names no parameter and is not the product page's address alone (the URL of
// every default), is refused (false, nothing changed); otherwise every value
// lands clamped in its parameter's range.
bool pasteSettingsUrl(QelAudioProcessor& processor, const juce::String& text);
