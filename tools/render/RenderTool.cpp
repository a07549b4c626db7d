// render: runs a WAV file through the Vesmor processor as a host plays a track, prints
// input and output levels and the gain reduction, and writes the output WAV and a plot.
// `render --help` explains the command line.

#include "host/OfflineRender.h"
#include "host/RenderCommandLine.h"
#include "host/RenderReport.h"
#include "processor/GuipluginAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <unistd.h>

namespace
{
// Files shorter than this render in about a second; no progress bar for them.
constexpr double progressBarSeconds = 20.0;

// The whole input decoded into memory, with the format details from which run picks an output bit
// depth when the command names none.
struct InputFile
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
};

// Accepts whatever the basic JUCE formats can open, not WAV alone. Failures are thrown as
// std::runtime_error, which main turns into exit code 1.
InputFile readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString() + " as audio");
    // AudioBuffer counts samples in int, so the length must be bounded before the cast below. The
    // limit of 1073741823 samples is a little over six hours at 48 kHz.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        throw std::runtime_error (file.getFileName().toStdString() + " is too long to render in one piece");

    InputFile input;
    input.sampleRate = reader->sampleRate;
    input.bitsPerSample = static_cast<int> (reader->bitsPerSample);
    input.floatingPoint = reader->usesFloatingPointData;
    input.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&input.audio, 0, input.audio.getNumSamples(), 0, true, true);
    return input;
}

// Samples whose magnitude reaches full scale: an integer file cannot hold them.
juce::int64 countClipped (const juce::AudioBuffer<float>& buffer)
{
    // The test is strict: a sample of exactly 1.0 is not counted. Channels count separately, so a
    // stereo frame that is over on both sides adds 2.
    juce::int64 count = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (std::abs (buffer.getSample (c, n)) > 1.0f)
                ++count;
    return count;
}

// Writes to a temporary file that replaces the target only once it is complete, so a failure on
// the way leaves an earlier file of that name as it was.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    file.getParentDirectory().createDirectory();
    juce::TemporaryFile temporary (file);
    {
        // This scope ends before the file is moved: the writer's destructor completes the WAV
        // header and closes the stream.
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
        // createWriterFor takes the stream over only when it succeeds, so on this path the
        // unique_ptr must still own and delete it.
        if (writer == nullptr)
            throw std::runtime_error ("cannot write a " + std::to_string (bits) + "-bit WAV file");
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            throw std::runtime_error ("writing " + file.getFullPathName().toStdString() + " failed");
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
}

// Replaces the target only when complete, as writeWav does; here too the inner scope closes the
// stream before the move.
void writePng (const juce::File& file, const juce::Image& image)
{
    file.getParentDirectory().createDirectory();
    juce::TemporaryFile temporary (file);
    {
        auto stream = temporary.getFile().createOutputStream();
        juce::PNGImageFormat png;
        if (stream == nullptr || ! png.writeImageToStream (image, *stream))
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
}

// Four decimals without trailing zeros: 2.5000 becomes "2.5". For 100.0000 the first trim stops at
// the dot, so the zeros of "100" survive, and the second trim removes the dot.
juce::String describeValue (const juce::AudioProcessorParameter& parameter, float value)
{
    if (parameter.isBoolean())
        return value >= 0.5f ? "on" : "off";
    return juce::String (value, 4).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// Values outside a parameter's range would be clamped without a word; say so instead.
void checkRange (HeadlessHost& host, const juce::String& name, float value)
{
    // Both failures throw std::invalid_argument, which main reports with exit code 2 as a mistake
    // on the command line.
    auto* parameter = host.findParameter (name);
    if (parameter == nullptr)
        throw std::invalid_argument ("no parameter \"" + name.toStdString() + "\" (render --list shows them)");

    // Both ends of the range are allowed. Switches, and parameters that are not
    // RangedAudioParameter, pass with any value.
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ! parameter->isBoolean())
    {
        const auto range = ranged->getNormalisableRange().getRange();
        if (value < range.getStart() || value > range.getEnd())
            throw std::invalid_argument (name.toStdString() + " takes " + describeValue (*parameter, range.getStart()).toStdString()
                                         + " to " + describeValue (*parameter, range.getEnd()).toStdString() + ", not "
                                         + juce::String (value).toStdString());
    }
}

void listParameters (juce::AudioProcessor& processor)
{
    std::printf ("%-3s %-15s %-18s %10s %10s %10s\n", "#", "id", "name", "minimum", "maximum", "default");
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Without a RangedAudioParameter there is neither an ID nor a range to print, so the row
        // is left out.
        if (ranged == nullptr)
            continue;
        const auto range = ranged->getNormalisableRange();
        // getDefaultValue is normalised to 0..1; converting it puts the default in the same units
        // as the minimum and maximum beside it.
        const float defaultValue = range.convertFrom0to1 (parameter->getDefaultValue());
        if (parameter->isBoolean())
            std::printf ("%-3d %-15s %-18s %10s %10s %10s\n", parameter->getParameterIndex(), ranged->getParameterID().toRawUTF8(),
                         ranged->getName (64).toRawUTF8(), "off", "on", describeValue (*parameter, defaultValue).toRawUTF8());
        else
            std::printf ("%-3d %-15s %-18s %10s %10s %10s\n", parameter->getParameterIndex(), ranged->getParameterID().toRawUTF8(),
                         ranged->getName (64).toRawUTF8(), describeValue (*parameter, range.start).toRawUTF8(),
                         describeValue (*parameter, range.end).toRawUTF8(), describeValue (*parameter, defaultValue).toRawUTF8());
    }
}

// Redraws one terminal line in place: each update starts with a carriage return and prints no
// newline. finish must run before other output, or that output would land on the bar.
class ProgressBar
{
public:
    void update (double share)
    {
        const int width = 40;
        // The bar rounds while the percentage truncates: a share of 0.995 fills all 40 cells but
        // still reads 99%. The clamps keep both repeat counts below from going negative.
        const int filled = juce::jlimit (0, width, static_cast<int> (share * width + 0.5));
        const int percent = juce::jlimit (0, 100, static_cast<int> (share * 100.0));
        // Callbacks that leave the whole percentage unchanged print nothing, so at most one line
        // is drawn per step however often update is called.
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        std::printf ("\rrendering [%s%s] %3d%%", std::string (static_cast<size_t> (filled), '#').c_str(),
                     std::string (static_cast<size_t> (width - filled), '.').c_str(), percent);
        // Without a newline the text could stay in the stdout buffer, so it is pushed out here.
        std::fflush (stdout);
    }

    void finish()
    {
        // The bar takes 57 columns, so 60 blanks cover it; the second carriage return puts the
        // next line at the left edge.
        std::printf ("\r%60s\r", "");
        std::fflush (stdout);
    }

private:
    // No real percentage equals -1, so the first update draws even at 0%.
    int lastPercent = -1;
};

void printLevels (const char* label, const std::vector<ChannelLevels>& levels)
{
    // The last entry covers the channels together, so a stereo file comes with three entries and a
    // mono file with two.
    const int channels = static_cast<int> (levels.size()) - 1;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const bool all = i + 1 == levels.size();
        // A mono file ends after its single row, without a combined one.
        if (all && channels == 1)
            break;
        const char* channel = all ? "both" : (channels == 1 ? "mono" : (i == 0 ? "left" : "right"));
        std::printf ("%-9s%-8s %10.2f %10.2f\n", i == 0 ? label : "", channel, toDecibels (levels[i].peak), toDecibels (levels[i].rms));
    }
}

// Settings are checked before the input is read, so a wrong name or value fails at once. The
// output files are written after the render and the level report. Trouble leaves as an exception
// for main to translate; a normal return is 0.
int run (const RenderCommand& command)
{
    HeadlessHost host { std::unique_ptr<juce::AudioProcessor> (createPluginFilter()) };
    // Null if the processor is of another type; the render then still works, but the gain
    // reduction is neither sampled nor printed.
    auto* vesmor = dynamic_cast<GuipluginAudioProcessor*> (&host.getProcessor());

    if (command.listParameters)
    {
        listParameters (host.getProcessor());
        return 0;
    }

    for (const auto& setting : command.settings.parameters)
        checkRange (host, setting.parameter, setting.value);
    for (const auto& point : command.settings.automation)
        checkRange (host, point.parameter, point.value);

    const auto input = readWav (command.input);
    // An explicit depth wins, floating-point input gives 32 bits, and other input is held between
    // 16 and 24: an 8-bit file is written with 16 bits, a 32-bit integer file with 24.
    const int outputBits = command.bitsPerSample > 0 ? command.bitsPerSample
                                                     : (input.floatingPoint ? 32 : juce::jlimit (16, 24, input.bitsPerSample));
    const double seconds = input.audio.getNumSamples() / input.sampleRate;

    if (command.stateIn != juce::File())
    {
        juce::MemoryBlock state;
        if (! command.stateIn.loadFileAsData (state))
            throw std::runtime_error ("cannot read " + command.stateIn.getFullPathName().toStdString());
        host.restoreState (state);
    }

    juce::StringArray settingTexts;
    // findParameter can be dereferenced here and below because checkRange has already thrown for
    // names it does not know.
    for (const auto& setting : command.settings.parameters)
        settingTexts.add (setting.parameter + "=" + describeValue (*host.findParameter (setting.parameter), setting.value));
    for (const auto& point : command.settings.automation)
        settingTexts.add (point.parameter + "@" + juce::String (point.seconds) + "s="
                          + describeValue (*host.findParameter (point.parameter), point.value));
    const auto settingsLine = settingTexts.isEmpty() ? juce::String ("defaults") : settingTexts.joinIntoString (" ");

    std::printf ("input     %s: %.0f Hz, %d channel%s, %d-bit%s, %.2f s\n", command.input.getFileName().toRawUTF8(), input.sampleRate,
                 input.audio.getNumChannels(), input.audio.getNumChannels() == 1 ? "" : "s", input.bitsPerSample,
                 input.floatingPoint ? " float" : "", seconds);
    std::printf ("settings  %s\n", settingsLine.toRawUTF8());

    RenderCallbacks callbacks;
    // The lambda keeps a raw pointer to the processor owned by host. host is declared before
    // callbacks and so outlives it.
    if (vesmor != nullptr)
        callbacks.gainReduction = [vesmor] { return vesmor->gainReductionLevel.load(); };

    ProgressBar bar;
    // The terminal test keeps carriage returns and bar characters out of output that is redirected
    // to a file or pipe.
    const bool showProgress = isatty (STDOUT_FILENO) && seconds >= progressBarSeconds;
    if (showProgress)
        callbacks.progress = [&bar] (double share) { bar.update (share); };

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto result = renderOffline (host, input.audio, input.sampleRate, command.settings, callbacks);
    // The counter is in milliseconds. Only renderOffline is timed, so reading the input and
    // writing the files do not affect the speed printed below.
    const double elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    if (showProgress)
        bar.finish();

    juce::StringArray sizes;
    for (int size : command.settings.blockSizes)
        sizes.add (juce::String (size));
    std::printf ("blocks    %s samples, prepared %d time%s; latency %d samples%s\n", sizes.joinIntoString (",").toRawUTF8(),
                 result.preparations, result.preparations == 1 ? "" : "s", host.getProcessor().getLatencySamples(),
                 command.settings.compensateLatency ? ", compensated" : ", left in the output");
    // A 60 s file rendered in 1.5 s prints 40.0 times real time; the test avoids dividing by zero.
    std::printf ("rendered  in %.2f s, %.1f times real time\n", elapsed, elapsed > 0.0 ? seconds / elapsed : 0.0);

    const auto inputLevels = measureLevels (input.audio);
    const auto outputLevels = measureLevels (result.output);
    std::printf ("\n%-17s %10s %10s\n", "", "peak dBFS", "RMS dBFS");
    printLevels ("input", inputLevels);
    printLevels ("output", outputLevels);
    // Compares the combined entries at the back of both lists: from -18 dB to -12 dB prints +6.00.
    std::printf ("level change     %+10.2f dB RMS\n", toDecibels (outputLevels.back().rms) - toDecibels (inputLevels.back().rms));

    if (vesmor != nullptr)
    {
        const auto reduction = summariseGainReduction (result, input.sampleRate);
        std::printf ("gain reduction   average %.3f, lowest %.3f at %.2f s (1 = none, as the needle shows)\n", reduction.mean,
                     reduction.lowest, reduction.lowestSeconds);
    }

    writeWav (command.output, result.output, input.sampleRate, outputBits);
    std::printf ("\nwrote     %s (%d-bit%s)\n", command.output.getFullPathName().toRawUTF8(), outputBits, outputBits == 32 ? " float" : "");
    // The 32-bit file holds floating-point samples and keeps values beyond 1.0, so only integer
    // depths need the count.
    if (outputBits < 32)
        if (const auto clipped = countClipped (result.output); clipped > 0)
            std::printf ("warning   %lld samples exceed full scale and are clipped in the file; --bits 32 keeps them\n",
                         static_cast<long long> (clipped));

    if (command.plot != juce::File())
    {
        const PlotText text { "Vesmor: " + command.input.getFileName(),
                              juce::String (input.sampleRate, 0) + " Hz, " + juce::String (seconds, 2) + " s, " + settingsLine };
        writePng (command.plot, drawRenderPlot (input.audio, result, input.sampleRate, text));
        std::printf ("          %s\n", command.plot.getFullPathName().toRawUTF8());
    }

    if (command.stateOut != juce::File())
    {
        HeadlessHost::idle (600);
        const auto state = host.saveState();
        // replaceWithData also goes through a temporary file, so an earlier state file is not left
        // half overwritten.
        if (! command.stateOut.replaceWithData (state.getData(), state.getSize()))
            throw std::runtime_error ("cannot write " + command.stateOut.getFullPathName().toStdString());
        std::printf ("          %s (state)\n", command.stateOut.getFullPathName().toRawUTF8());
    }
    return 0;
}
} // namespace

// Exit codes: 0 for success or help, 1 when reading, rendering or writing fails, 2 when the
// command line is wrong. Only errors found while parsing also print the usage text.
int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // "/usr/bin/render" becomes "render"; a name without a slash is kept whole.
    const auto programName = juce::String::fromUTF8 (argv[0]).fromLastOccurrenceOf ("/", false, false);
    RenderCommand command;
    try
    {
        command = parseRenderCommand (arguments, juce::File::getCurrentWorkingDirectory());
    }
    catch (const std::invalid_argument& e)
    {
        std::cerr << programName << ": " << e.what() << "\n\n" << renderUsage (programName);
        return 2;
    }

    if (command.help)
    {
        std::cout << renderUsage (programName);
        return 0;
    }

    // Must outlive everything that uses JUCE's message thread. The host is local to run, so it is
    // destroyed before this object shuts JUCE down.
    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        return run (command);
    }
    catch (const std::invalid_argument& e)
    {
        // This handler has to come before the one for std::exception, its base class, which would
        // otherwise catch these errors and return 1.
        std::cerr << programName << ": " << e.what() << "\n";
        return 2;
    }
    catch (const std::exception& e)
    {
        std::cerr << programName << ": " << e.what() << "\n";
        return 1;
    }
}
