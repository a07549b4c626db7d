#pragma once

// The equaliser's filter sections, all trapezoidal (topology-preserving) designs: a
// first-order section used as high-pass and low-pass, and two state-variable sections
// whose band, low and high outputs are mixed into a low shelf and a broad high peak.

#include <juce_dsp/juce_dsp.h>

#include <vector>

struct FirstOrderTptFilter
{
    float samplePeriod = 0.0f;
    float g = 0.0f;
    float normaliser = 0.0f;
    std::vector<float> state; // one integrator per channel

    // g = tan(samplePeriod * (frequency * pi)), normaliser = 1 / (g + 1).
    void setFrequency (float frequency) noexcept;

    float processHighPass (size_t channel, float x) noexcept
    {
        auto& s = state[channel];
        const float y = (x - s) * normaliser;
        s = 2.0f * (x - y) - s;
        return y;
    }

    float processLowPass (size_t channel, float x) noexcept
    {
        auto& s = state[channel];
        const float y = (x * g + s) * normaliser;
        s = 2.0f * y - s;
        return y;
    }
};

// Fields and integrators shared by the two sections; Section supplies the frequency
// coefficient and damping it uses and the mix of its outputs.
template <typename Section>
class StateVariableSection
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void updateCoefficients (float cutoffFrequency, float resonance, float gain) noexcept;

    float processSample (int channel, float x) noexcept
    {
        const auto c = static_cast<size_t> (channel);
        const float state1 = s1[c], state2 = s2[c];
        const float u = x - state2;
        const float band = a1 * state1 + a2 * u;
        const float low = a2 * state1 + a3 * u + state2;
        const float high = a1 * u - highCoefficient * state1;
        s1[c] = 2.0f * band - state1;
        s2[c] = 2.0f * low - state2;
        return Section::mix (*this, band, low, high);
    }

    void clearState() noexcept;

    std::vector<float> s1, s2;
    float cutoffFrequency = 1000.0f;
    float resonance = 0.70710677f;
    float gain = 1.0f;
    float g = 0.07135868f;
    float k = 1.4142135f;
    float sqrtGain = 1.0f;
    float fourthRootGain = 1.0f;
    float a1 = 0.90415215f;
    float a2 = 0.0645191f;
    float a3 = 0.004603998f;
    float highCoefficient = 1.3431833f;
    float bandGain = 1.4142135f;
    float lowGain = 1.0f;
    float samplePeriod = 2.2675737e-05f;

protected:
    void updateMix() noexcept;
};

// Gain at DC, half of it (in dB) at the cutoff, unity at half the sample rate.
class LowShelfFilter : public StateVariableSection<LowShelfFilter>
{
public:
    static float warpedFrequency (const StateVariableSection& s) noexcept { return s.g / s.fourthRootGain; }
    static float damping (const StateVariableSection& s) noexcept { return s.k; }
    static float mix (const StateVariableSection& s, float band, float low, float high) noexcept
    {
        return (s.bandGain * band + s.lowGain * low) + high;
    }
};

// A broad peak: full gain at the cutoff, unity at DC and at half the sample rate.
class HighShelfFilter : public StateVariableSection<HighShelfFilter>
{
public:
    static float warpedFrequency (const StateVariableSection& s) noexcept { return s.g; }
    static float damping (const StateVariableSection& s) noexcept { return s.k / s.sqrtGain; }
    static float mix (const StateVariableSection& s, float band, float low, float high) noexcept
    {
        return s.bandGain * band + (high + low);
    }
};
