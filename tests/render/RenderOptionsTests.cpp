/*
 * Unit tests for the command-line pieces, run in-process: RenderOptions::parse turns arguments
 * into a mode, files, preset, overrides and block size. RenderSetup::parseValue and applyParameter
 * read text values in each parameter's own units, and applyPreset selects presets. The usage text
 * and error messages describe each parameter's accepted values, and ProgressBar redraws only when
 * the percentage it shows changes. The local parse helper splits a command line the way a shell
 * would for these simple cases before handing it to RenderOptions::parse.
 */
#include "ProgressBar.h"
#include "RenderOptions.h"
#include "RenderSetup.h"
#include "support/ScopedUserDataFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace talven
{
namespace
{
juce::Result parse (const juce::String& commandLine, RenderOptions& options)
{
    // Splits on spaces while keeping double-quoted runs together, then strips the quotes, so "Bass
    // Tighten" arrives as one argument.
    auto arguments = juce::StringArray::fromTokens (commandLine, " ", "\"");

    for (auto& argument : arguments)
        argument = argument.unquoted();

    return RenderOptions::parse (arguments, options);
}
} // namespace

TEST (RenderOptions, ReadsFilesPresetOverridesAndBlockSize)
{
    RenderOptions options;
    // "hpf_slope = 24 dB/oct" shows that spaces around '=' are trimmed from both the id and the
    // value.
    const auto result = parse ("--preset \"Bass Tighten\" --set band2_gain=12 --set \"hpf_slope = 24 dB/oct\" "
                               "--block-size 64 in.wav sub/out.flac",
                               options);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    const auto here = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ (options.mode, RenderOptions::Mode::render);
    // Relative paths are resolved against the current working directory, and sub/ need not exist
    // for parsing to succeed.
    EXPECT_EQ (options.input, here.getChildFile ("in.wav"));
    EXPECT_EQ (options.output, here.getChildFile ("sub/out.flac"));
    EXPECT_EQ (options.preset, "Bass Tighten");
    EXPECT_EQ (options.blockSize, 64);
    ASSERT_EQ (options.overrides.size(), 2u);
    EXPECT_EQ (options.overrides[0], std::make_pair (juce::String ("band2_gain"), juce::String ("12")));
    EXPECT_EQ (options.overrides[1], std::make_pair (juce::String ("hpf_slope"), juce::String ("24 dB/oct")));
}

TEST (RenderOptions, DefaultsAndOtherModes)
{
    RenderOptions plain;
    ASSERT_TRUE (parse ("a.wav b.wav", plain).wasOk());
    EXPECT_EQ (plain.blockSize, 512);
    EXPECT_TRUE (plain.preset.isEmpty());

    RenderOptions dashed;
    // "--" ends option parsing, so names beginning with a dash are taken as files.
    ASSERT_TRUE (parse ("-- -in.wav -out.wav", dashed).wasOk());
    EXPECT_EQ (dashed.input.getFileName(), "-in.wav");

    RenderOptions signal;
    ASSERT_TRUE (parse ("--generate-test-signal t.wav", signal).wasOk());
    EXPECT_EQ (signal.mode, RenderOptions::Mode::generateTestSignal);
    EXPECT_EQ (signal.output.getFileName(), "t.wav");

    // "-h" selects help even when a file argument follows.
    for (const auto* commandLine : { "--help", "-h in.wav" })
    {
        RenderOptions help;
        ASSERT_TRUE (parse (commandLine, help).wasOk()) << commandLine;
        EXPECT_EQ (help.mode, RenderOptions::Mode::help) << commandLine;
    }

    for (const auto* commandLine : { "--version", "-V" })
    {
        RenderOptions version;
        ASSERT_TRUE (parse (commandLine, version).wasOk()) << commandLine;
        EXPECT_EQ (version.mode, RenderOptions::Mode::version) << commandLine;
    }
}

TEST (RenderOptions, RefusesMalformedCommandLines)
{
    // Each line fails for one reason: a wrong number of files, a missing or empty option value, a
    // repeated preset, a --set without a name or '=', a block size that is not an integer in
    // range, an unknown option, or extra arguments in test-signal mode.
    const char* cases[] {
        "",
        "in.wav",
        "in.wav out.wav extra.wav",
        "--preset",
        "--preset \"\" in.wav out.wav",
        "--preset 1 --preset 2 in.wav out.wav",
        "--set band2_gain in.wav out.wav",
        "--set =3 in.wav out.wav",
        "--block-size 0 a b",
        "--block-size -5 a b",
        "--block-size abc a b",
        "--block-size 1.5 a b",
        "--block-size 65537 a b",
        "--block-size 99999999999999 a b",
        "--block-size \"\" a b",
        "--block-size",
        "--gain 3 a b",
        "-x a b",
        "--generate-test-signal t.wav in.wav",
        "--generate-test-signal t.wav --preset 1",
    };

    for (const auto* commandLine : cases)
    {
        RenderOptions options;
        const auto result = parse (commandLine, options);
        EXPECT_TRUE (result.failed()) << commandLine;
        // Error messages must stay on one line so the tool can print them as a single prefixed
        // line.
        EXPECT_FALSE (result.getErrorMessage().containsAnyOf ("\r\n")) << commandLine;
    }
}

TEST (RenderSetup, ParsesValuesInTheParametersOwnUnits)
{
    talven::test::ScopedUserDataFolder userData;
    TalvenEQAudioProcessor processor;
    const auto parameter = [&] (const char* id) { return processor.getParameterState().getParameter (id); };

    const struct
    {
        const char* id;
        const char* text;
        std::optional<float> expected;
    } cases[] {
        { "band2_gain", "12", 12.0f },
        { "band2_gain", " -3.5 dB ", -3.5f },
        { "band2_gain", "6db", 6.0f },
        { "band2_gain", "18.01", std::nullopt },
        { "band2_gain", "loud", std::nullopt },
        { "band2_gain", "12 Hz", std::nullopt },
        { "band2_gain", "nan", std::nullopt },
        { "band2_gain", "inf", std::nullopt },
        { "band2_gain", "", std::nullopt },
        { "band2_gain", "12x", std::nullopt },
        { "band1_freq", "250", 250.0f },
        { "band1_freq", "2.5 kHz", 2500.0f },
        { "band1_freq", "80Hz", 80.0f },
        { "band1_freq", "19", std::nullopt },
        { "band1_freq", "25 kHz", std::nullopt },
        { "band1_freq", "1.2k", 1200.0f },
        { "band1_freq", "20", 20.0f },
        { "lpf_freq", "22 kHz", 22000.0f },
        { "band3_q", "0.7", 0.7f },
        { "band3_q", "0.7 dB", std::nullopt },
        { "band3_q", "11", std::nullopt },
        { "band3_q", "0.3", 0.3f },
        { "band3_q", "10", 10.0f },
        { "band3_q", "0.29", std::nullopt },
        { "hpf_enable", "On", 1.0f },
        { "hpf_enable", "off", 0.0f },
        { "hpf_enable", "1", 1.0f },
        { "hpf_enable", "FALSE", 0.0f },
        { "hpf_enable", "maybe", std::nullopt },
        { "hpf_enable", "2", std::nullopt },
        { "lpf_slope", "2", 2.0f },
        { "lpf_slope", "24 dB/oct", 2.0f },
        { "lpf_slope", "48db/oct", 3.0f },
        { "lpf_slope", "4", std::nullopt },
        { "lpf_slope", "-1", std::nullopt },
        { "lpf_slope", "36 dB/oct", std::nullopt },
        { "output_gain", "-24", -24.0f },
        { "output_gain", "+6", 6.0f },
    };

    for (const auto& c : cases)
    {
        const auto value = RenderSetup::parseValue (*parameter (c.id), c.text);
        ASSERT_EQ (value.has_value(), c.expected.has_value()) << c.id << " = \"" << c.text << "\"";

        if (c.expected)
        {
            EXPECT_NEAR (*value, *c.expected, 1.0e-4f) << c.id << " = \"" << c.text << "\"";
        }
    }
}

TEST (RenderSetup, SetsParametersAndRefusesUnknownOnes)
{
    talven::test::ScopedUserDataFolder userData;
    TalvenEQAudioProcessor processor;
    juce::String description;

    ASSERT_TRUE (RenderSetup::applyParameter (processor, "hpf_slope", "48 dB/oct", description).wasOk());
    EXPECT_EQ (description, "hpf_slope = 48 dB/oct");
    // For a choice parameter the raw value is the index, so "48 dB/oct" is stored as 3.
    EXPECT_EQ (processor.getParameterState().getRawParameterValue ("hpf_slope")->load(), 3.0f);

    ASSERT_TRUE (RenderSetup::applyParameter (processor, "band1_freq", "2.5 kHz", description).wasOk());
    EXPECT_FLOAT_EQ (processor.getParameterState().getRawParameterValue ("band1_freq")->load(), 2500.0f);

    // Parameter ids are matched exactly and case-sensitively; "band4_freq" and "band1_type" are
    // refused.
    for (const auto* id : { "band4_freq", "band1_type", "BAND1_FREQ", "" })
        EXPECT_TRUE (RenderSetup::applyParameter (processor, id, "1", description).failed()) << id;

    // Presets are refused when the number is out of range, negative or not an integer, or when the
    // name is in the wrong case or unknown.
    for (const auto* preset : { "10", "-1", "vocal", "Nothing", "1.0" })
        EXPECT_TRUE (RenderSetup::applyPreset (processor, preset, description).failed()) << preset;
}

TEST (RenderSetup, HelpAndErrorsNameEachParametersValues)
{
    const auto usage = RenderOptions::usage();

    for (const auto& line :
         { "  band1_freq            a number from 20 to 20000 Hz\n",
           "  band3_q               a number from 0.3 to 10\n",
           "  hpf_slope             0 to 3 or one of \"6 dB/oct\", \"12 dB/oct\", \"24 dB/oct\", \"48 dB/oct\"\n",
           "  output_gain           a number from -24 to 24 dB\n", "  analyzer_enable       On or Off\n" })
        EXPECT_TRUE (usage.contains (line)) << line;

    talven::test::ScopedUserDataFolder userData;
    TalvenEQAudioProcessor processor;
    juce::String description;
    // lpf_freq starts at 1000 Hz, so 500 is refused, and the message repeats the range given in
    // the usage text.
    EXPECT_EQ (RenderSetup::applyParameter (processor, "lpf_freq", "500", description).getErrorMessage(),
               "cannot set lpf_freq to \"500\": expected a number from 1000 to 22000 Hz");
}

TEST (ProgressBar, DrawsOnlyWhenThePercentageChangesAndClearsItsLine)
{
    std::ostringstream out;
    ProgressBar bar (out, 10);

    // At width 10, 0.0 draws 0%, and 0.004 still rounds to 0%, so nothing is redrawn. 0.5 draws
    // 50%, and 2.0 is clamped to 100%. Each draw begins with '\r' so it overwrites the previous
    // one.
    bar.update (0.0);
    bar.update (0.004);
    bar.update (0.5);
    bar.update (2.0);
    EXPECT_EQ (out.str(), "\r[..........]   0%\r[#####.....]  50%\r[##########] 100%");

    out.str ({});
    // finish blanks the line with 18 spaces between carriage returns, so the next output starts on
    // a clear line.
    bar.finish();
    EXPECT_EQ (out.str(), "\r" + std::string (18, ' ') + "\r");
}
} // namespace talven
