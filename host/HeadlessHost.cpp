/*
 * Drives one owned audio processor through the calls a plug-in host makes. The expected order is
 * setChannelCount, prepare, then any number of process calls; release ends the prepared state, and
 * the destructor calls it if still needed. The rate and block size of the last prepare are kept,
 * so process can prepare again by itself when a longer block arrives. Parameter changes given by
 * name are looked up, converted to the 0 to 1 range and then sent to the processor and its
 * listeners.
 */
#include "host/HeadlessHost.h"

#include <stdexcept>

HeadlessHost::HeadlessHost (std::unique_ptr<juce::AudioProcessor> processorToHost)
    : processor (std::move (processorToHost))
{
    jassert (processor != nullptr);
}

HeadlessHost::~HeadlessHost()
{
    // The editor refers to the processor, so it goes first, while the processor is still alive to
    // be told.
    closeEditor();
    if (prepared)
        release();
}

bool HeadlessHost::setChannelCount (int channels)
{
    if (channels != 1 && channels != 2)
        return false;

    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    auto layout = processor->getBusesLayout();
    // Every bus gets the same set, side chains included, so a processor that insists on a
    // different width for an extra bus refuses the layout.
    for (auto& bus : layout.inputBuses)
        bus = set;
    for (auto& bus : layout.outputBuses)
        bus = set;

    if (! processor->checkBusesLayoutSupported (layout))
        return false;

    return processor->setBusesLayout (layout);
}

int HeadlessHost::getChannelCount() const
{
    // Processing is in place, so one buffer must hold the wider side: 1 input and 2 outputs need 2
    // channels.
    return juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
}

void HeadlessHost::prepare (double sampleRate, int maximumBlockSize)
{
    jassert (sampleRate > 0.0 && maximumBlockSize > 0);
    // Must precede prepareToPlay, so that a processor asking for its own sample rate or block size
    // there sees the new values.
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor->prepareToPlay (sampleRate, maximumBlockSize);
    prepared = true;
    preparedSampleRate = sampleRate;
    preparedBlockSize = maximumBlockSize;
    ++preparationCount;
}

void HeadlessHost::release()
{
    processor->releaseResources();
    prepared = false;
}

void HeadlessHost::process (juce::AudioBuffer<float>& block)
{
    jassert (prepared);
    jassert (block.getNumChannels() >= getChannelCount());

    // The longer length becomes the new limit: after preparing for 512, a block of 700 prepares
    // once more, and later blocks up to 700 do not.
    if (block.getNumSamples() > preparedBlockSize)
        prepare (preparedSampleRate, block.getNumSamples());

    // The processor may have written MIDI into the buffer during the last block; without this it
    // would come back as input.
    midi.clear();
    // suspendProcessing takes the same lock, so the suspended state cannot change between the test
    // and processBlock.
    const juce::ScopedLock audioLock (processor->getCallbackLock());
    if (processor->isSuspended())
        block.clear();
    else
        processor->processBlock (block, midi);
}

juce::AudioProcessorParameter* HeadlessHost::findParameter (const juce::String& idOrName) const
{
    // Two full passes, so that an id match wins even over an earlier parameter whose name is the
    // same text.
    const auto& parameters = processor->getParameters();
    for (auto* parameter : parameters)
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == idOrName)
                return parameter;

    for (auto* parameter : parameters)
        if (parameter->getName (1024) == idOrName)
            return parameter;

    return nullptr;
}

float HeadlessHost::toNormalised (const juce::AudioProcessorParameter& parameter, float value)
{
    if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        return ranged->convertTo0to1 (value);

    // A switch is 0 or 1 whatever its text. Text conversion would miss that for a hosted
    // LV2 switch, whose texts are its scale point labels ("On", "Off").
    if (parameter.isBoolean())
        return value >= 0.5f ? 1.0f : 0.0f;

    // Otherwise a hosted plug-in's parameter knows its range only through its text conversion.
    return parameter.getValueForText (juce::String (value, 7));
}

void HeadlessHost::setParameter (const juce::String& idOrName, float value)
{
    auto* parameter = findParameter (idOrName);
    if (parameter == nullptr)
        throw std::invalid_argument ("no parameter \"" + idOrName.toStdString() + "\"");

    setParameterNormalised (*parameter, toNormalised (*parameter, value));
}

void HeadlessHost::setParameterNormalised (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.setValue (normalisedValue);
    // Value tree states take new values in through their listener, so setValue alone would not
    // reach code that reads from them.
    parameter.sendValueChangedMessageToListeners (normalisedValue);
}

void HeadlessHost::idle (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::MemoryBlock HeadlessHost::saveState()
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return state;
}

void HeadlessHost::restoreState (const juce::MemoryBlock& state)
{
    processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

juce::AudioProcessorEditor* HeadlessHost::openEditor()
{
    // Repeated calls return the same editor; the result is null for a processor without one.
    if (editor == nullptr && processor->hasEditor())
        editor.reset (processor->createEditorIfNeeded());
    return editor.get();
}

void HeadlessHost::closeEditor()
{
    if (editor == nullptr)
        return;

    // Wrappers tell the processor before deleting its editor; the editor checks it.
    processor->editorBeingDeleted (editor.get());
    editor.reset();
}
