/*
 * Trains a flat vector of network parameters to reproduce the reference compressor's output on
 * generated signals. Each epoch makes new sequences, cuts them into windows and runs them through
 * a kernel in chunks of one sequence per lane, spread over the worker pool, with one Adam step
 * after each window. A running average of the weights is then scored on a fixed validation set,
 * and the best average is kept and returned to when progress stalls. Training and validation share
 * the same chunks, so one pass must end before the next begins. Checkpoints carry the progress but
 * not the options.
 */
#include "Trainer.h"

#include "ReferenceCompressor.h"
#include "Signals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace networkbank
{
namespace
{
// Mixed into the seed for validation sequences, whose seeds depend on neither stage nor epoch,
// unlike those for training.
constexpr std::uint64_t validationSalt = 0x76616c6964ull;
// loadCheckpoint checks only this and the parameter count, so a change to the order or size of the
// saved fields needs a new value here.
constexpr std::uint32_t checkpointMagic = 0x4e424b32; // "NBK2"

struct AlignedFree
{
    // Memory from aligned_alloc has to go back through free; the default deleter would use delete.
    void operator() (float* p) const noexcept { std::free (p); }
};

std::unique_ptr<float, AlignedFree> alignedFloats (size_t count)
{
    // Rounds up to whole 64-byte blocks, since aligned_alloc expects a size that is a multiple of
    // the alignment: 17 floats are 68 bytes and become 128.
    const size_t bytes = ((count * sizeof (float) + 63) / 64) * 64;
    auto* p = static_cast<float*> (std::aligned_alloc (64, bytes));
    if (p == nullptr)
        throw std::bad_alloc();
    // Clears the rounding space as well, so no float in the block is ever read uninitialised.
    std::memset (p, 0, bytes);
    return std::unique_ptr<float, AlignedFree> (p);
}

// Every sequence starts from rest, as the reference does and as the plug-in's networks do
// after a reset. Half of them count from their first step, so that the network learns to
// start from its cleared state; the other half leave a warm-up out of the loss, so that
// the network is not held to anything before it has heard some of the material.
int warmupOf (int item, int warmup) { return item % 2 == 1 ? warmup : 0; }

// A training sequence, its target and, where the hint asks for them, the reference
// detector's gain reduction for the hint.
void makeSequence (const NetworkSpec& spec, const TrainingOptions& options, std::uint64_t seed, int length,
                   std::vector<float>& input, std::vector<float>& target, std::vector<float>* hint)
{
    input = makeTrainingSignal (spec.sampleRate(), length, seed, options.longStepShare, options.loudMixShare);
    target.resize (input.size());
    // A new reference for each sequence, so no state carries over from an earlier one.
    ReferenceCompressor reference (spec.reference());
    if (hint == nullptr)
    {
        reference.process (input.data(), target.data(), static_cast<int> (input.size()));
        return;
    }
    // The gain reduction is read after each sample, so this path cannot hand the whole block over
    // as the one above does.
    hint->resize (input.size());
    for (size_t n = 0; n < input.size(); ++n)
    {
        target[n] = static_cast<float> (reference.processSample (input[n]));
        (*hint)[n] = static_cast<float> (reference.gainReductionDb() / hintScaleDb);
    }
}
Kernel kernelNamed (const std::string& name)
{
    // An empty name leaves the choice to selectKernel; any other name must match an available
    // kernel exactly, or construction of the trainer fails.
    if (name.empty())
        return selectKernel();
    const auto list = availableKernels();
    for (int i = 0; i < list.count; ++i)
        if (name == list.kernels[i].name)
            return list.kernels[i];
    throw std::invalid_argument ("this processor has no " + name + " kernel");
}
} // namespace

// Everything one worker needs to run kernel.lanes sequences side by side. Separate chunks share no
// buffers, so they can run at the same time without locks.
struct Trainer::Chunk
{
    Chunk (int maxSteps, int laneCount)
        : capacity (maxSteps),
          lanes (laneCount),
          space (alignedFloats (workspace::floats (maxSteps, laneCount))),
          input (alignedFloats (size_t (maxSteps) * size_t (laneCount))),
          target (alignedFloats (size_t (maxSteps) * size_t (laneCount))),
          hint (alignedFloats (size_t (maxSteps) * size_t (laneCount))),
          gradient (parameter::count)
    {
    }

    int capacity, lanes;
    // Input, target and hint are interleaved by step: step t of a lane is at t * lanes + lane, so
    // with 8 lanes step 2 of lane 3 is element 19.
    std::unique_ptr<float, AlignedFree> space, input, target, hint;
    // One gradient per chunk; runSequences adds them up after the parallel part.
    std::vector<float> gradient;
    double loss = 0.0;
};

NetworkWeights toNetworkWeights (const std::vector<float>& p)
{
    NetworkWeights w;
    for (int row = 0; row < gateRows; ++row)
    {
        // The flat vector keeps the recurrent weights row by row. If hiddenUnits were 8, row 2 and
        // k 3 would be 19 places after the start of the block. fromNetworkWeights uses the same
        // layout, and the two must change together.
        w.inputWeights[size_t (row)] = p[size_t (parameter::inputWeights + row)];
        for (int k = 0; k < hiddenUnits; ++k)
            w.recurrentWeights[size_t (row)][size_t (k)] = p[size_t (parameter::recurrentWeights + row * hiddenUnits + k)];
        // Half the bias in each file bias: the halves add back to the exact float.
        const float half = 0.5f * p[size_t (parameter::bias + row)];
        w.inputBias[size_t (row)] = half;
        w.recurrentBias[size_t (row)] = half;
    }
    for (int j = 0; j < hiddenUnits; ++j)
        w.denseWeights[size_t (j)] = p[size_t (parameter::denseWeights + j)];
    w.denseBias = p[parameter::denseBias];
    return w;
}

std::vector<float> fromNetworkWeights (const NetworkWeights& w)
{
    std::vector<float> p (parameter::count);
    for (int row = 0; row < gateRows; ++row)
    {
        p[size_t (parameter::inputWeights + row)] = w.inputWeights[size_t (row)];
        for (int k = 0; k < hiddenUnits; ++k)
            p[size_t (parameter::recurrentWeights + row * hiddenUnits + k)] = w.recurrentWeights[size_t (row)][size_t (k)];
        // The file format has two biases per row, the trainer one. Their sum is what is kept, so
        // an uneven split does not survive a trip here and back.
        p[size_t (parameter::bias + row)] = w.inputBias[size_t (row)] + w.recurrentBias[size_t (row)];
    }
    for (int j = 0; j < hiddenUnits; ++j)
        p[size_t (parameter::denseWeights + j)] = w.denseWeights[size_t (j)];
    p[parameter::denseBias] = w.denseBias;
    return p;
}

std::vector<float> initialParameters (const NetworkSpec& spec)
{
    Random random (mixSeeds (spec.seed, 0x696e6974ull));
    std::vector<float> p (parameter::count, 0.0f);
    // Shrinks as the layer grows: 16 hidden units would give 0.25.
    const double bound = 1.0 / std::sqrt (double (hiddenUnits));

    for (int i = 0; i < gateRows * hiddenUnits; ++i)
        p[size_t (parameter::recurrentWeights + i)] = float (random.uniform (-bound, bound));

    for (int row = 0; row < gateRows; ++row)
    {
        // Spread evenly over the logarithm from 0.5 to 1000, so small and large input weights are
        // equally well represented; half the values lie below about 22. The sign is drawn
        // separately.
        const double magnitude = std::exp (random.uniform (std::log (0.5), std::log (1000.0)));
        p[size_t (parameter::inputWeights + row)] = float (random.chance (0.5) ? magnitude : -magnitude);
    }

    // In samples: a release of 0.1 s at 48 kHz would give 14400.
    const double longest = 3.0 * spec.release() * spec.sampleRate();
    for (int j = 0; j < hiddenUnits; ++j)
    {
        const double timeConstant = std::exp (random.uniform (std::log (2.0), std::log (longest)));
        // Through a logistic gate, a bias of log T gives T / (1 + T) and -log T gives 1 / (1 + T).
        // For T = 100 the cell keeps about 99 % per step and takes in about 1 %, so it remembers
        // for roughly T samples. Biases not set here stay 0.
        const float forget = float (std::log (timeConstant));
        p[size_t (parameter::bias + hiddenUnits + j)] = forget; // forget gate
        p[size_t (parameter::bias + j)] = -forget;              // input gate
    }

    for (int j = 0; j < hiddenUnits; ++j)
        p[size_t (parameter::denseWeights + j)] = float (random.uniform (-bound, bound));
    return p;
}

std::vector<float> trainerForward (const std::vector<float>& params, const std::vector<float>& input, const Kernel& kernel)
{
    const int steps = static_cast<int> (input.size());
    const size_t lanes = size_t (kernel.lanes);
    auto space = alignedFloats (workspace::floats (steps, kernel.lanes));
    auto copies = alignedFloats (size_t (steps) * lanes);
    auto out = alignedFloats (size_t (steps) * lanes);
    // The kernel always runs all its lanes, so each one gets the same signal and the result is
    // read from lane 0 alone.
    for (size_t t = 0; t < size_t (steps); ++t)
        for (size_t lane = 0; lane < lanes; ++lane)
            copies.get()[t * lanes + lane] = input[t];

    KernelArgs args;
    args.params = params.data();
    args.workspace = space.get();
    args.input = copies.get();
    args.output = out.get();
    // The whole signal is one window here, so the workspace grows with its length.
    args.maxSteps = args.steps = steps;
    // Must come before the run, so that the sequence starts from the cleared state.
    resetChunkState (space.get(), steps, kernel.lanes);
    kernel.run (args);

    std::vector<float> result (input.size());
    for (size_t t = 0; t < result.size(); ++t)
        result[t] = out.get()[t * lanes];
    return result;
}

Trainer::Trainer (const NetworkSpec& s, const TrainingOptions& o, WorkerPool& p)
    : spec (s), options (o), pool (p), kernel (kernelNamed (o.kernel)), learningRate (o.learningRate)
{
    // runSequences fills whole chunks only; with a remainder the last sequences would be left out
    // by its integer division.
    if (options.batch % kernel.lanes != 0 || options.validationSequences % kernel.lanes != 0)
        throw std::invalid_argument ("batch sizes must be multiples of " + std::to_string (kernel.lanes));
    if (options.reachWindows < 1)
        throw std::invalid_argument ("the gradient must reach back over at least its own window");

    // Also fills average and best and clears the Adam moments, so the trainer can be used or saved
    // before its first epoch.
    setParameters (initialParameters (spec));

    // Enough for the larger of the two sets: a batch of 32 and 64 validation sequences with 8
    // lanes make 8 chunks, of which training uses the first 4.
    const int chunkCount = std::max (options.batch, options.validationSequences) / kernel.lanes;
    // Room for every window the gradient may reach back over, not just the current one.
    for (int c = 0; c < chunkCount; ++c)
        chunks.push_back (std::make_unique<Chunk> (options.window * options.reachWindows, kernel.lanes));
}

Trainer::~Trainer() = default;

// Replaces the weights and restarts Adam from zero moments. The learning rate, the epoch count and
// the best validation loss stay as they are.
void Trainer::setParameters (const std::vector<float>& p)
{
    if (p.size() != size_t (parameter::count))
        throw std::invalid_argument ("wrong parameter count");
    params = p;
    // Done before the copies below, so that average and best hold the same zeros; adamStep skips
    // these entries and so keeps them.
    for (size_t i = 0; i < params.size(); ++i)
        if (held (i))
            params[i] = 0.0f;
    average = params;
    best = params;
    adamM.assign (p.size(), 0.0f);
    adamV.assign (p.size(), 0.0f);
    adamSteps = 0;
}

// Runs all sequences window by window and returns the mean of the window losses, in which a short
// last window counts as much as a full one. inputs must not be empty, its sequences must all be as
// long as the first, and their number must be a multiple of the lanes that fits the chunks. With
// update set, weights has to be params itself.
double Trainer::runSequences (const std::vector<float>& weights, const std::vector<std::vector<float>>& inputs,
                              const std::vector<std::vector<float>>& targets, const std::vector<std::vector<float>>* hints,
                              bool update, std::vector<float>* gradientOut)
{
    const int window = options.window, warmup = options.warmup;
    const int items = static_cast<int> (inputs.size());
    const int lanes = kernel.lanes;
    const int chunkCount = items / lanes;
    const int length = static_cast<int> (inputs[0].size());
    const float lossScale = 1.0f / float (items);

    // Once per pass: within it the network's state carries on from window to window.
    for (int c = 0; c < chunkCount; ++c)
        resetChunkState (chunks[size_t (c)]->space.get(), chunks[size_t (c)]->capacity, lanes);

    double lossSum = 0.0;
    int lossWindows = 0;
    std::vector<float> gradient (parameter::count);

    for (int start = 0; start < length; start += window)
    {
        // 1000 steps in windows of 256 give 256, 256, 256 and 232.
        const int steps = std::min (window, length - start);
        // Even items count from their first step, so every window has a loss.
        const bool wantGradient = update || gradientOut != nullptr;

        // Each call writes only to its own chunk and reads the shared weights. The sums below read
        // all chunks, so they rely on every call having finished when this returns.
        pool.parallelFor (chunkCount, [&] (int c)
        {
            Chunk& chunk = *chunks[size_t (c)];
            float* in = chunk.input.get();
            float* tg = chunk.target.get();
            float* ht = chunk.hint.get();
            for (int lane = 0; lane < lanes; ++lane)
            {
                // Chunk 2, lane 3 with 8 lanes is sequence 19.
                const size_t item = size_t (c * lanes + lane);
                const auto& x = inputs[item];
                const auto& y = targets[item];
                for (int t = 0; t < steps; ++t)
                {
                    in[t * lanes + lane] = x[size_t (start + t)];
                    tg[t * lanes + lane] = y[size_t (start + t)];
                }
                if (hints != nullptr)
                    for (int t = 0; t < steps; ++t)
                        ht[t * lanes + lane] = (*hints)[item][size_t (start + t)];
            }
            std::fill (chunk.gradient.begin(), chunk.gradient.end(), 0.0f);

            KernelArgs args;
            args.params = weights.data();
            args.workspace = chunk.space.get();
            args.input = in;
            args.target = tg;
            args.maxSteps = chunk.capacity;
            args.steps = steps;
            args.firstStep = start;
            // This window plus the earlier ones the gradient may run through. With windows of 256
            // and three of them, a last window of 232 gives 232 + 512 = 744, within the capacity
            // of 768.
            args.reach = steps + (options.reachWindows - 1) * window;
            // Steps of the warm-up that fall in this window. With a warm-up of 300 and windows of
            // 256, an odd item masks all 256 steps of the first window, 44 of the second and none
            // after that; an even item masks none.
            for (int lane = 0; lane < lanes; ++lane)
                args.maskedSteps[lane] = std::clamp (warmupOf (c * lanes + lane, warmup) - start, 0, steps);
            args.lossScale = lossScale;
            // A null gradient asks for the loss alone, as validation does.
            args.gradient = wantGradient ? chunk.gradient.data() : nullptr;
            if (hints != nullptr)
            {
                args.hint = ht;
                args.hintWeight = float (options.hintWeight);
            }
            chunk.loss = kernel.run (args);
        });

        double windowLoss = 0.0;
        // Added in chunk order after the parallel part, so the rounding does not depend on which
        // worker finished first.
        for (int c = 0; c < chunkCount; ++c)
            windowLoss += chunks[size_t (c)]->loss;
        lossSum += windowLoss;
        ++lossWindows;

        if (! wantGradient)
            continue;

        std::fill (gradient.begin(), gradient.end(), 0.0f);
        for (int c = 0; c < chunkCount; ++c)
            for (int i = 0; i < parameter::count; ++i)
                gradient[size_t (i)] += chunks[size_t (c)]->gradient[size_t (i)];

        // Adds to what is there over all windows, so the caller has to clear it first.
        if (gradientOut != nullptr)
            for (int i = 0; i < parameter::count; ++i)
                (*gradientOut)[size_t (i)] += gradient[size_t (i)];
        // weights refers to params while training, so the next window already runs with the
        // updated values, although its starting state was reached with the old ones.
        if (update)
            adamStep (gradient);
    }

    return lossWindows > 0 ? lossSum / lossWindows : 0.0;
}

void Trainer::adamStep (const std::vector<float>& gradient)
{
    double norm = 0.0;
    // Parameters held at zero are left out, so their gradients cannot cause clipping of the
    // others.
    for (size_t i = 0; i < gradient.size(); ++i)
        if (! held (i))
            norm += double (gradient[i]) * double (gradient[i]);
    norm = std::sqrt (norm);
    // Returns before the step count and the moments change, since one non-finite value would stay
    // in the moments for good.
    if (! std::isfinite (norm))
        return; // a window that blew up teaches nothing; skip it
    // Scales the whole gradient and so keeps its direction: a norm of 4 against a limit of 1 gives
    // 0.25.
    const double clip = norm > options.clipNorm ? options.clipNorm / norm : 1.0;

    constexpr double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
    // Counted before use: at 0 both corrections would be 0 and the step size undefined.
    ++adamSteps;
    const double correction1 = 1.0 - std::pow (beta1, double (adamSteps));
    const double correction2 = 1.0 - std::pow (beta2, double (adamSteps));
    // Folds both bias corrections into the step size. In the first step they are 0.1 and 0.001,
    // the moments are 0.1 g and 0.001 g squared, and the factors cancel: each parameter moves by
    // about learningRate, whatever the size of g.
    const double stepSize = learningRate * std::sqrt (correction2) / correction1;

    for (size_t i = 0; i < params.size(); ++i)
    {
        if (held (i))
            continue;
        const double g = double (gradient[i]) * clip;
        adamM[i] = float (beta1 * adamM[i] + (1.0 - beta1) * g);
        adamV[i] = float (beta2 * adamV[i] + (1.0 - beta2) * g * g);
        params[i] = float (params[i] - stepSize * adamM[i] / (std::sqrt (double (adamV[i])) + epsilon));
        // Follows the updated parameter slowly: an averaging of 0.999 moves it a thousandth of the
        // way per step. Validation and the kept weights use this average, not params.
        average[i] = float (options.averaging * average[i] + (1.0 - options.averaging) * params[i]);
    }
}

static_assert (parameter::cellInputBias == parameter::bias + 2 * hiddenUnits, "g is the third gate");

// Tells which parameters stay at zero: the cell input biases, and only when the spec asks for
// resting cells. setParameters zeroes them and adamStep passes them over; the assertion above ties
// the range to the parameter layout.
bool Trainer::held (size_t index) const noexcept
{
    return spec.restingCells && index >= size_t (parameter::cellInputBias)
           && index < size_t (parameter::cellInputBias + hiddenUnits);
}

EpochReport Trainer::runEpoch()
{
    // Making the signals counts towards the speed reported below, in the first epoch the
    // validation set as well.
    const auto started = std::chrono::steady_clock::now();
    const int length = static_cast<int> (options.sequenceSeconds * spec.sampleRate());
    const bool hinted = options.hintWeight > 0.0;
    std::vector<std::vector<float>> inputs (size_t (options.batch)), targets (size_t (options.batch)),
        hints (hinted ? size_t (options.batch) : 0);
    pool.parallelFor (options.batch, [&] (int i)
    {
        // Built from the stage and the number of epochs run, so a run resumed from a checkpoint
        // continues with the sequences that were due next. Each item writes only its own slot.
        const std::uint64_t epochSeed = mixSeeds (mixSeeds (spec.seed, std::uint64_t (options.stage)), std::uint64_t (epochsRun));
        const std::uint64_t seed = mixSeeds (epochSeed, std::uint64_t (i));
        makeSequence (spec, options, seed, length, inputs[size_t (i)], targets[size_t (i)], hinted ? &hints[size_t (i)] : nullptr);
    });

    // Made once and kept, with seeds that do not change, so that the losses of different epochs
    // can be compared.
    if (validationInputs.empty())
    {
        validationInputs.resize (size_t (options.validationSequences));
        validationTargets.resize (size_t (options.validationSequences));
        pool.parallelFor (options.validationSequences, [&] (int i)
        {
            makeSequence (spec, options, mixSeeds (spec.seed ^ validationSalt, std::uint64_t (i)), length,
                          validationInputs[size_t (i)], validationTargets[size_t (i)], nullptr);
        });
    }

    EpochReport report;
    // The hint guides training; the validation loss, which picks the weights kept, is the
    // output's alone.
    report.trainingLoss = runSequences (params, inputs, targets, hinted ? &hints : nullptr, true, nullptr);
    const double trainingSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    report.validationLoss = runSequences (average, validationInputs, validationTargets, nullptr, false, nullptr);

    ++epochsRun;
    // A NaN loss fails this comparison and counts as an epoch without progress.
    if (report.validationLoss < bestValidation)
    {
        bestValidation = report.validationLoss;
        best = average;
        sinceBest = 0;
    }
    else if (++sinceBest >= options.patience)
    {
        // With a patience of 5, the fifth epoch in a row without a new best lowers the rate, and
        // the count starts again.
        learningRate *= options.decay;
        sinceBest = 0;
        // Assigned from right to left, so both take the values of best. The Adam moments and step
        // count are not reset.
        params = average = best; // continue from the best weights at the lower rate
    }

    // Starting at 0.001 with a decay of 0.5 and a minimum of 0.0002, the rate goes 0.0005,
    // 0.00025, 0.000125, and the third cut ends training.
    done = epochsRun >= options.epochs || learningRate < options.minimumLearningRate;
    report.epoch = epochsRun;
    report.bestValidationLoss = bestValidation;
    report.learningRate = learningRate;
    report.stepsPerSecond = double (options.batch) * length / trainingSeconds;
    report.finished = done;
    return report;
}

double Trainer::lossAndGradient (const std::vector<std::vector<float>>& inputs, const std::vector<std::vector<float>>& targets,
                                 std::vector<float>& gradient, const std::vector<std::vector<float>>* hints)
{
    // Cleared here because runSequences adds each window's gradient to it. The parameters stay
    // fixed throughout, so the result is the sum over all windows at one point.
    gradient.assign (parameter::count, 0.0f);
    return runSequences (params, inputs, targets, hints, false, &gradient);
}

void Trainer::saveCheckpoint (const std::string& path) const
{
    // Written beside the target and renamed at the end, so an error while writing leaves an
    // earlier checkpoint in place. The inner block closes the stream before the rename.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        auto put = [&out] (const void* data, size_t bytes) { out.write (static_cast<const char*> (data), std::streamsize (bytes)); };
        auto putVector = [&put] (const std::vector<float>& v) { put (v.data(), v.size() * sizeof (float)); };
        // From here on the order and the types have to match loadCheckpoint field by field. Values
        // are raw memory, so the file suits machines with the same byte order and type sizes.
        const std::uint32_t magic = checkpointMagic, count = parameter::count;
        put (&magic, sizeof (magic));
        put (&count, sizeof (count));
        put (&epochsRun, sizeof (epochsRun));
        put (&sinceBest, sizeof (sinceBest));
        put (&adamSteps, sizeof (adamSteps));
        put (&learningRate, sizeof (learningRate));
        put (&bestValidation, sizeof (bestValidation));
        putVector (params);
        putVector (average);
        putVector (best);
        putVector (adamM);
        putVector (adamV);
        // A stream keeps its error state, so one test after the last put also catches a write that
        // failed earlier.
        if (! out)
            throw std::runtime_error ("cannot write checkpoint " + temporary);
    }
    if (std::rename (temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error ("cannot replace checkpoint " + path);
}

bool Trainer::loadCheckpoint (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    // A file that cannot be opened is an ordinary outcome and returns false, which lets a caller
    // start afresh; a file with the wrong header or too few bytes throws.
    if (! in)
        return false;
    auto get = [&in] (void* data, size_t bytes) { in.read (static_cast<char*> (data), std::streamsize (bytes)); };
    auto getVector = [&get] (std::vector<float>& v) { v.resize (parameter::count); get (v.data(), v.size() * sizeof (float)); };

    // Zero to begin with, so a file too short for the header fails the check below. That check
    // comes before any member is changed.
    std::uint32_t magic = 0, count = 0;
    get (&magic, sizeof (magic));
    get (&count, sizeof (count));
    if (magic != checkpointMagic || count != std::uint32_t (parameter::count))
        throw std::runtime_error (path + " is not a checkpoint of this trainer");
    get (&epochsRun, sizeof (epochsRun));
    get (&sinceBest, sizeof (sinceBest));
    get (&adamSteps, sizeof (adamSteps));
    // The saved rate replaces the one from the options, so the cuts made so far stay in force.
    get (&learningRate, sizeof (learningRate));
    get (&bestValidation, sizeof (bestValidation));
    getVector (params);
    getVector (average);
    getVector (best);
    getVector (adamM);
    getVector (adamV);
    // One test covers all the reads above, since a failed read leaves the stream in error. The
    // validation signals are not in the file; the next epoch makes them again from the seed.
    if (! in)
        throw std::runtime_error (path + " is truncated");
    // The options of this run decide whether training goes on (a run may allow more epochs).
    done = epochsRun >= options.epochs || learningRate < options.minimumLearningRate;
    return true;
}
} // namespace networkbank
