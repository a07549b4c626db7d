/*
 * Works out the equaliser sections' coefficients from frequency, resonance and gain, which the
 * header's per-sample code then uses. g is the tangent of pi times frequency over sample rate, so
 * samplePeriod has to be set first and the frequency kept below half the rate.
 */
#include "EqualiserFilters.h"

#include <cmath>

void FirstOrderTptFilter::setFrequency (float frequency) noexcept
{
    g = std::tan (samplePeriod * (frequency * juce::MathConstants<float>::pi));
    normaliser = 1.0f / (g + 1.0f);
}

template <typename Section>
void StateVariableSection<Section>::prepare (const juce::dsp::ProcessSpec& spec)
{
    samplePeriod = static_cast<float> (1.0 / spec.sampleRate);
    s1.resize (spec.numChannels, 0.0f);
    s2.resize (spec.numChannels, 0.0f);
    clearState();
    g = std::tan ((cutoffFrequency * juce::MathConstants<float>::pi) * samplePeriod);
    updateMix();
}

template <typename Section>
void StateVariableSection<Section>::updateCoefficients (float frequency, float q, float newGain) noexcept
{
    cutoffFrequency = frequency;
    g = std::tan ((frequency * juce::MathConstants<float>::pi) * samplePeriod);
    resonance = q;
    k = 1.0f / q;
    gain = newGain;
    sqrtGain = std::sqrt (newGain);
    fourthRootGain = std::sqrt (sqrtGain);
    lowGain = sqrtGain * sqrtGain;
    bandGain = sqrtGain * k;
    updateMix();
}

template <typename Section>
void StateVariableSection<Section>::updateMix() noexcept
{
    const float warped = Section::warpedFrequency (*this);
    const float d = Section::damping (*this);
    // With the header's starting values, g = 0.0714 and k = 1.414 at unity gain, this gives 1 /
    // (0.0714 * 1.4856 + 1) = 0.904.
    a1 = 1.0f / (warped * (d + warped) + 1.0f);
    a2 = warped * a1;
    a3 = a2 * warped;
    highCoefficient = a1 * (d + warped);
}

template <typename Section>
void StateVariableSection<Section>::clearState() noexcept
{
    std::fill (s1.begin(), s1.end(), 0.0f);
    std::fill (s2.begin(), s2.end(), 0.0f);
}

// The template's members above are defined in this file, so other files can link to them only
// through these instantiations.
template class StateVariableSection<LowShelfFilter>;
template class StateVariableSection<HighShelfFilter>;
