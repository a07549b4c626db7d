/*
 * Checks what the processor saves for the host and what it accepts back. Saved blobs serve in two
 * ways: one restores a second processor, and others are snapshots taken before and after bad data
 * is offered, where equal bytes mean that nothing changed.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

TEST (HostState, RoundTripRestoresParametersAndPresetProperties)
{
    auto source = makeProcessor();
    setParameter (*source, "driveKnob", 0.25f);
    setParameter (*source, "RatioKnob", 3.0f);
    setParameter (*source, "ultraButton", 1.0f);
    setParameter (*source, "LFKnob", -4.5f);
    // These two are plain properties of the tree, not parameters, so they reach the blob only
    // because the whole tree is written.
    source->getValueTreeState().state.setProperty ("Current_Selected_Preset", "Bass Squash", nullptr);
    source->getValueTreeState().state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    // The parameter state copies parameter values into its tree on its own message-thread timer.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    juce::MemoryBlock blob;
    source->getStateInformation (blob);
    EXPECT_EQ (std::memcmp (blob.getData(), "VESMOR\0", 7), 0) << "no header before the type name";

    // A fresh processor is the target, so the values checked below can only have come from the
    // blob.
    auto target = makeProcessor();
    target->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    auto& state = target->getValueTreeState();
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("driveKnob")->load(), 0.25f);
    EXPECT_EQ (state.getRawParameterValue ("RatioKnob")->load(), 3.0f);
    EXPECT_EQ (state.getRawParameterValue ("ultraButton")->load(), 1.0f);
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("LFKnob")->load(), -4.5f);
    EXPECT_EQ (state.state.getProperty ("Current_Selected_Preset").toString(), "Bass Squash");
    EXPECT_TRUE (static_cast<bool> (state.state.getProperty ("Preset_Has_Been_Modified")));
}

TEST (HostState, WritingReplacesWhatTheBlockHeld)
{
    auto processor = makeProcessor();
    juce::MemoryBlock fresh;
    processor->getStateInformation (fresh);
    // Equality covers the size as well, so the test fails if the state is appended to the 5000
    // zero bytes or leaves some of them behind it.
    juce::MemoryBlock reused (5000, true);
    processor->getStateInformation (reused);
    EXPECT_EQ (reused, fresh);
}

TEST (HostState, UnreadableDataChangesNothing)
{
    auto processor = makeProcessor();
    setParameter (*processor, "outPKnob", 1.5f);
    juce::MemoryBlock before;
    processor->getStateInformation (before);

    const char zeros[16] {};
    // Each call is wrong in its own way: no bytes, bytes that hold no tree, no pointer, and a
    // negative size. The last one passes a good state, so only the size can cause its rejection.
    processor->setStateInformation (zeros, 0);
    processor->setStateInformation (zeros, sizeof (zeros)); // empty type name: not a tree
    processor->setStateInformation (nullptr, 100);
    processor->setStateInformation (before.getData(), -5);

    juce::MemoryBlock after;
    processor->getStateInformation (after);
    EXPECT_EQ (after, before);
}

TEST (HostState, TreeOfAnotherTypeChangesNothing)
{
    auto processor = makeProcessor();
    juce::MemoryBlock before;
    processor->getStateInformation (before);

    juce::ValueTree foreign ("OTHERPLUGIN");
    foreign.setProperty ("Current_Selected_Preset", "theirs", nullptr);
    // The child looks like a stored parameter, so if the root's type were ignored, the drive could
    // move to 0.4.
    juce::ValueTree parameter ("PARAM");
    parameter.setProperty ("id", "driveKnob", nullptr);
    parameter.setProperty ("value", 0.4, nullptr);
    foreign.appendChild (parameter, nullptr);
    juce::MemoryOutputStream stream;
    foreign.writeToStream (stream);
    processor->setStateInformation (stream.getData(), static_cast<int> (stream.getDataSize()));

    juce::MemoryBlock after;
    processor->getStateInformation (after);
    EXPECT_EQ (after, before);
    // The live value is read too, because the tree follows the parameters on a timer and the blobs
    // could match although the drive had moved.
    EXPECT_FLOAT_EQ (processor->getValueTreeState().getRawParameterValue ("driveKnob")->load(), 0.01f);
}
