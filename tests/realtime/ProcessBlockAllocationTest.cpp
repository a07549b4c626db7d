/*
 * Checks that the audio processor's block callbacks make no heap allocation on the calling thread.
 * Each case builds and prepares a processor first, then opens a Watch around a single callback at
 * a time and sums the counts, so setup, test signal and parameter changes stay out of the result.
 * One test first proves that the counter does see allocations, without which a total of zero would
 * mean nothing.
 */
#include "CountingAllocator.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
// Writes a sine of peak 0.3, with channel c at c + 1 times the base frequency so that the channels
// differ. The offset keeps the phase running across blocks: block 2 of 64 samples starts at n =
// 128.
void fillWithProgram (juce::AudioBuffer<float>& buffer, int offset)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (c, n, 0.3f * std::sin (0.01f * float (n + offset) * float (c + 1)));
}

// Processes blocks under a watch; returns the allocations counted inside processBlock.
int allocationsWhileProcessing (GuipluginAudioProcessor& processor, int channels, int blockSize, int blocks,
                                const std::function<void (int)>& beforeBlock = {})
{
    // Allocated before any Watch exists, so the buffers are not counted.
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    int total = 0;
    for (int block = 0; block < blocks; ++block)
    {
        fillWithProgram (buffer, block * blockSize);
        if (beforeBlock)
            beforeBlock (block);
        // Opened only after the signal and the callback are done, and closed at the end of each
        // pass, so only processBlock runs while counting.
        counting_allocator::Watch watch;
        processor.processBlock (buffer, midi);
        total += watch.allocations();
    }
    return total;
}
} // namespace

// Keeps test allocations from being optimised away.
static void* volatile escaped = nullptr;

TEST (ProcessBlockAllocation, TheWatchSeesAllocations)
{
    counting_allocator::Watch watch;
    // Four allocations are expected: this int, the vector's storage, the HeapBlock and the
    // AudioBuffer, which takes one block for both channels. The delete adds nothing. Storing each
    // pointer in a volatile keeps the compiler from dropping the pair of new and delete.
    auto* p = new int (3);
    escaped = p;
    delete p;
    std::vector<float> v (100);
    escaped = v.data();
    juce::HeapBlock<float> heap (100);
    escaped = heap.get();
    juce::AudioBuffer<float> buffer (2, 64);
    escaped = buffer.getWritePointer (0);
    EXPECT_EQ (watch.allocations(), 4);
}

TEST (ProcessBlockAllocation, NoneAcrossRatesBlockSizesLayoutsAndUltraMode)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (const int blockSize : { 1, 7, 64, 512, 4096 })
            for (const int channels : { 1, 2 })
                for (const bool ultra : { false, true })
                {
                    auto processor = makeProcessor();
                    setParameter (*processor, "ultraButton", ultra ? 1.0f : 0.0f);
                    prepare (*processor, rate, blockSize, channels);
                    // Enough blocks for a whole model switch, within a bounded number of samples.
                    const int blocks = std::max (14, 2048 / blockSize);
                    // Gives 2048 blocks of 1 sample, 292 of 7, 32 of 64, and 14 each of 512 and
                    // 4096.
                    const int blocksToRun = blockSize >= 512 ? 14 : blocks;
                    EXPECT_EQ (allocationsWhileProcessing (*processor, channels, blockSize, blocksToRun), 0)
                        << rate << " Hz, blocks of " << blockSize << ", " << channels << " channels, ultra " << ultra;
                }
}

TEST (ProcessBlockAllocation, NoneForEverySwitchCombinationWithChangesWhilePlaying)
{
    const char* switches[] { "ultraButton", "powerButton", "HFButton", "LFButton", "ATKButton", "AGButton", "HModeButton", "PREPOSTButton" };
    for (int combination = 0; combination < 256; ++combination)
    {
        auto processor = makeProcessor();
        // Bit s of the combination sets switches[s]: 5 is binary 101 and turns on ultraButton and
        // HFButton. 256 values cover all settings of the eight switches.
        for (int s = 0; s < 8; ++s)
            setParameter (*processor, switches[s], (combination >> s) & 1 ? 1.0f : 0.0f);
        prepare (*processor, 48000.0, 64);

        // Knobs move and the model changes while blocks run.
        const auto automation = [&processor] (int block)
        {
            // Runs before the Watch opens, so the cost of setParameter itself is not counted, only
            // what processBlock does in response. driveKnob cycles from 0.01 to 0.28 and LFKnob
            // from -3 to 3.
            setParameter (*processor, "driveKnob", 0.01f + 0.03f * float (block % 10));
            setParameter (*processor, "LFKnob", float (block % 7) - 3.0f);
            if (block == 5)
                setParameter (*processor, "RatioKnob", 3.0f);
            if (block == 9)
                setParameter (*processor, "DecayKnob", 0.0f);
        };
        EXPECT_EQ (allocationsWhileProcessing (*processor, 2, 64, 16, automation), 0) << "switches " << combination;
    }
}

TEST (ProcessBlockAllocation, NoneInTheHostsBypass)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        auto processor = makeProcessor();
        prepare (*processor, rate, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        int total = 0;
        // Has its own loop because the shared helper calls processBlock, not processBlockBypassed.
        for (int block = 0; block < 8; ++block)
        {
            fillWithProgram (buffer, block * 512);
            counting_allocator::Watch watch;
            processor->processBlockBypassed (buffer, midi);
            total += watch.allocations();
        }
        EXPECT_EQ (total, 0) << rate;
    }
}
