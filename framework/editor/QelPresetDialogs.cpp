#include "framework/editor/QelPresetDialogs.h"

std::shared_ptr<QelPresetModal> buildPresetDialog(std::shared_ptr<QelPresetController>, const juce::String&,
                                                  const QelModalSettings&, const std::array<float, numParams>&)
{
    return {};
}
