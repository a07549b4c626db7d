#pragma once

// A host without a window or an audio device: it drives one juce::AudioProcessor the way
// a plug-in host does. It sets the bus layout, prepares with a sample rate and a maximum
// block size, feeds blocks, sets parameters as automation does, saves and restores the
// state, and opens and closes the editor. Everything runs on the calling thread, which
// plays both the message thread and the audio thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class HeadlessHost
{
public:
    explicit HeadlessHost (std::unique_ptr<juce::AudioProcessor> processorToHost);
    ~HeadlessHost();

    HeadlessHost (const HeadlessHost&) = delete;
    HeadlessHost& operator= (const HeadlessHost&) = delete;

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }

    // Mono (1) or stereo (2), the same on input and output. False when the processor
    // refuses the layout; the previous one then stays.
    bool setChannelCount (int channels);
    int getChannelCount() const;

    void prepare (double sampleRate, int maximumBlockSize);
    void release();

    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return preparedSampleRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }
    int getPreparationCount() const noexcept { return preparationCount; }

    // Runs one block in place. A block longer than prepared is preceded by a preparation
    // with its length, as the original host's wrapper does; the host must be prepared.
    void process (juce::AudioBuffer<float>& block);

    // The parameter whose id is `idOrName`, or failing that whose name is; null when
    // none matches. Hosted plug-ins name their parameters' ids in their own way, so the
    // name is what one command line can use for the processor and its hosted builds.
    juce::AudioProcessorParameter* findParameter (const juce::String& idOrName) const;

    // The normalised value that `value`, given in the parameter's own range, stands for.
    static float toNormalised (const juce::AudioProcessorParameter& parameter, float value);

    // Sets a parameter as host automation does: the value and then the listeners, so
    // that the processor reads it from its next block on. `value` is in the parameter's
    // own range. Throws std::invalid_argument for an unknown parameter.
    void setParameter (const juce::String& idOrName, float value);
    void setParameterNormalised (juce::AudioProcessorParameter& parameter, float normalisedValue);

    // Lets the message thread run for a while, as it does in a host between its calls:
    // timers fire and posted messages arrive (a parameter state, for one, copies its
    // values into its tree on a timer, so a state saved without this may lag behind).
    static void idle (int milliseconds);

    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

    // The editor stays owned by the host until closeEditor or the host's end, and is
    // deleted before the processor, as hosts do. It is not put on the desktop.
    juce::AudioProcessorEditor* openEditor();
    void closeEditor();
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

private:
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool prepared = false;
    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    int preparationCount = 0;
    juce::MidiBuffer midi;
};
