// The real processor driven through the host layer: the state round trip, a block longer
// than prepared, and the editor's life.

#include "host/OfflineRender.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// createPluginFilter returns a raw pointer that the caller owns, so it is wrapped at once.
std::unique_ptr<juce::AudioProcessor> vesmor() { return std::unique_ptr<juce::AudioProcessor> (createPluginFilter()); }

juce::AudioBuffer<float> tone (int length, double rate)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < length; ++n)
            buffer.setSample (c, n, 0.3f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * n / rate)));
    return buffer;
}
} // namespace

TEST (VesmorThroughHost, StateRoundTripsBetweenInstances)
{
    HeadlessHost first { vesmor() };
    const std::pair<const char*, float> settings[] = {
        { "RatioKnob", 3.0f }, { "driveKnob", 0.25f }, { "lpKnob", 12000.0f }, { "ultraButton", 1.0f }, { "AGButton", 0.0f },
    };
    for (const auto& [id, value] : settings)
        first.setParameter (id, value);

    // A host saves while its message loop runs; the parameter state copies values into
    // its tree on a timer.
    HeadlessHost::idle (600);
    const auto saved = first.saveState();
    // The next line reads seven bytes, so a shorter state has to stop the test here.
    ASSERT_GT (saved.getSize(), 7u);
    // Seven bytes are read but compare equal to six letters, so the seventh must be a zero that
    // ends the string.
    EXPECT_EQ (juce::String (static_cast<const char*> (saved.getData()), 7), juce::String ("VESMOR"));

    HeadlessHost second { vesmor() };
    second.restoreState (saved);
    const auto& a = first.getProcessor().getParameters();
    const auto& b = second.getProcessor().getParameters();
    // The loop indexes both lists by the length of the first. The number has to be updated when a
    // parameter is added or removed.
    ASSERT_EQ (a.size(), 21);
    ASSERT_EQ (b.size(), 21);
    for (int i = 0; i < a.size(); ++i)
        EXPECT_EQ (a[i]->getValue(), b[i]->getValue()) << a[i]->getName (64);
    // Values here are normalised to 0 to 1, and a ratio of 3 is 0.75. This catches the case where
    // both instances agree merely because neither took the setting.
    EXPECT_FLOAT_EQ (second.findParameter ("RatioKnob")->getValue(), 0.75f);
}

TEST (VesmorThroughHost, ABlockLongerThanPreparedIsPrecededByAPreparation)
{
    HeadlessHost host { vesmor() };
    RenderSettings settings;
    settings.blockSizes = { 256, 256, 1024 };
    settings.preparedBlockSize = 256;
    const auto input = tone (48000, 48000.0);

    const auto result = renderOffline (host, input, 48000.0, settings);

    EXPECT_EQ (result.preparations, 2);
    // Blocks of 256 follow the long one, but the prepared size stays at 1024.
    EXPECT_EQ (host.getPreparedBlockSize(), 1024);
    const int latencyAtFirstPreparation = result.latencySamples;
    // The render uses one latency for its whole output, so the value reported after the second
    // preparation must still match it.
    EXPECT_EQ (host.getProcessor().getLatencySamples(), latencyAtFirstPreparation);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < input.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (result.output.getSample (c, n))) << c << " " << n;
    // Silence would pass the check for finite samples, so the second half must also carry a
    // signal. The input's own RMS is about 0.21.
    EXPECT_GT (result.output.getRMSLevel (0, 24000, 24000), 0.01f);
}

TEST (VesmorThroughHost, EditorOpensClosesAndOpensAgain)
{
    HeadlessHost host { vesmor() };
    host.prepare (44100.0, 512);
    auto* editor = host.openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_EQ (host.getProcessor().getActiveEditor(), editor);

    auto block = tone (512, 44100.0);
    // The block runs while the editor is open and has exactly the prepared length.
    host.process (block);
    host.closeEditor();
    // Closing must also clear the processor's own pointer to the editor, or it would point to a
    // deleted object.
    EXPECT_EQ (host.getProcessor().getActiveEditor(), nullptr);

    // Left open: the host deletes it before the processor.
    EXPECT_NE (host.openEditor(), nullptr);
}
