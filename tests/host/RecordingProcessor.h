#pragma once

// A small processor that records how a host drives it: every preparation, every block's
// length and the parameter values it read at the block's start. Its audio is the input
// times "gain", delayed by a fixed number of samples that it reports as its latency.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class RecordingProcessor final : public juce::AudioProcessor
{
public:
    struct Preparation
    {
        double sampleRate;
        int blockSize;
        size_t blocksBefore; // blocks processed before this preparation
    };

    struct Block
    {
        int length;
        float gain;
        bool flag;
        int preparedBlockSize;
    };

    explicit RecordingProcessor (int latency = 0);

    const juce::String getName() const override { return "Recorder"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override { ++releases; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;

    juce::AudioProcessorValueTreeState state;
    std::vector<Preparation> preparations;
    std::vector<Block> blocks;
    int releases = 0;

private:
    const int latency;
    juce::AudioBuffer<float> delayLine;
    int delayPosition = 0;
};
