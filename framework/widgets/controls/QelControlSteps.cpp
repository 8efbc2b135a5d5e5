// QelControl's steps: the step grid as the control applies it, the
// granularity of the held modifiers and one step up or down.

#include "framework/widgets/controls/QelControl.h"

#include "framework/widgets/controls/QelControlGrid.h"

#include "framework/processor/QelAudioParameter.h"
#include "product/TWLParamDescriptors.h"

#include <optional>

namespace
{
// Where one step up or down from the held value lands. A control of
// automationKind 1 walks on to the first value the parameter allows and the
// control accepts; every candidate is tried at most once, the walk ending at
// the bound or, with wrap-around, after a full turn, with no step at all.
std::optional<float> controlStepTarget(QelControl& control, QelControl::GranularityMode mode, bool up)
{
    const ParamDescriptor& d = control.descriptor;
    const auto next = [&](float x) { return up ? control.nextValueUp(mode, x) : control.nextValueDown(mode, x); };
    const float from = control.heldRealValue();
    float to = next(from);
    if (d.automationKind != 1 || control.parameter == nullptr)
        return to;
    const int limit = int(d.maxValue - d.minValue) + 2;
    for (int i = 0; !control.parameter->isValueAllowed(to) || !control.acceptsStep(mode, from, to); ++i)
    {
        const bool atBound = up ? to >= d.maxValue : to <= d.minValue;
        if ((!control.options.wrapAround && atBound) || i > limit)
            return std::nullopt;
        to = next(to);
    }
    return to;
}
} // namespace

StepRatio QelControl::stepRatio(unsigned index, GranularityMode mode, float value)
{
    return QelControlGrid::stepRatio(index, mode, value);
}

float QelControl::snapToStep(unsigned index, GranularityMode mode, float real)
{
    return QelControlGrid::snapToStep(index, mode, real);
}

float QelControl::quantizeValue(unsigned index, GranularityMode mode, float normalised)
{
    return QelControlGrid::quantizeValue(index, mode, normalised, paramDescriptors.at(index).coarseValues);
}

QelControlGrid::Step QelControl::nextStep(unsigned index, bool up, float real)
{
    return QelControlGrid::nextStep(index, up, real);
}

float QelControl::nextValueUp(GranularityMode mode, float real) const
{
    return QelControlGrid::nextValue(index, mode, true, real, options.wrapAround, descriptor.coarseValues);
}

float QelControl::nextValueDown(GranularityMode mode, float real) const
{
    return QelControlGrid::nextValue(index, mode, false, real, options.wrapAround, descriptor.coarseValues);
}

QelControl::GranularityMode QelControl::granularityFor(const juce::ModifierKeys& m) const
{
    return GranularityMode(
        QelControlGrid::granularityFor(m.isCommandDown(), m.isShiftDown(), m.isAltDown(), granularityPref.load()));
}

bool QelControl::acceptsStep(GranularityMode mode, float from, float to)
{
    return QelControlGrid::acceptsStep(index, descriptor.valueKind, descriptor.controlKind, mode, from, to);
}

void QelControl::stepUp(const KeyRecord& record)
{
    cancelTypedEntry();
    if (const auto to = controlStepTarget(*this, granularityFor(record.key.getModifiers()), true))
        setRealValue(false, *to);
}

void QelControl::stepDown(const KeyRecord& record)
{
    cancelTypedEntry();
    if (const auto to = controlStepTarget(*this, granularityFor(record.key.getModifiers()), false))
        setRealValue(false, *to);
}
