/*
 * Tests the processor as a plug-in frame around the audio code: bus layouts, fixed answers to the
 * host, pass-through while unprepared, and the side effects of construction on disk. Constructing
 * a processor can write the Default preset and change the mode of the Documents folder, so the
 * disk tests first put the test home into a known state and then build one. No test here may
 * assume an empty home, since any earlier construction may have left files.
 */
#include "ProcessorTestAccess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// A false flag leaves the bus out of the layout altogether, so its channel set is ignored; this
// differs from a bus that is present but disabled.
juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out, bool hasInput = true, bool hasOutput = true)
{
    juce::AudioProcessor::BusesLayout layout;
    if (hasInput)
        layout.inputBuses.add (in);
    if (hasOutput)
        layout.outputBuses.add (out);
    return layout;
}

// Lies inside the test home, so the deletions and overwrites below do not reach the user's own
// presets.
juce::File presetFolder()
{
    return testing_support::testHome().getChildFile ("Documents/Halvorn/Presets/VESMOR");
}
} // namespace

TEST (ProcessorFrame, AcceptsOnlyMatchingMonoOrStereo)
{
    auto processor = makeProcessor();
    using Set = juce::AudioChannelSet;
    struct Case { juce::AudioProcessor::BusesLayout layout; bool expected; const char* name; };
    // Matching sets are not enough, as 5.1 on both sides is refused, and neither is a supported
    // set on one side only.
    const Case cases[] {
        { layoutOf (Set::mono(), Set::mono()), true, "mono/mono" },
        { layoutOf (Set::stereo(), Set::stereo()), true, "stereo/stereo" },
        { layoutOf (Set::mono(), Set::stereo()), false, "mono/stereo" },
        { layoutOf (Set::stereo(), Set::mono()), false, "stereo/mono" },
        { layoutOf (Set::stereo(), Set::stereo(), true, false), false, "no output bus" },
        { layoutOf (Set::stereo(), Set::stereo(), false, true), false, "no input bus" },
        { layoutOf (Set::create5point1(), Set::create5point1()), false, "5.1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor->isBusesLayoutSupported (c.layout), c.expected) << c.name;
}

TEST (ProcessorFrame, FixedAnswers)
{
    auto processor = makeProcessor();
    EXPECT_EQ (processor->getName(), "Vesmor");
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "");
    EXPECT_EQ (processor->getProgramName (7), "");
    // Both calls must be accepted and have no effect: there is one program, so the index stays 0
    // even after asking for 3.
    processor->setCurrentProgram (3);
    processor->changeProgramName (0, "x");
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getBusCount (true), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    // Read without setting a layout, so this is the default of stereo output.
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
}

TEST (ProcessorFrame, UnpreparedProcessorLeavesBlocksUntouched)
{
    auto processor = makeProcessor();
    juce::AudioBuffer<float> buffer (2, 300);
    for (int n = 0; n < 300; ++n)
    {
        buffer.setSample (0, n, std::sin (0.1f * float (n)));
        // NaN exposes a block that gets cleared or sanitised on the way. It also never compares
        // equal to itself, which is why the checks below compare bytes with memcmp.
        buffer.setSample (1, n, std::numeric_limits<float>::quiet_NaN());
    }
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), original.getReadPointer (c), 300 * sizeof (float)), 0);
    EXPECT_EQ (processor->gainReductionLevel.load(), 0.0f) << "nothing is published";

    // The same after releaseResources.
    prepare (*processor, 48000.0, 300);
    processor->releaseResources();
    // The buffer can be used again because the first pass left it equal to the original.
    processor->processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), original.getReadPointer (c), 300 * sizeof (float)), 0);
}

TEST (ProcessorFrame, ConstructionWritesTheDefaultPresetOnlyWhenMissing)
{
    // Removes the tree from two levels above the preset folder, so construction has to create the
    // missing folders as well as the file.
    presetFolder().getParentDirectory().getParentDirectory().deleteRecursively();
    auto first = makeProcessor();
    const auto preset = presetFolder().getChildFile ("Default.rcp");
    ASSERT_TRUE (preset.existsAsFile());

    juce::MemoryBlock stored;
    preset.loadFileAsData (stored);
    juce::MemoryBlock state;
    first->getStateInformation (state);
    // Compared byte for byte, so the file must hold exactly what getStateInformation returns, with
    // no extra header.
    EXPECT_EQ (stored, state) << "the Default preset holds the new processor's state";

    // An existing Default is never overwritten by a later construction.
    preset.replaceWithText ("user's own");
    auto second = makeProcessor();
    EXPECT_EQ (preset.loadFileAsString(), "user's own");

    // Only the file goes this time and its folder stays; the next construction must still write it
    // again.
    preset.deleteFile();
    auto third = makeProcessor();
    EXPECT_TRUE (preset.existsAsFile());
}

TEST (ProcessorFrame, ProcessorsAreIndependent)
{
    auto a = makeProcessor();
    auto b = makeProcessor();
    // Changing one instance would show up in the other if parameters were shared; the pointer
    // checks below do the same for the preset managers and the model banks.
    setParameter (*a, "driveKnob", 0.3f);
    EXPECT_FLOAT_EQ (a->getValueTreeState().getRawParameterValue ("driveKnob")->load(), 0.3f);
    EXPECT_FLOAT_EQ (b->getValueTreeState().getRawParameterValue ("driveKnob")->load(), 0.01f);
    EXPECT_NE (&a->getPresetManager(), &b->getPresetManager());
    ProcessorTestAccess accessA { *a }, accessB { *b };
    EXPECT_NE (accessA.leftSlot (0), accessB.leftSlot (0));
}

TEST (ProcessorFrame, DocumentsFolderBecomesWritableForItsOwnerOnly)
{
    const auto documents = testing_support::testHome().getChildFile ("Documents");
    documents.createDirectory();
    // 0555 takes the write permission away from everyone, the owner included.
    ASSERT_EQ (::chmod (documents.getFullPathName().toRawUTF8(), 0555), 0);

    auto processor = makeProcessor();

    struct stat info;
    ASSERT_EQ (::stat (documents.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits that st_mode also carries. From 0555 to 0755 only the
    // owner's write bit is added; group and others stay without it.
    EXPECT_EQ (info.st_mode & 0777, 0755u);
}
