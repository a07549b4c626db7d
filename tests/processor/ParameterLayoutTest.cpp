/*
 * Fixes the processor's parameter list as a host sees it: order, ids, names, ranges, steps and
 * defaults, and then the snapping of values the host sends. The table in the first test is the
 * contract, and its row number is the parameter's index, so inserting or moving a parameter fails
 * every row it shifts. The second test goes through the normalised 0 to 1 interface and reads the
 * plain values back from the state tree.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

TEST (ParameterLayout, TwentyOneParametersInHostOrder)
{
    struct Row { const char* id; const char* name; bool isBool; float minimum, maximum, step, defaultValue; };
    // Minimum, maximum, step and default are plain values, not normalised ones. For the switches,
    // 0 is off and 1 is on.
    const Row rows[] {
        { "intrimKnob", "Input Adj", false, -12, 12, 0.1f, 0 },
        { "outtrimKnob", "Output Adj", false, -12, 12, 0.1f, 0 },
        { "drymixKnob", "Dry Mix", false, 0, 100, 0.001f, 100 },
        { "driveKnob", "Drive", false, 0.01f, 0.5f, 0.0001f, 0.01f },
        { "outPKnob", "Output", false, 0, 2, 0.0001f, 1 },
        { "RatioKnob", "Ratio", false, 0, 4, 1, 1 },
        { "DecayKnob", "Decay Time", false, 0, 5, 1, 2 },
        { "lpKnob", "Low Pass", false, 8000, 20000, 0.1f, 20000 },
        { "hpKnob", "High Pass Filter", false, 20, 110, 0.1f, 20 },
        { "LFFreqKnob", "Low Shelf Freq", false, 60, 320, 1, 100 },
        { "HFFreqKnob", "High Shelf Freq", false, 5000, 12000, 1, 10000 },
        { "LFKnob", "Low Shelf Filter", false, -10, 10, 0.001f, 0 },
        { "HFKnob", "High Shelf Filter", false, -10, 10, 0.001f, 0 },
        { "ultraButton", "Ultra Mode", true, 0, 1, 1, 0 },
        { "powerButton", "Power Switch", true, 0, 1, 1, 1 },
        { "HFButton", "HF Switch", true, 0, 1, 1, 1 },
        { "LFButton", "LF Switch", true, 0, 1, 1, 1 },
        { "ATKButton", "Attack", true, 0, 1, 1, 1 },
        { "AGButton", "AUTOGAIN", true, 0, 1, 1, 1 },
        { "HModeButton", "Hammer Mode", true, 0, 1, 1, 0 },
        { "PREPOSTButton", "EQ pre post", true, 0, 1, 1, 1 },
    };

    auto processor = makeProcessor();
    const auto& parameters = processor->getParameters();
    // Must stop the test on a mismatch, because the loop below indexes exactly 21 entries.
    ASSERT_EQ (parameters.size(), 21);

    for (int i = 0; i < 21; ++i)
    {
        const auto& row = rows[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (row.id);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getVersionHint(), 0);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getLabel(), row.id) << "each label is the id itself";
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr, row.isBool);
        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, row.minimum);
        EXPECT_EQ (range.end, row.maximum);
        // Step and skew are compared for the knobs only; the switches are covered by the type
        // check, their 0 to 1 range and their default.
        if (! row.isBool)
        {
            EXPECT_EQ (range.interval, row.step);
            EXPECT_EQ (range.skew, 1.0f);
        }
        // getDefaultValue is normalised, so it is mapped back through the range before the
        // comparison. The raw value on the next line is already plain, and both must agree exactly
        // with the table.
        EXPECT_EQ (range.convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue);
        EXPECT_EQ (processor->getValueTreeState().getRawParameterValue (row.id)->load(), row.defaultValue);
    }

    // These two ids must stay unknown: both lookups give a null pointer, so code that reads either
    // one has to cope with that.
    for (const auto* absent : { "TYPEButton", "EXPButton" })
    {
        EXPECT_EQ (processor->getValueTreeState().getParameter (absent), nullptr);
        EXPECT_EQ (processor->getValueTreeState().getRawParameterValue (absent), nullptr);
    }
}

TEST (ParameterLayout, StepsSnapWhateverTheHostSets)
{
    auto processor = makeProcessor();
    auto& state = processor->getValueTreeState();
    // The values fall between steps on purpose: 0.33 is 1.32 on Ratio's 0 to 4 range and must land
    // on 1, while 0.51 is 2.55 on Decay Time's 0 to 5 range and must land on 3.
    for (const float normalised : { 0.0f, 0.1f, 0.33f, 0.49f, 0.51f, 0.77f, 0.999f, 1.0f })
    {
        state.getParameter ("RatioKnob")->setValueNotifyingHost (normalised);
        state.getParameter ("DecayKnob")->setValueNotifyingHost (normalised);
        state.getParameter ("driveKnob")->setValueNotifyingHost (normalised);
        const float ratio = state.getRawParameterValue ("RatioKnob")->load();
        const float decay = state.getRawParameterValue ("DecayKnob")->load();
        const float drive = state.getRawParameterValue ("driveKnob")->load();
        EXPECT_EQ (ratio, std::round (ratio));
        EXPECT_TRUE (ratio >= 0.0f && ratio <= 4.0f);
        EXPECT_EQ (decay, std::round (decay));
        EXPECT_TRUE (decay >= 0.0f && decay <= 5.0f);
        // Drive's step of 0.0001 has no exact float form, so drive is held to its limits and not
        // to whole steps.
        EXPECT_TRUE (drive >= 0.01f && drive <= 0.5f) << drive;
    }
}
