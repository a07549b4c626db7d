// The editor as a host opens it: made by the processor's createEditor on the message
// thread while the host feeds audio, driven by automation, closed before the processor.

#include "EditorTestAccess.h"
#include "EditorTestSupport.h"

#include "host/HeadlessHost.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
void fillWithSine (juce::AudioBuffer<float>& block, float amplitude, int& phase)
{
    for (int i = 0; i < block.getNumSamples(); ++i, ++phase)
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            block.setSample (channel, i, amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * static_cast<float> (phase) / 48000.0f));
}
} // namespace

TEST (EditorInAHost, OpensWhileAudioRunsFollowsAutomationAndClosesCleanly)
{
    const editor_testing::ScopedSettingsFolder settings (testing_support::testHome().getChildFile ("host-editor-settings"));
    HeadlessHost host { std::unique_ptr<juce::AudioProcessor> (createPluginFilter()) };
    auto& processor = dynamic_cast<GuipluginAudioProcessor&> (host.getProcessor());
    host.prepare (48000.0, 512);

    auto* editor = dynamic_cast<GuipluginAudioProcessorEditor*> (host.openEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 510);
    const EditorTestAccess access { *editor };

    auto& meter = access.meter ("leftMeter");
    const auto silentMeter = editor_testing::render (meter);

    juce::AudioBuffer<float> block (2, 512);
    int phase = 0;
    for (int i = 0; i < 40; ++i)
    {
        fillWithSine (block, 0.5f, phase);
        host.process (block);
        HeadlessHost::idle (2);
    }

    EXPECT_GT (processor.leftMeterLevels[0].load(), 0.0f);
    const auto playingMeter = editor_testing::render (meter);
    bool meterMoved = false;
    for (int y = 0; y < 980 && ! meterMoved; ++y)
        meterMoved = silentMeter.getPixelAt (20, y) != playingMeter.getPixelAt (20, y);
    EXPECT_TRUE (meterMoved);

    // Automation of the power switch while the editor is open starts a model switch.
    processor.switchCountdown = 0;
    host.setParameter ("powerButton", 0.0f);
    EXPECT_FALSE (access.switchButton ("powerSwitch").getToggleState());
    EXPECT_EQ (processor.switchCountdown.load(), 12);

    host.closeEditor();
    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    // With the editor closed, automation reaches no handler.
    processor.switchCountdown = 0;
    host.setParameter ("powerButton", 1.0f);
    EXPECT_EQ (processor.switchCountdown.load(), 0);

    // A second opening builds a new editor from scratch.
    ASSERT_NE (dynamic_cast<GuipluginAudioProcessorEditor*> (host.openEditor()), nullptr);
    host.closeEditor();
}
