#pragma once

// Trains one network (LSTM(1, 40) + dense + the input added to the output) to follow its
// reference compressor: stateful truncated backpropagation through time over long
// generated sequences, Adam, a running average of the weights (what is validated and
// kept), a learning rate halved when the validation loss stalls, and a checkpoint after
// every epoch so that a stopped run resumes where it stopped.

#include "NetworkCatalogue.h"
#include "NetworkFile.h"
#include "TrainerKernels.h"
#include "WorkerPool.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace networkbank
{
struct TrainingOptions
{
    int batch = 32;                 // sequences per update, a multiple of the kernel's lanes
    int window = 2048;              // steps between updates
    int reachWindows = 1;           // windows each update's gradient reaches back over
    int warmup = 1024;              // leading steps of every second sequence left out of the loss
    double sequenceSeconds = 10.0;  // several of the longest release times
    int validationSequences = 16;
    int epochs = 60;                // at most; every epoch draws fresh material
    double learningRate = 2e-3;
    double minimumLearningRate = 5e-5;
    double decay = 0.5;             // learning rate factor when the validation loss stalls
    int patience = 4;               // epochs without a new best before the decay
    double clipNorm = 1.0;          // global gradient norm limit
    double averaging = 0.995;       // weights averaged over about 1 / (1 - averaging) updates
    std::string kernel;             // "AVX-512", "AVX2" or "baseline"; empty: the widest there is
    int stage = 0;                  // a later stage of one network draws other material
    double longStepShare = 0.0;     // share of the material's scenes that are long level steps
    double loudMixShare = 0.0;      // share of the scenes that are loud mixes of drums and bass
    double hintWeight = 0.0;        // detector hint: a readout of the cells held to the reference's detector
};

// The detector hint's value: the reference detector's gain reduction in dB over this, so
// that the deepest reductions of the material stay near 1.
constexpr double hintScaleDb = 40.0;

struct EpochReport
{
    int epoch = 0;
    double trainingLoss = 0.0, validationLoss = 0.0, bestValidationLoss = 0.0;
    double learningRate = 0.0;
    double stepsPerSecond = 0.0;   // sample steps (forward and backward) per second
    bool finished = false;
};

// Flat parameters (TrainerKernels.h layout) to and from the file layout.
NetworkWeights toNetworkWeights (const std::vector<float>& params);
std::vector<float> fromNetworkWeights (const NetworkWeights& weights);

// Fresh weights: recurrent and dense weights as PyTorch draws them, input weights with
// magnitudes spread log-uniformly so that some gates respond at every level from -70 to
// 0 dBFS, and forget-gate biases giving time constants spread log-uniformly up to a few
// times the release time (input-gate biases their negatives).
std::vector<float> initialParameters (const NetworkSpec& spec);

// Runs the trainer's own forward pass over one signal (a copy in every lane of a chunk).
std::vector<float> trainerForward (const std::vector<float>& params, const std::vector<float>& input, const Kernel& kernel);

class Trainer
{
public:
    Trainer (const NetworkSpec& spec, const TrainingOptions& options, WorkerPool& pool);
    ~Trainer();

    // Takes the parameters as they are, apart from what the network holds fixed.
    void setParameters (const std::vector<float>& params);
    const std::vector<float>& parameters() const noexcept { return params; }
    const std::vector<float>& bestParameters() const noexcept { return best; }

    // One epoch: fresh material, one pass over it with an update after every window,
    // then the validation loss. Returns its report.
    EpochReport runEpoch();

    bool finished() const noexcept { return done; }
    const Kernel& kernelInUse() const noexcept { return kernel; }
    int epoch() const noexcept { return epochsRun; }

    // Mean window loss of the current parameters over the given sequences (a multiple of
    // 8, at most the batch) and the sum of the windows' gradients, without an update.
    // With hints, the detector hint's term is part of the loss.
    double lossAndGradient (const std::vector<std::vector<float>>& inputs, const std::vector<std::vector<float>>& targets,
                            std::vector<float>& gradient, const std::vector<std::vector<float>>* hints = nullptr);

    void saveCheckpoint (const std::string& path) const;
    bool loadCheckpoint (const std::string& path);

private:
    struct Chunk;
    double runSequences (const std::vector<float>& weights, const std::vector<std::vector<float>>& inputs,
                         const std::vector<std::vector<float>>& targets, const std::vector<std::vector<float>>* hints,
                         bool update, std::vector<float>* gradientOut);
    void adamStep (const std::vector<float>& gradient);
    // A network with resting cells keeps its cell inputs' biases at zero.
    bool held (size_t index) const noexcept;

    NetworkSpec spec;
    TrainingOptions options;
    WorkerPool& pool;
    Kernel kernel;

    std::vector<float> params, average, best, adamM, adamV;
    long long adamSteps = 0;
    double learningRate;
    double bestValidation = 1e30;
    int epochsRun = 0, sinceBest = 0;
    bool done = false;
    std::vector<std::vector<float>> validationInputs, validationTargets;
    std::vector<std::unique_ptr<Chunk>> chunks;
};
} // namespace networkbank
