/*
 * Renders seeded noise through a RecordingProcessor held by a HeadlessHost, then checks two sides
 * of the run: the result that renderOffline returns and the log the processor kept of its own
 * calls. The processor multiplies by its gain and delays by a fixed latency, so the expected
 * samples follow directly from the input. The log grows for as long as the processor lives, so
 * tests that count blocks or preparations give each completed render a host of its own.
 */
#include "host/OfflineRender.h"

#include "RecordingProcessor.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
// The fixed seed gives the same samples on each run, so a failure repeats. One generator fills the
// channels one after the other, so they differ and swapped channels would show. nextFloat lies in
// [0, 1), which the scaling maps to [-1, 1): 0.25 becomes -0.5.
juce::AudioBuffer<float> noise (int channels, int length, int seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < length; ++n)
            buffer.setSample (c, n, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

// The cast is unchecked, so the host must have been built with a RecordingProcessor. The reference
// points into the host and must not outlive it.
RecordingProcessor& recorder (HeadlessHost& host) { return static_cast<RecordingProcessor&> (host.getProcessor()); }
} // namespace

TEST (OfflineRender, SplitsTheInputIntoTheGivenBlocksAndProcessesEverySampleOnce)
{
    struct Case
    {
        int length;
        std::vector<int> sizes;
        std::vector<int> expectedLengths;
    };
    // Sizes repeat in a cycle and the last block takes what is left. For 900 samples, 100 + 300 +
    // 100 + 300 makes 800, so the next 300 is cut to 100. The 1024 row makes sure that an exact
    // fit adds no empty fifth block.
    const Case cases[] = {
        { 1000, { 256 }, { 256, 256, 256, 232 } },
        { 1024, { 256 }, { 256, 256, 256, 256 } },
        { 900, { 100, 300 }, { 100, 300, 100, 300, 100 } },
        { 5, { 512 }, { 5 } },
        { 3, { 1 }, { 1, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        HeadlessHost host (std::make_unique<RecordingProcessor>());
        const auto input = noise (2, c.length);
        RenderSettings settings;
        settings.blockSizes = c.sizes;
        // A gain other than 1 exposes a sample that was skipped or processed twice: twice would
        // give 0.25 of the input. Halving a float is exact, so the samples below can be compared
        // without a tolerance.
        settings.parameters = { { "gain", 0.5f } };

        const auto result = renderOffline (host, input, 48000.0, settings);

        std::vector<int> lengths;
        for (const auto& block : recorder (host).blocks)
            lengths.push_back (block.length);
        EXPECT_EQ (lengths, c.expectedLengths);
        ASSERT_EQ (result.blocks.size(), c.expectedLengths.size());

        // The loop below reads c.length samples from the output, so a wrong length has to stop the
        // test here.
        ASSERT_EQ (result.output.getNumSamples(), c.length);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < c.length; ++n)
                ASSERT_EQ (result.output.getSample (ch, n), input.getSample (ch, n) * 0.5f) << ch << " " << n;
    }
}

TEST (OfflineRender, SettingsComeBeforeThePreparationAndAutomationLandsAtBlockBoundaries)
{
    HeadlessHost host (std::make_unique<RecordingProcessor>());
    const double rate = 1000.0; // one sample per millisecond keeps the times readable
    const auto input = noise (1, 1000);

    RenderSettings settings;
    settings.blockSizes = { 100 };
    // The setting is spelled "Gain" and the automation "gain", and both must reach the same
    // parameter. The value 2 is in none of the expected gains, because the point at 0.0 s has
    // replaced it when the first block runs.
    settings.parameters = { { "Gain", 2.0f } };
    settings.automation = {
        { 0.0, "gain", 3.0f },   // before the first block
        { 0.2, "flag", 1.0f },   // exactly on a boundary: that block
        { 0.201, "gain", 0.5f }, // one sample past it: the next block
        { 0.55, "gain", 1.5f },  // mid-block: the next boundary
        { 0.6, "gain", 0.25f },  // the same boundary, given later: applied after
        { 0.95, "gain", 4.0f },  // after the last boundary: never lands
    };

    const auto result = renderOffline (host, input, rate, settings);
    const auto& blocks = recorder (host).blocks;
    // The table below has ten entries and is indexed by block, so the count must match before the
    // loop.
    ASSERT_EQ (blocks.size(), 10u);

    // Time 0.201 s is sample 201, so 0.5 starts with block 3 at sample 300. The points at 0.55 s
    // and 0.6 s both land on sample 600, where the later entry, 0.25, wins. Sample 950 would need
    // a block starting at 1000, and there is none.
    const float gains[] = { 3.0f, 3.0f, 3.0f, 0.5f, 0.5f, 0.5f, 0.25f, 0.25f, 0.25f, 0.25f };
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        SCOPED_TRACE (b);
        EXPECT_FLOAT_EQ (blocks[b].gain, gains[b]);
        EXPECT_EQ (blocks[b].flag, b >= 2);
        // The change takes hold exactly at the block's first sample.
        EXPECT_FLOAT_EQ (result.output.getSample (0, int (b) * 100), input.getSample (0, int (b) * 100) * gains[b]);
    }

    // Preparation saw the setting, not the first automation point.
    ASSERT_EQ (recorder (host).preparations.size(), 1u);
    EXPECT_EQ (recorder (host).preparations[0].blocksBefore, 0u);
}

TEST (OfflineRender, SchedulesPointsAtTheFirstBoundaryAtOrAfterTheirTime)
{
    // The last block starts at 900 and is 100 samples long. The end of the input, 1000, is not a
    // start, so nothing can be scheduled there.
    const auto starts = blockStarts (1000, { 300 });
    ASSERT_EQ (starts, (std::vector<juce::int64> { 0, 300, 600, 900 }));

    // 0.1 s at 3 kHz is 300 samples, though 0.1 × 3000 is not exactly 300 in binary.
    const auto changes = scheduleAutomation ({ { 0.1, "a", 1.0f }, { 0.1000004, "b", 2.0f }, { 0.31, "c", 3.0f }, { -1.0, "d", 4.0f } },
                                             3000.0, starts);
    ASSERT_EQ (changes.size(), 3u);
    // The point at -1 s was given last but comes out first: negative times move up to sample 0,
    // and the changes are ordered by sample.
    EXPECT_EQ (changes[0].sample, 0);
    EXPECT_EQ (changes[0].parameter, "d");
    EXPECT_EQ (changes[1].sample, 300);
    EXPECT_EQ (changes[1].parameter, "a");
    EXPECT_EQ (changes[2].sample, 600);
    // 0.1000004 s is 300.001 samples: the next boundary. 0.31 s lies past the last one.
    EXPECT_EQ (changes[2].parameter, "b");
}

TEST (OfflineRender, PreparesAgainBeforeBlocksLongerThanAnnounced)
{
    HeadlessHost host (std::make_unique<RecordingProcessor>());
    RenderSettings settings;
    // The cycle brings 256 round again at sample 512. The expected total of two preparations
    // therefore also means that the host keeps the larger size and does not go back to 64.
    settings.blockSizes = { 64, 64, 256 };
    settings.preparedBlockSize = 64;

    const auto result = renderOffline (host, noise (2, 1000), 48000.0, settings);

    const auto& preparations = recorder (host).preparations;
    ASSERT_EQ (preparations.size(), 2u);
    EXPECT_EQ (result.preparations, 2);
    EXPECT_EQ (preparations[0].blockSize, 64);
    EXPECT_EQ (preparations[1].blockSize, 256);
    EXPECT_EQ (preparations[1].blocksBefore, 2u); // right before the first long block
    // Each record holds the block size in force when that block ran, so an early block is not
    // measured against the later, larger preparation.
    for (const auto& block : recorder (host).blocks)
        EXPECT_LE (block.length, block.preparedBlockSize);
}

TEST (OfflineRender, LatencyCompensationAlignsTheOutputWithTheInput)
{
    const int latency = 37;
    const auto input = noise (2, 500);

    for (const bool compensate : { true, false })
    {
        SCOPED_TRACE (compensate);
        HeadlessHost host (std::make_unique<RecordingProcessor> (latency));
        // No parameter is set, so the gain stays at its default of 1 and the delayed samples can
        // be compared exactly.
        RenderSettings settings;
        settings.blockSizes = { 64 };
        settings.compensateLatency = compensate;

        const auto result = renderOffline (host, input, 44100.0, settings);
        ASSERT_EQ (result.output.getNumSamples(), 500);
        // This is the shift taken out of the output, not what the processor reports: without
        // compensation it is 0 although the processor still delays by 37.
        EXPECT_EQ (result.latencySamples, compensate ? latency : 0);

        // Without compensation, output sample n holds input sample n - 37. The comparison then
        // starts at 37, because the samples before it come out of the empty delay line.
        const int shift = compensate ? 0 : latency;
        for (int c = 0; c < 2; ++c)
            for (int n = shift; n < 500; ++n)
                ASSERT_EQ (result.output.getSample (c, n), input.getSample (c, n - shift)) << c << " " << n;

        // The tail that flushed the delay was processed too.
        const int processed = std::accumulate (recorder (host).blocks.begin(), recorder (host).blocks.end(), 0,
                                               [] (int sum, const auto& block) { return sum + block.length; });
        // With compensation 537 samples are processed: the 37 extra ones push the end of the input
        // out of the delay line.
        EXPECT_EQ (processed, 500 + (compensate ? latency : 0));
    }
}

TEST (OfflineRender, RunsMonoFilesWithAMonoLayoutAndRefusesOthersBeforeChangingAnything)
{
    {
        // The processor is built with stereo buses, so a channel count of 1 after the render shows
        // that the layout was switched.
        HeadlessHost host (std::make_unique<RecordingProcessor>());
        const auto result = renderOffline (host, noise (1, 100), 48000.0, {});
        EXPECT_EQ (host.getChannelCount(), 1);
        EXPECT_EQ (result.output.getNumChannels(), 1);
    }

    HeadlessHost host (std::make_unique<RecordingProcessor>());
    EXPECT_THROW (renderOffline (host, noise (3, 100), 48000.0, {}), std::invalid_argument);

    // The valid gain comes before the unknown name on purpose. If settings were applied before the
    // automation names are checked, gain would read 3 below instead of its default, 1.
    RenderSettings unknownLater;
    unknownLater.parameters = { { "gain", 3.0f } };
    unknownLater.automation = { { 0.001, "nothing", 1.0f } };
    EXPECT_THROW (renderOffline (host, noise (2, 100), 48000.0, unknownLater), std::invalid_argument);
    EXPECT_FLOAT_EQ (recorder (host).state.getRawParameterValue ("gain")->load(), 1.0f);
    EXPECT_TRUE (recorder (host).preparations.empty());

    RenderSettings zeroBlock;
    // The first size is valid, so the check has to reach the later entries too.
    zeroBlock.blockSizes = { 64, 0 };
    EXPECT_THROW (renderOffline (host, noise (2, 100), 48000.0, zeroBlock), std::invalid_argument);
}

TEST (OfflineRender, ReadsTheProbeAfterEveryBlockAndReportsProgress)
{
    HeadlessHost host (std::make_unique<RecordingProcessor>());
    int reads = 0;
    std::vector<double> progress;
    RenderCallbacks callbacks;
    // Each read returns a value 0.1 lower than the one before, so the value tells which read it
    // came from. Block 4 gets 0.6 only if there was exactly one read for each block before it.
    callbacks.gainReduction = [&] { return 1.0f - 0.1f * float (reads++); };
    callbacks.progress = [&] (double share) { progress.push_back (share); };

    RenderSettings settings;
    settings.blockSizes = { 100 };
    const auto result = renderOffline (host, noise (2, 450), 48000.0, settings, callbacks);

    ASSERT_EQ (result.blocks.size(), 5u);
    EXPECT_FLOAT_EQ (result.blocks[0].gainReduction, 1.0f);
    EXPECT_FLOAT_EQ (result.blocks[4].gainReduction, 0.6f);
    EXPECT_EQ (result.blocks[4].start, 400);
    EXPECT_EQ (result.blocks[4].length, 50);

    ASSERT_FALSE (progress.empty());
    // Equal neighbours count as sorted, so a share may be reported twice but may not fall.
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ (progress.back(), 1.0);
}
