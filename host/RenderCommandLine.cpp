/*
 * Turns the command line's words into a RenderCommand. parseRenderCommand walks the arguments once
 * from left to right: options fill the command's fields, words with an equals sign go through
 * parseSetting into the render settings, and a remaining word becomes the input file. Checks and
 * defaults that depend on several arguments wait until the walk is over, so options may come in
 * any order. A bad argument ends the parse with an exception whose message quotes what was typed
 * or names the option at fault.
 */
#include "host/RenderCommandLine.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace
{
// Does not return, so code after a failed check can rely on the checked condition without an else
// branch.
[[noreturn]] void fail (const juce::String& message)
{
    throw std::invalid_argument (message.toStdString());
}

// The whole trimmed text has to be a number: strtod stops at the x of "1.5x", so the end pointer
// is not at the terminator and the text is refused. "nan", "inf" and an overflowing "1e999" fail
// the isfinite test. On failure value may already be overwritten, so use it only after a true
// result.
bool parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    const char* start = trimmed.toRawUTF8();
    char* end = nullptr;
    value = std::strtod (start, &end);
    return end != start && *end == '\0' && std::isfinite (value);
}

// Reads through parseNumber, so "1e3" counts as 1000 while "2.5" fails the floor test. The upper
// limit, 1 << 20, also keeps the cast to int in range.
int parseCount (const juce::String& option, const juce::String& text)
{
    double value = 0.0;
    if (! parseNumber (text, value) || value < 1.0 || value > 1 << 20 || value != std::floor (value))
        fail (option + " takes whole numbers from 1 to 1048576, not \"" + text + "\"");
    return static_cast<int> (value);
}

void parseSetting (const juce::String& argument, RenderSettings& settings)
{
    const int equals = argument.indexOfChar ('=');
    const auto left = argument.substring (0, equals).trim();
    const auto valueText = argument.substring (equals + 1);
    const float value = parseParameterValue (valueText);

    const int at = left.lastIndexOfChar ('@');
    if (at < 0)
    {
        if (left.isEmpty())
            fail ("\"" + argument + "\" names no parameter");
        settings.parameters.push_back ({ left, value });
        return;
    }

    const auto name = left.substring (0, at).trim();
    auto timeText = left.substring (at + 1).trim();
    // The unit is optional: "2.5s" and "2.5" give the same time.
    if (timeText.endsWithIgnoreCase ("s"))
        timeText = timeText.dropLastCharacters (1);

    double seconds = 0.0;
    if (name.isEmpty() || ! parseNumber (timeText, seconds) || seconds < 0.0)
        fail ("\"" + argument + "\" is not of the form parameter@seconds=value");
    settings.automation.push_back ({ seconds, name, value });
}
} // namespace

// Words are matched in lower case, so "On" gives 1. Numbers are not checked against a parameter's
// range here, since the parameter is not known at this point.
float parseParameterValue (const juce::String& text)
{
    const auto word = text.trim().toLowerCase();
    if (word == "on" || word == "true" || word == "yes")
        return 1.0f;
    if (word == "off" || word == "false" || word == "no")
        return 0.0f;

    double value = 0.0;
    if (! parseNumber (word, value))
        fail ("\"" + text + "\" is neither a number nor on or off");
    return static_cast<float> (value);
}

RenderCommand parseRenderCommand (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    RenderCommand command;
    bool noPlot = false;
    bool plotGiven = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // Takes the following argument as the option's value, whatever it looks like. It advances
        // the loop's own index, so the loop does not read the value again as an argument.
        const auto next = [&]() -> juce::String
        {
            if (i + 1 >= arguments.size())
                fail (argument + " needs a value");
            return arguments[++i];
        };

        if (argument == "-h" || argument == "--help")
            command.help = true;
        else if (argument == "--list")
            command.listParameters = true;
        else if (argument == "-o" || argument == "--output")
            command.output = workingDirectory.getChildFile (next());
        else if (argument == "--plot")
        {
            command.plot = workingDirectory.getChildFile (next());
            plotGiven = true;
        }
        else if (argument == "--no-plot")
            noPlot = true;
        else if (argument == "--state")
            command.stateIn = workingDirectory.getChildFile (next());
        else if (argument == "--save-state")
            command.stateOut = workingDirectory.getChildFile (next());
        else if (argument == "--block")
        {
            // Drops the default of 512, or the list of an earlier --block, before the new sizes
            // are added.
            command.settings.blockSizes.clear();
            for (const auto& size : juce::StringArray::fromTokens (next(), ",", {}))
                command.settings.blockSizes.push_back (parseCount ("--block", size));
        }
        else if (argument == "--prepare")
            command.settings.preparedBlockSize = parseCount ("--prepare", next());
        else if (argument == "--bits")
        {
            // Compared as text, so getIntValue below sees one of three known strings.
            const auto bits = next();
            if (bits != "16" && bits != "24" && bits != "32")
                fail ("--bits takes 16, 24 or 32 (float), not \"" + bits + "\"");
            command.bitsPerSample = bits.getIntValue();
        }
        else if (argument == "--no-latency-compensation")
            command.settings.compensateLatency = false;
        else if (argument.startsWith ("-") && ! argument.containsChar ('='))
            fail ("unknown option " + argument);
        else if (argument.containsChar ('='))
            parseSetting (argument, command.settings);
        else if (command.input == juce::File())
            command.input = workingDirectory.getChildFile (argument);
        else
            fail ("one input file only; \"" + argument + "\" is neither an option nor a setting");
    }

    // Help and listing need no input file, so they return before the checks below. A malformed
    // argument has still been reported by then.
    if (command.help || command.listParameters)
        return command;

    if (command.input == juce::File())
        fail ("no input WAV file given");

    // The default lands in the working directory, not beside the input. It is filled in before the
    // comparison below, so that check covers given and default names alike.
    if (command.output == juce::File())
        command.output = workingDirectory.getChildFile (command.input.getFileNameWithoutExtension() + "_vesmor.wav");
    if (command.output == command.input)
        fail ("the output would overwrite the input");

    // --no-plot wins over --plot in either order. The default name follows the final output name:
    // "-o mix.wav" gives mix.png.
    if (noPlot)
        command.plot = juce::File();
    else if (! plotGiven)
        command.plot = command.output.withFileExtension ("png");

    return command;
}

// The defaults and limits in this text are written out by hand; change them together with the
// parser and RenderSettings.
juce::String renderUsage (const juce::String& programName)
{
    return "usage: " + programName + " [options] <input.wav> [setting ...]\n"
           "\n"
           "Runs a WAV file through the Vesmor processor as a host plays a track, prints input and\n"
           "output levels and the gain reduction, and writes the output WAV and a PNG plot.\n"
           "\n"
           "settings (parameter ids or names; switches take on/off):\n"
           "  id=value            set before playback starts, e.g. RatioKnob=3 driveKnob=0.2\n"
           "  id@seconds=value    automation, e.g. ultraButton@2.5=on; it lands at the first\n"
           "                      block boundary at or after that time\n"
           "\n"
           "options:\n"
           "  -o, --output FILE          output WAV (default: <input name>_vesmor.wav here)\n"
           "  --plot FILE                plot PNG (default: the output's name with .png)\n"
           "  --no-plot                  write no plot\n"
           "  --bits 16|24|32            output sample format, 32 = float (default: the input's)\n"
           "  --block N[,N...]           block lengths fed in turn (default 512)\n"
           "  --prepare N                maximum block length announced at preparation (default:\n"
           "                             the longest block); longer blocks prepare again first\n"
           "  --state FILE               restore a saved state or preset (.rcp) before the settings\n"
           "  --save-state FILE          write the state after rendering\n"
           "  --no-latency-compensation  keep the processor's delay in the output\n"
           "  --list                     list the parameters and exit\n"
           "  -h, --help                 this text\n";
}
