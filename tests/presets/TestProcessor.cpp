/*
 * Wraps a three-parameter state tree in a stereo processor and moves that tree to and from a
 * binary blob. Saving writes the tree as it stands, so a new value must reach the tree first,
 * which setParameterValue() sees to at once. Restoring goes through readStateBlob(), and the
 * current tree is replaced only if the result is valid.
 */
#include "TestProcessor.h"

#include "presets/StateBlob.h"

namespace preset_testing
{
namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    using Range = juce::NormalisableRange<float>;
    return {
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "driveKnob", 1 }, "driveKnob", Range (0.0f, 10.0f), 0.0f),
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "RatioKnob", 1 }, "RatioKnob", Range (0.0f, 4.0f, 1.0f), 1.0f),
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "ultraButton", 1 }, "ultraButton", false)
    };
}
} // namespace

TestProcessor::TestProcessor()
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                             .withOutput ("Output", juce::AudioChannelSet::stereo())),
      valueTreeState (*this, nullptr, "VESMOR", makeLayout())
{
}

void TestProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The false makes the stream write from the start of destData instead of appending to what it
    // holds.
    juce::MemoryOutputStream stream (destData, false);
    valueTreeState.state.writeToStream (stream);
}

void TestProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = readStateBlob (data, sizeInBytes, valueTreeState);

    if (tree.isValid())
        valueTreeState.state = tree;
}

void TestProcessor::setParameterValue (const juce::String& id, float value)
{
    auto* parameter = valueTreeState.getParameter (id);
    // The notifying setter takes 0 to 1, so the value is converted first: a drive of 2.5 in the
    // range 0 to 10 becomes 0.25.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    // The parameter state copies values into its tree on a timer; copying the state
    // does it at once.
    valueTreeState.copyState();
}

float TestProcessor::parameterValue (const juce::String& id) const
{
    return valueTreeState.getRawParameterValue (id)->load();
}
} // namespace preset_testing
