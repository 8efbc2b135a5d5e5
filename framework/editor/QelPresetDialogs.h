#pragma once

#include "framework/processor/QelPresetController.h"
#include "product/TWLParamSpec.h"
#include "framework/widgets/QelModalSettings.h"
#include "framework/widgets/QelPresetModal.h"

#include <array>
#include <memory>

// The preset dialog a settings record asks for (key 0: 0 save, 1 update,
// 2 edit, 3 delete, 4 replace), over the parameter values and their settings
// URL taken when the dialog opens. Empty for a kind outside 0..4.
std::shared_ptr<QelPresetModal> buildPresetDialog(std::shared_ptr<QelPresetController> controller,
                                                  const juce::String& url, const QelModalSettings& settings,
                                                  const std::array<float, numParams>& values);
