#pragma once

// The 136 network files: their names, the reference setting each one follows, and the
// order and parents in which they are trained.

#include "ReferenceCompressor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace networkbank
{
constexpr int ratioSteps = 5;
constexpr int decaySteps = 6;

constexpr double ratios[ratioSteps] = { 1.0, 2.0, 4.0, 8.0, 20.0 };
constexpr double releaseSeconds[decaySteps] = { 0.05, 0.1, 0.2, 0.4, 0.7, 1.2 };
constexpr double attackSeconds = 0.002;
constexpr double fastAttackSeconds = 0.0005;
constexpr double slowAttackSeconds = 0.02;
constexpr double levelAboveMakeupDb = 4.0;

// The automatic make-up gain's base level in dB with Hammer Mode off, by Ratio step and
// Decay Time step (Ratio step 0 ignores Decay Time).
float makeupBaseDb (int ratioStep, int decayStep) noexcept;

struct NetworkSpec
{
    std::string name;          // file name without ".json"
    int family = 44;           // 44, 48 or 96
    int ratioStep = 0;         // 0 to 4
    int decayStep = 0;         // 0 to 5
    double attack = attackSeconds;
    bool colour = true;
    bool bank = true;          // one of the 75 networks the plug-in loads
    std::uint64_t seed = 0;
    int seedRun = 1;           // 2: trained again with a second seed after the first missed
    int reachWindows = 1;      // windows the refining stage's gradient reaches back over
    bool restingCells = false; // cell inputs without bias: a cleared state is the state after silence
    bool scratchRun = false;   // an F, S network trained from scratch after its fine-tuning missed
    int steadyStepPercent = 0; // share of long level steps in a last, steady stage; 0: no such stage
    int loudMixPercent = 0;    // share of loud mixes in a last, loud stage; 0: no such stage
    int hintWeight = 0;        // weight of the detector hint on the cells; 0: no hint
    int firstStageEpochs = 0;  // epochs of the first stage from scratch at most; 0: the usual 60
    std::string parent;        // trained from this network's weights; empty: from scratch

    double sampleRate() const noexcept;
    ReferenceSettings reference() const;
    double release() const noexcept { return releaseSeconds[decayStep]; }
    // The network's files in the training folder: a second seed's run has its own, so that
    // it never resumes from or overwrites the first run's. A longer reach changes only the
    // refining stage, whose files name it, and the steady stage follows that; the stages
    // before a changed one are shared. Resting cells, the detector hint, a longer first
    // stage and a run from scratch change every stage.
    std::string seedStem() const
    {
        return (seedRun == 1 ? name : name + ".seed" + std::to_string (seedRun)) + (scratchRun ? ".scratch" : "")
               + (restingCells ? ".resting" : "") + (hintWeight == 0 ? "" : ".hint" + std::to_string (hintWeight))
               + (firstStageEpochs == 0 ? "" : ".first" + std::to_string (firstStageEpochs));
    }
    std::string refineStem() const { return reachWindows == 1 ? seedStem() : seedStem() + ".reach" + std::to_string (reachWindows); }
    // The steady stage's usual half of long steps is plain ".steady"; another share is named.
    std::string steadyStem() const
    {
        if (steadyStepPercent == 0)
            return refineStem();
        return refineStem() + ".steady" + (steadyStepPercent == 50 ? "" : std::to_string (steadyStepPercent));
    }
    std::string workStem() const { return loudMixPercent == 0 ? steadyStem() : steadyStem() + ".loud" + std::to_string (loudMixPercent); }
};

// All 136 in the order the resource table lists them.
const std::vector<NetworkSpec>& catalogue();

// The order in which they are trained: every network after its parent.
std::vector<const NetworkSpec*> trainingOrder();

const NetworkSpec* findNetwork (const std::string& name);

std::string bankName (int ratioStep, int decayStep, int family);
} // namespace networkbank
