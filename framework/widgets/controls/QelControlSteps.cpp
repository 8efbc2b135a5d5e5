// QelControl's steps: the step grid as the control applies it, the
// granularity of the held modifiers and one step up or down.

#include "framework/widgets/controls/QelControl.h"

#include "product/TWLParamDescriptors.h"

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
    const GranularityMode mode = granularityFor(record.key.getModifiers());
    const float c = heldRealValue();
    float f = nextValueUp(mode, c);
    if (descriptor.automationKind == 1 && parameter != nullptr)
    {
        // Every candidate is tried at most once: the walk ends at the bound
        // or, with wrap-around, after a full turn.
        const int limit = int(descriptor.maxValue - descriptor.minValue) + 2;
        for (int i = 0; (!parameter->isValueAllowed(f) || !acceptsStep(mode, c, f)); ++i)
        {
            if ((!options.wrapAround && f >= descriptor.maxValue) || i > limit)
                return;
            f = nextValueUp(mode, f);
        }
    }
    setRealValue(false, f);
}

void QelControl::stepDown(const KeyRecord& record)
{
    cancelTypedEntry();
    const GranularityMode mode = granularityFor(record.key.getModifiers());
    const float c = heldRealValue();
    float f = nextValueDown(mode, c);
    if (descriptor.automationKind == 1 && parameter != nullptr)
    {
        const int limit = int(descriptor.maxValue - descriptor.minValue) + 2;
        for (int i = 0; (!parameter->isValueAllowed(f) || !acceptsStep(mode, c, f)); ++i)
        {
            if ((!options.wrapAround && f <= descriptor.minValue) || i > limit)
                return;
            f = nextValueDown(mode, f);
        }
    }
    setRealValue(false, f);
}
