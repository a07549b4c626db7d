/*
 * Synthesises audio sample by sample in double precision and narrows it to float on return. Voices
 * add into a borrowed Buffer at a start sample, and larger builders call the voices on a beat grid
 * or in a loop. Training signals are a run of scenes, each rendered alone, brought to its level
 * and copied in behind the last, while the music-like program is written as one buffer and scaled
 * at the end. All random choices come from one Random passed by reference, so adding, removing or
 * reordering a draw changes whatever is drawn after it for the same seed. The tone staircase and
 * tone step draw nothing.
 */
#include "Signals.h"

#include <algorithm>
#include <cmath>

namespace networkbank
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// Advances the caller's x by a fixed odd increment and returns a scrambled copy of it, so repeated
// calls on one variable give a sequence. The scrambling is one-to-one: different x give different
// results.
std::uint64_t splitMix (std::uint64_t& x) noexcept
{
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// k must lie in 1 to 63: for 0 the right shift would be by the full 64 bits, which is undefined.
// The callers use 7 and 45.
std::uint64_t rotl (std::uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }

// Decibels of amplitude, not power: -20 dB gives 0.1, 0 dB gives 1 and 6 dB gives about 1.995.
double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

// Levels reach a little beyond the -70 to 0 dBFS that the evaluation measures, so that
// its ends lie inside the material rather than at its edge (drive and trim can push the
// network input above full scale).
constexpr double quietestDb = -76.0, loudestDb = 6.0;
// Loud mixes peak where the highest drive the evaluation measures puts program material.
constexpr double loudMixDb = -20.0;

double peakOf (const std::vector<double>& x)
{
    // Starting from 0 means an empty or silent buffer returns 0, which the scene code tests for
    // before it divides.
    double peak = 0.0;
    for (const double v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

// Voices add into a buffer from a start sample; each returns nothing and writes only
// inside the buffer.
struct Buffer
{
    // Borrowed, not owned: the vector has to outlive the Buffer.
    std::vector<double>& data;
    double rate;

    void add (long n, double v)
    {
        // Swung drum steps and late notes may start past the end; their samples are dropped here
        // without any error.
        if (n >= 0 && n < static_cast<long> (data.size()))
            data[static_cast<size_t> (n)] += v;
    }
    // Truncates to whole samples, so a very short time can become 0; loops that step by the result
    // guard against that with a minimum of 1.
    long samples (double seconds) const { return static_cast<long> (seconds * rate); }

    // How many of length samples from start land inside the buffer.
    long within (long start, long length) const
    {
        // With 1000 samples in the buffer, start 900 and length 300 give 100, and start 1200 gives
        // -200, raised to 0. Only the end is trimmed. Voices that draw noise per sample therefore
        // draw less when they are cut short.
        return std::max (0L, std::min (length, static_cast<long> (data.size()) - start));
    }
};

void addKick (Buffer& out, long start, double amplitude, Random& random)
{
    // The pitch falls exponentially from startHz towards endHz while the level decays on its own,
    // slower time constant.
    const double startHz = random.uniform (100.0, 220.0), endHz = random.uniform (40.0, 65.0);
    const double pitchTime = random.uniform (0.01, 0.05), decay = random.uniform (0.08, 0.4);
    double phase = 0.0;
    // Six time constants bring the decay to about 0.0025, some 52 dB down, so stopping there
    // leaves no audible step.
    const long length = out.within (start, out.samples (decay * 6.0));
    for (long n = 0; n < length; ++n)
    {
        const double t = static_cast<double> (n) / out.rate;
        const double hz = endHz + (startHz - endHz) * std::exp (-t / pitchTime);
        // The phase is summed step by step because the frequency changes; sin (twoPi * hz * t)
        // with a moving hz would not sound at hz.
        phase += twoPi * hz / out.rate;
        // Noise for the first 2 ms only, about 96 samples at 48 kHz; later samples draw nothing
        // from the generator.
        const double click = t < 0.002 ? 0.3 * random.gaussian() : 0.0;
        out.add (start + n, amplitude * (std::sin (phase) * std::exp (-t / decay) + click));
    }
}

void addSnare (Buffer& out, long start, double amplitude, Random& random)
{
    const double decay = random.uniform (0.05, 0.25), toneHz = random.uniform (150.0, 250.0);
    const double brightness = random.uniform (0.3, 0.9);
    double previous = 0.0;
    const long length = out.within (start, out.samples (decay * 6.0));
    for (long n = 0; n < length; ++n)
    {
        const double t = static_cast<double> (n) / out.rate;
        const double noise = random.gaussian();
        // Subtracting part of the last sample weakens low frequencies: at brightness 0.9 a
        // constant input would come through at a tenth.
        const double bright = noise - brightness * previous; // first-order high-pass tilt
        previous = noise;
        // The tone dies away twice as fast as the noise, so the tail is noise alone. Its pitch is
        // fixed, so the phase can come straight from t.
        const double body = 0.5 * std::sin (twoPi * toneHz * t) * std::exp (-t / (0.5 * decay));
        out.add (start + n, amplitude * (0.4 * bright * std::exp (-t / decay) + body));
    }
}

void addHat (Buffer& out, long start, double amplitude, Random& random)
{
    const double decay = random.uniform (0.01, 0.08);
    double previous = 0.0;
    const long length = out.within (start, out.samples (decay * 6.0));
    for (long n = 0; n < length; ++n)
    {
        const double t = static_cast<double> (n) / out.rate;
        const double noise = random.gaussian();
        // The full difference of neighbouring samples removes constant input altogether, which
        // makes this brighter than the snare's partial difference.
        out.add (start + n, amplitude * 0.3 * (noise - previous) * std::exp (-t / decay));
        previous = noise;
    }
}

void addDrums (Buffer& out, long start, long length, Random& random)
{
    const double beat = 60.0 / random.uniform (70.0, 180.0);
    // At 120 beats per minute and 48 kHz a beat is 0.5 s and a sixteenth 6000 samples. The minimum
    // of 1 keeps the loop below moving forward.
    const long sixteenth = std::max (1L, out.samples (beat / 4.0));
    const double swing = random.uniform (0.0, 0.3);
    for (long step = 0; step * sixteenth < length; ++step)
    {
        // Odd steps come late by up to 30 % of a step: with 6000 samples and swing 0.2 they move
        // by 1200. The grid itself does not drift, since each step is computed from start.
        const long at = start + step * sixteenth + (step % 2 == 1 ? static_cast<long> (swing * sixteenth) : 0);
        const int inBar = static_cast<int> (step % 16);
        const double accent = random.uniform (0.6, 1.0);
        // Kicks always fall on steps 0 and 8 and snares on 4 and 12. The test short-circuits, so
        // on those steps no chance is drawn.
        if (inBar % 8 == 0 || random.chance (0.12))
            addKick (out, at, accent, random);
        if (inBar % 8 == 4 || random.chance (0.06))
            addSnare (out, at, 0.8 * accent, random);
        if (inBar % 2 == 0 ? random.chance (0.8) : random.chance (0.3))
            addHat (out, at, random.uniform (0.1, 0.4), random);
    }
}

// Band-limited saw-like note with a short attack, a decay to sustain and a release.
void addNote (Buffer& out, long start, long length, double hz, double amplitude, int harmonics, Random& random)
{
    const double attack = random.uniform (0.002, 0.03), decay = random.uniform (0.05, 0.5);
    const double sustain = random.uniform (0.3, 1.0), release = random.uniform (0.01, 0.2);
    // The release runs on past length for five time constants, down to about 0.7 %, and may
    // overlap the next note.
    const long total = out.within (start, length + out.samples (release * 5.0));
    const double startPhase = random.uniform (0.0, twoPi);
    for (long n = 0; n < total; ++n)
    {
        const double t = static_cast<double> (n) / out.rate;
        // Rises linearly to 1 at the end of the attack, then falls from 1 towards sustain, so the
        // two parts meet without a jump.
        double envelope = t < attack ? t / attack : sustain + (1.0 - sustain) * std::exp (-(t - attack) / decay);
        // The release multiplies whatever the envelope has reached. Its factor is 1 at n ==
        // length, so the level stays continuous there.
        if (n >= length)
            envelope *= std::exp (-static_cast<double> (n - length) / out.rate / release);
        double v = 0.0;
        // Harmonic k has level 1/k and is left out from 0.45 of the sample rate up, short of the
        // half where it would alias. At 48 kHz the limit is 21600 Hz, so a 5000 Hz note keeps at
        // most 4 harmonics. The start phase is multiplied by k too, which shifts the wave in time
        // but keeps its shape.
        for (int k = 1; k <= harmonics && k * hz < 0.45 * out.rate; ++k)
            v += std::sin (k * (twoPi * hz * t + startPhase)) / k;
        out.add (start + n, amplitude * envelope * v);
    }
}

void addBass (Buffer& out, long start, long length, Random& random)
{
    // One note per beat or per half beat, at least one sample long so that the loop over at ends.
    const long noteLength = std::max (1L, out.samples (60.0 / random.uniform (70.0, 160.0) * (random.chance (0.5) ? 0.5 : 1.0)));
    const double root = random.uniform (35.0, 90.0);
    const int harmonics = random.integer (1, 8);
    for (long at = start; at < start + length; at += noteLength)
    {
        // A rest: continue still runs at += noteLength, so the rhythm keeps its place.
        if (random.chance (0.15))
            continue;
        // Zero to twelve semitones above the root, so up to one octave: 90 Hz can become 180 Hz at
        // most.
        const double hz = root * std::pow (2.0, random.integer (0, 12) / 12.0);
        addNote (out, at, static_cast<long> (noteLength * random.uniform (0.4, 1.0)), hz, random.uniform (0.5, 1.0), harmonics, random);
    }
}

void addSustainedTones (Buffer& out, long start, long length, Random& random)
{
    const int voices = random.integer (1, 5);
    for (int v = 0; v < voices; ++v)
    {
        // Evenly spread over the logarithm of frequency from 100 to 5000 Hz; a draw of 0.5 gives
        // about 707 Hz.
        const double hz = 100.0 * std::pow (50.0, random.uniform());
        const double attack = random.uniform (0.005, 0.5), amplitude = random.uniform (0.2, 1.0);
        const double tremoloHz = random.uniform (0.5, 8.0), tremoloDepth = random.chance (0.4) ? random.uniform (0.0, 0.6) : 0.0;
        const double phase = random.uniform (0.0, twoPi);
        for (long n = 0; n < length; ++n)
        {
            const double t = static_cast<double> (n) / out.rate;
            // The tremolo only lowers the level, moving it between 1 - depth and 1; a depth of 0.6
            // swings between 0.4 and 1.
            const double envelope = std::min (1.0, t / attack) * (1.0 - tremoloDepth * 0.5 * (1.0 + std::sin (twoPi * tremoloHz * t)));
            out.add (start + n, amplitude * envelope * std::sin (twoPi * hz * t + phase));
        }
    }
}

void addNoiseBursts (Buffer& out, long start, long length, Random& random)
{
    const double smoothing = random.chance (0.5) ? random.uniform (0.0, 0.95) : 0.0;
    // The filter memory lives outside the loop and is not cleared in the gaps, so a burst starts
    // from where the last one ended.
    double low = 0.0;
    long n = 0;
    while (n < length)
    {
        const long burst = out.samples (random.uniform (0.01, 0.5));
        const long gap = out.samples (random.uniform (0.01, 0.5));
        const double amplitude = random.uniform (0.2, 1.0);
        for (long k = 0; k < burst && n < length; ++k, ++n)
        {
            // One-pole smoothing: 0 leaves white noise, larger values darken it and also make it
            // quieter. The caller's peak scaling makes up for the loss of level.
            low = smoothing * low + (1.0 - smoothing) * random.gaussian();
            out.add (start + n, amplitude * low);
        }
        n += gap;
    }
}

// A level, more often in the upper 30 dB where the gain changes.
double stepLevelDb (Random& random)
{
    // The first branch covers the top 31 dB of an 82 dB range. Together with the share of the
    // second branch that lands there, about 63 % of levels fall in it.
    return random.chance (0.4) ? random.uniform (-25.0, loudestDb) : random.uniform (quietestDb, loudestDb);
}

// A tone whose peak level jumps between held values; levels are absolute here.
void addLevelSteps (Buffer& out, long start, long length, Random& random, double shortestHold = 0.03, double longestHold = 2.0)
{
    // Half the tones are at 1 kHz, the rest are spread logarithmically from 50 to 8000 Hz.
    const double hz = random.chance (0.5) ? 1000.0 : 50.0 * std::pow (160.0, random.uniform());
    const double phase = random.uniform (0.0, twoPi);
    double levelDb = stepLevelDb (random);
    long n = 0;
    while (n < length)
    {
        const long hold = out.samples (random.uniform (shortestHold, longestHold));
        // Silence mutes this hold only; levelDb is kept, so the next level may still be 20 dB
        // below the one that was muted.
        const bool silent = random.chance (0.1);
        const double gain = silent ? 0.0 : dbToGain (levelDb);
        // n counts through all holds, so the sine runs on without a phase jump and only its level
        // changes.
        for (long k = 0; k < hold && n < length; ++k, ++n)
            out.add (start + n, gain * std::sin (twoPi * hz * static_cast<double> (n) / out.rate + phase));

        // Three times in ten the level falls by exactly 20 dB, stopped at the quietest level: -70
        // becomes -76, not -90.
        if (random.chance (0.3))
            levelDb = std::max (quietestDb, levelDb - 20.0);
        else
            levelDb = stepLevelDb (random);
    }
}

// Loud hits out of silence: the detector and the colour level start from rest and the
// gain is at its highest when the sound arrives. Levels are absolute here.
void addHits (Buffer& out, long start, long length, Random& random)
{
    long at = start + out.samples (random.uniform (0.0, 0.3));
    while (at < start + length)
    {
        // Each hit is rendered in a buffer of its own so that its peak can be measured and set
        // exactly before it is added. The buffer's length also cuts off a longer kick or snare.
        std::vector<double> hit (static_cast<size_t> (out.samples (random.uniform (0.02, 0.6))), 0.0);
        Buffer h { hit, out.rate };
        const double pick = random.uniform();
        if (pick < 0.3)
            addKick (h, 0, 1.0, random);
        else if (pick < 0.5)
            addSnare (h, 0, 1.0, random);
        else if (pick < 0.75)
        {
            const double hz = 40.0 * std::pow (200.0, random.uniform()), phase = random.uniform (0.0, twoPi);
            for (size_t n = 0; n < hit.size(); ++n)
                hit[n] = std::sin (twoPi * hz * double (n) / out.rate + phase);
        }
        else
        {
            for (auto& v : hit)
                v = random.gaussian();
        }

        const double peak = peakOf (hit);
        // Dividing by the peak puts the hit's loudest sample at the drawn level; a silent hit gets
        // gain 0 instead of a division by zero.
        const double gain = peak > 0.0 ? dbToGain (random.uniform (-35.0, loudestDb)) / peak : 0.0;
        for (size_t n = 0; n < hit.size(); ++n)
            out.add (at + static_cast<long> (n), gain * hit[n]);
        // The next hit starts after the end of this one plus a pause, so hits do not overlap.
        at += static_cast<long> (hit.size()) + out.samples (random.uniform (0.05, 1.5));
    }
}
// Drums and bass, often with sustained tones, over a whole scene.
void addMix (Buffer& out, long length, Random& random)
{
    // The parts keep the relative levels they draw; the caller sets the peak of the sum.
    addDrums (out, 0, length, random);
    addBass (out, 0, length, random);
    if (random.chance (0.6))
        addSustainedTones (out, 0, length, random);
}

// An ordinary scene: one kind of material, at a level drawn over the whole range unless it
// keeps its own absolute levels.
void addOrdinaryScene (Buffer& out, long length, Random& random)
{
    // Level steps of steady tones teach the static curve and the release; they get the
    // largest share. Hits and level steps keep their own absolute levels.
    const double pick = random.uniform();
    // This range must match the thresholds below: hits take 0.52 to 0.64 and level steps the
    // remaining 28 % up to 0.92. The last 8 % stay silent, and the peak test below leaves them
    // untouched.
    const bool absoluteLevels = pick >= 0.52 && pick < 0.92;
    if (pick < 0.14)
        addDrums (out, 0, length, random);
    else if (pick < 0.24)
        addBass (out, 0, length, random);
    else if (pick < 0.34)
        addSustainedTones (out, 0, length, random);
    else if (pick < 0.42)
        addNoiseBursts (out, 0, length, random);
    else if (pick < 0.52)
        addMix (out, length, random);
    else if (pick < 0.64)
        addHits (out, 0, length, random);
    else if (absoluteLevels)
        addLevelSteps (out, 0, length, random);
    // else: silence

    if (! absoluteLevels)
    {
        const double peak = peakOf (out.data);
        if (peak > 0.0)
        {
            const double gain = dbToGain (random.uniform (quietestDb, loudestDb)) / peak;
            // Now and then a slow fade across the scene.
            const double fadeDb = random.chance (0.3) ? random.uniform (-20.0, 20.0) : 0.0;
            // Holds the largest overshoot above the loudest level, and stays 1 when there is none.
            // A scene at 0 dB fading up by 20 dB nears amplitude 10; divided by 1.995 that is
            // about 5, so the whole scene is divided by 5. Its shape survives, where clipping
            // would distort it.
            double rescale = 1.0;
            for (long n = 0; n < length; ++n)
            {
                // The fade is linear in decibels, from 0 at the first sample to nearly fadeDb at
                // the last.
                const double fade = dbToGain (fadeDb * static_cast<double> (n) / static_cast<double> (length));
                out.data[static_cast<size_t> (n)] *= gain * fade;
                rescale = std::max (rescale, std::abs (out.data[static_cast<size_t> (n)]) / dbToGain (loudestDb));
            }
            for (auto& v : out.data)
                v /= rescale; // a fade never lifts a scene above the loudest level
        }
    }
}
} // namespace

Random::Random (std::uint64_t seed) noexcept
{
    // seed is a copy that each call moves on, so the four words differ from one another. They
    // cannot all be zero, a state the generator would never leave.
    for (auto& s : state)
        s = splitMix (seed);
}

std::uint64_t Random::next() noexcept
{
    // This is xoshiro256**. The result and t are taken from state[1] before it changes, and the
    // updates below depend on their order.
    const std::uint64_t result = rotl (state[1] * 5, 7) * 9;
    const std::uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = rotl (state[3], 45);
    return result;
}

// Keeps the top 53 bits, as many as a double holds exactly; the largest result is 1 - 2^-53, so 1
// is never returned.
double Random::uniform() noexcept { return static_cast<double> (next() >> 11) * 0x1.0p-53; }

double Random::uniform (double low, double high) noexcept { return low + (high - low) * uniform(); }

int Random::integer (int low, int high) noexcept
{
    // integer (0, 12) scales to 0 up to just under 13 and truncates, so both ends can occur. low
    // must not exceed high.
    return low + static_cast<int> (uniform() * (high - low + 1));
}

double Random::gaussian() noexcept
{
    // Box-Muller. 1 - uniform() lies above 0 and up to 1, so the logarithm stays finite. The
    // matching sine value is not kept, so each call costs two draws.
    const double u = 1.0 - uniform(), v = uniform();
    return std::sqrt (-2.0 * std::log (u)) * std::cos (twoPi * v);
}

std::uint64_t mixSeeds (std::uint64_t a, std::uint64_t b) noexcept
{
    // Only b is multiplied, so the order of the arguments matters: swapping them generally gives
    // another seed.
    std::uint64_t x = a ^ (b * 0x9e3779b97f4a7c15ull);
    return splitMix (x);
}

std::vector<float> makeTrainingSignal (double sampleRate, int numSamples, std::uint64_t seed, double longStepShare, double loudMixShare)
{
    Random random (seed);
    std::vector<double> signal (static_cast<size_t> (numSamples), 0.0);

    long position = 0;
    while (position < numSamples)
    {
        // Without long steps or loud mixes the draws are those of the material before they existed.
        const bool longSteps = longStepShare > 0.0 && random.chance (longStepShare);
        // Drawn only when the scene is not a long step, so its share applies to the rest: shares
        // of 0.2 and 0.5 make 0.8 * 0.5 = 40 % loud mixes.
        const bool loudMix = ! longSteps && loudMixShare > 0.0 && random.chance (loudMixShare);
        const double seconds = longSteps ? random.uniform (3.0, 10.0) : random.uniform (0.2, 3.0);
        // The last scene is cut to what is left, so the signal has exactly numSamples samples.
        const long length = std::min (static_cast<long> (seconds * sampleRate), static_cast<long> (numSamples) - position);
        std::vector<double> scene (static_cast<size_t> (length), 0.0);
        Buffer out { scene, sampleRate };
        if (longSteps)
            addLevelSteps (out, 0, length, random, 0.5, 4.0);
        else if (loudMix)
        {
            addMix (out, length, random);
            const double peak = peakOf (scene);
            if (peak > 0.0)
            {
                const double gain = dbToGain (random.uniform (loudMixDb, loudestDb)) / peak;
                for (auto& v : scene)
                    v *= gain;
            }
        }
        else
            addOrdinaryScene (out, length, random);

        // Scenes are placed end to end without a crossfade; voices still sounding at the end of a
        // scene are cut there.
        std::copy (scene.begin(), scene.end(), signal.begin() + position);
        position += length;
    }

    return std::vector<float> (signal.begin(), signal.end());
}

std::vector<float> makeProgram (double sampleRate, int numSamples, std::uint64_t seed)
{
    Random random (seed);
    std::vector<double> signal (static_cast<size_t> (numSamples), 0.0);
    Buffer out { signal, sampleRate };

    const double beat = 60.0 / random.uniform (95.0, 130.0);
    const long bar = out.samples (4.0 * beat);
    const double key = random.uniform (40.0, 60.0);
    static constexpr int chordRoots[4] = { 0, 5, 7, 3 };

    for (long barIndex = 0; barIndex * bar < numSamples; ++barIndex)
    {
        const long at = barIndex * bar;
        // Sections last four bars and repeat after sixteen: bar 5 gives 1, the breakdown, and bar
        // 16 gives 0 again.
        const int section = static_cast<int> ((barIndex / 4) % 4);   // full, breakdown, build, full
        const double sectionLevel = section == 1 ? 0.35 : section == 2 ? 0.6 : 1.0;
        const int root = chordRoots[barIndex % 4];

        if (section != 1)
        {
            for (int s = 0; s < 16; ++s)
            {
                // Multiplying before dividing keeps rounding from adding up over the bar; steps
                // stay within one sample of their place.
                const long hit = at + s * bar / 16;
                if (s % 8 == 0 || (s == 14 && random.chance (0.5)))
                    addKick (out, hit, sectionLevel, random);
                if (s % 8 == 4)
                    addSnare (out, hit, 0.8 * sectionLevel, random);
                if (s % 2 == 0 || section == 2)
                    addHat (out, hit, sectionLevel * random.uniform (0.15, 0.3), random);
            }
            // Eighths 2 and 5 are left out, so the bass plays on 0, 1, 3, 4, 6 and 7.
            for (int q = 0; q < 8; ++q)
                if (q % 3 != 2)
                    addNote (out, at + q * bar / 8, bar / 10, key * std::pow (2.0, root / 12.0), 0.5 * sectionLevel, 6, random);
        }

        // Octave, major third, fifth and second octave above the bass root, held for fifteen
        // sixteenths of the bar in every section, including the breakdown.
        for (const int interval : { 12, 16, 19, 24 })
            addNote (out, at, bar - bar / 16, key * std::pow (2.0, (root + interval) / 12.0), 0.12, 3, random);

        // A lead in the last section only: four notes a bar, three octaves above the root plus 0,
        // 2, 4, 6 or 8 semitones.
        if (section == 3)
            for (int q = 0; q < 4; ++q)
                addNote (out, at + q * bar / 4, bar / 5, key * std::pow (2.0, (root + 36 + 2 * random.integer (0, 4)) / 12.0), 0.2, 2, random);
    }

    const double peak = peakOf (signal);
    std::vector<float> result (signal.size());
    for (size_t n = 0; n < signal.size(); ++n)
        result[n] = static_cast<float> (signal[n] / peak);
    return result;
}

std::vector<float> makeToneStaircase (double sampleRate, const std::vector<double>& levelsDb, int holdSamples, int leadSamples)
{
    std::vector<float> signal;
    signal.reserve (static_cast<size_t> (leadSamples) + levelsDb.size() * static_cast<size_t> (holdSamples));
    // Counts across all levels, so the sine keeps its phase where the level changes.
    long n = 0;
    for (size_t i = 0; i < levelsDb.size(); ++i)
    {
        const double gain = dbToGain (levelsDb[i]);
        // With hold 100, lead 20 and two levels this makes 120 and then 100 samples, the 220
        // reserved above.
        const int samples = holdSamples + (i == 0 ? leadSamples : 0);
        for (int k = 0; k < samples; ++k, ++n)
            signal.push_back (static_cast<float> (gain * std::sin (twoPi * 1000.0 * static_cast<double> (n) / sampleRate)));
    }
    return signal;
}

std::vector<float> makeToneStep (double sampleRate, double firstDb, int firstSamples, double secondDb, int secondSamples)
{
    std::vector<float> signal (static_cast<size_t> (firstSamples + secondSamples));
    for (size_t n = 0; n < signal.size(); ++n)
    {
        // Sample firstSamples is the first at the second level; the phase comes from n alone and
        // runs through the step.
        const double gain = dbToGain (static_cast<int> (n) < firstSamples ? firstDb : secondDb);
        signal[n] = static_cast<float> (gain * std::sin (twoPi * 1000.0 * static_cast<double> (n) / sampleRate));
    }
    return signal;
}
} // namespace networkbank
