/*
 * Checks a single parameter: the conversion between the host's 0 to 1 and real units, the
 * reporting of changes, the bracketing of gestures and the texts. Each test makes its own
 * parameters from the product's spec table, so no values carry over between tests. Where
 * notifications matter, a GestureLog is added as listener in the host's place and counts what
 * arrives.
 */
#include "framework/processor/QelAudioParameter.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLParamSpec.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

std::unique_ptr<QelAudioParameter> makeParameter(ParamIndex index)
{
    // The constructor takes the default in real units, so Depth starts at 100 and reads as 1.0 on
    // the host's side.
    return std::make_unique<QelAudioParameter>(index, paramSpecs[size_t(index)].defaultValue);
}

struct ConversionCase
{
    ParamIndex index;
    float normalised;
    float real;
};

TEST(QelAudioParameter, SetValueStoresSnappedRealUnits)
{
    // The rows cover the curve, the step and the limits. Tempo runs from 30 to 300 but gives 120
    // at 0.5, where a straight line would give 165. Rate 0.12345 is 2.469 and snaps to 2.47; Depth
    // 0.0555 is 5.55 and snaps to 5.6. The inputs 1.2 and -1.0 are held at the ends of the range.
    const ConversionCase cases[] = {
        {Tempo, 0.5f, 120.0f},  {Tempo, 0.0f, 30.0f},    {Tempo, 1.0f, 300.0f},    {Tempo, 1.2f, 300.0f},
        {Rate, 0.12345f, 2.47f}, {Swing, 0.0f, -100.0f}, {InputTrim, 0.5f, -6.0f}, {TremType, 0.5f, 4.0f},
        {Depth, 0.0555f, 5.6f}, {TubeNoiseGain, -1.0f, -96.0f},
    };
    for (const ConversionCase& c : cases)
    {
        auto p = makeParameter(c.index);
        p->setValue(c.normalised);
        EXPECT_EQ(p->getRealValue(), c.real) << c.index << " " << c.normalised;
    }
    auto tempo = makeParameter(Tempo);
    tempo->setValue(0.5f);
    EXPECT_EQ(tempo->getValue(), 0.5f);
    // The ID is the parameter's index as text.
    EXPECT_EQ(tempo->getParameterID(), "3");
}

TEST(QelAudioParameter, PollValueChangeReportsCurrentAndValueBeforeTheLatestChange)
{
    auto p = makeParameter(Depth); // starts at 100
    float current = -1.0f;
    float previous = -1.0f;
    EXPECT_FALSE(p->pollValueChange(current, previous));
    // A poll without a change leaves both outputs alone, so the -1 is still there.
    EXPECT_EQ(current, -1.0f);

    p->setValue(0.2f); // A = 20
    p->setValue(0.4f); // B = 40
    ASSERT_TRUE(p->pollValueChange(current, previous));
    EXPECT_FLOAT_EQ(current, 0.4f);
    // Two changes between polls are reported as one, with the step just before the latest: 0.2,
    // not the 1.0 the parameter started from.
    EXPECT_FLOAT_EQ(previous, 0.2f);
    EXPECT_FALSE(p->pollValueChange(current, previous));

    // The same value again: reported as a change, previous stays the current.
    p->setValue(0.4f);
    ASSERT_TRUE(p->pollValueChange(current, previous));
    EXPECT_FLOAT_EQ(current, 0.4f);
    EXPECT_FLOAT_EQ(previous, 0.4f);
    // The audio side has its own previous value, in real units. After 20, 40 and 40 again it still
    // gives 20, although the poll above already reported 0.4 as previous.
    EXPECT_FLOAT_EQ(p->takePreviousForAudio(), 20.0f);
}

// Counts begins and ends separately, so a missing or doubled end shows.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float v) override { values.push_back(v); }
    void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends) += 1; }
    int begins = 0;
    int ends = 0;
    std::vector<float> values;
};

TEST(QelAudioParameter, OverlappingGesturesOfTwoSourcesGiveTheHostOneBeginAndEnd)
{
    auto p = makeParameter(Depth);
    GestureLog log;
    p->addListener(&log);

    p->endGesture(QelAudioParameter::sourceMouse); // nothing open: no effect
    p->beginGesture(QelAudioParameter::sourceMouse);
    p->beginGesture(QelAudioParameter::sourcePlugin);
    p->endGesture(QelAudioParameter::sourceMouse);
    // The plugin source still holds the gesture open, so the host must not see an end yet.
    EXPECT_EQ(log.ends, 0);
    p->endGesture(QelAudioParameter::sourceMouse); // already closed: stays at 0
    EXPECT_EQ(log.ends, 0);
    p->endGesture(QelAudioParameter::sourcePlugin);
    EXPECT_EQ(log.begins, 1);
    EXPECT_EQ(log.ends, 1);
    EXPECT_EQ(p->getOpenGestureCount(), 0);

    // A MIDI change: begin, end, then the value.
    p->setValue(0.3f);
    p->changedByMidi = true;
    EXPECT_TRUE(p->notifyHostOfMidiChange());
    // The first call consumes the MIDI flag, so one change is passed on once.
    EXPECT_FALSE(p->notifyHostOfMidiChange());
    EXPECT_EQ(log.begins, 2);
    EXPECT_EQ(log.ends, 2);
    // A single value: setValue by itself did not notify the listener, only the MIDI notification
    // did.
    ASSERT_EQ(log.values.size(), 1u);
    EXPECT_FLOAT_EQ(log.values[0], 0.3f);
    p->removeListener(&log);
}

TEST(QelAudioParameter, DisabledParameterIgnoresChangesButStillNotifies)
{
    auto p = makeParameter(StereoPhase);
    GestureLog log;
    p->addListener(&log);
    p->enabled = false;
    p->setValue(0.5f);
    p->setValueFromMeta(true, 0.5f);
    EXPECT_EQ(p->getRealValue(), 0.0f);
    EXPECT_EQ(log.begins, 0);
    // The listener hears the requested 0.5 although the stored value stays 0, and no gesture is
    // opened around it.
    EXPECT_EQ(log.values, std::vector<float>{0.5f});

    p->enabled = true;
    p->setValueFromMeta(true, 0.25f);
    // A quarter of the 360 degree range.
    EXPECT_EQ(p->getRealValue(), 90.0f);
    EXPECT_EQ(log.begins, 1);
    EXPECT_EQ(log.ends, 1);
    p->removeListener(&log);
}

TEST(QelAudioParameter, HostTextsDefaultsAndTextEntry)
{
    auto swing = makeParameter(Swing);
    EXPECT_EQ(swing->getText(0.5f, 0), "0 %");
    // Just below the centre the real value is about -0.00002, which must not appear as "-0 %".
    EXPECT_EQ(swing->getText(0.4999999f, 0), "0 %");
    auto rate = makeParameter(Rate);
    EXPECT_EQ(rate->getText(0.2f, 0), "4.00 Hz");
    auto multiplier = makeParameter(RateMultiplier);
    // The choices are numbered 0 to 7, so 2/7 is choice 2.
    EXPECT_EQ(multiplier->getText(2.0f / 7.0f, 0), "1 x");
    auto noise = makeParameter(TubeNoiseGain);
    // The lowest value shows the label from the descriptor table instead of a number.
    EXPECT_EQ(noise->getText(0.0f, 0), juce::String(paramDescriptors[TubeNoiseGain].valueLabels[0].label));

    EXPECT_FLOAT_EQ(makeParameter(Depth)->getDefaultValue(), 1.0f);
    EXPECT_FLOAT_EQ(makeParameter(Tempo)->getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ(noise->getDefaultValue(), 0.8f);

    // Leading space and the unit are ignored: 5 of 20 Hz is 0.25. Text without a number, below,
    // gives 0.
    EXPECT_FLOAT_EQ(rate->getValueForText(" 5 Hz"), 0.25f);
    EXPECT_FLOAT_EQ(rate->getValueForText("fast"), 0.0f);
    EXPECT_FLOAT_EQ(makeParameter(Tempo)->getValueForText("120"), 0.5f);

    EXPECT_TRUE(makeParameter(TremType)->isDiscrete());
    EXPECT_FALSE(makeParameter(Depth)->isDiscrete());
    EXPECT_FALSE(swing->isMetaParameter());
    EXPECT_THROW(QelAudioParameter(23, 0.0f), std::out_of_range);
}

} // namespace
