/*
 * Plays the host's part for the tests: creates a processor, lays out its buses, prepares it and
 * feeds it audio block by block.
 */
#include "ProcessorTestAccess.h"

void setParameter (juce::AudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (
        static_cast<GuipluginAudioProcessor&> (processor).getValueTreeState().getParameter (id));
    jassert (parameter != nullptr);
    // The host interface takes 0 to 1, so a drive of 0.3 on the range 0.01 to 0.5 is sent as 0.29
    // / 0.49, about 0.592. The id must exist.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::unique_ptr<GuipluginAudioProcessor> makeProcessor()
{
    // The factory hands over a raw pointer that the caller owns.
    return std::unique_ptr<GuipluginAudioProcessor> (static_cast<GuipluginAudioProcessor*> (createPluginFilter()));
}

void prepare (GuipluginAudioProcessor& processor, double sampleRate, int blockSize, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The layout comes first, since channel counts must be settled before prepareToPlay. That call
    // does not store rate and block size in the base class, so the line after this one does.
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

void processInBlocks (GuipluginAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    // The last block may be shorter: 300 samples in blocks of 128 run as 128, 128 and 44.
    // blockSize must be above 0 or start would not advance.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int length = std::min (blockSize, buffer.getNumSamples() - start);
        // Refers to the caller's samples without copying them, which makes the processing in
        // place.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}
