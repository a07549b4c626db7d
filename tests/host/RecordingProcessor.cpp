/*
 * Keeps two growing logs for the tests to read after a render. prepareToPlay adds a preparation
 * and sets up an empty delay line; processBlock adds a block, applies the gain and sends the
 * samples through that line. With a latency above zero, prepareToPlay has to run first, or the
 * line has no samples to read.
 */
#include "RecordingProcessor.h"

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout recorderLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The range has no step, so values such as 0.25 are not snapped. The default of 1 leaves the
    // audio unchanged.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                             juce::NormalisableRange<float> (0.0f, 4.0f), 1.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "flag", 1 }, "Flag", false));
    return layout;
}
} // namespace

RecordingProcessor::RecordingProcessor (int latencySamples)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      state (*this, nullptr, "RECORDER", recorderLayout()),
      latency (latencySamples)
{
}

// Input and output must match, because processBlock works in place on one buffer.
bool RecordingProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto out = layout.getMainOutputChannelSet();
    return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo())
           && layout.getMainInputChannelSet() == out;
}

void RecordingProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    preparations.push_back ({ sampleRate, blockSize, blocks.size() });
    setLatencySamples (latency);
    // A latency of 0 still gives a line of one sample. Each preparation starts again from silence,
    // dropping what the line held.
    delayLine.setSize (getTotalNumOutputChannels(), juce::jmax (1, latency));
    delayLine.clear();
    delayPosition = 0;
}

void RecordingProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const float gain = state.getRawParameterValue ("gain")->load();
    const bool flag = state.getRawParameterValue ("flag")->load() != 0.0f;
    // Logged before the early return, so blocks without latency are recorded too.
    blocks.push_back ({ buffer.getNumSamples(), gain, flag, getBlockSize() });

    buffer.applyGain (gain);
    if (latency == 0)
        return;

    // The slot at delayPosition holds the sample written latency steps ago, so it is read before
    // it is overwritten. With a latency of 37, sample 0 goes into slot 0 and comes out at sample
    // 37.
    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const float delayed = delayLine.getSample (c, delayPosition);
            delayLine.setSample (c, delayPosition, buffer.getSample (c, n));
            buffer.setSample (c, n, delayed);
        }
        // Moves on after the channel loop, as the channels share one position. The return above
        // keeps the divisor from being 0.
        delayPosition = (delayPosition + 1) % latency;
    }
}

juce::AudioProcessorEditor* RecordingProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void RecordingProcessor::getStateInformation (juce::MemoryBlock& block)
{
    juce::MemoryOutputStream stream (block, false);
    state.state.writeToStream (stream);
}

void RecordingProcessor::setStateInformation (const void* data, int size)
{
    const auto tree = juce::ValueTree::readFromData (data, static_cast<size_t> (size));
    if (tree.isValid())
        state.replaceState (tree);
}
