#include "Evaluation.h"

#include "ReferenceCompressor.h"
#include "Signals.h"
#include "engine/LstmModel.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace networkbank
{
namespace
{
constexpr std::uint64_t programSeed = 0x70726f6772616dull; // held out: training draws other seeds
constexpr double upperStepDb = -10.0, lowerStepDb = -30.0;
constexpr double staticLowestDb = -70.0;
constexpr double measureSeconds = 0.02;  // 20 periods of the 1 kHz tone at every family rate
constexpr double envelopeSeconds = 0.01; // 10 periods
// The program starts after this much silence: the plug-in fades its networks in after a
// reset, so what counts is how a network follows from rest, not its very first sample.
constexpr double programLeadSeconds = 0.25;

std::vector<float> runNetwork (LstmModel& model, const std::vector<float>& input)
{
    juce::ScopedNoDenormals noDenormals;
    std::vector<float> output (input.size());
    model.reset();
    constexpr int block = 512;
    for (size_t start = 0; start < input.size(); start += block)
    {
        const int count = static_cast<int> (std::min<size_t> (block, input.size() - start));
        model.process (input.data() + start, output.data() + start, count);
    }
    return output;
}

std::vector<float> runReference (const NetworkSpec& spec, const std::vector<float>& input)
{
    std::vector<float> output (input.size());
    ReferenceCompressor reference (spec.reference());
    reference.process (input.data(), output.data(), static_cast<int> (input.size()));
    return output;
}

double errorToSignal (const std::vector<float>& network, const std::vector<float>& reference)
{
    double error = 0.0, signal = 0.0;
    for (size_t n = 0; n < reference.size(); ++n)
    {
        const double d = double (network[n]) - double (reference[n]);
        error += d * d;
        signal += double (reference[n]) * double (reference[n]);
    }
    return signal > 0.0 ? error / signal : 0.0;
}

// Running sums of squares, so that the gain over any window costs two lookups.
struct EnergyRuns
{
    explicit EnergyRuns (const std::vector<float>& x) : sums (x.size() + 1, 0.0)
    {
        for (size_t n = 0; n < x.size(); ++n)
            sums[n + 1] = sums[n] + double (x[n]) * double (x[n]);
    }
    double over (size_t from, size_t to) const { return sums[to] - sums[from]; }
    std::vector<double> sums;
};

double gainDb (const EnergyRuns& in, const EnergyRuns& out, size_t from, size_t to)
{
    const double e = in.over (from, to);
    const double o = out.over (from, to);
    return e > 0.0 && o > 0.0 ? 10.0 * std::log10 (o / e) : -200.0;
}
} // namespace

StepMeasure measureRelease (const std::vector<float>& input, const std::vector<float>& output, size_t drop,
                            double rate, double plotSeconds)
{
    const EnergyRuns in (input), out (output);
    const size_t window = static_cast<size_t> (std::lround (envelopeSeconds * rate));
    const size_t half = window / 2;
    const size_t end = input.size();

    const double before = gainDb (in, out, drop - window, drop);
    const double after = gainDb (in, out, end - window, end);
    const double target = before + (1.0 - std::exp (-1.0)) * (after - before);

    StepMeasure result;
    result.releaseSeconds = double (end - half - drop) / rate;
    double previous = gainDb (in, out, drop, drop + window);
    for (size_t centre = drop + half + 1; centre + window - half <= end; ++centre)
    {
        const double g = gainDb (in, out, centre - half, centre - half + window);
        if (g >= target)
        {
            // A gain already past the target in the first window is recovered there; the
            // interpolation would otherwise run back before the drop.
            const double fraction = g > previous ? std::clamp ((target - previous) / (g - previous), 0.0, 1.0) : 1.0;
            result.releaseSeconds = (double (centre) - 1.0 + fraction - double (drop)) / rate;
            break;
        }
        previous = g;
    }

    const long first = static_cast<long> (drop) - static_cast<long> (0.1 * plotSeconds * rate);
    const long last = std::min (static_cast<long> (end - window), static_cast<long> (drop) + static_cast<long> (plotSeconds * rate));
    const long stride = std::max (1L, (last - first) / 400);
    for (long centre = std::max (first, static_cast<long> (half)); centre < last; centre += stride)
    {
        result.times.push_back (double (centre - static_cast<long> (drop)) / rate);
        result.gains.push_back (gainDb (in, out, size_t (centre) - half, size_t (centre) - half + window));
    }
    return result;
}

EvaluationOptions EvaluationOptions::quick()
{
    // Only the static curve's steps are coarser (a subset of the full curve's levels). The
    // ESR keeps the whole program, and the static and release measurements their lead and
    // holds: on an excerpt or with shorter holds (a network settles more slowly than the
    // reference) they are other figures than the ones a network was published with, and a
    // network near its bar would pass one and fail the other.
    EvaluationOptions o;
    o.staticStepDb = 3.0;
    o.keepCurves = false;
    return o;
}

Bars barsFor (const NetworkSpec& spec)
{
    Bars bars;
    if (! spec.bank)
    {
        bars.esr = 0.03;
        bars.checkStaticAndRelease = false;
    }
    return bars;
}

double NetworkFigures::worstEsr() const noexcept
{
    return std::max ({ esr[0], esr[1], esr[2] });
}

NetworkFigures evaluateNetwork (const NetworkSpec& spec, const std::string& networkText, const EvaluationOptions& options)
{
    auto model = std::make_unique<LstmModel>();
    model->loadFromJson (juce::MemoryBlock (networkText.data(), networkText.size()));

    const double rate = spec.sampleRate();
    const Bars bars = barsFor (spec);
    NetworkFigures figures;
    figures.name = spec.name;

    // Program material at three drive levels.
    const auto program = makeProgram (rate, static_cast<int> (options.programSeconds * rate), programSeed);
    const size_t programStart = static_cast<size_t> (programLeadSeconds * rate);
    for (int d = 0; d < 3; ++d)
    {
        std::vector<float> driven (programStart + program.size(), 0.0f);
        for (size_t n = 0; n < program.size(); ++n)
            driven[programStart + n] = static_cast<float> (program[n] * evaluationDrives[d]);
        figures.esr[d] = errorToSignal (runNetwork (*model, driven), runReference (spec, driven));
    }
    figures.passesEsr = figures.worstEsr() <= bars.esr;

    // Static curve: an ascending staircase, measured at the end of every step.
    std::vector<double> levels;
    for (double level = staticLowestDb; level <= 0.0 + 1e-9; level += options.staticStepDb)
        levels.push_back (level);
    const int hold = static_cast<int> (std::lround (options.staticHoldSeconds * rate));
    const int staticLead = static_cast<int> (std::lround (options.staticLeadSeconds * rate));
    const size_t measure = static_cast<size_t> (std::lround (measureSeconds * rate));
    const auto staircase = makeToneStaircase (rate, levels, hold, staticLead);
    {
        const auto net = runNetwork (*model, staircase);
        const auto ref = runReference (spec, staircase);
        const EnergyRuns in (staircase), netEnergy (net), refEnergy (ref);
        for (size_t i = 0; i < levels.size(); ++i)
        {
            const size_t to = size_t (staticLead) + (i + 1) * size_t (hold), from = to - measure;
            const double refGain = gainDb (in, refEnergy, from, to);
            const double netGain = gainDb (in, netEnergy, from, to);
            if (std::abs (netGain - refGain) > figures.staticWorstDb)
            {
                figures.staticWorstDb = std::abs (netGain - refGain);
                figures.staticWorstAtDb = levels[i];
            }
            if (options.keepCurves)
            {
                figures.staticCurve.x.push_back (levels[i]);
                figures.staticCurve.reference.push_back (refGain);
                figures.staticCurve.network.push_back (netGain);
            }
        }
    }
    figures.passesStatic = ! bars.checkStaticAndRelease || figures.staticWorstDb <= bars.staticDb;

    // Release after a 20 dB drop (no gain reduction to recover at 1:1).
    figures.hasRelease = spec.ratioStep > 0;
    if (figures.hasRelease)
    {
        const int lead = static_cast<int> (std::lround (options.releaseLeadSeconds * rate));
        const int tail = static_cast<int> (std::lround (options.releaseHoldFactor * spec.release() * rate));
        const auto step = makeToneStep (rate, upperStepDb, lead, lowerStepDb, tail);
        const double plotSeconds = std::min (5.0 * spec.release(), options.releaseHoldFactor * spec.release());
        const auto ref = measureRelease (step, runReference (spec, step), size_t (lead), rate, plotSeconds);
        const auto net = measureRelease (step, runNetwork (*model, step), size_t (lead), rate, plotSeconds);
        figures.releaseReference = ref.releaseSeconds;
        figures.releaseNetwork = net.releaseSeconds;
        figures.releaseError = net.releaseSeconds / ref.releaseSeconds - 1.0;
        if (options.keepCurves)
            figures.stepResponse = { ref.times, ref.gains, net.gains };
    }
    figures.passesRelease = ! bars.checkStaticAndRelease || ! figures.hasRelease
                            || std::abs (figures.releaseError) <= bars.releaseShare;
    return figures;
}
} // namespace networkbank
