/*
 * Finds an editor's child components by member name for tests, and gives each test a processor
 * whose editor settings live in a freshly emptied folder. The typed lookups all go through child()
 * and then cast its result to the class the test wants. The static tables use the same names, so a
 * test can loop over them and feed each name back into a lookup. The fixture redirects the
 * settings first and builds the processor second; editors opened on that processor must be
 * destroyed before TearDown releases it.
 */
#include "EditorTestAccess.h"

#include "support/TestSupport.h"

#include <map>
#include <stdexcept>

juce::Component& EditorTestAccess::child (const std::string& member) const
{
    // Rebuilt on each call because the pointers belong to this particular editor. The sliders are
    // held through smart pointers, and a null one would be dereferenced below, so the editor must
    // have created its knobs before a lookup.
    const std::map<std::string, juce::Component*> children {
        { "driveSlider", e.driveSlider.get() },
        { "outputSlider", e.outputSlider.get() },
        { "decaySlider", e.decaySlider.get() },
        { "ratioSlider", e.ratioSlider.get() },
        { "lowShelfGainSlider", e.lowShelfGainSlider.get() },
        { "highShelfGainSlider", e.highShelfGainSlider.get() },
        { "lowShelfFreqSlider", e.lowShelfFreqSlider.get() },
        { "highShelfFreqSlider", e.highShelfFreqSlider.get() },
        { "inputTrimSlider", e.inputTrimSlider.get() },
        { "outputTrimSlider", e.outputTrimSlider.get() },
        { "dryMixSlider", e.dryMixSlider.get() },
        { "lowPassSlider", e.lowPassSlider.get() },
        { "highPassSlider", e.highPassSlider.get() },
        { "gainReductionNeedle", &e.gainReductionNeedle },
        { "presetBox", &e.presetBox },
        { "leftMeter", &e.leftMeter },
        { "rightMeter", &e.rightMeter },
        { "saveButton", &e.saveButton },
        { "deleteButton", &e.deleteButton },
        { "previousPresetButton", &e.previousPresetButton },
        { "nextPresetButton", &e.nextPresetButton },
        { "hfSwitch", &e.hfSwitch },
        { "lfSwitch", &e.lfSwitch },
        { "autoGainSwitch", &e.autoGainSwitch },
        { "ultraSwitch", &e.ultraSwitch },
        { "hammerModeSwitch", &e.hammerModeSwitch },
        { "powerSwitch", &e.powerSwitch },
        { "eqPrePostSwitch", &e.eqPrePostSwitch },
    };

    const auto found = children.find (member);
    // An unknown name throws with the name in the message, so a typo in a test is not taken for a
    // missing component.
    if (found == children.end())
        throw std::invalid_argument ("no editor member " + member);

    return *found->second;
}

juce::Slider& EditorTestAccess::knob (const std::string& member) const
{
    // Casting to a reference throws std::bad_cast when the named child is not a slider, so a
    // caller never receives null; the other typed lookups work the same way.
    return dynamic_cast<juce::Slider&> (child (member));
}

Retrotogglebutton& EditorTestAccess::switchButton (const std::string& member) const
{
    return dynamic_cast<Retrotogglebutton&> (child (member));
}

RetroCircuitSimpleButton& EditorTestAccess::presetButton (const std::string& member) const
{
    return dynamic_cast<RetroCircuitSimpleButton&> (child (member));
}

MeterComponent& EditorTestAccess::meter (const std::string& member) const
{
    return dynamic_cast<MeterComponent&> (child (member));
}

const std::vector<std::string>& EditorTestAccess::childrenInOrder()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The sequence matters here, unlike in child(), whose map sorts by name.
    static const std::vector<std::string> order {
        "driveSlider", "outputSlider", "ratioSlider", "decaySlider", "lowShelfGainSlider", "highShelfGainSlider",
        "lowShelfFreqSlider", "highShelfFreqSlider", "inputTrimSlider", "outputTrimSlider", "dryMixSlider",
        "lowPassSlider", "highPassSlider", "gainReductionNeedle", "presetBox", "leftMeter", "rightMeter",
        "saveButton", "deleteButton", "previousPresetButton", "nextPresetButton", "hfSwitch", "lfSwitch",
        "autoGainSwitch", "ultraSwitch", "hammerModeSwitch", "powerSwitch", "eqPrePostSwitch",
    };
    return order;
}

const std::vector<std::pair<std::string, std::string>>& EditorTestAccess::knobParameters()
{
    // The second string of a pair is the parameter's ID, which can go straight to setParameter;
    // IDs are matched exactly, capitals included.
    static const std::vector<std::pair<std::string, std::string>> knobs {
        { "driveSlider", "driveKnob" }, { "outputSlider", "outPKnob" }, { "ratioSlider", "RatioKnob" },
        { "decaySlider", "DecayKnob" }, { "lowShelfGainSlider", "LFKnob" }, { "highShelfGainSlider", "HFKnob" },
        { "lowShelfFreqSlider", "LFFreqKnob" }, { "highShelfFreqSlider", "HFFreqKnob" },
        { "inputTrimSlider", "intrimKnob" }, { "outputTrimSlider", "outtrimKnob" }, { "dryMixSlider", "drymixKnob" },
        { "lowPassSlider", "lpKnob" }, { "highPassSlider", "hpKnob" },
    };
    return knobs;
}

const std::vector<std::pair<std::string, std::string>>& EditorTestAccess::switchParameters()
{
    static const std::vector<std::pair<std::string, std::string>> switches {
        { "hfSwitch", "HFButton" }, { "lfSwitch", "LFButton" }, { "autoGainSwitch", "AGButton" },
        { "ultraSwitch", "ultraButton" }, { "hammerModeSwitch", "HModeButton" }, { "powerSwitch", "powerButton" },
        { "eqPrePostSwitch", "PREPOSTButton" },
    };
    return switches;
}

void EditorTest::SetUp()
{
    settingsFolder = testing_support::testHome().getChildFile ("editor-settings");
    // Clears what an earlier test or run left behind, before anything can read it.
    settingsFolder.deleteRecursively();
    settingsRedirect = std::make_unique<editor_testing::ScopedSettingsFolder> (settingsFolder);
    processor = std::make_unique<GuipluginAudioProcessor>();
}

void EditorTest::TearDown()
{
    // Reverse order of SetUp: the processor goes while the redirect still holds, so nothing it
    // does on destruction reaches the usual settings.
    processor.reset();
    settingsRedirect.reset();
}

std::unique_ptr<GuipluginAudioProcessorEditor> EditorTest::openEditor()
{
    return std::make_unique<GuipluginAudioProcessorEditor> (*processor);
}

juce::File EditorTest::settingsFile() const
{
    return settingsFolder.getChildFile ("Vesmor.settings");
}

void EditorTest::storeSetting (const juce::var& sizeRatio)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vesmor";
    options.filenameSuffix = "settings";
    // Opening the file loads what it already holds, so other keys survive. The path is given
    // outright and does not depend on the options.
    juce::PropertiesFile file (settingsFile(), options);
    file.setValue ("sizeRatio", sizeRatio);
    // Saving also creates the folder that SetUp deleted. A failed assertion leaves only this
    // function; the calling test runs on.
    ASSERT_TRUE (file.save());
}

void EditorTest::setParameter (const juce::String& id, float value)
{
    auto* parameter = processor->getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    // The host side works in 0 to 1, so the value is converted first: 6 in a linear range of -12
    // to 12 is sent as 0.75.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float EditorTest::parameterValue (const juce::String& id)
{
    // Reads the value in the parameter's own range, not 0 to 1. The ID must exist, as the pointer
    // is not checked here.
    return processor->getValueTreeState().getRawParameterValue (id)->load();
}
