// Runs one network file over a generated signal (a tone burst at several levels) and
// prints input and output levels per segment.
//
//   engine-demo <network.json> [sampleRate]

#include "engine/LstmModel.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

// Exits with 2 for a missing argument and 1 for a file that cannot be read or parsed.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <network.json> [sampleRate]\n", argv[0]);
        return 2;
    }

    // An absolute argument is taken as it is; a relative one starts at the working directory.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    juce::MemoryBlock text;
    if (! file.loadFileAsData (text))
    {
        std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    auto model = std::make_unique<LstmModel>();
    try
    {
        model->loadFromJson (text);
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "%s is not a usable network file: %s\n", file.getFullPathName().toRawUTF8(), e.what());
        return 1;
    }

    const double sampleRate = argc > 2 ? std::atof (argv[2]) : 48000.0;
    // Half a second per level, 24000 samples at 48 kHz.
    const int segment = static_cast<int> (sampleRate / 2);
    std::vector<float> buffer (static_cast<size_t> (segment));

    // Silence reads as -200 dB, which keeps zero out of the logarithm.
    const auto dB = [] (double rms) { return rms > 0.0 ? 20.0 * std::log10 (rms) : -200.0; };
    const auto rmsOf = [] (const std::vector<float>& x)
    {
        double sum = 0.0;
        for (float v : x) sum += double (v) * v;
        return std::sqrt (sum / double (x.size()));
    };

    std::printf ("%s at %.0f Hz, 1 kHz tone, %d samples per level\n", file.getFileName().toRawUTF8(), sampleRate, segment);
    std::printf ("%10s %12s %12s %10s\n", "level dB", "in rms dB", "out rms dB", "gain dB");
    // The sample counter runs on across levels, so the tone's phase stays continuous and only its
    // amplitude jumps.
    long long n = 0;
    // The model is not reset between levels. The second -40 therefore follows the loudest segment
    // and can be compared with the first.
    for (const double level : { -60.0, -40.0, -30.0, -20.0, -10.0, -40.0 })
    {
        // The levels are RMS, and a sine's peak is the square root of 2 higher: -20 dB gives a
        // peak of about 0.141 and an RMS of 0.1.
        const double amplitude = std::pow (10.0, level / 20.0) * std::sqrt (2.0);
        for (auto& x : buffer)
            x = static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * double (n++) / sampleRate));

        // The input has to be measured first, because processing overwrites the same buffer.
        const double in = rmsOf (buffer);
        model->process (buffer.data(), buffer.data(), segment);
        const double out = rmsOf (buffer);
        std::printf ("%10.1f %12.2f %12.2f %10.2f\n", level, dB (in), dB (out), dB (out) - dB (in));
    }
    return 0;
}
