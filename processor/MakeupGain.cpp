/*
 * Derives a block's make-up gain from the drive, a table of fixed levels and a measured level
 * difference. The tracker gathers input and output levels over many blocks and smooths their
 * difference; makeupGainValue joins that with the constants picked by makeupConstants, or turns
 * the drive itself into the gain when automatic gain is off. The sums are done in decibels and
 * become a linear factor last.
 */
#include "MakeupGain.h"

#include <cmath>

float levelInDecibels (float level) noexcept
{
    // The comparison is false for NaN too, which therefore reads as -100 dB.
    return level > 0.0f ? std::max (20.0f * std::log10 (level), -100.0f) : -100.0f;
}

float decibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, 0.05f * decibels) : 0.0f;
}

namespace
{
float channelAveragedRms (const juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c)
        sum += buffer.getRMSLevel (c, 0, buffer.getNumSamples());
    return sum / static_cast<float> (buffer.getNumChannels());
}
} // namespace

void AutoGainTracker::update (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output) noexcept
{
    const int channels = input.getNumChannels();
    inputLevelSum += levelInDecibels (channelAveragedRms (input, channels));
    outputLevelSum += levelInDecibels (channelAveragedRms (output, channels));

    const int n = blockCount + 1;
    blockCount = n;
    if (n >= 200)
    {
        const float count = static_cast<float> (n);
        // From 0, with a steady difference of 6 dB, the first step gives 0.3 dB and the second
        // 0.585 dB.
        levelDifference += ((inputLevelSum / count - outputLevelSum / count) - levelDifference) * coefficient;
        inputLevelSum = 0.0f;
        outputLevelSum = 0.0f;
        blockCount = 0;
    }
}

MakeupConstants makeupConstants (float ratio, float decay, bool hammerMode) noexcept
{
    // Base levels in dB by Ratio step 1 to 4 and Decay Time step 0 to 5.
    static constexpr float bases[4][6] = {
        { -8.45466f, -8.12305f, -5.85822f, -4.69506f, -3.09753f, -1.52812f },
        { -8.23201f, -7.99747f, -6.21045f, -4.81384f, -0.821541f, 0.882305f },
        { -8.45466f, -7.6322f, -7.16983f, -5.0277f, -0.276517f, 1.43323f },
        { -10.5308f, -8.30819f, -5.85822f, -5.16085f, -1.81747f, -0.0911326f },
    };
    static constexpr float weights[4] = { 1.2f, 3.5f, 5.5f, 2.0f };

    // Ratio 0 has no table row, and its weight of 0 keeps the tracked difference out of the gain.
    if (ratio == 0.0f)
        return { hammerMode ? -14.996f : -9.83131f, 0.0f };

    for (int r = 1; r <= 4; ++r)
        for (int d = 0; d <= 5; ++d)
            if (ratio == static_cast<float> (r) && decay == static_cast<float> (d))
                return { bases[r - 1][d], weights[r - 1] };

    // Ratio and Decay Time always arrive as whole steps within their ranges.
    return {};
}

float makeupGainValue (bool autoGain, float effectiveDrive, MakeupConstants constants, float levelDifference) noexcept
{
    if (autoGain)
    {
        const float d = std::pow (effectiveDrive, 0.9f);
        const float driveLevel = levelInDecibels (d);
        // With a drive of 1 (0 dB), Ratio 1, Decay Time 0 and a difference of 2 dB this is 1.2 * 2
        // - 8.45466 = -6.05 dB, a gain of about 0.498.
        const float x = constants.differenceWeight * levelDifference + (constants.baseDecibels - driveLevel);
        return decibelsToGain (x);
    }

    // The negated test sends a NaN drive to 0 as well.
    if (! (effectiveDrive > 0.0f))
        return 0.0f;
    return decibelsToGain (20.0f * std::log10 (effectiveDrive));
}
