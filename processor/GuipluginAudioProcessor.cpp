/*
 * Runs audio blocks through a pair of network models and an equaliser, in either order, then
 * blends the result with a delayed dry copy and updates the meters. prepareToPlay sizes the
 * buffers and delays and arms the processing; until then processBlock leaves the audio untouched.
 * A processed block works from one snapshot of the parameters, from which deriveValues computes
 * the gains that later stages share. A change of model is spread over twelve blocks:
 * checkModelChoice picks the pending pair, and applySwitchStep fades the sound around the swap.
 * The parameter state tree is what hosts and preset files store.
 */
#include "GuipluginAudioProcessor.h"

#include "editor/GuipluginAudioProcessorEditor.h"
#include "presets/ProcessorPresetManager.h"
#include "presets/StateBlob.h"
#include "processor/ModelBank.h"

#include <cmath>
#include <sys/stat.h>

namespace
{
// A null pointer reads as 0. That is a finite number, so finiteValueOf passes it on instead of
// using its fallback.
float valueOf (const std::atomic<float>* value) noexcept
{
    return value != nullptr ? value->load() : 0.0f;
}

// A host can hand a parameter a value that is not a number; the block then uses the
// parameter's default rather than let it into the filters and the networks' state.
float finiteValueOf (const std::atomic<float>* value, float fallback) noexcept
{
    const float v = valueOf (value);
    return std::isfinite (v) ? v : fallback;
}

bool isOn (const std::atomic<float>* value, bool fallback) noexcept
{
    return finiteValueOf (value, fallback ? 1.0f : 0.0f) != 0.0f;
}

// Samples beyond any real signal (+180 dBFS) or not finite at all would poison the
// networks, filters, smoothers and the make-up tracker; they count as silence.
void silenceUnusableSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    constexpr float limit = 1.0e9f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        // The comparison is negated because NaN fails every comparison: written as "greater than
        // limit", the test would let NaN through.
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (! (std::abs (samples[n]) <= limit))
                samples[n] = 0.0f;
    }
}

// juce::dsp::Gain keeps a ramp's gains on the stack for the whole block; long blocks go
// through it in pieces, with the same result.
void processGain (juce::dsp::Gain<float>& gain, juce::dsp::AudioBlock<float> block) noexcept
{
    // A block of 10000 samples goes through as 4096, 4096 and 1808. The gain object carries its
    // ramp from one piece to the next.
    constexpr size_t piece = 4096;
    for (size_t start = 0; start < block.getNumSamples(); start += piece)
    {
        auto part = block.getSubBlock (start, std::min (piece, block.getNumSamples() - start));
        gain.process (juce::dsp::ProcessContextReplacing<float> (part));
    }
}

// The equaliser's frequencies must stay below half the sample rate, where the
// trapezoidal designs turn unstable. At the usual rates every knob position is far
// below this limit.
float belowNyquist (float frequency, double sampleRate) noexcept
{
    // At 44.1 kHz the limit is 21609 Hz, above the low-pass knob's top of 20000 Hz. At 22.05 kHz
    // it is 10804.5 Hz, and a high shelf set to 12000 Hz is held there.
    return std::min (frequency, static_cast<float> (0.49 * sampleRate));
}

// First model slot of each family, in the order the families are stored in the resources.
// familyBase returns the same three numbers, so both have to change together. The 96 kHz family
// starts at 40 and must end before 70, where the 48 kHz family begins.
constexpr int familyBases[3] = { 0, 70, 40 }; // 44.1 kHz, 48 kHz, 96 kHz
} // namespace

GuipluginAudioProcessor::GuipluginAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    loadModelBank();

    // The state has to exist before the preset manager is built: the manager's constructor sets
    // two properties on it and, when the "Default" preset is missing, saves one through
    // getStateInformation.
    valueTreeState = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, juce::Identifier ("VESMOR"),
                                                                           createParameterLayout());

    presetManager = std::make_unique<ProcessorPresetManager> (*this, valueTreeState.get(), getPresetFolder(), ".rcp");

    // Looks up each value once, so that the audio code reads plain atomics instead of searching by
    // name. An id that is not in createParameterLayout gives a null pointer, which valueOf reads
    // as 0.
    const auto pointer = [this] (const char* id) { return valueTreeState->getRawParameterValue (id); };
    outputTrimValue = pointer ("outtrimKnob");
    inputTrimValue = pointer ("intrimKnob");
    dryMixValue = pointer ("drymixKnob");
    driveValue = pointer ("driveKnob");
    outputLevelValue = pointer ("outPKnob");
    ratioValue = pointer ("RatioKnob");
    decayValue = pointer ("DecayKnob");
    lowPassValue = pointer ("lpKnob");
    highPassValue = pointer ("hpKnob");
    lowShelfGainValue = pointer ("LFKnob");
    highShelfGainValue = pointer ("HFKnob");
    lowShelfFrequencyValue = pointer ("LFFreqKnob");
    highShelfFrequencyValue = pointer ("HFFreqKnob");
    powerValue = pointer ("powerButton");
    ultraValue = pointer ("ultraButton");
    lowShelfSwitchValue = pointer ("LFButton");
    highShelfSwitchValue = pointer ("HFButton");
    attackValue = pointer ("ATKButton");
    autoGainValue = pointer ("AGButton");
    prePostValue = pointer ("PREPOSTButton");
    hammerModeValue = pointer ("HModeButton");

    // Read now, while every parameter holds its default.
    parameterDefaults = loadParameters();
}

GuipluginAudioProcessor::~GuipluginAudioProcessor() = default;

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout GuipluginAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The ranges also decide which saved states load: readStateBlob refuses a whole blob when one
    // stored value lies outside its parameter's range. Narrowing a range, or renaming an id,
    // therefore affects existing projects and presets.
    const auto knob = [&layout] (const char* id, const char* name, float minimum, float maximum, float step, float defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                                 juce::NormalisableRange<float> (minimum, maximum, step, 1.0f),
                                                                 defaultValue,
                                                                 juce::AudioParameterFloatAttributes().withLabel (id)));
    };
    const auto toggle = [&layout] (const char* id, const char* name, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue,
                                                                juce::AudioParameterBoolAttributes().withLabel (id)));
    };

    knob ("intrimKnob", "Input Adj", -12.0f, 12.0f, 0.1f, 0.0f);
    knob ("outtrimKnob", "Output Adj", -12.0f, 12.0f, 0.1f, 0.0f);
    knob ("drymixKnob", "Dry Mix", 0.0f, 100.0f, 0.001f, 100.0f);
    knob ("driveKnob", "Drive", 0.01f, 0.5f, 0.0001f, 0.01f);
    knob ("outPKnob", "Output", 0.0f, 2.0f, 0.0001f, 1.0f);
    // Ratio and decay move in steps of 1, because slotInFamily compares the ratio with whole
    // numbers exactly and maps each pair of steps to one model.
    knob ("RatioKnob", "Ratio", 0.0f, 4.0f, 1.0f, 1.0f);
    knob ("DecayKnob", "Decay Time", 0.0f, 5.0f, 1.0f, 2.0f);
    knob ("lpKnob", "Low Pass", 8000.0f, 20000.0f, 0.1f, 20000.0f);
    knob ("hpKnob", "High Pass Filter", 20.0f, 110.0f, 0.1f, 20.0f);
    knob ("LFFreqKnob", "Low Shelf Freq", 60.0f, 320.0f, 1.0f, 100.0f);
    knob ("HFFreqKnob", "High Shelf Freq", 5000.0f, 12000.0f, 1.0f, 10000.0f);
    knob ("LFKnob", "Low Shelf Filter", -10.0f, 10.0f, 0.001f, 0.0f);
    knob ("HFKnob", "High Shelf Filter", -10.0f, 10.0f, 0.001f, 0.0f);

    toggle ("ultraButton", "Ultra Mode", false);
    toggle ("powerButton", "Power Switch", true);
    toggle ("HFButton", "HF Switch", true);
    toggle ("LFButton", "LF Switch", true);
    toggle ("ATKButton", "Attack", true);
    toggle ("AGButton", "AUTOGAIN", true);
    toggle ("HModeButton", "Hammer Mode", false);
    toggle ("PREPOSTButton", "EQ pre post", true);

    return layout;
}

juce::File GuipluginAudioProcessor::getPresetFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // The Documents folder is made writable for its owner. JUCE's setReadOnly (false) would
    // also give write access to the group and everyone else, which no user wants for it.
    struct stat info;
    const auto path = documents.getFullPathName();
    // Acts only when the folder can be examined and its owner lacks write access. The mask keeps
    // the permission bits and drops the file type, so mode 0555 becomes 0755 and the rights of
    // group and others stay as they were.
    if (::stat (path.toRawUTF8(), &info) == 0 && (info.st_mode & S_IWUSR) == 0)
        ::chmod (path.toRawUTF8(), (info.st_mode & 07777) | S_IWUSR);

    return documents.getChildFile ("Halvorn/Presets/VESMOR/");
}

// Fills the slots that familyBase and slotInFamily address. It runs in the constructor, before any
// pointer into the model arrays is taken.
void GuipluginAudioProcessor::loadModelBank()
{
    // Every text is kept until the last family is loaded; each is parsed once per channel.
    const auto& resources = bankResources();
    std::vector<juce::MemoryBlock> texts;
    // Reserving up front keeps the vector from reallocating, and so from moving the texts already
    // held, while it grows.
    texts.reserve (resources.size());

    for (size_t family = 0; family < 3; ++family)
    {
        for (int index = 0; index < bankFamilySize; ++index)
        {
            // Resources lie family after family, while slots start at each family's own base:
            // index 5 of the second family is read from bankFamilySize + 5 and stored in slot 75.
            // A resource without data leaves its slot as it was constructed.
            const auto& resource = resources[family * bankFamilySize + static_cast<size_t> (index)];
            if (resource.data == nullptr)
                continue;

            texts.emplace_back (resource.data, static_cast<size_t> (resource.size));
            const auto slot = static_cast<size_t> (familyBases[family] + index);
            // Both channels load the same text but need separate models, since a model keeps state
            // between blocks and left and right carry different signals.
            leftModels[slot].loadFromJson (texts.back());
            rightModels[slot].loadFromJson (texts.back());
        }
    }
}

// Gives the first slot of the model family for a rate, or -1 when there is none. Ultra Mode takes
// the 96 kHz family at any rate; at 44.1 and 48 kHz its networks run on twice the samples. Without
// it, 88.2 kHz also gets 40, while 32 kHz gets -1 because below 48 kHz only exactly 44.1 kHz
// matches.
int GuipluginAudioProcessor::familyBase (double sampleRate, bool ultraMode) noexcept
{
    if (ultraMode)
        return 40;
    if (sampleRate == 44100.0)
        return 0;
    if (sampleRate == 48000.0)
        return 70;
    if (sampleRate > 48000.0)
        return 40;
    return -1;
}

// Ratio 0 has a single model whatever the decay; each ratio from 1 to 4 has six, one per decay
// step. Ratio 3 with decay 2 gives 2 + (1 + 6 * 2) = 15, and the highest result is 24. The negated
// tests also turn away NaN, so the cast to int is always defined.
int GuipluginAudioProcessor::slotInFamily (float ratio, float decay) noexcept
{
    if (ratio == 0.0f)
        return 0;
    if (! (ratio == 1.0f || ratio == 2.0f || ratio == 3.0f || ratio == 4.0f))
        return -1;
    if (! (decay >= 0.0f && decay < 6.0f))
        return -1;
    return static_cast<int> (decay + static_cast<float> (1 + 6 * (static_cast<int> (ratio) - 1)));
}

//==============================================================================
bool GuipluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Mono or stereo, with the same layout on both sides. averageRms relies on there being at
    // least one input channel, as it divides by their number.
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* GuipluginAudioProcessor::createEditor()
{
    // Ownership of the editor passes to the caller.
    return new GuipluginAudioProcessorEditor (*this);
}

//==============================================================================
void GuipluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Passing false makes the stream replace what destData held instead of appending to it. The
    // block is trimmed to the written length when the stream is destroyed at the end of this
    // function.
    juce::MemoryOutputStream stream (destData, false);
    valueTreeState->state.writeToStream (stream);
}

void GuipluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The blob comes from outside (a host's project, a preset file): only a well-formed
    // tree of this plug-in's own type replaces the state; anything else changes nothing.
    auto tree = readStateBlob (data, sizeInBytes, *valueTreeState);
    // Assigning the tree makes the parameter state hand the stored values to their parameters. The
    // audio code picks them up at its next loadParameters, and a changed ratio, decay or Ultra
    // Mode then goes through the usual model switch.
    if (tree.isValid())
        valueTreeState->state = tree;
}

//==============================================================================
void GuipluginAudioProcessor::choosePair (int slot) noexcept
{
    // Only marks the pair as pending. The running pair stays in use until applySwitchStep swaps it
    // while the output is silent, or until prepareToPlay takes the new one directly. The slot must
    // not be negative.
    const auto index = static_cast<size_t> (slot);
    pendingLeftModel = &leftModels[index];
    pendingRightModel = &rightModels[index];
}

// Builds everything that depends on the rate, block size or channel count, and allocates while
// doing so. It can run repeatedly: the host calls it, and so does processBlock when a block is
// longer than prepared.
void GuipluginAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Keeps getSampleRate() equal to the prepared rate whoever calls this.
    setRateAndBufferSizeDetails (sampleRate, samplesPerBlock);

    const auto channels = static_cast<juce::uint32> (getTotalNumOutputChannels());
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (samplesPerBlock), channels };

    // 1. Fixed filters. At 40 kHz and below the 20 kHz low-pass would lie at or above half
    // the sample rate, where its design is unstable; there it passes everything.
    *fixedHighPass.state = *juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 10.0f);
    // Assigning through the state pointer changes the coefficient object that all channels'
    // filters share. In the other branch the four numbers are b0, b1, a0 and a1, which makes each
    // output sample equal to its input sample.
    if (sampleRate > 40000.0)
        *fixedLowPass.state = *juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, 20000.0f);
    else
        *fixedLowPass.state = juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 1.0f, 0.0f);
    fixedHighPass.prepare (spec);
    fixedLowPass.prepare (spec);

    // 2. The gain-reduction value heads for rest.
    gainReductionSmoother.reset (sampleRate, 0.0001);
    // The reset above makes the ramp 0.1 ms long, which at 48 kHz is floor(4.8) = 4 steps.
    // publishGainReduction takes one step per call.
    gainReductionSmoother.setTargetValue (1.0f);
    publishGainReduction();
    lastReductionTarget = 1.0f;

    // 3 and 4. The first network pair.
    const bool ultraMode = isOn (ultraValue, parameterDefaults.ultra);
    const int base = familyBase (sampleRate, ultraMode);
    const int slot = base < 0 ? -1 : slotInFamily (static_cast<float> (static_cast<int> (finiteValueOf (ratioValue, parameterDefaults.ratio))),
                                                   static_cast<float> (static_cast<int> (finiteValueOf (decayValue, parameterDefaults.decay))));
    // The pair becomes current at once, without the fade of a running switch, and is cleared in
    // step 11. When there is no matching slot, a pair chosen earlier stays selected.
    if (slot >= 0)
    {
        choosePair (base + slot);
        currentLeftModel = pendingLeftModel;
        currentRightModel = pendingRightModel;
        // A model with more than one input expects the drive beside the audio, so runNetworkStage
        // has to call it through processWithParameter. The flag must change whenever the current
        // pair does.
        modelTakesParameter = currentLeftModel->inputSize > 1;
        modelSelected = true;
    }

    // 5. Oversamplers: 2x at exactly 44.1 and 48 kHz, whatever Ultra Mode is.
    oversamplingFactor = (sampleRate == 44100.0 || sampleRate == 48000.0) ? 1 : 0;
    const auto makeOversampler = [&]
    {
        // The second argument is a power of two: 1 doubles the rate, 0 leaves it as it is and adds
        // no latency. The final false asks for no whole-sample latency, so the value read in step
        // 12 can have a fraction, which the cast to int drops.
        auto oversampler = std::make_unique<juce::dsp::Oversampling<float>> (channels, static_cast<size_t> (oversamplingFactor),
                                                                             juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                                             true, false);
        // Sizes the internal buffers for blocks of up to samplesPerBlock, one reason why
        // processBlock prepares again before it handles a longer one.
        oversampler->initProcessing (static_cast<size_t> (samplesPerBlock));
        return oversampler;
    };
    // The dry signal gets its own oversampler so that in Ultra Mode it passes through the same
    // filters as the main signal and arrives equally late.
    mainOversampler = makeOversampler();
    dryOversampler = makeOversampler();

    // 6. The equaliser's first-order filters keep the state of channels that existed.
    for (auto* filter : { &eqLowPass, &eqHighPass })
    {
        filter->samplePeriod = static_cast<float> (1.0 / sampleRate);
        filter->state.resize (channels, 0.0f);
    }

    // 7. Shelves.
    lowShelf.prepare (spec);
    highShelf.prepare (spec);

    // 8. Level followers.
    leftRmsWindow.prepare (static_cast<float> (sampleRate), static_cast<float> (samplesPerBlock), 300);
    rightRmsWindow.prepare (static_cast<float> (sampleRate), static_cast<float> (samplesPerBlock), 300);
    // The followers are created by the first preparation and reused by later ones. updateMeters
    // uses them without a check, so they must exist before prepared is set.
    if (leftPeakFollower != nullptr && rightPeakFollower != nullptr)
    {
        leftPeakFollower->setSampleRate (static_cast<float> (sampleRate));
        rightPeakFollower->setSampleRate (static_cast<float> (sampleRate));
    }
    else
    {
        leftPeakFollower = std::make_unique<PeakEnvelopeFollower> (static_cast<float> (sampleRate));
        rightPeakFollower = std::make_unique<PeakEnvelopeFollower> (static_cast<float> (sampleRate));
    }

    // 9. Gains. The wet gain stays unprepared: it takes each new value at once.
    for (auto* gain : { &inputTrimGain, &driveGain, &outputTrimGain, &dryGain, &outputLevelGain, &makeupGain })
    {
        gain->prepare (spec);
        // A ramp of 0.1 s lasts 4800 samples at 48 kHz, so a gain change spreads over several
        // blocks of 512. The output level takes 0.3 s.
        gain->setRampDurationSeconds (gain == &outputLevelGain ? 0.3 : 0.1);
    }

    // 10. Block copies, sized so that processBlock never allocates.
    const int blockChannels = std::max (getTotalNumInputChannels(), getTotalNumOutputChannels());
    dryBuffer.setSize (static_cast<int> (channels), samplesPerBlock, false, false, false);
    inputCopyBuffer.setSize (blockChannels, samplesPerBlock, false, false, false);

    // 11. The current pair starts from zero state.
    if (modelSelected)
    {
        currentLeftModel->reset();
        currentRightModel->reset();
    }

    // 12. Latency: the main oversampler's, whether or not Ultra Mode uses it. While the
    // oversamplers are idle, both paths are delayed by the same whole number of samples,
    // so that what the host is told is true in both modes.
    const int latency = static_cast<int> (mainOversampler->getLatencyInSamples());
    setLatencySamples (latency);
    mainLatencyDelay.prepare (blockChannels, latency);
    dryLatencyDelay.prepare (static_cast<int> (channels), latency);
    // processBlock compares each block's length with this, so it has to match the size that the
    // buffers, delays and oversamplers above were given.
    preparedBlockSize = samplesPerBlock;

    // 13. Shelf smoothers: half-second ramps from where they stand.
    for (auto* smoother : { &lowShelfGainSmoother, &highShelfGainSmoother, &lowShelfFrequencySmoother, &highShelfFrequencySmoother })
        smoother->reset (sampleRate, 0.5);

    // 14 and 15. Armed, with the last three fade-in steps of a model switch.
    prepared = true;
    // The first three blocks rise from 0.25 to 0.5, from 0.5 to 0.75 and from 0.75 to 1. Starting
    // below step 8 also means that no pair swap follows.
    switchCountdown = 3;
}

void GuipluginAudioProcessor::releaseResources()
{
    for (auto* filter : { &eqLowPass, &eqHighPass })
        std::fill (filter->state.begin(), filter->state.end(), 0.0f);
    lowShelf.clearState();
    highShelf.clearState();

    for (auto* smoother : { &lowShelfGainSmoother, &highShelfGainSmoother, &lowShelfFrequencySmoother, &highShelfFrequencySmoother })
    {
        // A one-step ramp to 1. The next prepareToPlay starts its half-second ramps from this
        // target.
        smoother->reset (1);
        smoother->setTargetValue (1.0f);
    }

    fixedHighPass.reset();
    fixedLowPass.reset();

    gainReductionSmoother.setTargetValue (1.0f);
    // Publishes the resting value directly, as no further blocks are coming that would step the
    // smoother towards it.
    gainReductionLevel.exchange (gainReductionSmoother.getTargetValue());

    // From here on processBlock returns at once, and processBlockBypassed passes audio without
    // using the delays.
    prepared = false;
}

//==============================================================================
GuipluginAudioProcessor::BlockParameters GuipluginAudioProcessor::loadParameters() const noexcept
{
    const auto& d = parameterDefaults;
    // Callers pass this snapshot along instead of reading the atomics again, so a knob moved in
    // the middle of a block cannot give two stages different values.
    BlockParameters p;
    p.inputTrim = finiteValueOf (inputTrimValue, d.inputTrim);
    p.outputTrim = finiteValueOf (outputTrimValue, d.outputTrim);
    p.dryMix = finiteValueOf (dryMixValue, d.dryMix);
    p.drive = finiteValueOf (driveValue, d.drive);
    p.outputLevel = finiteValueOf (outputLevelValue, d.outputLevel);
    p.ratio = finiteValueOf (ratioValue, d.ratio);
    p.decay = finiteValueOf (decayValue, d.decay);
    p.lowPass = finiteValueOf (lowPassValue, d.lowPass);
    p.highPass = finiteValueOf (highPassValue, d.highPass);
    p.lowShelfGain = finiteValueOf (lowShelfGainValue, d.lowShelfGain);
    p.highShelfGain = finiteValueOf (highShelfGainValue, d.highShelfGain);
    p.lowShelfFrequency = finiteValueOf (lowShelfFrequencyValue, d.lowShelfFrequency);
    p.highShelfFrequency = finiteValueOf (highShelfFrequencyValue, d.highShelfFrequency);
    p.power = isOn (powerValue, d.power);
    p.ultra = isOn (ultraValue, d.ultra);
    p.lowShelfOn = isOn (lowShelfSwitchValue, d.lowShelfOn);
    p.highShelfOn = isOn (highShelfSwitchValue, d.highShelfOn);
    p.attack = isOn (attackValue, d.attack);
    p.autoGain = isOn (autoGainValue, d.autoGain);
    p.prePost = isOn (prePostValue, d.prePost);
    p.hammerMode = isOn (hammerModeValue, d.hammerMode);
    return p;
}

// Turns the snapshot into linear gains. It also stores gainReductionExponent, which
// updateGainReduction reads later in the same block, so it has to run before the network stage.
GuipluginAudioProcessor::BlockValues GuipluginAudioProcessor::deriveValues (const BlockParameters& p) noexcept
{
    BlockValues v;
    v.inputGain = decibelsToGain (p.inputTrim);
    // Hammer Mode lifts the drive range from 0.01 to 0.5 up to 0.51 to 1.0.
    v.effectiveDrive = p.hammerMode ? p.drive + 0.5f : p.drive;
    // Uses the knob's drive without the Hammer Mode offset. Drive 0.01 with an input gain of 1
    // gives (0.055 + 1) * 0.2 = 0.211.
    gainReductionExponent = static_cast<float> ((static_cast<double> (p.drive) * 5.5 + static_cast<double> (v.inputGain)) * 0.2);

    // With the knob at 1.0 the level is 1.0 with auto gain and 1.5 without it. Hammer Mode turns
    // these into 1.5 and 0.5.
    if (p.autoGain)
        v.outputLevel = p.hammerMode ? p.outputLevel + 0.5f : p.outputLevel;
    else
        v.outputLevel = p.hammerMode ? p.outputLevel - 0.5f : p.outputLevel + 0.5f;

    // The two gains add up to 1: a mix of 25 gives 0.25 wet and 0.75 dry.
    v.wetGain = p.dryMix / 100.0f;
    v.dryGain = 1.0f - v.wetGain;
    v.outputTrimGain = decibelsToGain (p.outputTrim);
    v.lowShelfGain = std::pow (10.0f, p.lowShelfGain / 20.0f);
    v.highShelfGain = std::pow (10.0f, p.highShelfGain / 20.0f);
    v.makeup = makeupConstants (p.ratio, p.decay, p.hammerMode);
    return v;
}

// Handles one block in place. The order matters: the dry copy is taken before any gain, the level
// tracker runs before the make-up gain is computed, and the meters see the finished output.
void GuipluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! prepared)
        return;

    const int numSamples = buffer.getNumSamples();
    // A call without samples carries no audio; it must not advance a model switch.
    if (numSamples == 0)
        return;

    // A block longer than prepared is preceded by a new preparation with its length, so
    // that no buffer is outgrown.
    if (numSamples > preparedBlockSize)
        prepareToPlay (getSampleRate(), numSamples);

    // Decaying filter and network states can reach denormal numbers, which are very slow on many
    // processors. They count as zero until this function returns.
    juce::ScopedNoDenormals noDenormals;

    // Output channels without a matching input may hold leftover data from the host.
    for (int c = getTotalNumInputChannels(); c < getTotalNumOutputChannels(); ++c)
        buffer.clear (c, 0, numSamples);

    const auto p = loadParameters();

    // With the power off the networks and equaliser do not run, but the latency stays the same. A
    // model choice made meanwhile is noticed by the first powered block, as checkModelChoice
    // compares with the last values it saw.
    if (! p.power)
    {
        gainReductionSmoother.setTargetValue (1.0f);
        publishGainReduction();
        for (auto* level : { &leftMeterLevels[0], &leftMeterLevels[1], &rightMeterLevels[0], &rightMeterLevels[1] })
            level->exchange (0.0f);
        passThroughAligned (buffer, p);
        return;
    }

    // Has to come before the copies below, or the tracker's reference and the dry path would still
    // carry the unusable samples.
    silenceUnusableSamples (buffer);
    inputCopyBuffer.makeCopyOf (buffer, true);

    const auto v = deriveValues (p);
    checkModelChoice (p.ultra, p.ratio, p.decay);
    // Taken ahead of input trim and drive, so neither reaches the dry signal. The equaliser does
    // not touch it in either order.
    dryBuffer.makeCopyOf (buffer, true);

    if (p.prePost)
    {
        runNetworkStage (buffer, dryBuffer, p, v);
        runEqualiser (buffer, p, v);
    }
    else
    {
        // Here the networks receive the equalised signal. In this order the gain-reduction
        // smoother also takes a second step per block, through stepGainReduction.
        runEqualiser (buffer, p, v);
        runNetworkStage (buffer, dryBuffer, p, v);
        stepGainReduction (lastReductionStep);
    }

    // Fades only the processed signal; the dry copy sounds on through a model switch.
    applySwitchStep (buffer);
    // Compares the untrimmed input with the processed block before output level and make-up are
    // applied, so the make-up gain never feeds back into its own measurement.
    autoGainTracker.update (inputCopyBuffer, buffer);

    dryGain.setGainLinear (v.dryGain);
    makeupGain.setGainLinear (computeMakeupGain (p, v));
    outputLevelGain.setGainLinear (v.outputLevel);
    wetGain.setGainLinear (v.wetGain);
    outputTrimGain.setGainLinear (v.outputTrimGain);

    {
        // A view of buffer, not a copy. Wet, output level and make-up gain act on the processed
        // signal alone, the dry gain on the dry copy, and the output trim on their sum.
        const juce::dsp::AudioBlock<float> main (buffer);
        processGain (wetGain, main);
        processGain (outputLevelGain, main);
        processGain (makeupGain, main);
        processGain (dryGain, juce::dsp::AudioBlock<float> (dryBuffer));

        const int length = std::min (numSamples, dryBuffer.getNumSamples());
        for (int c = 0; c < std::min (buffer.getNumChannels(), dryBuffer.getNumChannels()); ++c)
            juce::FloatVectorOperations::add (buffer.getWritePointer (c), dryBuffer.getReadPointer (c), length);

        processGain (outputTrimGain, main);
    }

    updateMeters (buffer);
}

void GuipluginAudioProcessor::passThroughAligned (juce::AudioBuffer<float>& buffer, const BlockParameters& p) noexcept
{
    // The block passes unprocessed but as late as the reported latency says, and the
    // processed path's delay takes what it would have been given, so that switching the
    // power back on is seamless.
    const float effectiveDrive = p.hammerMode ? p.drive + 0.5f : p.drive;
    const juce::dsp::AudioBlock<float> block (buffer);
    // Must come before the dry delay, which overwrites the block with its delayed output. The gain
    // is the trim and drive that runNetworkStage applies ahead of this same delay.
    mainLatencyDelay.write (block, decibelsToGain (p.inputTrim) * effectiveDrive);
    dryLatencyDelay.process (block);
}

void GuipluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // With a latency reported, the host's bypass must carry the same delay.
    for (int c = getTotalNumInputChannels(); c < getTotalNumOutputChannels(); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    // Before a preparation the delays have no size, so the block then passes as it is.
    if (prepared)
        passThroughAligned (buffer, loadParameters());
}

// Averages the channels' RMS levels, not their power: 0.2 and 0.4 give 0.3.
float GuipluginAudioProcessor::averageRms (const juce::AudioBuffer<float>& block) const noexcept
{
    const int channels = getTotalNumInputChannels();
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c)
        sum += block.getRMSLevel (c, 0, block.getNumSamples());
    return sum / static_cast<float> (channels);
}

// Applies trim and drive, runs the networks at the base or oversampled rate, filters the result
// and updates the gain reduction. It delays dry along with block, so that both leave equally late
// in either mode.
void GuipluginAudioProcessor::runNetworkStage (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dry,
                                               const BlockParameters& p, const BlockValues& v) noexcept
{
    driveGain.setGainLinear (v.effectiveDrive);
    inputTrimGain.setGainLinear (v.inputGain);

    juce::dsp::AudioBlock<float> main (block);
    juce::dsp::AudioBlock<float> dryBlock (dry);
    juce::dsp::ProcessContextReplacing<float> context (main);
    processGain (inputTrimGain, main);
    processGain (driveGain, main);

    // Measured after trim and drive but before the delay and the networks. updateGainReduction
    // compares it with the level taken at the end of this stage.
    chainInputRms = averageRms (block);

    // Points at the block itself, or in Ultra Mode at the oversampler's own buffer, where 512
    // samples become 1024 at 2x. The networks write in place, and processSamplesDown brings the
    // result back into main.
    juce::dsp::AudioBlock<float> networkBlock = main;
    if (p.ultra)
    {
        // The whole-sample delays stay current, so that leaving Ultra Mode is seamless.
        mainLatencyDelay.write (main);
        dryLatencyDelay.write (dryBlock);
        networkBlock = mainOversampler->processSamplesUp (main);
        // Nothing changes the upsampled dry signal. It goes up and down again only to pick up the
        // delay of the oversampling filters.
        dryOversampler->processSamplesUp (dryBlock);
    }
    else
    {
        mainLatencyDelay.process (main);
        dryLatencyDelay.process (dryBlock);
    }

    // Without a pair, the gains, delay and filters still apply, so the stage keeps its latency.
    // The pointers are checked too, because checkModelChoice sets modelSelected several blocks
    // before the first pair becomes current.
    if (modelSelected && currentLeftModel != nullptr && currentRightModel != nullptr)
    {
        const auto length = static_cast<int> (networkBlock.getNumSamples());
        // A mono block uses the left model only.
        for (size_t c = 0; c < std::min<size_t> (networkBlock.getNumChannels(), 2); ++c)
        {
            auto* model = c == 0 ? currentLeftModel : currentRightModel;
            auto* samples = networkBlock.getChannelPointer (c);
            if (modelTakesParameter)
                model->processWithParameter (samples, v.effectiveDrive, samples, length);
            else
                model->process (samples, samples, length);
        }
    }

    if (p.ultra)
    {
        mainOversampler->processSamplesDown (main);
        dryOversampler->processSamplesDown (dryBlock);
    }

    fixedHighPass.process (context);
    fixedLowPass.process (context);

    chainOutputRms = averageRms (block);
    // Needs both RMS levels of this block. The result is kept because stepGainReduction uses it
    // again when the equaliser runs first.
    lastReductionStep = updateGainReduction (p.ratio);
}

//==============================================================================
void GuipluginAudioProcessor::checkModelChoice (bool ultraMode, float ratio, float decay) noexcept
{
    // Each comparison remembers the new setting, so one change starts one switch. Decay and ratio
    // are remembered as whole steps, which is what the knobs deliver.
    if (ultraMode != lastUltraMode)
    {
        modelChoiceChanged = true;
        lastUltraMode = ultraMode;
    }
    if (static_cast<float> (lastDecayStep) != decay)
    {
        modelChoiceChanged = true;
        lastDecayStep = static_cast<int> (decay);
    }
    if (static_cast<float> (lastRatioStep) != ratio)
    {
        modelChoiceChanged = true;
        lastRatioStep = static_cast<int> (ratio);
    }

    if (! modelChoiceChanged)
        return;

    const int base = familyBase (getSampleRate(), ultraMode);
    const int slot = base < 0 ? -1 : slotInFamily (ratio, decay);
    // Where no model matches, the current pair simply plays on without a fade.
    if (slot >= 0)
    {
        choosePair (base + slot);
        // Twelve blocks of 512 samples at 48 kHz make the whole switch last 128 ms. Its length
        // follows the host's block size.
        switchCountdown = 12;
        modelSelected = true;
    }
    modelChoiceChanged = false;
}

// Performs one step of the model switch per block, counting down: 12 to 9 fade out, 8 swaps the
// pair, 8 to 5 are silent, 4 to 1 fade in. At 0 the block is left alone.
void GuipluginAudioProcessor::applySwitchStep (juce::AudioBuffer<float>& block) noexcept
{
    const int step = switchCountdown.load();
    if (step <= 0)
        return;

    const int numSamples = block.getNumSamples();
    const auto ramp = [&] (float from, float to)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            block.applyGainRamp (c, 0, numSamples, from, to);
    };
    const auto silence = [&]
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            block.clear (c, 0, numSamples);
    };

    if (step >= 9 && step <= 12)
    {
        // Step 12 goes from 1 to 0.75 and step 9 from 0.25 to 0, so each block begins at the gain
        // where the previous one ended.
        ramp (0.25f * static_cast<float> (step - 8), 0.25f * static_cast<float> (step - 9));
    }
    else if (step == 8)
    {
        // The networks have already run for this block, so the new pair first processes the next
        // one. It then has three silent blocks in which its state can settle on the live signal
        // before the fade-in.
        if (pendingLeftModel != nullptr && pendingRightModel != nullptr)
        {
            currentLeftModel = pendingLeftModel;
            currentRightModel = pendingRightModel;
            modelTakesParameter = currentLeftModel->inputSize > 1;
        }
        // Clears what the old pair left in the high-pass, so that it does not ring on into the new
        // pair's sound.
        fixedHighPass.reset();
        silence();
    }
    else if (step >= 5 && step <= 7)
    {
        silence();
    }
    else if (step >= 1 && step <= 4)
    {
        // Step 4 goes from 0 to 0.25 and step 1 from 0.75 to 1.
        ramp (0.25f * static_cast<float> (4 - step), 0.25f * static_cast<float> (5 - step));
    }

    --switchCountdown;
}

//==============================================================================
void GuipluginAudioProcessor::publishGainReduction() noexcept
{
    // Each call advances the ramp by one step, so ramp lengths count calls, about one or two per
    // block, and not audio samples.
    gainReductionLevel.exchange (gainReductionSmoother.getNextValue());
}

// Derives a target between 0 and 1 from the levels before and after the networks, and moves the
// published value one step towards it. Ratio 0 and levels of 0 dB or less head for 1, which means
// no reduction.
GuipluginAudioProcessor::ReductionStep GuipluginAudioProcessor::updateGainReduction (float ratio) noexcept
{
    ReductionStep step;
    if (chainInputRms != 0.0f)
    {
        // With both levels at 0.5, x is 0.5 / 0.5^3.12 = 4.35, or 12.76 dB. Divided by 194 and
        // raised to an exponent of 0.211, that gives a target of about 0.56. Silent output has no
        // logarithm and counts as -100 dB.
        const double x = static_cast<double> (chainOutputRms) / std::pow (static_cast<double> (chainInputRms), 3.12);
        step.decibels = x > 0.0 ? std::max (20.0 * std::log10 (x), -100.0) : -100.0;
    }

    // A negative level with a fractional exponent has no real power: the target is then
    // not a number, and stays so here.
    const float power = static_cast<float> (std::pow (step.decibels / 194.0, static_cast<double> (gainReductionExponent)));
    step.target = power < 0.0f ? 0.0f : (power > 1.0f ? 1.0f : power);

    if (ratio == 0.0f)
    {
        gainReductionSmoother.setTargetValue (1.0f);
        publishGainReduction();
        return step;
    }

    if (step.decibels > 0.0)
    {
        // The ramp is longer the further the target moved: 0.3 ms to 10 ms.
        const float seconds = 0.0003f + std::abs (step.target - lastReductionTarget) * (0.01f - 0.0003f);
        // A target moving from 1 to 0.56 gives 0.0003 + 0.44 * 0.0097 = 0.00457 s, which is 219
        // steps at 48 kHz. After a block whose target was not a number the length is NaN as well;
        // it becomes 0 steps, since casting NaN to int is undefined.
        const int steps = std::isnan (seconds) ? 0 : static_cast<int> (std::floor (static_cast<double> (seconds) * getSampleRate()));
        const float published = gainReductionLevel.load();
        // The order matters: reset jumps to the old target, the next line puts the ramp's start
        // back at the value last published, and only then does setTargetValue begin the new ramp.
        gainReductionSmoother.reset (steps);
        gainReductionSmoother.setCurrentAndTargetValue (published);
        gainReductionSmoother.setTargetValue (step.target);
    }
    else
    {
        gainReductionSmoother.setTargetValue (1.0f);
    }

    publishGainReduction();
    lastReductionTarget = step.target;
    return step;
}

// Takes one more step towards a result already computed, without working out a new ramp length.
void GuipluginAudioProcessor::stepGainReduction (ReductionStep step) noexcept
{
    gainReductionSmoother.setTargetValue (step.decibels > 0.0 ? step.target : 1.0f);
    publishGainReduction();
    lastReductionTarget = step.target;
}

//==============================================================================
void GuipluginAudioProcessor::runEqualiser (juce::AudioBuffer<float>& block, const BlockParameters& p, const BlockValues& v) noexcept
{
    const double sampleRate = getSampleRate();

    // The targets are set even while a shelf is switched off, and the smoothers advance below
    // regardless, so a shelf switched on later starts from its present settings.
    highShelfFrequencySmoother.setTargetValue (p.highShelfFrequency);
    highShelfGainSmoother.setTargetValue (v.highShelfGain);
    lowShelfFrequencySmoother.setTargetValue (p.lowShelfFrequency);
    lowShelfGainSmoother.setTargetValue (v.lowShelfGain);

    if (p.lowShelfOn || p.highShelfOn)
        lowShelfResonance = highShelfResonance = 0.3f;

    // The high-pass and low-pass follow their knobs once per block without smoothing, unlike the
    // shelves, whose coefficients are renewed for each sample.
    eqHighPass.setFrequency (belowNyquist (p.highPass, sampleRate));
    eqLowPass.setFrequency (belowNyquist (p.lowPass, sampleRate));

    const int channels = std::min (getTotalNumOutputChannels() >= 2 ? 2 : 1, block.getNumChannels());
    // The second pointer is fetched only when that channel exists; the loop below never reads it
    // otherwise.
    float* samples[2] = { block.getWritePointer (0), channels > 1 ? block.getWritePointer (1) : nullptr };
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        // Advanced once per sample and outside the channel loop. Inside it, a stereo block would
        // run the ramps at double speed and give the two channels different coefficients.
        const float highGain = highShelfGainSmoother.getNextValue();
        const float lowGain = lowShelfGainSmoother.getNextValue();
        const float highFrequency = highShelfFrequencySmoother.getNextValue();
        const float lowFrequency = lowShelfFrequencySmoother.getNextValue();

        lowShelf.updateCoefficients (belowNyquist (lowFrequency, sampleRate), lowShelfResonance, lowGain);
        highShelf.updateCoefficients (belowNyquist (highFrequency, sampleRate), highShelfResonance, highGain);

        for (int c = 0; c < channels; ++c)
        {
            const auto channel = static_cast<size_t> (c);
            // The signal passes high-pass, low shelf, high shelf and low-pass in that order. A
            // shelf that is off is skipped, and its integrators keep their last values until it is
            // used again.
            float x = eqHighPass.processHighPass (channel, samples[c][i]);
            if (p.lowShelfOn)
                x = lowShelf.processSample (c, x);
            if (p.highShelfOn)
                x = highShelf.processSample (c, x);
            samples[c][i] = eqLowPass.processLowPass (channel, x);
        }
    }
}

//==============================================================================
float GuipluginAudioProcessor::computeMakeupGain (const BlockParameters& p, const BlockValues& v) const noexcept
{
    // Reads the level difference of the current block, so autoGainTracker.update has to run first.
    return makeupGainValue (p.autoGain, v.effectiveDrive, v.makeup, autoGainTracker.levelDifference);
}

void GuipluginAudioProcessor::updateMeters (const juce::AudioBuffer<float>& block) noexcept
{
    const int numSamples = block.getNumSamples();
    // With a single channel, both sides of the meter show that channel.
    const bool stereo = block.getNumChannels() >= 2 && getTotalNumOutputChannels() >= 2;
    const int rightChannel = stereo ? 1 : 0;

    // The RMS window receives one level per block. Index 1 of the meter levels holds RMS and index
    // 0 the peak.
    leftRmsWindow.push (block.getRMSLevel (0, 0, numSamples));
    leftMeterLevels[1].exchange (leftRmsWindow.getRms());
    rightRmsWindow.push (block.getRMSLevel (rightChannel, 0, numSamples));
    rightMeterLevels[1].exchange (rightRmsWindow.getRms());

    const auto* left = block.getReadPointer (0);
    const auto* right = block.getReadPointer (rightChannel);
    for (int n = 0; n < numSamples; ++n)
    {
        // The follower needs every sample, and the value left after the loop is the one at the end
        // of the block.
        leftMeterLevels[0].exchange (leftPeakFollower->process (left[n]));
        rightMeterLevels[0].exchange (rightPeakFollower->process (right[n]));
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's plug-in wrapper calls this function for each new instance and takes ownership of the
    // result.
    return new GuipluginAudioProcessor();
}
