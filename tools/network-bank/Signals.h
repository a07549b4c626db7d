#pragma once

// Generated material: program-like training signals, the evaluation's program excerpt
// and its measurement signals. Everything comes from a seeded generator of its own, so
// the same seed gives the same samples on every machine.

#include <cstdint>
#include <vector>

namespace networkbank
{
class Random
{
public:
    explicit Random (std::uint64_t seed) noexcept;

    std::uint64_t next() noexcept;
    double uniform() noexcept;                       // [0, 1)
    double uniform (double low, double high) noexcept;
    int integer (int low, int high) noexcept;       // [low, high]
    double gaussian() noexcept;
    bool chance (double probability) noexcept { return uniform() < probability; }

private:
    std::uint64_t state[4];
};

std::uint64_t mixSeeds (std::uint64_t a, std::uint64_t b) noexcept;

// A training sequence: scenes of drums, bass, sustained tones, noise bursts, mixes, loud
// hits out of silence, level steps of tones and silence, at peak levels from -76 to +6 dBFS.
// A share of the scenes can instead be long level steps: a tone held 0.5 to 4 s at each
// level, for the gain's slow settling on sustained sounds; or loud mixes of drums and bass
// peaking from -20 to +6 dBFS, where the highest drive puts program material.
std::vector<float> makeTrainingSignal (double sampleRate, int numSamples, std::uint64_t seed, double longStepShare = 0.0,
                                       double loudMixShare = 0.0);

// Music-like program (drums, bass, chords, a lead, a breakdown), peak at 0 dBFS.
std::vector<float> makeProgram (double sampleRate, int numSamples, std::uint64_t seed);

// 1 kHz sine at the given peak levels, each held for holdSamples samples; the first level
// starts leadSamples earlier.
std::vector<float> makeToneStaircase (double sampleRate, const std::vector<double>& levelsDb, int holdSamples, int leadSamples = 0);

// 1 kHz sine at the first level for firstSamples, then at the second for secondSamples.
std::vector<float> makeToneStep (double sampleRate, double firstDb, int firstSamples, double secondDb, int secondSamples);
} // namespace networkbank
