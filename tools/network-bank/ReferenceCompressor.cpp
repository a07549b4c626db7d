#include "ReferenceCompressor.h"

#include <algorithm>
#include <cmath>

namespace networkbank
{
namespace reference
{
double staticGainReductionDb (double levelDb, double ratio) noexcept
{
    const double overshoot = levelDb - thresholdDb;
    const double slope = 1.0 - 1.0 / ratio;

    if (2.0 * overshoot < -kneeWidthDb)
        return 0.0;

    if (2.0 * overshoot > kneeWidthDb)
        return slope * overshoot;

    const double intoKnee = overshoot + 0.5 * kneeWidthDb;
    return slope * intoKnee * intoKnee / (2.0 * kneeWidthDb);
}

double colourCurve (double u) noexcept
{
    // The bent part grows like u^2 and u^3 for small u and like a constant and u for
    // large u: transients far above the level get a bounded even bump and at most
    // odd / softness less gain, never a hard clip.
    const double u2 = u * u;
    return u + (colourEven * u2 - colourOdd * u2 * u) / (1.0 + colourSoftness * u2);
}
} // namespace reference

namespace
{
double smoothingCoefficient (double seconds, double sampleRate)
{
    return std::exp (-1.0 / (seconds * sampleRate));
}

// One step of the smooth branching peak detector: the attack coefficient while the input
// is above the state, the release coefficient otherwise.
double branchingPeak (double state, double input, double attack, double release) noexcept
{
    const double coefficient = input > state ? attack : release;
    return coefficient * state + (1.0 - coefficient) * input;
}
} // namespace

ReferenceCompressor::ReferenceCompressor (const ReferenceSettings& s)
    : settings (s),
      attackCoefficient (smoothingCoefficient (s.attackSeconds, s.sampleRate)),
      releaseCoefficient (smoothingCoefficient (s.releaseSeconds, s.sampleRate)),
      levelGainDb (s.levelDb),
      colourFloor (std::pow (10.0, (reference::thresholdDb + s.levelDb) / 20.0))
{
}

void ReferenceCompressor::reset() noexcept
{
    detectorDb = 0.0;
    outputEnvelope = 0.0;
}

double ReferenceCompressor::processSample (double x) noexcept
{
    const double magnitude = std::abs (x);
    const double levelDb = magnitude > 0.0 ? std::max (20.0 * std::log10 (magnitude), reference::levelFloorDb)
                                           : reference::levelFloorDb;
    const double reductionDb = reference::staticGainReductionDb (levelDb, settings.ratio);

    detectorDb = branchingPeak (detectorDb, reductionDb, attackCoefficient, releaseCoefficient);
    const double y = x * std::pow (10.0, (levelGainDb - detectorDb) / 20.0);

    if (! settings.colour)
        return y;

    // The saturation sees the output relative to its own level (never below the level of
    // a signal at the threshold), so its harmonics stay at a similar share of the signal
    // at every level above the threshold and grow on transients that outrun the envelope.
    outputEnvelope = branchingPeak (outputEnvelope, std::abs (y), attackCoefficient, releaseCoefficient);
    const double level = std::max (outputEnvelope, colourFloor);
    return level * reference::colourCurve (y / level);
}

void ReferenceCompressor::process (const float* in, float* out, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
        out[n] = static_cast<float> (processSample (in[n]));
}
} // namespace networkbank
