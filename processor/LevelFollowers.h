#pragma once

// The level followers behind the editor's LED meters: a per-sample peak envelope with an
// instant attack and a 0.1 s release, and the RMS over a ring of per-block RMS values.

#include <cstddef>
#include <vector>

class PeakEnvelopeFollower
{
public:
    explicit PeakEnvelopeFollower (float sampleRate);

    // Re-targets the follower to a new rate; the envelope starts again from 0.
    void setSampleRate (float sampleRate);

    float process (float x) noexcept;

    float getEnvelope() const noexcept { return envelope; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }

private:
    float sampleRate;
    float releaseTime = 0.1f;
    float envelope = 0.0f;
    float attackCoefficient = 1.0f;
    float releaseCoefficient = 0.0f;
};

class SlidingRmsWindow
{
public:
    // Sizes the ring to (milliseconds * sampleRate) / (blockSize * 1000) pushes, truncated,
    // and empties it. The length may be 0: the window then stores nothing and reads 0.
    void prepare (float sampleRate, float blockSize, int milliseconds);

    void push (float x) noexcept;
    float getRms() const noexcept;

    size_t size() const noexcept { return squares.size(); }

private:
    size_t writePosition = 0;
    std::vector<float> squares;
};
