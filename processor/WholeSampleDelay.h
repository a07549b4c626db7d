#pragma once

// A delay of a whole number of samples per channel, for keeping the signal paths aligned
// with the latency the processor reports.

#include <juce_dsp/juce_dsp.h>

#include <vector>

class WholeSampleDelay
{
public:
    // Allocates and clears; a delay of 0 passes blocks through.
    void prepare (int numChannels, int delaySamples);
    void clear() noexcept;

    void process (juce::dsp::AudioBlock<float> block) noexcept;

    int getDelay() const noexcept { return delay; }

private:
    int delay = 0;
    int writePosition = 0;
    std::vector<std::vector<float>> lines;
};
