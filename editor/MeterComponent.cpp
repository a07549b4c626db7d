#include "editor/MeterComponent.h"

#include "BinaryData.h"

MeterComponent::MeterComponent (const std::atomic<float>* levelsToShow)
    : MeterComponent (levelsToShow,
                      juce::ImageCache::getFromMemory (BinaryData::meter_led_png, BinaryData::meter_led_pngSize),
                      juce::ImageCache::getFromMemory (BinaryData::clip_led_png, BinaryData::clip_led_pngSize))
{
}

MeterComponent::MeterComponent (const std::atomic<float>* levelsToShow, juce::Image ledStrip, juce::Image lampImage)
    : levels (levelsToShow),
      clipLight (juce::String()),
      peakStrip (&levelsToShow[0], 1.0f),
      rmsStrip (&levelsToShow[1], 1.0f)
{
    clipLight.setImage (lampImage);
    addAndMakeVisible (clipLight);

    peakStrip.setImage (ledStrip, ledFrames);
    rmsStrip.setImage (ledStrip, ledFrames);
    addAndMakeVisible (peakStrip);
    addAndMakeVisible (rmsStrip);

    startTimerHz (120);
}

MeterComponent::~MeterComponent()
{
    // Stopped here, before the timer base goes: a plug-in's editor may be torn down on a
    // host thread that is not this JUCE instance's message thread.
    stopTimer();
}

void MeterComponent::resized()
{
    // The lamp keeps its proportions inside these bounds, which puts it just above the
    // highest bar the strips can show.
    clipLight.setBounds (2, 50, getWidth(), getHeight());
    peakStrip.setBounds (0, 0, getWidth(), getHeight());
    rmsStrip.setBounds (0, 0, getWidth(), getHeight());
}

void MeterComponent::timerCallback()
{
    // A peak envelope over about -2.05 dBFS, or an RMS level over full scale; the RMS
    // level is read only when the peak test fails. No hold time.
    const bool lit = static_cast<double> (levels[0].load()) > 0.789582 || levels[1].load() > 1.0f;
    clipLight.setVisible (lit);
}
