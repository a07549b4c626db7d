#pragma once

// Rendering a whole buffer through a hosted processor, block by block, the way a host
// plays a track: settings first, then preparation, then blocks with automation applied
// between them.

#include "host/HeadlessHost.h"

#include <functional>
#include <vector>

struct ParameterSetting
{
    juce::String parameter; // id or name
    float value = 0.0f;     // in the parameter's own range
};

// A parameter change at a time on the input's timeline. It lands at the first block
// boundary at or after that time: the processor reads its parameters once per block.
struct AutomationPoint
{
    double seconds = 0.0;
    juce::String parameter;
    float value = 0.0f;
};

struct RenderSettings
{
    // Block lengths fed in turn, repeated until the input ends; the last block is cut short.
    std::vector<int> blockSizes { 512 };
    // The maximum block size announced at preparation; 0 announces the longest of blockSizes.
    int preparedBlockSize = 0;
    // Set before preparation, as a host restores a track's settings.
    std::vector<ParameterSetting> parameters;
    std::vector<AutomationPoint> automation;
    // Feed the reported latency's worth of silence after the input and drop as much from
    // the start of the output, so that output sample n belongs to input sample n.
    bool compensateLatency = true;
};

struct RenderedBlock
{
    juce::int64 start = 0; // first input sample of the block
    int length = 0;
    float gainReduction = 1.0f; // the probe's value after the block; 1 = none
};

struct RenderResult
{
    juce::AudioBuffer<float> output; // as long as the input
    std::vector<RenderedBlock> blocks;
    int latencySamples = 0;
    int preparations = 0;
};

struct RenderCallbacks
{
    // Read after every block: the processor's published gain reduction (1 = none).
    std::function<float()> gainReduction;
    // Called now and then with the share done, 0 to 1.
    std::function<void (double)> progress;
};

struct ScheduledChange
{
    juce::int64 sample = 0; // the start of the block before which it is applied
    juce::String parameter;
    float value = 0.0f;
};

// Where each block starts when `totalSamples` are fed in blocks of the given sizes in turn.
std::vector<juce::int64> blockStarts (juce::int64 totalSamples, const std::vector<int>& blockSizes);

// Each point's time rounded up to the next block start, in time order (points at the
// same boundary keep their given order). Points after the last block start are left out.
std::vector<ScheduledChange> scheduleAutomation (const std::vector<AutomationPoint>& automation,
                                                 double sampleRate,
                                                 const std::vector<juce::int64>& starts);

// Sets the host's channel count to the input's, applies the settings, prepares at the
// given rate and renders. Throws std::invalid_argument for an unknown parameter, a
// channel count the processor refuses or a block size below 1.
RenderResult renderOffline (HeadlessHost& host,
                            const juce::AudioBuffer<float>& input,
                            double sampleRate,
                            const RenderSettings& settings,
                            const RenderCallbacks& callbacks = {});
