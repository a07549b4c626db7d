#pragma once

// The plug-in's own window: one skinned panel laid out in a fixed 1701 x 1889 design
// space. Every child keeps its design bounds and gets one uniform scale, window width
// / 1701, so resizing only changes transforms. The window size is remembered as
// "sizeRatio" in a settings file shared by every instance on the machine.
//
// The settings file is JUCE's shared one for "Vesmor" (/var/.Vesmor/Vesmor.settings on
// Linux, or the user's own when that cannot be written). When the environment variable
// VESMOR_SETTINGS_FOLDER names a folder, the file is kept there instead: the tests, which
// run as root, point it into their temporary home.

#include "editor/FadeinPopupSlider.h"
#include "editor/FilmStripComponent.h"
#include "editor/ImageButtons.h"
#include "editor/KnobLooks.h"
#include "editor/MeterComponent.h"
#include "editor/PresetLookAndFeel.h"
#include "editor/TooltipLook.h"
#include "presets/PresetBox.h"
#include "processor/GuipluginAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class GuipluginAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit GuipluginAudioProcessorEditor (GuipluginAudioProcessor& p);
    ~GuipluginAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // The order matters: every attachment after the control it binds, the looks of the
    // preset box and the tooltip window after them (the destructor detaches them first),
    // and the settings last, so that they are written first when the window closes.
    juce::Image backgroundImage;
    GuipluginAudioProcessor& processorRef;
    PresetBox presetBox;

    CustomLookAndFeelBI knobLookBI;
    CustomLookAndFeelREV knobLookREV;
    CustomLookAndFeelKn knobLookKn;
    CustomLookAndFeelB knobLookB;
    CustomLookAndFeelC knobLookC;
    CustomLookAndFeelD knobLookD;
    CustomLookAndFeelE knobLookE;
    CustomLookAndFeelF knobLookF;

    juce::TooltipWindow tooltipWindow;
    CustomLookAndFeelTT tooltipLook;
    PresetLookAndFeel presetLook;

    Retrotogglebutton hfSwitch { "HFButton" };
    Retrotogglebutton lfSwitch { "LFButton" };
    Retrotogglebutton hammerModeSwitch { "HModeButton" };
    Retrotogglebutton eqPrePostSwitch { "PREPOSTButton" };
    Retrotogglebutton autoGainSwitch { "AGButton" };
    RetroCircuitSimpleButton saveButton { "Save Button" };
    RetroCircuitSimpleButton deleteButton { "Delete Button" };
    RetroCircuitSimpleButton previousPresetButton { "Previous Preset Button" };
    RetroCircuitSimpleButton nextPresetButton { "Next Preset Button" };
    Retrotogglebutton powerSwitch { "powerButton" };
    Retrotogglebutton ultraSwitch { "ultraButton" };

    std::unique_ptr<juce::Slider> driveSlider, outputSlider, decaySlider, ratioSlider;
    std::unique_ptr<FadeinPopupSlider> lowPassSlider, highPassSlider, lowShelfGainSlider, highShelfGainSlider,
                                       lowShelfFreqSlider, highShelfFreqSlider, inputTrimSlider, outputTrimSlider,
                                       dryMixSlider;

    std::unique_ptr<ButtonAttachment> powerAttachment, ultraAttachment, eqPrePostAttachment, hammerModeAttachment,
                                      autoGainAttachment, lfSwitchAttachment, hfSwitchAttachment;
    std::unique_ptr<SliderAttachment> driveAttachment, outputAttachment, decayAttachment, ratioAttachment,
                                      lowPassAttachment, highPassAttachment, lowShelfGainAttachment,
                                      highShelfGainAttachment, lowShelfFreqAttachment, highShelfFreqAttachment,
                                      inputTrimAttachment, outputTrimAttachment, dryMixAttachment;

    FilmStripComponent gainReductionNeedle;
    MeterComponent leftMeter, rightMeter;

    juce::ApplicationProperties appProperties;

    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuipluginAudioProcessorEditor)
};
