#pragma once

#include "engine/LstmModel.h"
#include "processor/EqualiserFilters.h"
#include "processor/LevelFollowers.h"
#include "processor/MakeupGain.h"
#include "processor/WholeSampleDelay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

class ProcessorPresetManager;

// The plug-in's processor: the 21 parameters and their state, preparation for a sample
// rate, the per-block signal chain around the network pair, the model switch sequence,
// the values published for the editor, and the host state blob.
class GuipluginAudioProcessor : public juce::AudioProcessor,
                                public juce::ValueTree::Listener
{
public:
    GuipluginAudioProcessor();
    ~GuipluginAudioProcessor() override;

    const juce::String getName() const override { return "Vesmor"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The processor never listens to a tree; this override exists only as the base's.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    juce::AudioProcessorValueTreeState& getValueTreeState() { return *valueTreeState; }
    ProcessorPresetManager& getPresetManager() { return *presetManager; }
    void editorClosing() {}

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // The family base slot for a sample rate and Ultra Mode, or -1 when the rate has none.
    static int familyBase (double sampleRate, bool ultraMode) noexcept;

    // The slot of a network within its family, or -1 for a Ratio that is not a step.
    static int slotInFamily (float ratio, float decay) noexcept;

    // Published for the editor's displays; written by atomic exchange.
    std::atomic<float> gainReductionLevel { 0.0f };

private:
    float lastReductionTarget = 1.0f;

public:
    std::atomic<float> leftMeterLevels[2] { { 0.0f }, { 0.0f } };
    std::atomic<float> rightMeterLevels[2] { { 0.0f }, { 0.0f } };

private:
    FirstOrderTptFilter eqLowPass;
    FirstOrderTptFilter eqHighPass;

    // The network bank: the same 75 networks in both arrays, one running state per channel.
    LstmModel leftModels[100];
    LstmModel rightModels[100];

    bool modelTakesParameter = false;

public:
    // Blocks left in a model switch; the editor's switch handlers store 12.
    std::atomic<int> switchCountdown { 0 };

private:
    bool modelSelected = false;
    std::unique_ptr<juce::AudioProcessorValueTreeState> valueTreeState;
    std::unique_ptr<ProcessorPresetManager> presetManager;
    std::unique_ptr<PeakEnvelopeFollower> leftPeakFollower;
    std::unique_ptr<PeakEnvelopeFollower> rightPeakFollower;
    SlidingRmsWindow leftRmsWindow;
    SlidingRmsWindow rightRmsWindow;

    LstmModel* currentLeftModel = nullptr;
    LstmModel* currentRightModel = nullptr;
    LstmModel* pendingLeftModel = nullptr;
    LstmModel* pendingRightModel = nullptr;

    using FixedFilter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    FixedFilter fixedHighPass, fixedLowPass;

    juce::dsp::Gain<float> driveGain, inputTrimGain, outputTrimGain, dryGain, wetGain, outputLevelGain, makeupGain;

    LowShelfFilter lowShelf;
    HighShelfFilter highShelf;

    bool modelChoiceChanged = true;
    bool lastUltraMode = false;
    int lastDecayStep = 0;
    int lastRatioStep = 0;

    float lowShelfResonance = 0.1f, highShelfResonance = 0.1f;

    int oversamplingFactor = 1;
    std::unique_ptr<juce::dsp::Oversampling<float>> mainOversampler, dryOversampler;

    bool prepared = false;

    juce::AudioBuffer<float> dryBuffer;

    juce::SmoothedValue<float> highShelfGainSmoother, lowShelfGainSmoother, highShelfFrequencySmoother, lowShelfFrequencySmoother;
    juce::SmoothedValue<float> gainReductionSmoother;

    float gainReductionExponent = 0.0f;
    float chainInputRms = 0.0f, chainOutputRms = 0.0f;

    AutoGainTracker autoGainTracker;

    // The parameters' current values, read once per block.
    std::atomic<float>* outputTrimValue = nullptr;
    std::atomic<float>* inputTrimValue = nullptr;
    std::atomic<float>* dryMixValue = nullptr;
    std::atomic<float>* driveValue = nullptr;
    std::atomic<float>* outputLevelValue = nullptr;
    std::atomic<float>* ratioValue = nullptr;
    std::atomic<float>* decayValue = nullptr;
    std::atomic<float>* lowPassValue = nullptr;
    std::atomic<float>* highPassValue = nullptr;
    std::atomic<float>* lowShelfGainValue = nullptr;
    std::atomic<float>* highShelfGainValue = nullptr;
    std::atomic<float>* lowShelfFrequencyValue = nullptr;
    std::atomic<float>* highShelfFrequencyValue = nullptr;
    std::atomic<float>* powerValue = nullptr;
    std::atomic<float>* ultraValue = nullptr;
    std::atomic<float>* lowShelfSwitchValue = nullptr;
    std::atomic<float>* highShelfSwitchValue = nullptr;
    std::atomic<float>* attackValue = nullptr;
    std::atomic<float>* autoGainValue = nullptr;
    std::atomic<float>* prePostValue = nullptr;
    std::atomic<float>* hammerModeValue = nullptr;

    // Storage beyond the specified members: the block as it arrived (the tracker's input
    // side), and the whole-sample delays that keep both paths at the reported latency
    // while the oversamplers are not in use.
    juce::AudioBuffer<float> inputCopyBuffer;
    WholeSampleDelay mainLatencyDelay, dryLatencyDelay;
    int preparedBlockSize = 0;

    // The values of one block, loaded once at its start.
    struct BlockParameters
    {
        float inputTrim, outputTrim, dryMix, drive, outputLevel, ratio, decay;
        float lowPass, highPass, lowShelfGain, highShelfGain, lowShelfFrequency, highShelfFrequency;
        bool power, ultra, lowShelfOn, highShelfOn, attack, autoGain, prePost, hammerMode;
    };

    // Formed once per powered block.
    struct BlockValues
    {
        float inputGain, effectiveDrive, outputLevel, wetGain, dryGain, outputTrimGain;
        float lowShelfGain, highShelfGain;
        MakeupConstants makeup;
    };

    // The gain-reduction level and target of the block, kept for its second step.
    struct ReductionStep
    {
        double decibels = 0.0;
        float target = 1.0f;
    };

    ReductionStep lastReductionStep;
    BlockParameters parameterDefaults {};

    BlockParameters loadParameters() const noexcept;
    BlockValues deriveValues (const BlockParameters& p) noexcept;
    void loadModelBank();
    juce::File getPresetFolder();
    void choosePair (int slot) noexcept;

    void checkModelChoice (bool ultraMode, float ratio, float decay) noexcept;
    void applySwitchStep (juce::AudioBuffer<float>& block) noexcept;
    void passThroughAligned (juce::AudioBuffer<float>& buffer, const BlockParameters& p) noexcept;
    void runNetworkStage (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dry,
                          const BlockParameters& p, const BlockValues& v) noexcept;
    void runEqualiser (juce::AudioBuffer<float>& block, const BlockParameters& p, const BlockValues& v) noexcept;
    ReductionStep updateGainReduction (float ratio) noexcept;
    void stepGainReduction (ReductionStep step) noexcept;
    void publishGainReduction() noexcept;
    float computeMakeupGain (const BlockParameters& p, const BlockValues& v) const noexcept;
    void updateMeters (const juce::AudioBuffer<float>& block) noexcept;
    float averageRms (const juce::AudioBuffer<float>& block) const noexcept;

    // Tests reach the internal state through this.
    friend struct ProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuipluginAudioProcessor)
};
