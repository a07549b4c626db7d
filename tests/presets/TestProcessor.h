#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace preset_testing
{
// A small processor whose state blob is its parameter state tree ("VESMOR"), restored
// through the same guard as the plug-in's.
class TestProcessor final : public juce::AudioProcessor
{
public:
    TestProcessor();

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    const juce::String getName() const override { return "TestProcessor"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Sets a parameter the way the editor or the host does (value in its own range) and
    // brings the state tree up to date.
    void setParameterValue (const juce::String& id, float value);
    float parameterValue (const juce::String& id) const;

    juce::AudioProcessorValueTreeState valueTreeState;
};
} // namespace preset_testing
