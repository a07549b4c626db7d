/*
 * Feeds whole command lines to parseRenderCommand and checks the command that comes back or the
 * exception it throws. A local helper splits each line into arguments and passes a fixed folder
 * for relative paths, so the results do not depend on where the tests run.
 */
#include "host/RenderCommandLine.h"

#include <gtest/gtest.h>

namespace
{
const juce::File here ("/work/dir");

// fromTokens does not split inside quotes but leaves the quote marks in the token, so they are
// taken off afterwards. "Dry Mix=50" in quotes thus arrives as one argument with a space in it.
// The quotes must enclose the whole argument.
RenderCommand parse (const juce::String& line)
{
    auto arguments = juce::StringArray::fromTokens (line, " ", "\"");
    for (auto& argument : arguments)
        argument = argument.unquoted();
    return parseRenderCommand (arguments, here);
}
} // namespace

TEST (RenderCommandLine, ReadsSettingsAutomationAndOptions)
{
    const auto command = parse ("in/song.wav RatioKnob=3 ultraButton=on \"Dry Mix=50\" driveKnob@1.5=0.2 "
                                "HModeButton@2s=off --block 256,1024 --prepare 256 --bits 32 --no-latency-compensation");

    EXPECT_EQ (command.input, here.getChildFile ("in/song.wav"));
    // Without -o the output goes into the working folder, not into the input's folder "in".
    EXPECT_EQ (command.output, here.getChildFile ("song_vesmor.wav"));
    EXPECT_EQ (command.plot, here.getChildFile ("song_vesmor.png"));
    EXPECT_EQ (command.bitsPerSample, 32);
    EXPECT_EQ (command.settings.blockSizes, (std::vector<int> { 256, 1024 }));
    EXPECT_EQ (command.settings.preparedBlockSize, 256);
    EXPECT_FALSE (command.settings.compensateLatency);

    // Settings keep the order in which they were typed, which the indices below rely on.
    ASSERT_EQ (command.settings.parameters.size(), 3u);
    EXPECT_EQ (command.settings.parameters[0].parameter, "RatioKnob");
    EXPECT_FLOAT_EQ (command.settings.parameters[0].value, 3.0f);
    EXPECT_FLOAT_EQ (command.settings.parameters[1].value, 1.0f);
    EXPECT_EQ (command.settings.parameters[2].parameter, "Dry Mix");
    EXPECT_FLOAT_EQ (command.settings.parameters[2].value, 50.0f);

    ASSERT_EQ (command.settings.automation.size(), 2u);
    EXPECT_EQ (command.settings.automation[0].parameter, "driveKnob");
    EXPECT_DOUBLE_EQ (command.settings.automation[0].seconds, 1.5);
    EXPECT_FLOAT_EQ (command.settings.automation[0].value, 0.2f);
    EXPECT_DOUBLE_EQ (command.settings.automation[1].seconds, 2.0);
    EXPECT_FLOAT_EQ (command.settings.automation[1].value, 0.0f);
}

TEST (RenderCommandLine, OutputPlotAndStateFiles)
{
    const auto command = parse ("a.wav -o out/b.wav --state s.rcp --save-state t.bin");
    EXPECT_EQ (command.output, here.getChildFile ("out/b.wav"));
    // The plot follows the output's folder and name, not the input's.
    EXPECT_EQ (command.plot, here.getChildFile ("out/b.png"));
    EXPECT_EQ (command.stateIn, here.getChildFile ("s.rcp"));
    EXPECT_EQ (command.stateOut, here.getChildFile ("t.bin"));
    // 0 means that no --bits was given.
    EXPECT_EQ (command.bitsPerSample, 0);

    EXPECT_EQ (parse ("a.wav --plot p.png").plot, here.getChildFile ("p.png"));
    EXPECT_EQ (parse ("a.wav --no-plot").plot, juce::File());
    // Both options are accepted without an input file, although an empty line is refused.
    EXPECT_TRUE (parse ("--help").help);
    EXPECT_TRUE (parse ("--list").listParameters);
}

TEST (RenderCommandLine, RejectsWhatItCannotMeanWithAMessage)
{
    // Apart from the empty line, each one starts with a usable input, so the refusal has to come
    // from what follows it.
    const char* lines[] = {
        "",                             // no input
        "a.wav b.wav",                  // two inputs
        "a.wav --frobnicate",           // unknown option
        "a.wav driveKnob=loud",         // not a number
        "a.wav driveKnob=",             // no value
        "a.wav =3",                     // no name
        "a.wav driveKnob@x=0.2",        // no time
        "a.wav driveKnob@-1=0.2",       // negative time
        "a.wav @1=0.2",                 // no name before the time
        "a.wav driveKnob=nan",          // not finite
        "a.wav --block 0",              // empty blocks
        "a.wav --block 64,,128",        // empty entry
        "a.wav --block 1.5",            // fraction
        "a.wav --prepare",              // missing value
        "a.wav --bits 8",               // unsupported format
        "a.wav -o a.wav",               // would overwrite the input
    };

    for (const auto* line : lines)
    {
        SCOPED_TRACE (line);
        try
        {
            parse (line);
            // Reached only when parse returns normally. The failure is added without leaving the
            // loop, so the remaining lines are still tried.
            ADD_FAILURE() << "accepted";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_GT (std::string (e.what()).size(), 10u);
        }
    }
}

TEST (RenderCommandLine, SwitchWordsAndNumbers)
{
    // Case and surrounding spaces make no difference. The expected values are exact as floats, so
    // no tolerance is needed.
    EXPECT_EQ (parseParameterValue ("On"), 1.0f);
    EXPECT_EQ (parseParameterValue ("true"), 1.0f);
    EXPECT_EQ (parseParameterValue ("no"), 0.0f);
    EXPECT_EQ (parseParameterValue (" -12.5 "), -12.5f);
    EXPECT_EQ (parseParameterValue ("2e4"), 20000.0f);
}
