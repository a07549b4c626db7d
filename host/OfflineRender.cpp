/*
 * Renders a whole buffer through a hosted processor in blocks of chosen sizes. blockStarts lays
 * out the block positions, scheduleAutomation moves every automation point onto one of them, and
 * renderOffline walks the blocks, applying due changes before each one is processed in place.
 * Latency is made up for by feeding extra silence and cutting the same amount off the front. The
 * host stays prepared afterwards.
 */
#include "host/OfflineRender.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Cycles through the sizes until the total is covered: 100 samples with sizes 32 and 48 start
// blocks at 0, 32 and 80. The last block may reach past the end, and the caller trims it. Sizes
// must be positive, or the position would not advance; renderOffline checks that.
std::vector<juce::int64> blockStarts (juce::int64 totalSamples, const std::vector<int>& blockSizes)
{
    std::vector<juce::int64> starts;
    if (blockSizes.empty())
        return starts;

    size_t next = 0;
    for (juce::int64 position = 0; position < totalSamples; next = (next + 1) % blockSizes.size())
    {
        starts.push_back (position);
        position += blockSizes[next];
    }
    return starts;
}

std::vector<ScheduledChange> scheduleAutomation (const std::vector<AutomationPoint>& automation,
                                                 double sampleRate,
                                                 const std::vector<juce::int64>& starts)
{
    std::vector<ScheduledChange> changes;
    for (const auto& point : automation)
    {
        // Times written in seconds rarely land on a whole sample in binary; a point within
        // a millionth of a sample of one belongs to it.
        const double exact = std::max (0.0, point.seconds) * sampleRate;
        const double nearest = std::round (exact);
        // Rounding up keeps a change from taking effect early. The tolerance matters at block
        // edges: with starts 0, 32 and 80, a time of 32.0000001 samples counts as 32, while plain
        // rounding up would give 33 and delay it to 80.
        const auto sample = static_cast<juce::int64> (std::abs (exact - nearest) < 1.0e-6 ? nearest : std::ceil (exact));

        // Finds the first block start at or after the point, which relies on the starts being
        // ascending. Points after the last start have no block left to act on and are dropped.
        const auto boundary = std::lower_bound (starts.begin(), starts.end(), sample);
        if (boundary != starts.end())
            changes.push_back ({ *boundary, point.parameter, point.value });
    }

    // Points landing on the same boundary apply in the order they were given.
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return changes;
}

namespace
{
juce::AudioProcessorParameter& parameterOrThrow (HeadlessHost& host, const juce::String& idOrName)
{
    if (auto* parameter = host.findParameter (idOrName))
        return *parameter;
    throw std::invalid_argument ("no parameter \"" + idOrName.toStdString() + "\"");
}
} // namespace

RenderResult renderOffline (HeadlessHost& host,
                            const juce::AudioBuffer<float>& input,
                            double sampleRate,
                            const RenderSettings& settings,
                            const RenderCallbacks& callbacks)
{
    if (settings.blockSizes.empty()
        || std::any_of (settings.blockSizes.begin(), settings.blockSizes.end(), [] (int size) { return size < 1; }))
        throw std::invalid_argument ("block sizes must be at least 1");

    if (! host.setChannelCount (input.getNumChannels()))
        throw std::invalid_argument ("the processor takes no " + std::to_string (input.getNumChannels()) + "-channel layout");

    // Every name is checked before anything is changed.
    for (const auto& setting : settings.parameters)
        parameterOrThrow (host, setting.parameter);
    // The returned reference is not needed; the call is made for its exception.
    for (const auto& point : settings.automation)
        parameterOrThrow (host, point.parameter);

    // Starting values are set before prepare, so the processor prepares with them and the latency
    // read afterwards reflects them.
    for (const auto& setting : settings.parameters)
        host.setParameter (setting.parameter, setting.value);

    const int longestBlock = *std::max_element (settings.blockSizes.begin(), settings.blockSizes.end());
    const int preparationsBefore = host.getPreparationCount();
    // A prepared size below the longest block is allowed, and the host then prepares again on the
    // way. With 128 prepared and sizes 64 and 256, the first full 256 block raises the preparation
    // count to 2.
    host.prepare (sampleRate, settings.preparedBlockSize > 0 ? settings.preparedBlockSize : longestBlock);

    RenderResult result;
    result.latencySamples = settings.compensateLatency ? std::max (0, host.getProcessor().getLatencySamples()) : 0;

    const int channels = input.getNumChannels();
    const juce::int64 inputLength = input.getNumSamples();
    const juce::int64 total = inputLength + result.latencySamples;

    // The input is followed by as many zeros as there are samples of latency, which push the
    // delayed end of the signal out. An input of 1000 with latency 64 processes 1064 samples.
    juce::AudioBuffer<float> work (channels, static_cast<int> (total));
    work.clear();
    for (int c = 0; c < channels; ++c)
        work.copyFrom (c, 0, input, c, 0, input.getNumSamples());

    const auto starts = blockStarts (total, settings.blockSizes);
    const auto changes = scheduleAutomation (settings.automation, sampleRate, starts);
    auto nextChange = changes.begin();

    // Thins out the progress calls on long renders: 1000 blocks report every fifth one, while
    // fewer than 400 report each.
    const auto progressEvery = std::max<size_t> (1, starts.size() / 200);
    result.blocks.reserve (starts.size());

    for (size_t b = 0; b < starts.size(); ++b)
    {
        const auto start = starts[b];
        // Changes are sorted and their positions are taken from these same starts, so testing for
        // equality misses none.
        for (; nextChange != changes.end() && nextChange->sample == start; ++nextChange)
            host.setParameter (nextChange->parameter, nextChange->value);

        // Repeats the cycling of blockStarts and trims the last block: from start 80 of 100, a
        // size of 32 becomes 20.
        const int length = static_cast<int> (std::min<juce::int64> (settings.blockSizes[b % settings.blockSizes.size()], total - start));
        // Refers to the samples in work without copying them, so the processed block lands
        // straight in work.
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), channels, static_cast<int> (start), length);
        host.process (block);

        result.blocks.push_back ({ start, length, callbacks.gainReduction ? callbacks.gainReduction() : 1.0f });

        if (callbacks.progress && (b % progressEvery == 0))
            callbacks.progress (double (start + length) / double (total));
    }

    // Blocks between reports may include the last, and an empty input has no blocks, so completion
    // is reported separately.
    if (callbacks.progress)
        callbacks.progress (1.0);

    result.output.setSize (channels, input.getNumSamples());
    // Skipping the latency lines the output up with the input at equal length: 1000 samples from
    // position 64 in the example above.
    for (int c = 0; c < channels; ++c)
        result.output.copyFrom (c, 0, work, c, result.latencySamples, input.getNumSamples());

    result.preparations = host.getPreparationCount() - preparationsBefore;
    return result;
}
