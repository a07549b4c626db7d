// Speed of the network step: ns per sample of LstmModel::process over 512-sample blocks
// of a 1 kHz tone at -10 dBFS, in the same process as
// - a straightforward scalar float step with exact expf and tanhf, and
// - the step's arithmetic floor: its 6,600 multiply-adds (1,650 four-lane multiplies and
//   1,650 adds) with nothing else and no dependency from one sample to the next, which
//   is what the machine's two vector ports allow at best (1,650 cycles, 825 ns at the
//   nominal 2.0 GHz).
//
// The machines are shared and a busy neighbour on the same core halves the vector
// throughput, so besides Google Benchmark's mean each case reports its best block: the
// fastest 512-sample block seen, the speed on an undisturbed core. Compare ratios within
// one run, and repeat runs.
//
// The activations add arithmetic of their own on the same two ports (the step's 200
// activation evaluations, its biases and cell update come to about 4,350 vector
// operations against the floor's 3,300), so the step cannot come closer to the floor than
// about 1.32x.

#include "engine/LstmModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <xmmintrin.h>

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

// The floor: per sample, for each gate ten four-lane sums over the 40 recurrent rows and
// the input row, started from the bias, and the dense sum; 1,650 multiplies and 1,650
// adds. h stays as it is, so samples do not wait for each other.
void arithmeticFloor (const LstmLayer<1>& layer, const DenseLayer& dense, const float* in, float* out, int numSamples)
{
    alignas (16) float sums[lstmGates][lstmUnits];
    for (int n = 0; n < numSamples; ++n)
    {
        benchmark::ClobberMemory(); // h and the weights are read anew for every sample
        const __m128 x = _mm_set1_ps (in[n]);
        for (int gate = 0; gate < lstmGates; ++gate)
        {
            __m128 z[10];
            for (int q = 0; q < 10; ++q)
                z[q] = _mm_add_ps (_mm_load_ps (&layer.bias[gate][4 * q]), _mm_mul_ps (_mm_load_ps (&layer.inputWeights[gate][0][4 * q]), x));
            for (int k = 0; k < lstmUnits; ++k)
            {
                const __m128 hk = _mm_set1_ps (layer.h[k]);
                for (int q = 0; q < 10; ++q)
                    z[q] = _mm_add_ps (z[q], _mm_mul_ps (_mm_load_ps (&layer.recurrentWeights[gate][k][4 * q]), hk));
            }
            for (int q = 0; q < 10; ++q)
                _mm_store_ps (&sums[gate][4 * q], z[q]);
        }
        __m128 y = _mm_setzero_ps();
        for (int q = 0; q < 10; ++q)
            y = _mm_add_ps (y, _mm_mul_ps (_mm_load_ps (dense.weights + 4 * q), _mm_load_ps (&sums[outputGate][4 * q])));
        out[n] = _mm_cvtss_f32 (y);
    }
}

// Times every block and keeps the fastest as a counter, in ns per sample.
template <typename ProcessBlock>
void timeBlocks (benchmark::State& state, ProcessBlock processBlock)
{
    double best = std::numeric_limits<double>::infinity();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        processBlock();
        const auto end = std::chrono::steady_clock::now();
        best = std::min (best, std::chrono::duration<double, std::nano> (end - start).count());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["best_ns_per_sample"] = best / blockSize;
}

void EngineProcess (benchmark::State& state)
{
    auto model = engineModel();
    const auto tone = toneBlock();
    std::vector<float> buffer (tone);
    timeBlocks (state, [&]
    {
        buffer = tone;
        model->process (buffer.data(), buffer.data(), blockSize);
        benchmark::DoNotOptimize (buffer.data());
    });
}

void ScalarReference (benchmark::State& state)
{
    ScalarLstm lstm;
    const auto tone = toneBlock();
    std::vector<float> buffer (tone);
    timeBlocks (state, [&]
    {
        for (int n = 0; n < blockSize; ++n)
            buffer[static_cast<size_t> (n)] = lstm.step (tone[static_cast<size_t> (n)]);
        benchmark::DoNotOptimize (buffer.data());
    });
}

void ArithmeticFloor (benchmark::State& state)
{
    auto model = engineModel();
    for (int j = 0; j < lstmUnits; ++j)
        model->network1.lstm.h[j] = 0.5f * std::sin (float (j));
    const auto tone = toneBlock();
    std::vector<float> buffer (tone.size());
    timeBlocks (state, [&]
    {
        arithmeticFloor (model->network1.lstm, model->network1.dense, tone.data(), buffer.data(), blockSize);
        benchmark::DoNotOptimize (buffer.data());
    });
}

BENCHMARK (EngineProcess)->MinTime (1.0);
BENCHMARK (ScalarReference)->MinTime (1.0);
BENCHMARK (ArithmeticFloor)->MinTime (1.0);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Figures
    {
        double mean = 0.0, best = 0.0;
    };

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            auto& figures = results[run.run_name.function_name];
            figures.mean = run.GetAdjustedRealTime() / double (blockSize);
            const auto best = run.counters.find ("best_ns_per_sample");
            if (best != run.counters.end())
                figures.best = best->second.value;
        }
    }

    std::map<std::string, Figures> results;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    const auto& r = reporter.results;
    const auto engine = r.find ("EngineProcess"), scalar = r.find ("ScalarReference"), floor = r.find ("ArithmeticFloor");
    if (engine == r.end() || scalar == r.end() || floor == r.end())
        return 0;

    constexpr double nominalFloorNs = 825.0; // 1,650 cycles at 2.0 GHz
    const auto& e = engine->second;
    const auto& s = scalar->second;
    const auto& f = floor->second;
    std::printf ("\nnetwork step, ns per sample            mean     best block\n");
    std::printf ("  engine (SSE, approximations)      %8.1f   %8.1f\n", e.mean, e.best);
    std::printf ("  scalar reference (expf/tanhf)     %8.1f   %8.1f\n", s.mean, s.best);
    std::printf ("  arithmetic floor, measured        %8.1f   %8.1f\n", f.mean, f.best);
    std::printf ("  scalar / engine                   %8.2fx  %8.2fx\n", s.mean / e.mean, s.best / e.best);
    std::printf ("  engine / measured floor           %8.2fx  %8.2fx   (goal 1.25x)\n", e.mean / f.mean, e.best / f.best);
    std::printf ("  engine / nominal floor            %8.2fx  %8.2fx   (%.0f ns: 1,650 cycles at 2.0 GHz)\n", e.mean / nominalFloorNs, e.best / nominalFloorNs, nominalFloorNs);
    return 0;
}
