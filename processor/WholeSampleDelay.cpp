#include "WholeSampleDelay.h"

void WholeSampleDelay::prepare (int numChannels, int delaySamples)
{
    delay = std::max (0, delaySamples);
    lines.assign (static_cast<size_t> (std::max (0, numChannels)), std::vector<float> (static_cast<size_t> (delay), 0.0f));
    writePosition = 0;
}

void WholeSampleDelay::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writePosition = 0;
}

void WholeSampleDelay::process (juce::dsp::AudioBlock<float> block) noexcept
{
    if (delay == 0)
        return;

    const auto channels = std::min (block.getNumChannels(), lines.size());
    const auto length = block.getNumSamples();
    int position = writePosition;
    for (size_t c = 0; c < channels; ++c)
    {
        auto* samples = block.getChannelPointer (c);
        auto& line = lines[c];
        position = writePosition;
        for (size_t n = 0; n < length; ++n)
        {
            std::swap (samples[n], line[static_cast<size_t> (position)]);
            if (++position == delay)
                position = 0;
        }
    }
    writePosition = position;
}
