/*
 * Drives a HeadlessHost that owns a RecordingProcessor and checks the host through what the
 * processor noted down: its preparations and, for each block, the length and parameter values.
 * Hosted pairs the two, so a test acts on the host and then reads the processor. The tests cover
 * repeated preparation, parameters, channel layouts, saved state and the editor's lifetime.
 */
#include "host/HeadlessHost.h"

#include "RecordingProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct Hosted
{
    // host must be declared before processor, because members are initialised in declaration order
    // and the reference is taken from the host. The cast is valid because the host was given
    // exactly this processor type.
    Hosted() : host (std::make_unique<RecordingProcessor>()), processor (static_cast<RecordingProcessor&> (host.getProcessor())) {}

    HeadlessHost host;
    RecordingProcessor& processor;
};

// The first channel counts up from 1 and the others are its negative, so a swapped channel or
// shifted sample is visible.
juce::AudioBuffer<float> ramp (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < length; ++n)
            buffer.setSample (c, n, float (n + 1) * (c == 0 ? 1.0f : -1.0f));
    return buffer;
}
} // namespace

TEST (HeadlessHost, PreparesAgainWithTheLongerLengthRightBeforeALongerBlock)
{
    Hosted h;
    h.host.prepare (48000.0, 64);

    // Lengths 10 and 150 fit the current preparation and the second 200 equals it, so these blocks
    // must not cause another.
    for (const int length : { 64, 10, 200, 200, 150, 300 })
    {
        auto block = ramp (2, length);
        h.host.process (block);
    }

    // Prepared with 64, again with 200 before the third block and with 300 before the last.
    ASSERT_EQ (h.processor.preparations.size(), 3u);
    EXPECT_EQ (h.processor.preparations[1].blockSize, 200);
    EXPECT_EQ (h.processor.preparations[1].blocksBefore, 2u);
    EXPECT_EQ (h.processor.preparations[2].blockSize, 300);
    EXPECT_EQ (h.processor.preparations[2].blocksBefore, 5u);
    for (const auto& preparation : h.processor.preparations)
        EXPECT_EQ (preparation.sampleRate, 48000.0);

    // The rule behind the host's behaviour: no block is longer than the length last prepared.
    for (const auto& block : h.processor.blocks)
        EXPECT_LE (block.length, block.preparedBlockSize);
    EXPECT_EQ (h.host.getPreparedBlockSize(), 300);
}

TEST (HeadlessHost, ProcessesInPlaceWithTheParametersSetBeforeTheBlock)
{
    Hosted h;
    h.host.prepare (44100.0, 16);
    h.host.setParameter ("gain", 2.5f);   // by id
    h.host.setParameter ("Flag", 1.0f);   // by name

    auto block = ramp (2, 16);
    h.host.process (block);

    ASSERT_EQ (h.processor.blocks.size(), 1u);
    EXPECT_FLOAT_EQ (h.processor.blocks[0].gain, 2.5f);
    EXPECT_TRUE (h.processor.blocks[0].flag);
    // Sample 3 of the ramp is 4, times the gain of 2.5. The next check is -16 times 2.5.
    EXPECT_FLOAT_EQ (block.getSample (0, 3), 10.0f);
    EXPECT_FLOAT_EQ (block.getSample (1, 15), -40.0f);

    EXPECT_THROW (h.host.setParameter ("volume", 1.0f), std::invalid_argument);
}

TEST (HeadlessHost, ChannelLayoutsFollowTheProcessorsRule)
{
    Hosted h;
    EXPECT_EQ (h.host.getChannelCount(), 2);
    EXPECT_TRUE (h.host.setChannelCount (1));
    EXPECT_EQ (h.host.getChannelCount(), 1);
    EXPECT_EQ (h.processor.getMainBusNumInputChannels(), 1);
    // A refused layout must leave the current one in place, so the count is still 1 after both
    // refusals.
    EXPECT_FALSE (h.host.setChannelCount (6));
    EXPECT_FALSE (h.host.setChannelCount (0));
    EXPECT_EQ (h.host.getChannelCount(), 1);
    EXPECT_TRUE (h.host.setChannelCount (2));
    EXPECT_EQ (h.host.getChannelCount(), 2);
}

TEST (HeadlessHost, StateRoundTripsIntoAnotherInstance)
{
    Hosted first;
    first.host.setParameter ("gain", 0.75f);
    first.host.setParameter ("flag", 1.0f);
    // The parameter state copies values into its tree on a message-thread timer.
    HeadlessHost::idle (600);
    const auto saved = first.host.saveState();
    ASSERT_GT (saved.getSize(), 0u);

    Hosted second;
    // Restored before prepare, so the first block must already run with the saved values.
    second.host.restoreState (saved);
    second.host.prepare (48000.0, 8);
    auto block = ramp (2, 8);
    second.host.process (block);

    ASSERT_EQ (second.processor.blocks.size(), 1u);
    EXPECT_FLOAT_EQ (second.processor.blocks[0].gain, 0.75f);
    EXPECT_TRUE (second.processor.blocks[0].flag);
    // Saving again must reproduce the same bytes, so a round trip neither loses nor adds anything.
    EXPECT_EQ (second.host.saveState(), saved);
}

TEST (HeadlessHost, EditorOpensOnceAndClosesBeforeTheProcessor)
{
    Hosted h;
    auto* editor = h.host.openEditor();
    ASSERT_NE (editor, nullptr);
    // A second call returns the open editor instead of creating another.
    EXPECT_EQ (h.host.openEditor(), editor);
    EXPECT_EQ (h.processor.getActiveEditor(), editor);

    // Closing must clear both the host's pointer and the processor's record of its active editor.
    h.host.closeEditor();
    EXPECT_EQ (h.processor.getActiveEditor(), nullptr);
    EXPECT_EQ (h.host.getEditor(), nullptr);

    // A new editor can be made later, and the host's end deletes it first.
    EXPECT_NE (h.host.openEditor(), nullptr);
}
