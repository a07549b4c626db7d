/*
 * Runs audio through the complete processor and checks what comes out: latency, bypass, continuity
 * while controls move, and recovery from values that are not finite. The tests make fresh
 * processors, prepare them at a rate and block size, and feed them blocks of that size. Processing
 * works in place, so a test that needs its input afterwards copies it first, and sample n of a
 * delayed output is compared with input sample n - latency.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Channel c starts c radians into the sine, so the channels differ and a mix-up between them would
// show. The phase starts afresh on each call, so two buffers made one after the other do not join
// smoothly. The steepest slope is about amplitude * step, 0.015 per sample with the defaults.
juce::AudioBuffer<float> sine (int channels, int length, float amplitude = 0.5f, float step = 0.03f)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < length; ++n)
            buffer.setSample (c, n, amplitude * std::sin (step * float (n) + float (c)));
    return buffer;
}

// Compares bits, not values: 0.0 and -0.0 count as different, while a NaN matches a NaN with the
// same bits. The sizes are compared first because memcmp reads as many samples from b as a has.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * size_t (a.getNumSamples())) != 0)
            return false;
    return true;
}

// The strict comparison keeps the earliest of equal peaks, and a silent channel gives 0.
int peakIndex (const juce::AudioBuffer<float>& buffer, int channel)
{
    int best = 0;
    for (int n = 1; n < buffer.getNumSamples(); ++n)
        if (std::abs (buffer.getSample (channel, n)) > std::abs (buffer.getSample (channel, best)))
            best = n;
    return best;
}
} // namespace

TEST (Chain, PowerOffPassesAudioUnprocessedAtTheReportedLatency)
{
    for (const double rate : { 96000.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto processor = makeProcessor();
        prepare (*processor, rate, 256);
        // The warm-up brings the meters above zero, so that the zeros expected later show that
        // switching off cleared them.
        auto warmUp = sine (2, 256 * 4);
        processInBlocks (*processor, warmUp, 256);
        ASSERT_GT (processor->leftMeterLevels[0].load(), 0.0f);

        setParameter (*processor, "powerButton", 0.0f);
        // Both values are read after the switch is set but before the next block runs, so they
        // show what processing with the power off does to them: the countdown must stand still,
        // and the gain reduction level may stay or rise but not fall.
        const int countdown = processor->switchCountdown.load();
        const float before = processor->gainReductionLevel.load();
        auto input = sine (2, 256 * 3);
        input.setSample (1, 300, std::numeric_limits<float>::infinity()); // passes unprocessed too
        auto buffer = input;
        processInBlocks (*processor, buffer, 256);

        // Untouched where no latency is reported; as late as the latency says at 48 kHz.
        const int latency = processor->getLatencySamples();
        EXPECT_EQ (latency, rate == 48000.0 ? 49 : 0);
        // The first latency samples come from before this input began, so the comparison starts
        // after them. At 48 kHz output sample 49 must equal input sample 0, bit for bit.
        for (int c = 0; c < 2; ++c)
            for (int n = latency; n < buffer.getNumSamples(); ++n)
                ASSERT_EQ (std::memcmp (buffer.getReadPointer (c, n), input.getReadPointer (c, n - latency), sizeof (float)), 0) << c << " " << n;

        for (auto* level : { &processor->leftMeterLevels[0], &processor->leftMeterLevels[1], &processor->rightMeterLevels[0], &processor->rightMeterLevels[1] })
            EXPECT_EQ (level->load(), 0.0f);
        EXPECT_EQ (processor->switchCountdown.load(), countdown);
        EXPECT_GE (processor->gainReductionLevel.load(), before);
    }
}

TEST (Chain, HostBypassCarriesTheReportedLatency)
{
    // The test main fails on any JUCE assertion, such as the one JUCE's default bypass
    // raises for a processor that reports a latency.
    auto processor = makeProcessor();
    prepare (*processor, 44100.0, 128);
    const int latency = processor->getLatencySamples();
    // With a latency of zero the comparison below would pass for a bypass that does not delay at
    // all.
    ASSERT_GT (latency, 0);

    auto input = sine (2, 128 * 3);
    auto buffer = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += 128)
    {
        // The block refers to the memory of buffer, so the bypassed output lands there in place.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, 128);
        processor->processBlockBypassed (block, midi);
    }
    for (int n = latency; n < buffer.getNumSamples(); ++n)
        ASSERT_EQ (buffer.getSample (0, n), input.getSample (0, n - latency)) << n;
}

TEST (Chain, DryPathStaysContinuousAcrossPowerAndUltraModeChanges)
{
    // Only the dry path is heard (mix 0): it must not jump when the power switches or Ultra
    // Mode goes off, although the paths change between delay lines and oversamplers.
    // (Turning Ultra Mode on starts the oversamplers from the state they were left in.)
    auto processor = makeProcessor();
    setParameter (*processor, "drymixKnob", 0.0f);
    prepare (*processor, 48000.0, 256);
    juce::MidiBuffer midi;
    auto buffer = sine (2, 256 * 80, 0.5f, 0.01f);
    float worst = 0.0f, previous = 0.0f;
    int worstBlock = -1;
    // The power is off for blocks 20 to 29, and Ultra Mode is on for block 40 alone.
    for (int block = 0; block < 80; ++block)
    {
        if (block == 20) setParameter (*processor, "powerButton", 0.0f);
        if (block == 30) setParameter (*processor, "powerButton", 1.0f);
        if (block == 40) setParameter (*processor, "ultraButton", 1.0f);
        if (block == 41) setParameter (*processor, "ultraButton", 0.0f);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, block * 256, 256);
        processor->processBlock (view, midi);
        for (int n = 0; n < 256; ++n)
        {
            const float step = std::abs (view.getSample (0, n) - previous);
            // Blocks 0 to 10 are left out while the chain settles, and block 40 because Ultra Mode
            // starts there. previous is still updated in them, so the step from the last sample of
            // block 40 to the first of block 41 is measured, which covers turning Ultra Mode off.
            if (block > 10 && block != 40 && step > worst)
            {
                worst = step;
                worstBlock = block;
            }
            previous = view.getSample (0, n);
        }
    }
    // The sine itself moves at most 0.5 * 0.01 per sample.
    EXPECT_LT (worst, 0.5f * 0.01f * 1.2f) << "in block " << worstBlock;
}

TEST (Chain, AbsurdSamplesAndParameterValuesDoNotPoisonTheChain)
{
    auto processor = makeProcessor();
    prepare (*processor, 48000.0, 128);
    auto buffer = sine (2, 128 * 10);
    // Both samples are finite, so a check for NaN and infinity alone lets them through. The square
    // of 2.0e19 is 4e38, above the largest float of about 3.4e38, and -3.0e38 overflows with a
    // gain of only 1.2.
    buffer.setSample (0, 200, 2.0e19f);
    buffer.setSample (1, 500, -3.0e38f);
    processInBlocks (*processor, buffer, 128);

    // A host hands the drive and the ratio a value that is not a number.
    auto& state = processor->getValueTreeState();
    // Storing into the raw atomic puts the NaN straight where the value is read, without the
    // parameter's own range conversion.
    state.getRawParameterValue ("driveKnob")->store (std::numeric_limits<float>::quiet_NaN());
    state.getRawParameterValue ("RatioKnob")->store (std::numeric_limits<float>::quiet_NaN());
    auto more = sine (2, 128 * 10);
    processInBlocks (*processor, more, 128);
    // Ordinary values return before the last run, so that it tests whether the NaN left anything
    // behind in the chain.
    state.getRawParameterValue ("driveKnob")->store (0.2f);
    state.getRawParameterValue ("RatioKnob")->store (2.0f);

    auto later = sine (2, 128 * 300);
    // 300 blocks of 128 samples give the chain 0.8 s to recover. The level is then taken over the
    // last 1280 samples only, because a chain that had fallen silent would still pass the check
    // for finite samples.
    processInBlocks (*processor, later, 128);
    for (const auto* b : { &buffer, &more, &later })
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < b->getNumSamples(); ++n)
                ASSERT_TRUE (std::isfinite (b->getSample (c, n)));
    EXPECT_GT (later.getRMSLevel (0, later.getNumSamples() - 1280, 1280), 0.001f) << "the processed signal is still there";
    // The tracker's state is checked as well, since finite output alone does not prove that the
    // NaN left it.
    EXPECT_TRUE (std::isfinite (ProcessorTestAccess { *processor }.tracker().levelDifference));
}

// Two fresh processors get the same sine and settings and differ only in this switch, so a single
// differing bit in the output fails the test.
TEST (Chain, AttackSwitchChangesNothing)
{
    juce::AudioBuffer<float> outputs[2];
    for (int attack = 0; attack < 2; ++attack)
    {
        auto processor = makeProcessor();
        setParameter (*processor, "ATKButton", float (attack));
        prepare (*processor, 44100.0, 128);
        outputs[attack] = sine (2, 128 * 30);
        processInBlocks (*processor, outputs[attack], 128);
    }
    EXPECT_TRUE (identical (outputs[0], outputs[1]));
}

TEST (Chain, DryMixChangeMovesWetAtOnceAndDryOverATenthOfASecond)
{
    auto processor = makeProcessor();
    prepare (*processor, 48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    // 40 blocks of 10 ms are 0.4 s of silence. They let the mix settle and fill the dry delay with
    // zeros, which is why the first latency samples can be expected to be exactly 0 later.
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        processInBlocks (*processor, buffer, 480);
    }

    // Fully processed until now; then the mix moves to fully dry while a constant arrives.
    setParameter (*processor, "drymixKnob", 0.0f);
    // With a constant input the output is that constant times the dry gain, so the ramp can be
    // read straight from the samples.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, 480);
    processInBlocks (*processor, buffer, 480);

    // The wet part is gone from the first sample; the dry gain climbs by 1/4800 per sample
    // (0.1 s at 48 kHz) and the dry path carries the reported latency.
    const int latency = processor->getLatencySamples();
    for (int n = 0; n < latency; ++n)
        ASSERT_EQ (buffer.getSample (0, n), 0.0f) << n;
    // The gain ramp starts with the block, not when the delayed signal arrives, and has taken n +
    // 1 steps at sample n. At sample 479 the gain is 480 / 4800 = 0.1, so the output is 0.025.
    for (const int n : { latency, latency + 100, 479 })
        EXPECT_NEAR (buffer.getSample (0, n), 0.25f * float (n + 1) / 4800.0f, 1e-5f) << n;
}

TEST (Chain, ReportedLatencyIsWhereAnImpulseComesOut)
{
    // The impulse's position in the output, for the dry path (mix 0) or the processed path
    // (mix 100), after every switch and ramp has settled.
    const auto impulsePosition = [] (double rate, bool ultra, float dryMix, int& latency)
    {
        auto processor = makeProcessor();
        setParameter (*processor, "ultraButton", ultra ? 1.0f : 0.0f);
        setParameter (*processor, "drymixKnob", dryMix);
        setParameter (*processor, "AGButton", 0.0f);
        setParameter (*processor, "driveKnob", 0.5f);
        prepare (*processor, rate, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        // 200 blocks are 51200 samples, which is 0.53 s at 96 kHz, the shortest case. That is
        // still longer than the half-second ramp of the shelf gain; fewer blocks could leave the
        // ramp running when the impulse arrives.
        for (int block = 0; block < 200; ++block)
        {
            buffer.clear();
            processInBlocks (*processor, buffer, 256);
        }
        // The last output is still in the buffer and must be cleared. With the impulse at sample 0
        // the index of the peak is the delay itself, provided the delay is shorter than the 256
        // samples of the block.
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        processInBlocks (*processor, buffer, 256);
        latency = processor->getLatencySamples();
        return peakIndex (buffer, 0);
    };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        int latency = 0, ultraLatency = 0;
        // EXPECT_EQ takes latency by reference, so it compares the value that the call has just
        // stored there, not the initial 0.
        EXPECT_EQ (impulsePosition (rate, false, 0.0f, latency), latency) << "dry path";
        EXPECT_EQ (impulsePosition (rate, true, 0.0f, ultraLatency), ultraLatency) << "dry path, Ultra Mode";
        EXPECT_EQ (latency, ultraLatency) << "switching Ultra Mode never changes the latency";

        // The processed path's filters smear the impulse by a sample or two, the same in both modes.
        const int processed = impulsePosition (rate, false, 100.0f, latency);
        EXPECT_EQ (impulsePosition (rate, true, 100.0f, ultraLatency), processed);
        EXPECT_GE (processed, latency);
        EXPECT_LE (processed, latency + 3);
    }
}

TEST (Chain, NonFiniteInputCountsAsSilence)
{
    auto processor = makeProcessor();
    prepare (*processor, 48000.0, 128);
    auto buffer = sine (2, 128 * 20);
    // Sample 700 falls in block 5, and 900 and 901 both fall in block 7. The two infinities are
    // neighbours of opposite sign, so a filter or sum that let them in would produce a NaN.
    buffer.setSample (0, 700, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 900, std::numeric_limits<float>::infinity());
    buffer.setSample (1, 901, -std::numeric_limits<float>::infinity());
    processInBlocks (*processor, buffer, 128);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, n))) << c << " " << n;

    // A second buffer shows that no bad value stayed in the chain. The magnitude must be above
    // zero because silence would be finite too.
    auto later = sine (2, 128 * 4);
    processInBlocks (*processor, later, 128);
    EXPECT_GT (later.getMagnitude (0, 0, later.getNumSamples()), 0.0f);
    EXPECT_TRUE (std::isfinite (processor->gainReductionLevel.load()));
    EXPECT_TRUE (std::isfinite (processor->leftMeterLevels[0].load()));
}

TEST (Chain, MonoLayoutFeedsBothMetersFromChannelZero)
{
    auto processor = makeProcessor();
    prepare (*processor, 48000.0, 256, 1);
    ProcessorTestAccess access { *processor };
    auto buffer = sine (1, 256 * 30);
    processInBlocks (*processor, buffer, 256);
    EXPECT_GT (processor->leftMeterLevels[0].load(), 0.0f);
    // Exact equality is right here, as both meters take their level from the same channel.
    EXPECT_EQ (processor->leftMeterLevels[0].load(), processor->rightMeterLevels[0].load());
    EXPECT_EQ (processor->leftMeterLevels[1].load(), processor->rightMeterLevels[1].load());
    EXPECT_EQ (access.currentSlot(), 73);
}

TEST (Chain, RateWithoutPairStillRunsGainsFiltersAndMix)
{
    auto processor = makeProcessor();
    prepare (*processor, 32000.0, 256);
    // Without this check the test could run the ordinary path with a model and still pass.
    EXPECT_FALSE (ProcessorTestAccess { *processor }.modelSelected());
    auto buffer = sine (2, 256 * 40);
    const auto original = buffer;
    processInBlocks (*processor, buffer, 256);
    // The output must differ from the input, which shows that the remaining stages ran and the
    // block was not simply passed through.
    EXPECT_FALSE (identical (buffer, original));
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, n)));
}

TEST (Chain, AutomationEveryBlockCausesNoJumps)
{
    auto processor = makeProcessor();
    prepare (*processor, 48000.0, 64);
    // A slow sine, so that any jump larger than its own slope stands out.
    auto buffer = sine (2, 64 * 600, 0.5f, 0.002f);
    juce::MidiBuffer midi;
    float previous = 0.0f;
    float worstJump = 0.0f;
    for (int block = 0; block < 600; ++block)
    {
        // The first 41 blocks run with fixed settings. After that six knobs move before each
        // block, at different speeds so that they do not all turn round together. The drive, for
        // example, swings between 0.01 and 0.09.
        if (block > 40)
        {
            const float phase = float (block) * 0.05f;
            setParameter (*processor, "driveKnob", 0.05f + 0.04f * std::sin (phase));
            setParameter (*processor, "outtrimKnob", 3.0f * std::sin (phase * 0.7f));
            setParameter (*processor, "intrimKnob", 2.0f * std::cos (phase * 0.3f));
            setParameter (*processor, "outPKnob", 1.0f + 0.3f * std::sin (phase * 1.3f));
            setParameter (*processor, "LFKnob", 6.0f * std::sin (phase * 0.9f));
            setParameter (*processor, "HFFreqKnob", 8000.0f + 2000.0f * std::sin (phase));
        }
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, block * 64, 64);
        processor->processBlock (view, midi);
        // Measuring starts at block 61. Until then only the last sample of each block is kept, so
        // that the first difference measured is the one across the border between blocks 60 and
        // 61.
        if (block > 60)
            for (int n = 0; n < 64; ++n)
            {
                worstJump = std::max (worstJump, std::abs (view.getSample (0, n) - previous));
                previous = view.getSample (0, n);
            }
        else
            previous = view.getSample (0, 63);
    }
    // The input moves at most 0.5 * 0.002 per sample; the ramps of the gains are smooth,
    // so the output moves by a small multiple of that.
    EXPECT_LT (worstJump, 0.02f);
}
