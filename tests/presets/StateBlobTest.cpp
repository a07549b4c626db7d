/*
 * Checks which byte blocks readStateBlob turns into a valid tree and which it answers with an
 * invalid one. The helpers build small trees, serialise them and read them back, either against a
 * processor's parameter state, which adds range checks, or against a bare type name. The last
 * tests send stored files through the processor and the preset manager, to show that rejected
 * bytes leave the live state alone and that a sound preset still loads.
 */
#include "PresetTestSupport.h"

#include "presets/StateBlob.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace preset_testing;

namespace
{
const juce::Identifier vesmor ("VESMOR");

juce::MemoryBlock blobOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

juce::ValueTree read (const juce::MemoryBlock& block)
{
    // The processor is needed only for its parameter ranges and may go once the call returns.
    const TestProcessor processor;
    return readStateBlob (block.getData(), static_cast<int> (block.getSize()), processor.valueTreeState);
}

// Builds a small state with a single driveKnob entry, so the given value decides whether it is
// accepted.
juce::ValueTree stateWithValue (const juce::var& value)
{
    juce::ValueTree root (vesmor);
    root.setProperty ("Current_Selected_Preset", "Odd", nullptr);
    root.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "driveKnob", nullptr).setProperty ("value", value, nullptr), nullptr);
    return root;
}

juce::Array<juce::File> corpusFiles()
{
    return testing_support::fixture ("presets/hostile").findChildFiles (juce::File::findFiles, false, "*");
}
} // namespace

TEST (StateBlob, AcceptsWhatTheProcessorWrites)
{
    TestProcessor processor;
    processor.setParameterValue ("driveKnob", 2.5f);
    processor.valueTreeState.state.setProperty ("Current_Selected_Preset", "Round trip", nullptr);
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    const auto tree = read (blob);

    ASSERT_TRUE (tree.isValid());
    EXPECT_TRUE (tree.isEquivalentTo (processor.valueTreeState.state));
}

TEST (StateBlob, AcceptsOddButSoundTrees)
{
    juce::ValueTree missingParameters (vesmor);
    missingParameters.setProperty ("Current_Selected_Preset", "Sparse", nullptr);

    // The tree ends before these two bytes, and a reader that stops there must not mind what
    // follows.
    auto withTrailingBytes = blobOf (stateWithValue (1.0));
    withTrailingBytes.append ("\x01\x02", 2);

    // Text is fine here because no parameter is called gone; the same kind of value under
    // driveKnob is refused in the next test.
    auto unknownParameter = stateWithValue (1.0);
    unknownParameter.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "gone", nullptr).setProperty ("value", "text", nullptr), nullptr);

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "no parameters", blobOf (missingParameters) },
        { "range ends", blobOf (stateWithValue (10.0)) },
        { "integer value", blobOf (stateWithValue (3)) },
        { "a parameter this plug-in does not have", blobOf (unknownParameter) },
        { "trailing bytes", withTrailingBytes },
        { "binary and array properties", blobOf (stateWithValue (true).setProperty ("x", juce::MemoryBlock (3, true), nullptr)
                                                                       .setProperty ("y", juce::Array<juce::var> { 1, "a" }, nullptr)) },
    };

    for (const auto& [name, blob] : cases)
        EXPECT_TRUE (read (blob).isValid()) << name;
}

TEST (StateBlob, RejectsBytesThatAreNotAStateOfThisPlugin)
{
    const auto good = blobOf (stateWithValue (1.0));
    const char bytes[] = "VESMOR";

    TestProcessor processor;
    // Each of these four calls spoils one thing: the pointer, a zero size, a negative size, or the
    // expected type.
    EXPECT_FALSE (readStateBlob (nullptr, 10, processor.valueTreeState).isValid());
    EXPECT_FALSE (readStateBlob (bytes, 0, processor.valueTreeState).isValid());
    EXPECT_FALSE (readStateBlob (good.getData(), -1, processor.valueTreeState).isValid());
    EXPECT_FALSE (readStateBlob (good.getData(), static_cast<int> (good.getSize()), "OTHER").isValid());

    // The range ends at 10, a value accepted above, so 10.5 is just outside. 1.0e300 is a finite
    // double but exceeds the largest float, about 3.4e38.
    const std::vector<std::pair<const char*, juce::var>> values {
        { "NaN", std::nan ("") },
        { "infinite", HUGE_VAL },
        { "beyond float", 1.0e300 },
        { "above the range", 10.5 },
        { "below the range", -0.001 },
        { "text", "loud" },
        { "array", juce::Array<juce::var> { 1.0 } },
    };

    for (const auto& [name, value] : values)
        EXPECT_FALSE (read (blobOf (stateWithValue (value))).isValid()) << name;

    // The parameter state takes any child whose id names a parameter, whatever its type.
    auto otherType = stateWithValue (1.0);
    // The first child holds a sound 1.0, so only the NaN in this second child, of another type,
    // can cause the rejection.
    otherType.appendChild (juce::ValueTree ("X").setProperty ("id", "driveKnob", nullptr).setProperty ("value", std::nan (""), nullptr), nullptr);
    EXPECT_FALSE (read (blobOf (otherType)).isValid());

    // The block begins with a good state and is one byte over the maximum. Trailing bytes alone
    // are accepted, so the size must be the reason it fails.
    juce::MemoryBlock tooLarge (static_cast<size_t> (maximumStateBlobSize) + 1, true);
    tooLarge.copyFrom (good.getData(), 0, good.getSize());
    EXPECT_FALSE (read (tooLarge).isValid());
}

TEST (StateBlob, WithoutTheRangesEveryValueMustStillBeAFiniteNumber)
{
    const auto readByType = [] (const juce::ValueTree& tree)
    {
        const auto blob = blobOf (tree);
        return readStateBlob (blob.getData(), static_cast<int> (blob.getSize()), vesmor).isValid();
    };

    // One million is far above the knob's limit of 10, yet it passes, because a type name brings
    // no ranges to check against.
    EXPECT_TRUE (readByType (stateWithValue (1.0e6)));
    EXPECT_FALSE (readByType (stateWithValue (std::nan (""))));
    EXPECT_FALSE (readByType (stateWithValue ("loud")));
    EXPECT_FALSE (readByType (juce::ValueTree ("OTHER")));
}

TEST (StateBlob, RejectsEveryTruncation)
{
    const auto good = blobOf (stateWithValue (1.0));

    // Lengths run from 1 to one byte short of the whole. The blob has no trailing bytes, so every
    // prefix lacks part of the tree.
    for (size_t length = 1; length < good.getSize(); ++length)
        EXPECT_FALSE (readStateBlob (good.getData(), static_cast<int> (length), vesmor).isValid()) << length;
}

TEST (StateBlob, RejectsTheHostileCorpus)
{
    const auto files = corpusFiles();
    // Without this minimum, a missing or empty fixture folder would let the loop pass without
    // checking anything.
    ASSERT_GE (files.size(), 25);

    for (const auto& file : files)
        EXPECT_FALSE (read (testing_support::readBlock (file)).isValid()) << file.getFileName();
}

TEST (StateBlob, HostileCorpusChangesNothingThroughEitherDoor)
{
    PresetSetup setup ("corpus");
    setup.processor.setParameterValue ("driveKnob", 4.0f);
    setup.state().setProperty ("Current_Selected_Preset", "Kept", nullptr);
    // The snapshot is taken once, before the loop, so every file is measured against the same
    // untouched state.
    const auto before = setup.state().createCopy();

    for (const auto& file : corpusFiles())
    {
        SCOPED_TRACE (file.getFileName());
        const auto content = testing_support::readBlock (file);

        // The same bytes go in twice, first as a state handed to the processor and then as a
        // preset file, since both ways can replace the live state.
        setup.processor.setStateInformation (content.getData(), static_cast<int> (content.getSize()));
        setup.manager->loadPreset (file, nullptr);

        EXPECT_TRUE (setup.state().isEquivalentTo (before));
        EXPECT_EQ (setup.processor.parameterValue ("driveKnob"), 4.0f);
    }
}

TEST (StateBlob, SeedPresetLoads)
{
    PresetSetup setup ("seed");

    setup.manager->loadPreset (testing_support::fixture ("presets/seed/valid.rcp"), nullptr);

    EXPECT_EQ (setup.currentName(), "Seed");
    // The three parameters expect different values, 3, 2 and 1, so a mix-up between them would
    // show.
    EXPECT_EQ (setup.processor.parameterValue ("driveKnob"), 3.0f);
    EXPECT_EQ (setup.processor.parameterValue ("RatioKnob"), 2.0f);
    EXPECT_EQ (setup.processor.parameterValue ("ultraButton"), 1.0f);
}
