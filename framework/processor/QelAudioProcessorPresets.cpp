/*
 * Creates the undo, parameter and preset managers, connects them to the processor, and supplies
 * each parameter's default value. A default comes from the default preset where that holds a valid
 * value, and otherwise from the descriptor table. initPresets has to run before any default is
 * asked for, since defaultFromPreset dereferences presetController. Later changes of the default
 * preset arrive by signal and are passed on to the parameters.
 */
#include "framework/processor/QelAudioProcessor.h"

#include "framework/processor/QelParameterValues.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>

QelAudioProcessor::PresetFileLocations QelAudioProcessor::standardPresetFiles()
{
    return {QelPresetController::standardUserFile(), QelPresetController::standardFactoryFile()};
}

void QelAudioProcessor::initPresets(const PresetFileLocations& files)
{
    undoManager = std::make_unique<QelUndoManager>();
    // The manager is built on a reference to undoManager, which therefore has to exist first.
    parameterManager = std::make_unique<QelParameterManager>(*this, *undoManager);
    presetController = std::make_shared<QelPresetController>(this);
    parameterManager->presetController = presetController;
    // The callbacks and connections are made before initPresetFiles, so whatever it reads or
    // signals already reaches the processor.
    presetController->readLastPresetRecorded = [this] { return juce::String(pluginState.getLastPresetRecorded()); };
    presetController->readParameterLocks = [this] { return pluginState.getParameterLockStates(); };
    presetController->presetRecorded.connect(&QelAudioProcessor::setLastPresetRecorded, this);
    presetController->changeActionBegins.connect(&QelParameterManager::beginChangeAction, parameterManager.get());
    presetController->changeActionEnds.connect(&QelParameterManager::endChangeAction, parameterManager.get());
    presetController->defaultPresetChanged.connect(&QelAudioProcessor::updateParameterDefaults, this);
    presetController->initPresetFiles(files.user, files.factory);
    // Without a factory default programName stays as it was.
    if (const TWLChecked<unsigned> factoryDefault = presetController->findFactoryDefault(); factoryDefault.isValid())
        programName = presetController->presets[factoryDefault.get()].name;
}

void QelAudioProcessor::setLastPresetRecorded(const juce::String& uuid)
{
    pluginState.setLastPresetRecorded(uuid.toStdString());
}

float QelAudioProcessor::defaultFromPreset(int32_t index) const
{
    const float tableDefault = paramDescriptors.at(size_t(index)).defaultValue;
    const QelPresetController& presets = *presetController;
    // This also covers an empty preset list, where any index is out of range.
    if (presets.defaultIndex >= presets.presets.size())
        return tableDefault;
    const auto& values = presets.presets[presets.defaultIndex].values;
    if (size_t(index) >= values.size() || !values[size_t(index)].isValid())
        return tableDefault;
    // Presets hold values on the 0 to 1 scale while defaults are real values, so the value is
    // converted and then held within the parameter's range.
    const float real = convertFrom0to1(uint32_t(index), values[size_t(index)].get());
    return std::clamp(real, paramSpecs[size_t(index)].minValue, paramSpecs[size_t(index)].maxValue);
}

void QelAudioProcessor::updateParameterDefaults()
{
    // Slots without a parameter are skipped.
    for (int32_t i = 0; i < numParams; ++i)
        if (parameters[size_t(i)] != nullptr)
            parameters[size_t(i)]->setDefaultRealValue(defaultFromPreset(i));
}

std::array<float, numParams> QelAudioProcessor::getSnappedParameterValues() const
{
    std::array<float, numParams> values{};
    for (size_t i = 0; i < size_t(numParams); ++i)
        values[i] = parameters[i]->getSnappedValue();
    return values;
}
