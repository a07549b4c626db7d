// The built VST3 and LV2 loaded with JUCE's own plug-in hosting: what a host sees of
// them (parameters, buses, latency), and their audio against the direct processor's,
// rendered by the render tool with the same settings.

#include "host/OfflineRender.h"
#include "support/AudioFiles.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
struct ParameterRow
{
    const char* name;
    float minimum, maximum, defaultValue;
    bool isSwitch;
};

// The host's parameter order.
const ParameterRow parameterTable[] = {
    { "Input Adj", -12.0f, 12.0f, 0.0f, false },
    { "Output Adj", -12.0f, 12.0f, 0.0f, false },
    { "Dry Mix", 0.0f, 100.0f, 100.0f, false },
    { "Drive", 0.01f, 0.5f, 0.01f, false },
    { "Output", 0.0f, 2.0f, 1.0f, false },
    { "Ratio", 0.0f, 4.0f, 1.0f, false },
    { "Decay Time", 0.0f, 5.0f, 2.0f, false },
    { "Low Pass", 8000.0f, 20000.0f, 20000.0f, false },
    { "High Pass Filter", 20.0f, 110.0f, 20.0f, false },
    { "Low Shelf Freq", 60.0f, 320.0f, 100.0f, false },
    { "High Shelf Freq", 5000.0f, 12000.0f, 10000.0f, false },
    { "Low Shelf Filter", -10.0f, 10.0f, 0.0f, false },
    { "High Shelf Filter", -10.0f, 10.0f, 0.0f, false },
    { "Ultra Mode", 0.0f, 1.0f, 0.0f, true },
    { "Power Switch", 0.0f, 1.0f, 1.0f, true },
    { "HF Switch", 0.0f, 1.0f, 1.0f, true },
    { "LF Switch", 0.0f, 1.0f, 1.0f, true },
    { "Attack", 0.0f, 1.0f, 1.0f, true },
    { "AUTOGAIN", 0.0f, 1.0f, 1.0f, true },
    { "Hammer Mode", 0.0f, 1.0f, 0.0f, true },
    { "EQ pre post", 0.0f, 1.0f, 1.0f, true },
};

enum class Kind { vst3, lv2 };

const char* kindName (Kind kind) { return kind == Kind::vst3 ? "VST3" : "LV2"; }

juce::File vst3Bundle() { return juce::File (VESMOR_VST3_BINARY_DIR).getParentDirectory().getParentDirectory(); }
juce::File lv2Bundle() { return juce::File (VESMOR_LV2_BUNDLE_DIR); }

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Kind kind, double sampleRate, int blockSize)
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::String identifier;
    if (kind == Kind::vst3)
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        identifier = vst3Bundle().getFullPathName();
    }
    else
    {
        format = std::make_unique<juce::LV2PluginFormat>();
        // The LV2 format ignores LV2_PATH; it finds bundles only in the folders it is given.
        const auto found = format->searchPathsForPlugins (juce::FileSearchPath (lv2Bundle().getParentDirectory().getFullPathName()), true, false);
        if (found.size() != 1)
        {
            ADD_FAILURE() << "LV2 plug-ins found beside the bundle: " << found.joinIntoString (", ");
            return {};
        }
        identifier = found[0];
    }

    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, identifier);
    if (types.size() != 1)
    {
        ADD_FAILURE() << kindName (kind) << ": " << types.size() << " plug-ins in " << identifier;
        return {};
    }

    EXPECT_EQ (types[0]->name, "Vesmor");
    EXPECT_EQ (types[0]->manufacturerName, "Halvorn");
    if (kind == Kind::vst3)
    {
        // JUCE's LV2 hosting does not read the bundle's version.
        EXPECT_EQ (types[0]->version, "1.0.0");
    }

    juce::String error;
    auto instance = format->createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << kindName (kind) << " did not load: " << error;
    return instance;
}

// The plug-in's own parameters, without any the format adds (the VST3 bypass).
std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> own;
    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter())
            own.push_back (parameter);
    return own;
}

juce::AudioBuffer<float> programSignal (double sampleRate, double seconds)
{
    const int length = static_cast<int> (seconds * sampleRate);
    juce::AudioBuffer<float> signal (2, length);
    juce::Random random (3);
    for (int n = 0; n < length; ++n)
    {
        const double t = n / sampleRate;
        const double level = std::pow (10.0, (-18.0 + 12.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 1.3 * t)) / 20.0);
        for (int c = 0; c < 2; ++c)
        {
            const double tones = std::sin (2.0 * juce::MathConstants<double>::pi * (150.0 + 40.0 * c) * t)
                                 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 2100.0 * t);
            signal.setSample (c, n, static_cast<float> (level * (tones + 0.1 * (random.nextFloat() * 2.0 - 1.0))));
        }
    }
    return signal;
}

testing_support::ProcessRun runRenderTool (const juce::StringArray& arguments)
{
    juce::StringArray command { VESMOR_RENDER_TOOL };
    command.addArray (arguments);
    return testing_support::runProcess (command);
}

class PluginHosting : public ::testing::TestWithParam<Kind>
{
};

// Settings as automation at the start and in the middle, so that both hosts deliver them
// the same way: after preparation, at a block boundary.
const std::vector<AutomationPoint> automation = {
    { 0.0, "Ratio", 3.0f },
    { 0.0, "Decay Time", 4.0f },
    { 0.0, "Drive", 0.2f },
    { 0.0, "Dry Mix", 80.0f },
    { 0.0, "Low Shelf Filter", 3.0f },
    { 0.0, "Output Adj", -2.0f },
    { 0.6, "Ultra Mode", 1.0f },
    { 0.9, "Hammer Mode", 1.0f },
};
} // namespace

TEST_P (PluginHosting, ShowsTheTwentyOneParameters)
{
    auto plugin = loadPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    // VST3 keeps the layout's order; JUCE's LV2 hosting sorts by URI, so there the bundle's
    // own description is checked for the order below.
    auto parameters = ownParameters (*plugin);
    ASSERT_EQ (parameters.size(), std::size (parameterTable));
    if (GetParam() == Kind::lv2)
        std::sort (parameters.begin(), parameters.end(), [] (auto* a, auto* b)
        {
            const auto position = [] (auto* p)
            {
                return std::find_if (std::begin (parameterTable), std::end (parameterTable),
                                     [p] (const auto& row) { return p->getName (64) == row.name; }) - std::begin (parameterTable);
            };
            return position (a) < position (b);
        });

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& row = parameterTable[i];
        auto& parameter = *parameters[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (parameter.getName (64), row.name);
        EXPECT_EQ (parameter.isBoolean() || parameter.getNumSteps() == 2, row.isSwitch);
        EXPECT_NEAR (parameter.getDefaultValue(), (row.defaultValue - row.minimum) / (row.maximum - row.minimum), 1e-6);
        EXPECT_NEAR (parameter.getValue(), parameter.getDefaultValue(), 1e-6);
        if (! row.isSwitch)
        {
            // The text conversion spans the range, so a host can show and type values.
            EXPECT_NEAR (parameter.getText (0.0f, 32).getFloatValue(), row.minimum, 1e-3);
            EXPECT_NEAR (parameter.getText (1.0f, 32).getFloatValue(), row.maximum, 1e-3);
        }
    }
}

TEST (PluginHostingLv2, BundleDescribesTheParametersInTheLayoutsOrder)
{
    // Each parameter is a subject "plug:<id>" of type lv2:Parameter with its label next.
    const auto lines = juce::StringArray::fromLines (lv2Bundle().getChildFile ("dsp.ttl").loadFileAsString());
    juce::StringArray labels;
    for (int i = 0; i + 2 < lines.size(); ++i)
        if (lines[i].startsWith ("plug:") && lines[i + 1].trim() == "a lv2:Parameter ;" && lines[i + 2].trim().startsWith ("rdfs:label"))
            labels.add (lines[i + 2].fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false));

    ASSERT_EQ (labels.size(), int (std::size (parameterTable)));
    for (size_t i = 0; i < std::size (parameterTable); ++i)
        EXPECT_EQ (labels[int (i)], parameterTable[i].name);
    EXPECT_TRUE (lines.contains ("\t\tdoap:revision \"1.0.0\" ;"));
}

TEST_P (PluginHosting, HasOneStereoBusEachWay)
{
    auto plugin = loadPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    // An LV2 bundle has a fixed set of ports; VST3 asks the processor about other layouts.
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { mono };
    layout.outputBuses = { mono };
    EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), GetParam() == Kind::vst3);
    layout.outputBuses = { stereo };
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout));
}

TEST_P (PluginHosting, ReportsTheProcessorsLatency)
{
    // The render tool prints the direct processor's latency at each rate.
    const auto folder = testing_support::testHome().getChildFile ("latency");
    folder.createDirectory();

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto input = folder.getChildFile ("silence.wav");
        ASSERT_TRUE (testing_support::writeWav (input, juce::AudioBuffer<float> (2, 1024), rate, 32));
        const auto run = runRenderTool ({ input.getFullPathName(), "-o", folder.getChildFile ("out.wav").getFullPathName(), "--no-plot" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto latencyText = run.output.fromFirstOccurrenceOf ("latency ", false, false).upToFirstOccurrenceOf (" ", false, false);
        ASSERT_TRUE (latencyText.containsOnly ("0123456789") && latencyText.isNotEmpty()) << run.output;

        // Plug-ins report their latency to the host asynchronously.
        auto plugin = loadPlugin (GetParam(), rate, 512);
        ASSERT_NE (plugin, nullptr);
        HeadlessHost host (std::move (plugin));
        host.prepare (rate, 512);
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        host.process (block);
        HeadlessHost::idle (100);
        EXPECT_EQ (host.getProcessor().getLatencySamples(), latencyText.getIntValue());
    }
}

TEST_P (PluginHosting, ProcessesLikeTheDirectProcessor)
{
    const double rate = 48000.0;
    const auto folder = testing_support::testHome().getChildFile (kindName (GetParam()));
    folder.createDirectory();
    const auto input = programSignal (rate, 1.5);
    const auto inputFile = folder.getChildFile ("program.wav");
    ASSERT_TRUE (testing_support::writeWav (inputFile, input, rate, 32));

    juce::StringArray arguments { inputFile.getFullPathName(), "-o", folder.getChildFile ("direct.wav").getFullPathName(),
                                  "--bits", "32", "--no-plot", "--block", "512", "--no-latency-compensation" };
    for (const auto& point : automation)
        arguments.add (point.parameter + "@" + juce::String (point.seconds) + "=" + juce::String (point.value));
    const auto run = runRenderTool (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto direct = testing_support::readWav (folder.getChildFile ("direct.wav"));
    ASSERT_EQ (direct.getNumSamples(), input.getNumSamples());

    auto plugin = loadPlugin (GetParam(), rate, 512);
    ASSERT_NE (plugin, nullptr);
    HeadlessHost host (std::move (plugin));
    RenderSettings settings;
    settings.blockSizes = { 512 };
    settings.automation = automation;
    settings.compensateLatency = false;
    const auto hosted = renderOffline (host, input, rate, settings);

    double largest = 0.0, energy = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < input.getNumSamples(); ++n)
        {
            largest = std::max (largest, double (std::abs (hosted.output.getSample (c, n) - direct.getSample (c, n))));
            energy += double (direct.getSample (c, n)) * direct.getSample (c, n);
        }

    int firstDifference = -1;
    for (int n = 0; n < input.getNumSamples() && firstDifference < 0; ++n)
        if (std::abs (hosted.output.getSample (0, n) - direct.getSample (0, n)) > 1.0e-5f)
            firstDifference = n;
    EXPECT_GT (energy, 1.0) << "the direct rendering is nearly silent";
    EXPECT_LT (largest, 1.0e-5) << "first difference at sample " << firstDifference;
}

TEST_P (PluginHosting, OpensItsOwnEditorAndClosesIt)
{
    auto instance = loadPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (instance->hasEditor());

    // Twice, as a host opens and closes the plug-in's window.
    for (int opening = 0; opening < 2; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditor());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        // The skinned panel opens at its default 30 %, not a generic parameter view.
        EXPECT_NEAR (editor->getWidth(), 1701 * 0.3, 2.0);
        EXPECT_NEAR (editor->getHeight(), 1889 * 0.3, 2.0);
        const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_GT (snapshot.getWidth(), 0);

        // A host hides the window and lets its event loop turn before deleting the editor.
        // JUCE's window embedding (the host side) answers the plug-in window's resize with
        // a callback it posts without a lifetime check: deleting the editor while that
        // callback is queued makes the host read freed memory (a rare crash here).
        editor->setVisible (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        instance->editorBeingDeleted (editor.get());
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHosting, ::testing::Values (Kind::vst3, Kind::lv2),
                          [] (const auto& info) { return std::string (kindName (info.param)); });
