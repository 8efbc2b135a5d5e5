#pragma once

// What the processor's managers (QelParameterManager, QelPresetController)
// ask of the processor that owns them. The processor's header includes
// theirs, so their code reaches it through these calls, defined with the
// processor, rather than through its header.

#include <cstddef>

class QelAudioParameter;
class QelAudioProcessor;

namespace juce
{
class AudioProcessor;
}

namespace QelOwnerProcessor
{
// The processor as JUCE's: its listeners and its buses.
juce::AudioProcessor& asJuceProcessor(QelAudioProcessor& processor);
// The parameter at a product index; null past the last one or where there
// is none.
QelAudioParameter* parameterAt(const QelAudioProcessor& processor, size_t index);
} // namespace QelOwnerProcessor
