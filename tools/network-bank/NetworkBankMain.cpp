// The network bank's command-line tool.
//
//   network-bank train    [--threads N] [--work DIR] [--only NAME,...] [--bank]
//       Trains every network (or the named ones), each after its parent and several side
//       by side on N threads in all, into DIR (default build-networks/training): a
//       checkpoint after every epoch of every stage, and NAME.json when the network is
//       done. Run it again to resume.
//   network-bank publish  [--threads N] [--work DIR] [--resources DIR] [--only NAME,...] [--best]
//       Evaluates the finished networks in the work folder and copies each one that meets
//       its bar into resources/. With --best, a network that misses its bar is copied too
//       where resources/ has no network of that name that meets it and the new one comes
//       closer to the bars than the one there: its figures go into the below-bar record
//       beside the networks (resources/below-bar.json).
//   network-bank evaluate [--threads N] [--resources DIR] [--docs DIR] [--quick] [--only NAME,...]
//       Evaluates the network files in resources/ and writes the figures table and the
//       plots into docs/network-bank/.

#include "BelowBarRecord.h"
#include "Evaluation.h"
#include "NetworkCatalogue.h"
#include "NetworkFile.h"
#include "Trainer.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

using namespace networkbank;

namespace
{
struct Arguments
{
    std::string command;
    int threads = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
    std::string work = "build-networks/training";
    std::string resources = "resources";
    std::string docs = "docs/network-bank";
    std::set<std::string> only;
    bool bankOnly = false, quick = false, best = false;
};

bool parseArguments (int argc, char** argv, Arguments& a)
{
    if (argc < 2)
        return false;
    a.command = argv[1];
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto value = [&] () -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--threads")
            a.threads = std::max (1, std::atoi (value().c_str()));
        else if (arg == "--work")
            a.work = value();
        else if (arg == "--resources")
            a.resources = value();
        else if (arg == "--docs")
            a.docs = value();
        else if (arg == "--bank")
            a.bankOnly = true;
        else if (arg == "--quick")
            a.quick = true;
        else if (arg == "--best")
            a.best = true;
        else if (arg == "--only")
        {
            std::stringstream names (value());
            for (std::string name; std::getline (names, name, ',');)
            {
                if (findNetwork (name) == nullptr)
                {
                    std::fprintf (stderr, "no network is called %s\n", name.c_str());
                    return false;
                }
                a.only.insert (name);
            }
        }
        else
        {
            std::fprintf (stderr, "unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return a.command == "train" || a.command == "publish" || a.command == "evaluate";
}

bool selected (const Arguments& a, const NetworkSpec& spec)
{
    return (a.only.empty() || a.only.count (spec.name) != 0) && (! a.bankOnly || spec.bank);
}

juce::File fileIn (const std::string& folder, const std::string& name)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (name);
}

// A finished network's file in a training folder.
std::string trainedFileName (const NetworkSpec& spec)
{
    return spec.workStem() + ".json";
}

std::string duration (double seconds)
{
    const long s = static_cast<long> (seconds);
    char text[32];
    std::snprintf (text, sizeof (text), "%ldh%02ldm%02lds", s / 3600, (s / 60) % 60, s % 60);
    return text;
}

// One stage of a network's training and its files in the training folder: the checkpoint
// is the stem with the stage's number, the result the stem's own JSON file except for the
// shared first stage, whose result is named after the stage.
struct Stage
{
    TrainingOptions options;
    std::string stem, result;
};

// A last, loud stage where the catalogue asks for it: the refining stage again, up to 60
// epochs, on material in which the catalogue's share of the scenes are loud mixes of drums
// and bass, as loud as the highest drive makes program material. A bank network, held to
// its static curve too, keeps a quarter of its scenes long level steps, and the share is
// of the others.
void addLoudStage (std::vector<Stage>& plan, const NetworkSpec& spec, const TrainingOptions& refine)
{
    if (spec.loudMixPercent == 0)
        return;
    TrainingOptions loud = refine;
    loud.stage = 3;
    loud.epochs = 60;
    loud.loudMixShare = spec.loudMixPercent / 100.0;
    loud.longStepShare = spec.bank ? 0.25 : 0.0;
    plan.push_back ({ loud, spec.workStem(), spec.workStem() + ".json" });
}

// The stages a network is trained in. From scratch: many epochs of long sequences at a
// high learning rate with short windows (many updates), then longer windows at a lower
// rate, which the release times need. From a trained network: the second kind only, with
// a small batch (one chunk of the widest kernel). Refining sequences hold at least eight
// release times. Where the catalogue asks for it, a last steady stage continues the
// refining one at half its rate on material in which the catalogue's share of the scenes
// (usually half) are long level steps.
std::vector<Stage> planFor (const NetworkSpec& spec)
{
    TrainingOptions refine;
    refine.sequenceSeconds = std::clamp (8.0 * spec.release(), 4.0, 10.0);
    refine.window = 4096;
    refine.learningRate = 5e-4;
    refine.batch = 16;
    refine.epochs = 30;

    std::vector<Stage> plan;
    if (! spec.parent.empty())
    {
        plan.push_back ({ refine, spec.refineStem(), spec.refineStem() + ".json" });
        addLoudStage (plan, spec, refine);
        return plan;
    }

    // The detector hint shapes the first stage from scratch; the later ones tune the output alone.
    TrainingOptions first;
    first.hintWeight = spec.hintWeight;
    first.sequenceSeconds = 10.0;
    first.window = 2048;
    first.learningRate = 2e-3;
    first.batch = 32;
    first.epochs = spec.firstStageEpochs > 0 ? spec.firstStageEpochs : 60;
    refine.stage = 1;
    refine.batch = 32;
    refine.epochs = spec.reachWindows > 1 ? 80 : 40; // the longer reach keeps improving longer
    refine.reachWindows = spec.reachWindows;
    plan.push_back ({ first, spec.seedStem(), spec.seedStem() + ".stage1.json" });
    plan.push_back ({ refine, spec.refineStem(), spec.refineStem() + ".json" });

    if (spec.steadyStepPercent > 0)
    {
        TrainingOptions steady = refine;
        steady.stage = 2;
        steady.learningRate = 2.5e-4;
        steady.epochs = 30;
        steady.sequenceSeconds = 10.0;
        steady.longStepShare = spec.steadyStepPercent / 100.0;
        plan.push_back ({ steady, spec.steadyStem(), spec.steadyStem() + ".json" });
    }
    addLoudStage (plan, spec, refine);
    return plan;
}

// Trains one network through its stages; false when its parent is missing.
bool trainNetwork (const NetworkSpec& spec, const juce::File& work, int threads, const std::string& tag,
                   std::chrono::steady_clock::time_point started)
{
    const auto plan = planFor (spec);
    juce::File start = spec.parent.empty() ? juce::File() : work.getChildFile (trainedFileName (*findNetwork (spec.parent)));
    WorkerPool pool (threads);

    for (size_t stage = 0; stage < plan.size(); ++stage)
    {
        const TrainingOptions& options = plan[stage].options;
        const juce::File result = work.getChildFile (plan[stage].result);
        const std::string checkpoint = work.getChildFile (plan[stage].stem + ".stage" + std::to_string (stage + 1) + ".checkpoint")
                                           .getFullPathName().toStdString();
        if (result.existsAsFile())
        {
            start = result;
            continue;
        }

        Trainer trainer (spec, options, pool);
        if (! trainer.loadCheckpoint (checkpoint) && start != juce::File())
        {
            if (! start.existsAsFile())
            {
                std::printf ("%s %s: %s has not been trained; skipped\n", tag.c_str(), spec.name.c_str(),
                             start.getFileName().toRawUTF8());
                return false;
            }
            trainer.setParameters (fromNetworkWeights (parseNetworkFile (start.loadFileAsString().toStdString())));
        }

        while (! trainer.finished())
        {
            const auto r = trainer.runEpoch();
            trainer.saveCheckpoint (checkpoint);
            const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
            std::printf ("%s %-10s stage %zu/%zu epoch %3d/%d  train %.5f  validation %.5f  best %.5f  rate %.1e  "
                         "%.2f M steps/s (%s)  %s\n",
                         tag.c_str(), spec.name.c_str(), stage + 1, plan.size(), r.epoch, options.epochs, r.trainingLoss,
                         r.validationLoss, r.bestValidationLoss, r.learningRate, r.stepsPerSecond / 1e6,
                         trainer.kernelInUse().name, duration (elapsed).c_str());
            std::fflush (stdout);
        }

        if (! result.replaceWithText (networkFileText (toNetworkWeights (trainer.bestParameters()))))
            throw std::runtime_error ("cannot write " + result.getFullPathName().toStdString());
        start = result;
    }
    std::printf ("%s %s done\n", tag.c_str(), spec.name.c_str());
    std::fflush (stdout);
    return true;
}

// Runs the networks' trainings side by side, each on as many threads as its batch has
// chunks, starting a network once its parent is done; within those rules, in training
// order.
int train (const Arguments& a)
{
    const juce::File work = juce::File::getCurrentWorkingDirectory().getChildFile (a.work);
    work.createDirectory();
    const auto started = std::chrono::steady_clock::now();
    const int lanes = selectKernel().lanes;

    std::vector<const NetworkSpec*> pending;
    std::set<std::string> inRun;
    for (const auto* spec : trainingOrder())
    {
        if (selected (a, *spec))
        {
            pending.push_back (spec);
            inRun.insert (spec->name);
        }
    }
    const size_t total = pending.size();

    std::mutex mutex;
    std::condition_variable finishedOne;
    std::set<std::string> failed;
    std::vector<std::thread> running;
    int freeThreads = a.threads, active = 0, failures = 0;
    size_t launched = 0;

    auto threadsFor = [&] (const NetworkSpec& spec)
    {
        int widest = 0;
        for (const auto& stage : planFor (spec))
            widest = std::max (widest, stage.options.batch / lanes);
        return std::clamp (widest, 1, a.threads);
    };
    // A parent outside this run is not waited for (trainNetwork reports it if missing).
    auto parentDone = [&] (const NetworkSpec& spec)
    {
        return spec.parent.empty() || inRun.count (spec.parent) == 0
               || work.getChildFile (trainedFileName (*findNetwork (spec.parent))).existsAsFile();
    };

    std::unique_lock<std::mutex> lock (mutex);
    while (! pending.empty() || active > 0)
    {
        for (auto it = pending.begin(); it != pending.end();)
        {
            const NetworkSpec& spec = **it;
            if (failed.count (spec.parent) != 0)
            {
                std::printf ("%s is skipped: its parent %s failed\n", spec.name.c_str(), spec.parent.c_str());
                failed.insert (spec.name);
                ++failures;
                it = pending.erase (it);
                continue;
            }
            const int threads = threadsFor (spec);
            if (! parentDone (spec) || threads > freeThreads)
            {
                ++it;
                continue;
            }

            freeThreads -= threads;
            ++active;
            const std::string tag = "[" + std::to_string (++launched) + "/" + std::to_string (total) + "]";
            running.emplace_back ([&, &spec = spec, threads, tag]
            {
                bool ok = false;
                try
                {
                    ok = trainNetwork (spec, work, threads, tag, started);
                }
                catch (const std::exception& e)
                {
                    std::printf ("%s %s failed: %s\n", tag.c_str(), spec.name.c_str(), e.what());
                }
                std::lock_guard<std::mutex> guard (mutex);
                if (! ok)
                {
                    failed.insert (spec.name);
                    ++failures;
                }
                freeThreads += threads;
                --active;
                finishedOne.notify_all();
            });
            it = pending.erase (it);
        }

        if (active > 0)
            finishedOne.wait (lock);
    }
    lock.unlock();
    for (auto& t : running)
        t.join();
    return failures == 0 ? 0 : 1;
}

std::string summary (const NetworkFigures& f)
{
    char text[200];
    std::snprintf (text, sizeof (text), "%-10s ESR %.3f / %.3f / %.3f %%  static %.2f dB  release %+.1f %%  %s", f.name.c_str(),
                   f.esr[0] * 100.0, f.esr[1] * 100.0, f.esr[2] * 100.0, f.staticWorstDb, f.releaseError * 100.0,
                   f.passes() ? "passes" : "MISSES ITS BAR");
    return text;
}

// Evaluates every selected network whose file is in the folder, in catalogue order: a
// training folder's files under their work stems, resources/ under their names.
std::vector<NetworkFigures> evaluateFolder (const Arguments& a, const std::string& folder, bool trainingFolder,
                                            const EvaluationOptions& options)
{
    auto fileFor = [&] (const NetworkSpec& spec)
    { return fileIn (folder, trainingFolder ? trainedFileName (spec) : spec.name + ".json"); };

    std::vector<const NetworkSpec*> present;
    for (const auto& spec : catalogue())
        if (selected (a, spec) && fileFor (spec).existsAsFile())
            present.push_back (&spec);

    std::vector<NetworkFigures> figures (present.size());
    WorkerPool pool (a.threads);
    pool.parallelFor (static_cast<int> (present.size()), [&] (int i)
    {
        const auto& spec = *present[size_t (i)];
        figures[size_t (i)] = evaluateNetwork (spec, fileFor (spec).loadFileAsString().toStdString(), options);
    });
    return figures;
}

int publish (const Arguments& a)
{
    const std::string recordPath = fileIn (a.resources, belowBarRecordName).getFullPathName().toStdString();
    auto record = readBelowBarRecord (recordPath);
    bool recordChanged = false;
    int published = 0, belowBar = 0;
    for (const auto& f : evaluateFolder (a, a.work, true, EvaluationOptions::full()))
    {
        std::printf ("%s\n", summary (f).c_str());
        const auto& spec = *findNetwork (f.name);
        const auto target = fileIn (a.resources, f.name + ".json");
        if (! f.passes())
        {
            // Never over a network that meets its bar, nor over one that comes as close.
            const auto there = record.find (f.name);
            const bool passingThere = target.existsAsFile() && there == record.end();
            if (! a.best || passingThere
                || (there != record.end() && ! closerToBars (RecordedFigures::of (f), there->second, barsFor (spec))))
                continue;
        }
        const auto source = fileIn (a.work, trainedFileName (spec));
        if (! source.copyFileTo (target))
        {
            std::fprintf (stderr, "cannot copy %s\n", target.getFullPathName().toRawUTF8());
            return 1;
        }
        if (f.passes())
        {
            recordChanged |= record.erase (f.name) != 0;
            ++published;
        }
        else
        {
            record[f.name] = RecordedFigures::of (f);
            recordChanged = true;
            ++belowBar;
        }
    }
    if (recordChanged)
        writeBelowBarRecord (record, recordPath);
    std::printf ("%d networks published that meet their bars, %d below them\n", published, belowBar);
    return 0;
}

int evaluate (const Arguments& a)
{
    const auto options = a.quick ? EvaluationOptions::quick() : EvaluationOptions::full();
    const auto figures = evaluateFolder (a, a.resources, false, options);
    const auto record = readBelowBarRecord (fileIn (a.resources, belowBarRecordName).getFullPathName().toStdString());
    std::map<std::string, const NetworkFigures*> byName;
    int misses = 0, unrecorded = 0;
    for (const auto& f : figures)
    {
        std::printf ("%s\n", summary (f).c_str());
        byName[f.name] = &f;
        misses += f.passes() ? 0 : 1;
        unrecorded += f.passes() || record.count (f.name) != 0 ? 0 : 1;
    }

    const juce::File docs = juce::File::getCurrentWorkingDirectory().getChildFile (a.docs);
    docs.createDirectory();
    writeFiguresTable (figures, docs.getChildFile ("figures.md").getFullPathName().toStdString());

    // One sheet per family for the bank (Ratio steps in rows, Decay Time steps in
    // columns) and one per family for the other networks.
    for (const int family : { 44, 48, 96 })
    {
        for (const bool bank : { true, false })
        {
            std::vector<NetworkFigures> sheet;
            for (const auto& spec : catalogue())
            {
                if (spec.family != family || spec.bank != bank)
                    continue;
                const auto found = byName.find (spec.name);
                sheet.push_back (found != byName.end() ? *found->second : NetworkFigures {});
                if (bank && spec.ratioStep == 0)
                    sheet.resize (sheet.size() + 5); // R1A1 alone on the first row
            }
            const std::string title = (bank ? "Bank networks, " : "Other networks, ") + std::to_string (family)
                                      + (family == 44 ? ".1" : "") + " kHz family: static curve and release after a 20 dB drop";
            const std::string name = std::string (bank ? "bank-" : "others-") + std::to_string (family) + ".png";
            writeSheet (sheet, title, docs.getChildFile (name).getFullPathName().toStdString());
        }
    }
    std::printf ("%zu networks evaluated, %d miss their bar, %d of them not in the below-bar record\n", figures.size(),
                 misses, unrecorded);
    return unrecorded == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    Arguments arguments;
    if (! parseArguments (argc, argv, arguments))
    {
        std::fprintf (stderr, "usage: network-bank train|publish|evaluate [--threads N] [--work DIR] [--resources DIR] "
                              "[--docs DIR] [--only NAME,...] [--bank] [--quick] [--best]\n");
        return 2;
    }

    // Fonts for the plots need JUCE's message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        if (arguments.command == "train")
            return train (arguments);
        if (arguments.command == "publish")
            return publish (arguments);
        return evaluate (arguments);
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "network-bank: %s\n", e.what());
        return 1;
    }
}
