// Speed of the network step: ns per sample of LstmModel::process over 512-sample blocks
// of a 1 kHz tone at -10 dBFS, against a straightforward scalar float step with exact
// expf and tanhf run in the same process. Prints both and their ratio, and the ratio to
// the step's arithmetic floor (6,600 multiply-adds: 1,650 four-lane multiplies and 1,650
// adds on two vector ports, about 1,650 cycles).

#include "engine/LstmModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int blockSize = 512;

std::vector<float> toneBlock()
{
    std::vector<float> x (blockSize);
    const float amplitude = std::pow (10.0f, -10.0f / 20.0f);
    for (int n = 0; n < blockSize; ++n)
        x[static_cast<size_t> (n)] = amplitude * std::sin (2.0f * 3.14159265f * 1000.0f * float (n) / 48000.0f);
    return x;
}

// Weights at the scale of a trained network: recurrent and dense around 1/sqrt(40),
// larger input weights, forget biases spread to long time constants.
struct Weights
{
    std::vector<float> wih, whh, bias, dense;
    float denseBias = 0.01f;

    Weights()
    {
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> u (-0.158f, 0.158f);
        wih.resize (160);
        whh.resize (160 * 40);
        bias.resize (160);
        dense.resize (40);
        for (auto& w : wih) w = 6.0f * u (rng);
        for (auto& w : whh) w = u (rng);
        for (auto& b : bias) b = u (rng);
        for (int j = 0; j < 40; ++j) bias[static_cast<size_t> (40 + j)] = 1.0f + 0.2f * float (j); // forget rows
        for (auto& w : dense) w = u (rng);
    }
};

const Weights& weights()
{
    static const Weights w;
    return w;
}

// Straightforward scalar step in the file's layout (gate rows i, f, g, o).
struct ScalarLstm
{
    float h[40] {}, c[40] {}, z[160] {};

    float step (float x)
    {
        const auto& w = weights();
        for (int r = 0; r < 160; ++r)
        {
            float sum = w.bias[static_cast<size_t> (r)] + w.wih[static_cast<size_t> (r)] * x;
            for (int k = 0; k < 40; ++k)
                sum += w.whh[static_cast<size_t> (r * 40 + k)] * h[k];
            z[r] = sum;
        }
        float y = w.denseBias;
        for (int j = 0; j < 40; ++j)
        {
            const float i = 1.0f / (1.0f + std::exp (-z[j]));
            const float f = 1.0f / (1.0f + std::exp (-z[40 + j]));
            const float g = std::tanh (z[80 + j]);
            const float o = 1.0f / (1.0f + std::exp (-z[120 + j]));
            c[j] = f * c[j] + i * g;
            h[j] = o * std::tanh (c[j]);
            y += w.dense[static_cast<size_t> (j)] * h[j];
        }
        return y + x;
    }
};

std::unique_ptr<LstmModel> engineModel()
{
    const auto& w = weights();
    auto model = std::make_unique<LstmModel>();
    auto& layer = model->network1.lstm;
    const int fileRow[4] = { 40, 0, 120, 80 }; // stored f, i, o, g
    for (int gate = 0; gate < 4; ++gate)
        for (int j = 0; j < 40; ++j)
        {
            const auto row = static_cast<size_t> (fileRow[gate] + j);
            layer.inputWeights[gate][0][j] = w.wih[row];
            layer.bias[gate][j] = w.bias[row];
            for (int k = 0; k < 40; ++k)
                layer.recurrentWeights[gate][k][j] = w.whh[row * 40 + static_cast<size_t> (k)];
        }
    for (int j = 0; j < 40; ++j)
        model->network1.dense.weights[j] = w.dense[static_cast<size_t> (j)];
    model->network1.dense.bias = w.denseBias;
    return model;
}

void EngineProcess (benchmark::State& state)
{
    auto model = engineModel();
    const auto tone = toneBlock();
    std::vector<float> buffer (tone);
    for (auto _ : state)
    {
        buffer = tone;
        model->process (buffer.data(), buffer.data(), blockSize);
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void ScalarReference (benchmark::State& state)
{
    ScalarLstm lstm;
    const auto tone = toneBlock();
    std::vector<float> buffer (tone);
    for (auto _ : state)
    {
        for (int n = 0; n < blockSize; ++n)
            buffer[static_cast<size_t> (n)] = lstm.step (tone[static_cast<size_t> (n)]);
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

BENCHMARK (EngineProcess)->MinTime (1.0);
BENCHMARK (ScalarReference)->MinTime (1.0);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            nsPerSample[run.run_name.function_name] = run.GetAdjustedRealTime() / double (blockSize);
    }

    std::map<std::string, double> nsPerSample;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    const auto engine = reporter.nsPerSample.find ("EngineProcess");
    const auto scalar = reporter.nsPerSample.find ("ScalarReference");
    if (engine == reporter.nsPerSample.end() || scalar == reporter.nsPerSample.end())
        return 0;

    // 1,650 cycles at the machine's nominal 2.0 GHz.
    constexpr double floorNs = 825.0;
    std::printf ("\nnetwork step, ns per sample:\n");
    std::printf ("  engine (SSE, approximations)  %8.1f\n", engine->second);
    std::printf ("  scalar reference (expf/tanhf) %8.1f\n", scalar->second);
    std::printf ("  scalar / engine               %8.2fx\n", scalar->second / engine->second);
    std::printf ("  engine / arithmetic floor     %8.2fx   (floor %.0f ns at 2.0 GHz, goal 1.25x)\n", engine->second / floorNs, floorNs);
    return 0;
}
