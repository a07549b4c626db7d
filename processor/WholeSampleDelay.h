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

    // Delays the block in place.
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    // Takes the block into the line without changing it, scaled by gain: the line stays
    // current while its path is not in use, so that returning to it is seamless. Samples
    // that are not finite are taken as silence, as the processed path takes them.
    void write (const juce::dsp::AudioBlock<const float>& block, float gain = 1.0f) noexcept;

    int getDelay() const noexcept { return delay; }

private:
    template <typename Visit>
    void forEachSample (size_t channels, size_t length, Visit visit) noexcept;

    int delay = 0;
    int writePosition = 0;
    std::vector<std::vector<float>> lines;
};
