#include "PresetTestSupport.h"

#include "presets/StateBlob.h"
#include "support/TestSupport.h"

namespace preset_testing
{
namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    using Range = juce::NormalisableRange<float>;
    return {
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "driveKnob", 1 }, "driveKnob", Range (0.0f, 10.0f), 0.0f),
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "RatioKnob", 1 }, "RatioKnob", Range (0.0f, 4.0f, 1.0f), 1.0f),
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "ultraButton", 1 }, "ultraButton", false)
    };
}
} // namespace

TestProcessor::TestProcessor()
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                             .withOutput ("Output", juce::AudioChannelSet::stereo())),
      valueTreeState (*this, nullptr, "VESMOR", makeLayout())
{
}

void TestProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, false);
    valueTreeState.state.writeToStream (stream);
}

void TestProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = readStateBlob (data, sizeInBytes, valueTreeState.state.getType());

    if (tree.isValid())
        valueTreeState.state = tree;
}

void TestProcessor::setParameter (const juce::String& id, float value)
{
    auto* parameter = valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    // The parameter state copies values into its tree on a timer; copying the state
    // does it at once.
    valueTreeState.copyState();
}

float TestProcessor::parameter (const juce::String& id) const
{
    return valueTreeState.getRawParameterValue (id)->load();
}

void ScriptedDialog::install (ProcessorPresetManager& manager)
{
    manager.setFileDialog ([this] (const ProcessorPresetManager::FileRequest& request)
    {
        requests.push_back (request);

        if (answers.empty())
            return juce::File();

        auto answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

PresetSetup::PresetSetup (const juce::String& folderName)
    : folder (freshFolder (folderName)),
      manager (std::make_unique<ProcessorPresetManager> (processor, &processor.valueTreeState, folder, ".rcp"))
{
    dialog.install (*manager);
}

PresetSetup::~PresetSetup() = default;

juce::String PresetSetup::currentName() const
{
    return processor.valueTreeState.state.getProperty ("Current_Selected_Preset").toString();
}

bool PresetSetup::modified() const
{
    return processor.valueTreeState.state.getProperty ("Preset_Has_Been_Modified");
}

juce::File freshFolder (const juce::String& name)
{
    return testing_support::testHome().getChildFile ("presets").getNonexistentChildFile (name, {}, false);
}

void writeFile (const juce::File& file, const juce::MemoryBlock& content)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    if (content.isEmpty())
        file.create();
    else
        file.replaceWithData (content.getData(), content.getSize());
}

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace preset_testing
