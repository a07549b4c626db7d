#pragma once

// The reference compressor that every network is trained to follow. It works on the
// signal that enters a network (after input trim and drive) at the network's own sample
// rate. One implementation serves the training targets, the evaluation and the tests.
// docs/network-bank.md lists every constant.

namespace networkbank
{
struct ReferenceSettings
{
    double sampleRate = 44100.0;
    double ratio = 4.0;               // 1 gives no gain reduction
    double attackSeconds = 0.002;
    double releaseSeconds = 0.2;
    double levelDb = 0.0;             // gain below the threshold
    bool colour = true;
};

namespace reference
{
constexpr double thresholdDb = -40.0;
constexpr double kneeWidthDb = 8.0;
constexpr double levelFloorDb = -120.0; // instantaneous level of a silent sample

// Colour: s(u) = u + (even u^2 - odd u^3) / (1 + softness u^2) on the output divided by
// its own level.
constexpr double colourEven = 0.02;
constexpr double colourOdd = 0.01;
constexpr double colourSoftness = 0.1;

// Gain reduction in dB (x_G - y_G, never negative) of the soft-knee gain computer.
double staticGainReductionDb (double levelDb, double ratio) noexcept;

// The asymmetric saturation of the colour stage, unity slope and zero at u = 0.
double colourCurve (double u) noexcept;
} // namespace reference

class ReferenceCompressor
{
public:
    explicit ReferenceCompressor (const ReferenceSettings& settings);

    void reset() noexcept;
    double processSample (double x) noexcept;
    void process (const float* in, float* out, int numSamples) noexcept;

    // The detector's smoothed gain reduction in dB.
    double gainReductionDb() const noexcept { return detectorDb; }
    const ReferenceSettings& getSettings() const noexcept { return settings; }

private:
    ReferenceSettings settings;
    double attackCoefficient, releaseCoefficient;
    double levelGainDb;
    double colourFloor;   // output amplitude of a signal at the threshold
    double detectorDb = 0.0;
    double outputEnvelope = 0.0;
};
} // namespace networkbank
