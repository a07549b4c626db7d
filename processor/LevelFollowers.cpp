/*
 * Turns a stream of samples into meter levels. The peak follower moves its envelope towards each
 * rectified sample, while the RMS window stores squares and averages the whole ring on reading.
 * The window holds nothing until prepare has sized it.
 */
#include "LevelFollowers.h"

#include <cmath>

PeakEnvelopeFollower::PeakEnvelopeFollower (float rate)
{
    setSampleRate (rate);
}

void PeakEnvelopeFollower::setSampleRate (float rate)
{
    sampleRate = rate;
    envelope = 0.0f;
    attackCoefficient = 1.0f;
    // At 48000 Hz this is 1 - exp (-1 / 4800), so the envelope closes about 0.000208 of the gap
    // per sample.
    releaseCoefficient = 1.0f - std::exp (-1.0f / (sampleRate * releaseTime));
}

float PeakEnvelopeFollower::process (float x) noexcept
{
    const float v = std::abs (x);
    const float coefficient = v > envelope ? attackCoefficient : releaseCoefficient;
    envelope = envelope + (v - envelope) * coefficient;
    return envelope;
}

void SlidingRmsWindow::prepare (float sampleRate, float blockSize, int milliseconds)
{
    const float pushes = (static_cast<float> (milliseconds) * sampleRate) / (blockSize * 1000.0f);
    // A block length of 0 gives no usable window rather than an endless one.
    squares.assign (std::isfinite (pushes) && pushes > 0.0f ? static_cast<size_t> (pushes) : 0, 0.0f);
    writePosition = 0;
}

void SlidingRmsWindow::push (float x) noexcept
{
    if (squares.empty())
        return;

    squares[writePosition] = x * x;
    writePosition = (writePosition + 1) % squares.size();
}

float SlidingRmsWindow::getRms() const noexcept
{
    if (squares.empty())
        return 0.0f;

    // Slots not pushed since prepare count as 0, so a steady input reads low until the ring is
    // full.
    float sum = 0.0f;
    for (const float square : squares)
        sum += square;
    return std::sqrt (sum / static_cast<float> (squares.size()));
}
