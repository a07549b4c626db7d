#pragma once

// The automatic make-up gain: a slow tracker of the level difference between the chain's
// input and its processed output, and the fixed base levels per Ratio and Decay Time.

#include <juce_audio_basics/juce_audio_basics.h>

// 20 log10 of a level, floored at -100 dB; silence is -100 dB.
float levelInDecibels (float level) noexcept;

// 10^(0.05 dB), and 0 at or below -100 dB.
float decibelsToGain (float decibels) noexcept;

struct AutoGainTracker
{
    float inputLevelSum = 0.0f;
    float outputLevelSum = 0.0f;
    int blockCount = 0;
    float coefficient = 0.05f;
    float levelDifference = 0.0f;

    // Sums the block's channel-averaged levels in dB; every 200 blocks moves
    // levelDifference 5 % of the way to the mean input-minus-output level.
    void update (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output) noexcept;
};

struct MakeupConstants
{
    float baseDecibels = 0.0f;
    float differenceWeight = 0.0f;
};

// The base level and difference weight for the block's Ratio and Decay Time steps (whole
// numbers as floats) and Hammer Mode.
MakeupConstants makeupConstants (float ratio, float decay, bool hammerMode) noexcept;

// The make-up gain of a block.
float makeupGainValue (bool autoGain, float effectiveDrive, MakeupConstants constants, float levelDifference) noexcept;
