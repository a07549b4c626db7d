#include "NetworkCatalogue.h"

#include <algorithm>
#include <map>
#include <set>

namespace networkbank
{
float makeupBaseDb (int ratioStep, int decayStep) noexcept
{
    static constexpr float table[ratioSteps - 1][decaySteps] = {
        { -8.45466f, -8.12305f, -5.85822f, -4.69506f, -3.09753f, -1.52812f },
        { -8.23201f, -7.99747f, -6.21045f, -4.81384f, -0.821541f, 0.882305f },
        { -8.45466f, -7.6322f, -7.16983f, -5.0277f, -0.276517f, 1.43323f },
        { -10.5308f, -8.30819f, -5.85822f, -5.16085f, -1.81747f, -0.0911326f },
    };
    return ratioStep == 0 ? -9.83131f : table[ratioStep - 1][decayStep];
}

double NetworkSpec::sampleRate() const noexcept
{
    return family == 44 ? 44100.0 : family == 48 ? 48000.0 : 96000.0;
}

ReferenceSettings NetworkSpec::reference() const
{
    ReferenceSettings s;
    s.sampleRate = sampleRate();
    s.ratio = ratios[ratioStep];
    s.attackSeconds = attack;
    s.releaseSeconds = release();
    s.levelDb = levelAboveMakeupDb - static_cast<double> (makeupBaseDb (ratioStep, decayStep));
    s.colour = colour;
    return s;
}

std::string bankName (int ratioStep, int decayStep, int family)
{
    return "R" + std::to_string (ratioStep + 1) + "A" + std::to_string (ratioStep == 0 ? 1 : decayStep + 1)
           + "_" + std::to_string (family) + "N";
}

namespace
{
constexpr int variantDecayStep = 2;

std::uint64_t seedFor (const std::string& name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char> (c)) * 1099511628211ull;
    return hash;
}

// Each recipe table lists the networks whose file in resources/ that recipe made: those
// it brought within their bars, and, for a setting no network has met the bars of, the
// best network reached (the below-bar record keeps its figures).

// Networks trained with a second seed, the same recipe from another starting point: their
// first seed missed a bar and the second met every bar (or came closer).
bool trainedWithSecondSeed (const std::string& name)
{
    static const std::set<std::string> names { "R2A1_44N", "R2A3_44N", "R3A1_96N", "R3A2_96N", "S_R4_C_44", "S_R4_C_48",
                                               "S_R4_L_48", "R2A5_44N", "F_R4_C_48", "S_R5_L_96", "S_R5_C_96",
                                               "R5A1_44N", "R4A1_44N", "S_R5_L_44" };
    return names.count (name) != 0;
}

// Bank networks whose refining stage backpropagates over several windows (the windows between
// updates are far shorter than the long release times): those whose run with the longer
// reach met every bar (or came closer).
int reachWindowsOf (const std::string& name)
{
    static const std::map<std::string, int> reaches { { "R3A1_44N", 4 }, { "R2A3_44N", 4 }, { "R2A4_44N", 4 }, { "R2A4_96N", 4 },
                                                      { "R2A6_48N", 8 }, { "R4A1_96N", 4 }, { "R3A2_44N", 4 },
                                                      { "R3A2_48N", 8 }, { "R3A3_96N", 8 }, { "R2A5_44N", 8 },
                                                      { "R4A1_48N", 8 }, { "R4A2_96N", 8 },
                                                      { "R3A3_44N", 8 }, { "R5A1_48N", 8 }, { "R5A1_44N", 8 },
                                                      { "R3A4_48N", 8 }, { "R4A1_44N", 8 },
                                                      { "R5A2_96N", 8 }, { "R2A6_44N", 8 }, { "R3A5_44N", 8 },
                                                      { "R5A3_48N", 8 }, { "R4A3_44N", 8 }, { "R3A4_44N", 8 } };
    const auto found = reaches.find (name);
    return found != reaches.end() ? found->second : 1;
}

// Bank networks trained with resting cells (their cell inputs have no bias, so silence
// leaves a cleared state where it is and a network starts after a reset as it would after
// silence): those whose run with them met every bar.
bool trainedWithRestingCells (const std::string& name)
{
    static const std::set<std::string> names { "R2A3_44N", "R2A4_48N", "R2A4_96N", "R4A1_96N", "R3A2_44N", "R3A2_48N",
                                               "R4A2_96N", "R5A1_48N", "R5A1_44N", "R3A4_48N", "R5A2_96N" };
    return names.count (name) != 0;
}

// Bank networks refined once more on material rich in long level steps (their static
// curves missed by a gain that settles slowly on sustained tones): those that then met
// every bar, with the percentage of long steps that did it. Half is the rule; a quarter
// where half cost too much ESR.
int steadyStepPercentOf (const std::string& name)
{
    static const std::map<std::string, int> percents { { "R2A3_48N", 50 }, { "R2A4_44N", 50 }, { "R2A4_96N", 50 },
                                                       { "R2A5_48N", 50 }, { "R2A6_48N", 50 }, { "R3A2_44N", 25 },
                                                       { "R2A5_44N", 50 } };
    const auto found = percents.find (name);
    return found != percents.end() ? found->second : 0;
}

// Networks refined last on material rich in loud mixes (their ESR at the highest drive
// missed), with the percentage of loud mixes that brought them within their bar or closer
// to it (of the scenes other than a bank network's long level steps).
int loudMixPercentOf (const std::string& name)
{
    static const std::map<std::string, int> percents { { "F_R4_C_48", 60 }, { "R3A3_44N", 60 }, { "F_R5_C_44", 60 },
                                                       { "F_R5_L_44", 60 }, { "F_R5_C_48", 60 }, { "F_R5_L_48", 60 },
                                                       { "S_R5_L_48", 60 }, { "R5A1_48N", 60 }, { "F_R5_C_96", 60 },
                                                       { "F_R5_L_96", 60 }, { "S_R5_L_96", 60 }, { "S_R5_C_96", 60 },
                                                       { "R5A1_44N", 60 }, { "R3A4_48N", 85 },
                                                       { "R4A1_44N", 100 }, { "R5A2_96N", 85 }, { "S_R5_C_44", 60 }, { "R4A2_44N", 85 },
                                                       { "R4A4_44N", 85 }, { "R5A3_48N", 85 }, { "R5A2_44N", 85 },
                                                       { "S_R5_L_44", 60 }, { "R4A3_96N", 85 }, { "R5A3_96N", 85 },
                                                       { "R5A2_48N", 85 } };
    const auto found = percents.find (name);
    return found != percents.end() ? found->second : 0;
}

// Bank networks trained with the detector hint in their first stage (a readout of the cells
// held to the reference detector's gain reduction): those that have not met their bars
// without it, with a weight of 3.
int hintWeightOf (const std::string& name)
{
    static const std::set<std::string> names {
        "R2A6_44N", "R3A4_44N", "R3A5_44N", "R3A6_44N", "R4A2_44N", "R4A3_44N", "R4A4_44N", "R4A5_44N", "R4A6_44N",
        "R5A2_44N", "R5A3_44N", "R5A4_44N", "R5A5_44N", "R5A6_44N",
        "R3A3_48N", "R3A5_48N", "R3A6_48N", "R4A2_48N", "R4A3_48N", "R4A4_48N", "R4A5_48N", "R4A6_48N",
        "R5A2_48N", "R5A3_48N", "R5A4_48N", "R5A5_48N", "R5A6_48N",
        "R2A5_96N", "R2A6_96N", "R3A4_96N", "R3A5_96N", "R3A6_96N", "R4A3_96N", "R4A4_96N", "R4A5_96N", "R4A6_96N",
        "R5A3_96N", "R5A4_96N", "R5A5_96N", "R5A6_96N" };
    return names.count (name) != 0 ? 3 : 0;
}

// Bank networks whose first stage from scratch runs longer than 60 epochs (its validation
// loss still falling fast at the 60th) and that came closer to their bars with it, with
// its epochs.
int firstStageEpochsOf (const std::string& name)
{
    static const std::map<std::string, int> epochs { { "R3A6_44N", 150 }, { "R4A6_44N", 150 }, { "R5A3_44N", 150 },
                                                     { "R5A4_44N", 150 }, { "R5A6_44N", 150 }, { "R3A5_48N", 150 },
                                                     { "R3A6_48N", 150 }, { "R4A2_48N", 150 }, { "R4A6_48N", 150 },
                                                     { "R5A2_48N", 150 }, { "R5A4_48N", 150 }, { "R5A5_48N", 150 } };
    const auto found = epochs.find (name);
    return found != epochs.end() ? found->second : 0;
}

// The first seed comes from the name alone; a second seed from the name and its run.
void chooseSeed (NetworkSpec& spec)
{
    spec.seedRun = trainedWithSecondSeed (spec.name) ? 2 : 1;
    spec.seed = seedFor (spec.seedRun == 1 ? spec.name : spec.name + "/2");
}

NetworkSpec bankSpec (int ratioStep, int decayStep, int family)
{
    NetworkSpec spec;
    spec.name = bankName (ratioStep, decayStep, family);
    spec.family = family;
    spec.ratioStep = ratioStep;
    spec.decayStep = ratioStep == 0 ? 0 : decayStep;
    chooseSeed (spec);
    spec.reachWindows = reachWindowsOf (spec.name);
    spec.restingCells = trainedWithRestingCells (spec.name);
    spec.steadyStepPercent = steadyStepPercentOf (spec.name);
    spec.loudMixPercent = loudMixPercentOf (spec.name);
    spec.hintWeight = hintWeightOf (spec.name);
    spec.firstStageEpochs = firstStageEpochsOf (spec.name);

    // No parent: a bank network fine-tuned from its neighbour kept part of the neighbour's
    // errors, so each one starts from scratch on its own setting.
    return spec;
}

// F, S networks trained from scratch like the bank after their fine-tuning from the bank
// network missed: those that then met their bar (some with a second seed) or came closer.
bool variantTrainedFromScratch (const std::string& name)
{
    static const std::set<std::string> names { "S_R3_C_44", "S_R3_C_48", "S_R4_C_44", "S_R4_C_48", "S_R4_L_44", "S_R5_C_48",
                                               "S_R4_L_48", "S_R4_C_96", "S_R5_L_48", "S_R5_C_44", "S_R5_L_44" };
    return names.count (name) != 0;
}

NetworkSpec variantSpec (char attackLetter, int ratioStep, bool colour, int family)
{
    NetworkSpec spec;
    spec.name = std::string (1, attackLetter) + "_R" + std::to_string (ratioStep + 1) + "_" + (colour ? "L" : "C")
                + "_" + std::to_string (family);
    spec.family = family;
    spec.ratioStep = ratioStep;
    spec.decayStep = variantDecayStep;
    spec.attack = attackLetter == 'F' ? fastAttackSeconds : slowAttackSeconds;
    spec.colour = colour;
    spec.bank = false;
    chooseSeed (spec);
    spec.scratchRun = variantTrainedFromScratch (spec.name);
    spec.loudMixPercent = loudMixPercentOf (spec.name);
    if (! spec.scratchRun)
        spec.parent = bankName (ratioStep, variantDecayStep, family);
    return spec;
}

std::vector<NetworkSpec> makeCatalogue()
{
    std::vector<NetworkSpec> list;
    for (const int family : { 44, 48, 96 })
    {
        list.push_back (bankSpec (0, 0, family));
        for (int r = 1; r < ratioSteps; ++r)
            for (int a = 0; a < decaySteps; ++a)
                list.push_back (bankSpec (r, a, family));
    }

    auto addVariants = [&list] (int family, bool withSeedRun)
    {
        for (const char attackLetter : { 'F', 'S' })
        {
            for (int r = 0; r < ratioSteps; ++r)
            {
                if (withSeedRun && attackLetter == 'F' && r == 1)
                {
                    // The R2A2 setting at 96 kHz trained again from scratch with another seed.
                    NetworkSpec spec = bankSpec (1, 1, 96);
                    spec.name = "T_R2A2_96";
                    spec.bank = false;
                    spec.seed = seedFor (spec.name);
                    list.push_back (spec);
                }
                list.push_back (variantSpec (attackLetter, r, false, family));
                list.push_back (variantSpec (attackLetter, r, true, family));
            }
        }
    };
    addVariants (96, true);
    addVariants (44, false);
    addVariants (48, false);
    return list;
}
} // namespace

const std::vector<NetworkSpec>& catalogue()
{
    static const std::vector<NetworkSpec> list = makeCatalogue();
    return list;
}

const NetworkSpec* findNetwork (const std::string& name)
{
    for (const auto& spec : catalogue())
        if (spec.name == name)
            return &spec;
    return nullptr;
}

std::vector<const NetworkSpec*> trainingOrder()
{
    // Bank first, family by family, then the others; within a group by the length of the
    // chain of parents, so every network comes after its parent.
    auto depth = [] (const NetworkSpec& spec)
    {
        int steps = 0;
        for (const NetworkSpec* s = &spec; s != nullptr && ! s->parent.empty(); s = findNetwork (s->parent))
            ++steps;
        return steps;
    };

    std::vector<const NetworkSpec*> order;
    for (const bool bank : { true, false })
    {
        for (const int family : { 44, 48, 96 })
        {
            std::vector<const NetworkSpec*> group;
            for (const auto& spec : catalogue())
                if (spec.bank == bank && spec.family == family)
                    group.push_back (&spec);

            std::stable_sort (group.begin(), group.end(),
                              [&depth] (const NetworkSpec* a, const NetworkSpec* b) { return depth (*a) < depth (*b); });
            order.insert (order.end(), group.begin(), group.end());
        }
    }
    return order;
}
} // namespace networkbank
