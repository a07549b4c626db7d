/*
 * Runs each channel through a ring exactly as long as the delay, so the slot about to be
 * overwritten holds the sample from that many samples ago. process and write share one walk over
 * the rings and differ in what they do with a slot: one swaps, the other stores. prepare sets the
 * ring length and channel count the walk relies on.
 */
#include "WholeSampleDelay.h"

#include <cmath>

void WholeSampleDelay::prepare (int numChannels, int delaySamples)
{
    delay = std::max (0, delaySamples);
    lines.assign (static_cast<size_t> (std::max (0, numChannels)), std::vector<float> (static_cast<size_t> (delay), 0.0f));
    writePosition = 0;
}

template <typename Visit>
void WholeSampleDelay::forEachSample (size_t channels, size_t length, Visit visit) noexcept
{
    if (delay == 0)
        return;

    channels = std::min (channels, lines.size());
    int position = writePosition;
    for (size_t c = 0; c < channels; ++c)
    {
        auto& line = lines[c];
        // Each channel restarts from the shared position, which moves on once, after the last
        // channel.
        position = writePosition;
        for (size_t n = 0; n < length; ++n)
        {
            visit (c, n, line[static_cast<size_t> (position)]);
            if (++position == delay)
                position = 0;
        }
    }
    // Reducing the length first keeps the sum below twice the delay: delay 3, position 2 and
    // length 4 give (2 + 1) % 3 = 0.
    writePosition = (writePosition + static_cast<int> (length % static_cast<size_t> (delay))) % delay;
}

void WholeSampleDelay::process (juce::dsp::AudioBlock<float> block) noexcept
{
    forEachSample (block.getNumChannels(), block.getNumSamples(),
                   [&block] (size_t c, size_t n, float& stored) { std::swap (block.getChannelPointer (c)[n], stored); });
}

void WholeSampleDelay::write (const juce::dsp::AudioBlock<const float>& block, float gain) noexcept
{
    forEachSample (block.getNumChannels(), block.getNumSamples(),
                   [&block, gain] (size_t c, size_t n, float& stored)
                   {
                       const float x = block.getChannelPointer (c)[n] * gain;
                       stored = std::isfinite (x) ? x : 0.0f;
                   });
}
