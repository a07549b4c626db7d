#pragma once

// Reaches into the processor's internal state for tests, and small helpers to build,
// prepare and drive a processor the way a host does.

#include "processor/GuipluginAudioProcessor.h"

#include <memory>

struct ProcessorTestAccess
{
    GuipluginAudioProcessor& p;

    bool prepared() const { return p.prepared; }
    bool modelSelected() const { return p.modelSelected; }
    int oversamplingFactor() const { return p.oversamplingFactor; }
    const LstmModel* currentLeft() const { return p.currentLeftModel; }
    const LstmModel* currentRight() const { return p.currentRightModel; }
    const LstmModel* pendingLeft() const { return p.pendingLeftModel; }
    const LstmModel* pendingRight() const { return p.pendingRightModel; }
    LstmModel* leftSlot (int slot) { return &p.leftModels[slot]; }
    LstmModel* rightSlot (int slot) { return &p.rightModels[slot]; }

    // The slot index of a model pointer into the left bank, or -1 for none.
    int slotOf (const LstmModel* model) const { return model == nullptr ? -1 : static_cast<int> (model - p.leftModels); }
    int currentSlot() const { return slotOf (p.currentLeftModel); }
    int pendingSlot() const { return slotOf (p.pendingLeftModel); }

    const PeakEnvelopeFollower* leftPeakFollower() const { return p.leftPeakFollower.get(); }
    AutoGainTracker& tracker() { return p.autoGainTracker; }
    float lastReductionTarget() const { return p.lastReductionTarget; }
    void setLastReductionTarget (float v) { p.lastReductionTarget = v; }
    float gainReductionExponent() const { return p.gainReductionExponent; }
    void setGainReductionExponent (float v) { p.gainReductionExponent = v; }
    void setChainLevels (float in, float out) { p.chainInputRms = in; p.chainOutputRms = out; }

    const FirstOrderTptFilter& eqHighPass() const { return p.eqHighPass; }
    const FirstOrderTptFilter& eqLowPass() const { return p.eqLowPass; }
    const LowShelfFilter& lowShelf() const { return p.lowShelf; }
    const HighShelfFilter& highShelf() const { return p.highShelf; }

    // Runs the block's gain-reduction update for a Ratio value; returns the published value.
    float updateGainReduction (float ratio)
    {
        p.lastReductionStep = p.updateGainReduction (ratio);
        return p.gainReductionLevel.load();
    }
    float stepGainReduction()
    {
        p.stepGainReduction (p.lastReductionStep);
        return p.gainReductionLevel.load();
    }

    void applySwitchStep (juce::AudioBuffer<float>& block) { p.applySwitchStep (block); }
    void checkModelChoice (bool ultra, float ratio, float decay) { p.checkModelChoice (ultra, ratio, decay); }
};

// Sets a parameter to a plain (not normalised) value, as host automation does.
void setParameter (juce::AudioProcessor& processor, const juce::String& id, float value);

// A processor as a host makes it: through the factory, with the given layout, prepared.
std::unique_ptr<GuipluginAudioProcessor> makeProcessor();
void prepare (GuipluginAudioProcessor& processor, double sampleRate, int blockSize, int channels = 2);

// Processes a buffer in blocks of blockSize, in place.
void processInBlocks (GuipluginAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize);
