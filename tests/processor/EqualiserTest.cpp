/*
 * Checks the equaliser's filters both alone and inside the processor. The tests of single filters
 * set the coefficients once and compare the measured gain, the output or the coefficients with
 * fixed figures. The processor tests run blocks and read the filters' state through
 * ProcessorTestAccess, since the output alone would not show a ramp or a channel count.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
// The gain in dB of a filter at a frequency, from the steady state of a sine through it.
template <typename Process>
double measuredGainDecibels (Process process, double frequency, double rate)
{
    const int settle = static_cast<int> (rate); // one second
    // Half a second holds whole cycles of any frequency that is a multiple of 2 Hz, as those used
    // here are: 10 Hz gives 5 cycles. A broken cycle would skew the sums.
    const int measure = static_cast<int> (rate / 2);
    std::complex<double> in, out;
    for (int n = 0; n < settle + measure; ++n)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * n / rate;
        const float x = static_cast<float> (std::sin (phase));
        const float y = process (x);
        if (n >= settle)
        {
            // Multiplying by this probe and summing picks out the one frequency. Phase shift drops
            // out in std::abs, and the window length cancels in the ratio of the two sums.
            const std::complex<double> probe (std::cos (phase), -std::sin (phase));
            in += double (x) * probe;
            out += double (y) * probe;
        }
    }
    return 20.0 * std::log10 (std::abs (out) / std::abs (in));
}

template <typename Section>
Section preparedSection (double rate, float frequency, float resonance, float gainDecibels)
{
    Section section;
    section.prepare ({ rate, 512, 1 });
    // The filter takes a linear gain, so 10 dB goes in as 3.162 and 0 dB as 1.
    section.updateCoefficients (frequency, resonance, std::pow (10.0f, gainDecibels / 20.0f));
    return section;
}
} // namespace

TEST (Equaliser, LowShelfResponseAt48kHz)
{
    struct Case { double frequency, decibels; };
    // At its corner of 100 Hz the shelf reaches 5 dB, half of its 10 dB; a decade below it is
    // nearly full and a decade above nearly flat.
    for (const auto& [frequency, decibels] : { Case { 10, 9.6 }, Case { 100, 5.0 }, Case { 1000, 0.4 } })
    {
        auto section = preparedSection<LowShelfFilter> (48000.0, 100.0f, 0.3f, 10.0f);
        EXPECT_NEAR (measuredGainDecibels ([&] (float x) { return section.processSample (0, x); }, frequency, 48000.0), decibels, 0.15)
            << frequency << " Hz";
    }
}

TEST (Equaliser, HighSectionIsABroadPeakAt48kHz)
{
    struct Case { double frequency, decibels; };
    // The 20 kHz case tells a peak from a shelf: a shelf would stay near 10 dB there instead of
    // falling to 3.5 dB.
    for (const auto& [frequency, decibels] : { Case { 5000, 7.5 }, Case { 10000, 10.0 }, Case { 20000, 3.5 }, Case { 20, 0.0 } })
    {
        auto section = preparedSection<HighShelfFilter> (48000.0, 10000.0f, 0.3f, 10.0f);
        EXPECT_NEAR (measuredGainDecibels ([&] (float x) { return section.processSample (0, x); }, frequency, 48000.0), decibels, 0.15)
            << frequency << " Hz";
    }
}

TEST (Equaliser, SectionsAtUnityGainPassTheirInput)
{
    auto low = preparedSection<LowShelfFilter> (48000.0, 150.0f, 0.3f, 0.0f);
    auto high = preparedSection<HighShelfFilter> (48000.0, 8000.0f, 0.3f, 0.0f);
    // The fixed seed gives the same noise on every run.
    juce::Random random (9);
    for (int n = 0; n < 20000; ++n)
    {
        const float x = random.nextFloat() * 2.0f - 1.0f;
        ASSERT_NEAR (low.processSample (0, x), x, 2e-6f);
        ASSERT_NEAR (high.processSample (0, x), x, 2e-6f);
    }
}

TEST (Equaliser, InitialCoefficientsAndFirstOrderCoefficient)
{
    LowShelfFilter low;
    EXPECT_EQ (low.a1, 0.90415215f);
    EXPECT_EQ (low.highCoefficient, 1.3431833f);

    FirstOrderTptFilter highPass;
    // The period must be set before setFrequency(), which needs it: g = tan (pi * 20 / 48000) =
    // 0.001309, and the normaliser is 1 / (1 + g) = 0.998693.
    highPass.samplePeriod = static_cast<float> (1.0 / 48000.0);
    highPass.setFrequency (20.0f);
    EXPECT_NEAR (highPass.g, 0.001309f, 1e-6f);
    EXPECT_NEAR (highPass.normaliser, 0.998693f, 1e-6f);
}

TEST (Equaliser, ShelfGainRampsLinearlyOverHalfASecond)
{
    auto processor = makeProcessor();
    prepare (*processor, 48000.0, 480);
    ProcessorTestAccess access { *processor };
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    for (int i = 0; i < 100; ++i)
        processInBlocks (*processor, buffer, 480); // one second: every smoother at its knob value

    setParameter (*processor, "LFKnob", 10.0f);
    std::vector<float> gains;
    for (int i = 0; i < 60; ++i)
    {
        // The gain is read after each block, so entry 24 is the value after 25 blocks, 1 + 2.162 *
        // 25 / 50 = 2.081. The ten blocks beyond the ramp show that it stops at its target.
        processInBlocks (*processor, buffer, 480);
        gains.push_back (access.lowShelf().gain);
    }
    // 24000 samples = 50 blocks: linear in the linear gain from 1 to 3.162.
    for (int i = 0; i < 50; ++i)
        EXPECT_NEAR (gains[static_cast<size_t> (i)], 1.0f + (3.1622777f - 1.0f) * float (i + 1) / 50.0f, 1e-3f) << "linear in the gain, within float accumulation";
    EXPECT_NEAR (gains.back(), 3.1622777f, 1e-5f);
}

TEST (Equaliser, MonoRunsOnChannelZeroOnly)
{
    auto processor = makeProcessor();
    prepare (*processor, 48000.0, 256, 1);
    ProcessorTestAccess access { *processor };
    EXPECT_EQ (access.eqHighPass().state.size(), 1u);
    EXPECT_EQ (access.lowShelf().s1.size(), 1u);
    juce::AudioBuffer<float> buffer (1, 256);
    for (int n = 0; n < 256; ++n)
        buffer.setSample (0, n, std::sin (0.05f * float (n)));
    processInBlocks (*processor, buffer, 256);
    EXPECT_NE (access.eqHighPass().state[0], 0.0f);
}
