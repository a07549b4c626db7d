#pragma once

// Reaches the editor's members for tests, by the names they have in the editor, and
// builds editors on a processor with their settings file in the test's home.

#include "editor/GuipluginAudioProcessorEditor.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct EditorTestAccess
{
    GuipluginAudioProcessorEditor& e;

    juce::Component& child (const std::string& member) const;
    juce::Slider& knob (const std::string& member) const;
    Retrotogglebutton& switchButton (const std::string& member) const;
    RetroCircuitSimpleButton& presetButton (const std::string& member) const;
    MeterComponent& meter (const std::string& member) const;
    PresetBox& presetBox() const { return e.presetBox; }
    juce::TooltipWindow& tooltipWindow() const { return e.tooltipWindow; }
    juce::PropertiesFile* settings() const { return e.appProperties.getCommonSettings (true); }

    // The members of the window's children in the order they were added (bottom to top).
    static const std::vector<std::string>& childrenInOrder();

    // The thirteen knobs and the parameter each is bound to.
    static const std::vector<std::pair<std::string, std::string>>& knobParameters();

    // The seven switches and the parameter each is bound to.
    static const std::vector<std::pair<std::string, std::string>>& switchParameters();
};

// A fresh processor per test, with the editor's settings file kept in a folder of the
// test's home that starts empty.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<GuipluginAudioProcessorEditor> openEditor();

    // The settings file the editor uses, and a way to write it before an editor opens.
    juce::File settingsFile() const;
    void storeSetting (const juce::var& sizeRatio);

    // Sets a parameter as host automation does, in the parameter's own range.
    void setParameter (const juce::String& id, float value);
    float parameterValue (const juce::String& id);

    juce::File settingsFolder;
    std::unique_ptr<editor_testing::ScopedSettingsFolder> settingsRedirect;
    std::unique_ptr<GuipluginAudioProcessor> processor;
};
