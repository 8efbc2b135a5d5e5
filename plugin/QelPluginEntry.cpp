#include "framework/processor/QelAudioProcessor.h"

// The processor class is the plug-in: every format's wrapper creates one
// instance through this factory.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QelAudioProcessor();
}
