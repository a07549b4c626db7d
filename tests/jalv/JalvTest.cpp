// A third-party host runs the LV2 bundle: Debian's jalv, inside a JACK server on its
// dummy backend, with ecasound playing a WAV file into the plug-in's inputs and
// recording its outputs, all in real time. The recording must be the processed signal:
// neither silence nor the input passed through, and close to what the host layer's
// direct rendering of the same file gives. JUCE's LV2 parameters travel as patch
// messages rather than control ports, so the plug-in runs at its default settings.

#include "ChildProcesses.h"

#include "host/OfflineRender.h"
#include "support/AudioFiles.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int period = 256;
constexpr double leadIn = 0.5;   // silence before the signal starts, to find the delay by
constexpr double signalSeconds = 3.0;
const juce::String clientName = "vesmor_jalv";

juce::File bundle() { return juce::File (VESMOR_LV2_BUNDLE_DIR); }

// The plug-in's URI, from the bundle's manifest: the subject of "a lv2:Plugin".
juce::String pluginUri()
{
    const auto manifest = bundle().getChildFile ("manifest.ttl").loadFileAsString();
    const auto beforeType = manifest.upToFirstOccurrenceOf ("a lv2:Plugin", false, false);
    return beforeType.fromLastOccurrenceOf ("<", false, false).upToFirstOccurrenceOf (">", false, false);
}

juce::AudioBuffer<float> testSignal()
{
    const int lead = static_cast<int> (leadIn * sampleRate);
    const int length = lead + static_cast<int> (signalSeconds * sampleRate);
    juce::AudioBuffer<float> signal (2, length);
    signal.clear();
    juce::Random random (11);
    for (int n = lead; n < length; ++n)
    {
        const double t = (n - lead) / sampleRate;
        const double level = std::pow (10.0, (-14.0 + 8.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.7 * t)) / 20.0);
        for (int c = 0; c < 2; ++c)
        {
            const double tones = std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 55.0 * c) * t)
                                 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * t);
            signal.setSample (c, n, static_cast<float> (level * (tones + 0.1 * (random.nextFloat() * 2.0 - 1.0))));
        }
    }
    return signal;
}

juce::StringArray jackPorts (const juce::StringPairArray& environment, const juce::File& log)
{
    StartedProcess list ({ "jack_lsp" }, environment, log);
    if (! list.waitForExit (5000) || list.getExitStatus() != 0)
        return {};
    return juce::StringArray::fromLines (log.loadFileAsString());
}

// The first sample at which either channel reaches a tenth of the buffer's peak.
int onset (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = std::max (peak, audio.getMagnitude (c, 0, audio.getNumSamples()));
    for (int n = 0; n < audio.getNumSamples(); ++n)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, n)) >= 0.1f * peak && peak > 0.0f)
                return n;
    return -1;
}

double measureRms (const juce::AudioBuffer<float>& audio, int start, int length)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int n = start; n < start + length; ++n)
            sum += double (audio.getSample (c, n)) * audio.getSample (c, n);
    return std::sqrt (sum / (double (length) * audio.getNumChannels()));
}

// What is left of `recorded` over `length` samples from `recordedStart` after taking away
// the best-fitting multiple of `reference` from `referenceStart`, as a share of its energy.
double residualShare (const juce::AudioBuffer<float>& recorded, int recordedStart,
                      const juce::AudioBuffer<float>& reference, int referenceStart, int length)
{
    double cross = 0.0, referenceEnergy = 0.0, recordedEnergy = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < length; ++n)
        {
            const double y = recorded.getSample (c, recordedStart + n);
            const double x = reference.getSample (c, referenceStart + n);
            cross += x * y;
            referenceEnergy += x * x;
            recordedEnergy += y * y;
        }
    if (recordedEnergy <= 0.0 || referenceEnergy <= 0.0)
        return 1.0;
    return 1.0 - cross * cross / (referenceEnergy * recordedEnergy);
}
// The smallest residual share over shifts of up to `search` samples around the given
// alignment: onsets found by level line two signals up only roughly.
double bestResidualShare (const juce::AudioBuffer<float>& recorded, int recordedStart,
                          const juce::AudioBuffer<float>& reference, int referenceStart, int length, int search)
{
    double best = 1.0;
    for (int shift = -search; shift <= search; ++shift)
        if (referenceStart + shift >= 0 && referenceStart + shift + length <= reference.getNumSamples())
            best = std::min (best, residualShare (recorded, recordedStart, reference, referenceStart + shift, length));
    return best;
}
// The median over windows of `window` samples of each window's best residual share, so
// that a rare glitch of a real-time run does not decide.
double medianResidualShare (const juce::AudioBuffer<float>& recorded, int recordedStart,
                            const juce::AudioBuffer<float>& reference, int referenceStart, int length, int window, int search)
{
    std::vector<double> shares;
    for (int offset = 0; offset + window <= length; offset += window)
        shares.push_back (bestResidualShare (recorded, recordedStart + offset, reference, referenceStart + offset, window, search));
    std::sort (shares.begin(), shares.end());
    return shares.empty() ? 1.0 : shares[shares.size() / 2];
}
} // namespace

TEST (Jalv, RunsTheBundleInRealTimeAndProcessesTheSignal)
{
    const auto uri = pluginUri();
    ASSERT_TRUE (uri.startsWith ("http")) << "no plug-in URI in " << bundle().getFullPathName();

    const auto folder = testing_support::testHome().getChildFile ("jalv");
    ASSERT_TRUE (folder.createDirectory());
    const auto input = testSignal();
    const auto inputFile = folder.getChildFile ("input.wav");
    const auto outputFile = folder.getChildFile ("output.wav");
    ASSERT_TRUE (testing_support::writeWav (inputFile, input, sampleRate, 16)); // ecasound reads plain PCM

    // A server of this test's own: its name carries the process id. It runs its audio
    // threads (and those of its clients) with real-time priority, as JACK does by default,
    // so that they keep their deadlines while other tests load the machine.
    juce::StringPairArray environment;
    environment.set ("JACK_DEFAULT_SERVER", "vesmor-test-" + juce::String (static_cast<int> (getpid())));

    StartedProcess jack ({ "jackd", "-d", "dummy", "-r", juce::String (sampleRate, 0), "-p", juce::String (period) },
                         environment, folder.getChildFile ("jackd.log"));
    ASSERT_TRUE (waitUntil ([&] { return jackPorts (environment, folder.getChildFile ("ports.log")).contains ("system:playback_1"); }, 10000))
        << folder.getChildFile ("jackd.log").loadFileAsString();

    auto jalvEnvironment = environment;
    jalvEnvironment.set ("LV2_PATH", bundle().getParentDirectory().getFullPathName());
    // jalv reads commands from its standard input and ends when it closes.
    StartedProcess jalv ({ "jalv", "-n", clientName, "-x", uri }, jalvEnvironment, folder.getChildFile ("jalv.log"), true);

    juce::StringArray ports;
    const bool pluginUp = waitUntil ([&]
    {
        ports = jackPorts (environment, folder.getChildFile ("ports.log"));
        int pluginPorts = 0;
        for (const auto& port : ports)
            if (port.startsWith (clientName + ":"))
                ++pluginPorts;
        return pluginPorts >= 4; // two audio inputs and two outputs
    }, 20000);
    ASSERT_TRUE (pluginUp) << "jalv did not show the plug-in's ports:\n" << folder.getChildFile ("jalv.log").loadFileAsString()
                           << "\nports:\n" << ports.joinIntoString ("\n");

    const double seconds = input.getNumSamples() / sampleRate + 0.5;
    StartedProcess ecasound ({ "ecasound", "-q", "-f:16,2," + juce::String (sampleRate, 0),
                               "-a:play", "-i", inputFile.getFullPathName(), "-o", "jack," + clientName,
                               "-a:rec", "-i", "jack," + clientName, "-o", outputFile.getFullPathName(),
                               "-t:" + juce::String (seconds, 2) },
                             environment, folder.getChildFile ("ecasound.log"));
    ASSERT_TRUE (ecasound.waitForExit (static_cast<int> (seconds * 1000.0) + 20000)) << "ecasound did not finish";
    EXPECT_EQ (ecasound.getExitStatus(), 0) << folder.getChildFile ("ecasound.log").loadFileAsString();
    EXPECT_TRUE (jalv.isRunning()) << "jalv ended early:\n" << folder.getChildFile ("jalv.log").loadFileAsString();

    jalv.terminate();
    jack.terminate();

    const auto recorded = testing_support::readWav (outputFile);
    ASSERT_GE (recorded.getNumSamples(), input.getNumSamples()) << folder.getChildFile ("ecasound.log").loadFileAsString();
    ASSERT_EQ (recorded.getNumChannels(), 2);

    // The host layer's rendering of the same file at the same rate and block length.
    HeadlessHost host { std::unique_ptr<juce::AudioProcessor> (createPluginFilter()) };
    RenderSettings settings;
    settings.blockSizes = { period };
    const auto direct = renderOffline (host, input, sampleRate, settings);

    // Playback and recording start at different moments; the signal's onset lines them up.
    const int recordedOnset = onset (recorded);
    const int directOnset = onset (direct.output);
    const int inputOnset = onset (input);
    ASSERT_GE (recordedOnset, 0) << "the recording is silent";
    ASSERT_GE (directOnset, 0);

    // From half a second after the onset, when the make-up gain has settled, to half a
    // second before the end.
    const int skip = static_cast<int> (0.5 * sampleRate);
    const int length = static_cast<int> ((signalSeconds - 1.0) * sampleRate);
    ASSERT_LE (recordedOnset + skip + length, recorded.getNumSamples());

    // Compared window by window (0.1 s each, each aligned on its own), so that a glitch of
    // the real-time run, a rare dropout on a loaded machine, decides nothing.
    const auto recordedPart = measureRms (recorded, recordedOnset + skip, length);
    const double againstInput = medianResidualShare (recorded, recordedOnset + skip, input, inputOnset + skip, length, 4800, 2 * period);
    const double againstDirect = medianResidualShare (recorded, recordedOnset + skip, direct.output, directOnset + skip, length, 4800, 2 * period);
    RecordProperty ("residual_against_input", juce::String (againstInput).toStdString());
    RecordProperty ("residual_against_direct", juce::String (againstDirect).toStdString());

    EXPECT_GT (recordedPart, 0.01) << "the recording is nearly silent";
    EXPECT_GT (againstInput, 1.0e-3) << "the recording is the input passed through";
    EXPECT_LT (againstDirect, 1.0e-3) << "the recording is not what the processor makes of the input";
}
