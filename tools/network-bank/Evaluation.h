#pragma once

// How closely a network file follows its reference compressor, measured by running the
// file through the engine's own LstmModel:
// - error-to-signal ratio on held-out program material at three drive levels;
// - the static curve: steady-state gain of a 1 kHz tone from -70 to 0 dBFS;
// - the release time: time to recover 63 % of the gain after a 20 dB drop.

#include "NetworkCatalogue.h"

#include <string>
#include <vector>

namespace networkbank
{
// The drive settings at which program material (peaking at 0 dBFS) is fed to a network.
constexpr double evaluationDrives[3] = { 0.01, 0.1, 0.5 };

struct Bars
{
    double esr = 0.01;            // at every drive
    double staticDb = 0.5;        // worst gain difference on the static curve
    double releaseShare = 0.15;   // release time relative to the reference's
    bool checkStaticAndRelease = true;
};

Bars barsFor (const NetworkSpec& spec);

struct EvaluationOptions
{
    double programSeconds = 12.0;
    double staticStepDb = 1.0;
    // A network's gain on a tone goes on moving for up to a second after a level change,
    // and longer from rest, while the reference's settles within its attack on a rising
    // staircase: the steps are held long enough to measure the steady state.
    double staticHoldSeconds = 1.0;
    double staticLeadSeconds = 2.0;   // at the lowest level before its step, from rest
    double releaseLeadSeconds = 1.0;  // at the upper level before the drop
    double releaseHoldFactor = 6.0;   // the lower level lasts this many release times
    bool keepCurves = true;

    static EvaluationOptions full() { return {}; }
    static EvaluationOptions quick();  // the short excerpt CI runs for the whole bank
};

struct Curve
{
    std::vector<double> x, reference, network;
};

struct NetworkFigures
{
    std::string name;
    double esr[3] = { 0, 0, 0 };
    double staticWorstDb = 0.0;
    double staticWorstAtDb = 0.0;
    bool hasRelease = false;          // Ratio 1:1 has no gain reduction to recover
    double releaseReference = 0.0;    // seconds
    double releaseNetwork = 0.0;
    double releaseError = 0.0;        // relative to the reference
    bool passesEsr = false, passesStatic = false, passesRelease = false;

    Curve staticCurve;                // x: input level dB; y: gain dB
    Curve stepResponse;               // x: seconds after the drop; y: gain dB

    bool passes() const noexcept { return passesEsr && passesStatic && passesRelease; }
    double worstEsr() const noexcept;
};

struct StepMeasure
{
    double releaseSeconds = 0.0;
    std::vector<double> times, gains;   // the gain (dB) around the drop, for the plots
};

// Time after the drop (a sample index) at which the output's gain over the input,
// measured over a centred window of whole periods of the 1 kHz tone, has recovered 63 %
// of the way from its value before the drop to its value at the end.
StepMeasure measureRelease (const std::vector<float>& input, const std::vector<float>& output, size_t drop,
                            double rate, double plotSeconds);

// Evaluates the network file's text against the reference compressor at its setting.
// Throws when the text is not a usable network file.
NetworkFigures evaluateNetwork (const NetworkSpec& spec, const std::string& networkText, const EvaluationOptions& options);

// Writes docs/network-bank/ content: the figures table (Markdown) and one PNG sheet per
// group of networks (static curves and step responses, network against reference).
void writeFiguresTable (const std::vector<NetworkFigures>& figures, const std::string& path);
void writeSheet (const std::vector<NetworkFigures>& figures, const std::string& title, const std::string& path);
} // namespace networkbank
