/*
 * Runs the suite's Python scripts, hands out emptied folders, and makes and measures test tones. A
 * test writes its case into such a folder, runs a script on it and reads the result file back.
 * sine and amplitudeAt are counterparts: a tone made at -20 dB measures about 0.1.
 */
#include "NetworkBankTestSupport.h"
#include "support/TestSupport.h"

#include <cmath>

namespace networkbank_testing
{
int runPythonScript (const std::string& script, const juce::StringArray& arguments, juce::String& log)
{
    juce::StringArray command { "/usr/bin/python3", juce::File (NETWORK_BANK_TEST_DIR).getChildFile (script).getFullPathName() };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command))
    {
        log = "cannot start /usr/bin/python3";
        return -1;
    }
    // Drains the output until the script closes it, before waiting for the exit: a script that
    // filled the pipe would otherwise block.
    log = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return static_cast<int> (process.getExitCode());
}

juce::File scratchFolder (const std::string& name)
{
    auto folder = testing_support::testHome().getChildFile ("network-bank").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

std::vector<float> sine (double sampleRate, double hz, double levelDb, int numSamples)
{
    std::vector<float> x (static_cast<size_t> (numSamples));
    const double gain = std::pow (10.0, levelDb / 20.0);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = static_cast<float> (gain * std::sin (2.0 * M_PI * hz * double (n) / sampleRate));
    return x;
}

double amplitudeAt (const std::vector<float>& x, double sampleRate, double hz, size_t from)
{
    double re = 0.0, im = 0.0;
    for (size_t n = from; n < x.size(); ++n)
    {
        const double phase = 2.0 * M_PI * hz * double (n) / sampleRate;
        re += x[n] * std::cos (phase);
        im += x[n] * std::sin (phase);
    }
    // Over whole periods, a sine of amplitude A correlates to A * N / 2, hence the 2 / N. N must
    // not be zero, so from has to lie below x.size().
    return 2.0 * std::sqrt (re * re + im * im) / double (x.size() - from);
}
} // namespace networkbank_testing
