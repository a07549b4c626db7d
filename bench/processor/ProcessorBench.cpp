// CPU time of the whole processor against its networks alone.
//
// For 44.1, 48 and 96 kHz with Ultra Mode off and on, stereo 512-sample blocks of a
// program-like signal go through GuipluginAudioProcessor::processBlock; in the same run
// two networks of the file that the processor runs at that setting process the same
// number of samples through LstmModel::process (twice the block length where Ultra Mode
// oversamples). The table at the end gives each one's share of one core and the cost of
// everything around the networks as a share of the networks' own cost.

#include "engine/LstmModel.h"
#include "host/HeadlessHost.h"
#include "processor/ModelBank.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr int channels = 2;
const double rates[] = { 44100.0, 48000.0, 96000.0 };

// Two seconds of two tones and noise whose level swells and falls by 20 dB, so that the
// processor's followers and gain stages see moving program.
juce::AudioBuffer<float> programSignal (double sampleRate)
{
    const int length = static_cast<int> (2.0 * sampleRate);
    juce::AudioBuffer<float> signal (channels, length);
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    for (int n = 0; n < length; ++n)
    {
        const double t = n / sampleRate;
        const double envelope = std::pow (10.0, (-20.0 + 10.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.5 * t)) / 20.0);
        for (int c = 0; c < channels; ++c)
        {
            const double tones = std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 20.0 * c) * t)
                                 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1300.0 * t);
            signal.setSample (c, n, static_cast<float> (envelope * (tones + noise (rng))));
        }
    }
    return signal;
}

bool oversampled (double rate, bool ultra) { return ultra && (rate == 44100.0 || rate == 48000.0); }

// The bank file that the processor runs at its default Ratio (1) and Decay Time (2): the
// fourth of its family (R2A3), the families in the order 44.1, 48 and 96 kHz.
const BankResource& networkResource (double rate, bool ultra)
{
    const int family = (ultra || rate > 48000.0) ? 2 : (rate == 44100.0 ? 0 : 1);
    return bankResources()[static_cast<size_t> (family * bankFamilySize + 3)];
}

std::string key (double rate, bool ultra) { return std::to_string (static_cast<int> (rate)) + (ultra ? " on" : " off"); }

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return double (now.tv_sec) + double (now.tv_nsec) * 1.0e-9;
}

struct Measured
{
    double processorSeconds = 0.0; // CPU time per block
    double networksSeconds = 0.0;
};

std::map<std::string, Measured>& measured()
{
    static std::map<std::string, Measured> table;
    return table;
}

// Each iteration runs one block through the whole processor and then the same number of
// samples through a pair of networks alone, each timed on this thread's CPU clock; the
// two alternate, so that a busy machine slows both alike and their ratio holds.
void ProcessorAndNetworks (benchmark::State& state)
{
    const double rate = rates[state.range (0)];
    const bool ultra = state.range (1) != 0;
    const int networkSamples = blockSize * (oversampled (rate, ultra) ? 2 : 1);

    HeadlessHost host { std::unique_ptr<juce::AudioProcessor> (createPluginFilter()) };
    host.setParameter ("ultraButton", ultra ? 1.0f : 0.0f);
    host.prepare (rate, blockSize);

    // A missing network (a build without the whole bank) leaves its slot in the
    // constructed state, which runs the same arithmetic; so does this pair.
    auto left = std::make_unique<LstmModel>();
    auto right = std::make_unique<LstmModel>();
    if (const auto& resource = networkResource (rate, ultra); resource.data != nullptr)
    {
        const juce::MemoryBlock text (resource.data, static_cast<size_t> (resource.size));
        left->loadFromJson (text);
        right->loadFromJson (text);
    }

    const auto signal = programSignal (rate);
    // The networks see the signal after the default drive of 0.01, at their own rate.
    auto networkSignal = programSignal (rate * networkSamples / blockSize);
    networkSignal.applyGain (0.01f);

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::AudioBuffer<float> networkBlock (channels, networkSamples);
    int position = 0, networkPosition = 0;
    double processorSeconds = 0.0, networksSeconds = 0.0;

    for (auto _ : state)
    {
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, signal, c, position, blockSize);
        const double t0 = threadCpuSeconds();
        host.process (block);
        const double t1 = threadCpuSeconds();
        benchmark::DoNotOptimize (block.getReadPointer (0));

        for (int c = 0; c < channels; ++c)
            networkBlock.copyFrom (c, 0, networkSignal, c, networkPosition, networkSamples);
        const double t2 = threadCpuSeconds();
        left->process (networkBlock.getReadPointer (0), networkBlock.getWritePointer (0), networkSamples);
        right->process (networkBlock.getReadPointer (1), networkBlock.getWritePointer (1), networkSamples);
        const double t3 = threadCpuSeconds();
        benchmark::DoNotOptimize (networkBlock.getReadPointer (0));

        processorSeconds += t1 - t0;
        networksSeconds += t3 - t2;
        position = position + 2 * blockSize <= signal.getNumSamples() ? position + blockSize : 0;
        networkPosition = networkPosition + 2 * networkSamples <= networkSignal.getNumSamples() ? networkPosition + networkSamples : 0;
    }

    const auto blocks = static_cast<double> (state.iterations());
    const double blockSeconds = blockSize / rate;
    state.counters["processor_core_pct"] = 100.0 * processorSeconds / blocks / blockSeconds;
    state.counters["networks_core_pct"] = 100.0 * networksSeconds / blocks / blockSeconds;
    state.counters["around_pct"] = 100.0 * (processorSeconds / networksSeconds - 1.0);
    state.SetLabel (key (rate, ultra));
    measured()[key (rate, ultra)] = { processorSeconds / blocks, networksSeconds / blocks };
}

BENCHMARK (ProcessorAndNetworks)
    ->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })
    ->ArgNames ({ "rate", "ultra" })
    ->MinTime (1.0)
    ->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf ("\nCPU time per second of stereo audio, 512-sample blocks, as a share of one core:\n");
    std::printf ("%-8s %-6s %12s %12s %14s\n", "rate", "ultra", "processor", "networks", "around them");
    for (const double rate : rates)
        for (const bool ultra : { false, true })
        {
            const auto found = measured().find (key (rate, ultra));
            if (found == measured().end() || found->second.networksSeconds <= 0.0)
                continue;
            const double blockSeconds = blockSize / rate;
            const auto& m = found->second;
            std::printf ("%-8.0f %-6s %11.1f%% %11.1f%% %+13.1f%%\n", rate, ultra ? "on" : "off", 100.0 * m.processorSeconds / blockSeconds,
                         100.0 * m.networksSeconds / blockSeconds, 100.0 * (m.processorSeconds / m.networksSeconds - 1.0));
        }
    std::printf ("\"around them\": everything besides the networks (gains, oversampling, filters, equaliser, followers,\n"
                 "copies), as a share of the networks' own cost; goal at most +15%%.\n");
    return 0;
}
