/*
 * Runs the talven-render command-line tool as a separate process in a temporary working folder and
 * checks its exit code, its printed text and the files it leaves behind. SetUp fills the folder
 * with valid inputs and bad inputs, and records the bytes of in.wav. expectRefused checks every
 * refusal the same way: a non-zero exit, exactly one prefixed error line, an unchanged folder
 * listing and an unchanged in.wav. The user-data folder is scoped so that user presets saved in a
 * test are visible to the tool.
 */
#include "plugin/TalvenEQAudioProcessor.h"
#include "render/RenderTestSupport.h"
#include "support/ScopedUserDataFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace talven
{
using namespace talven::test;

namespace
{
// True only for output of the form "talven-render: message\n": exactly one line, with no stray
// carriage return or embedded newline.
bool isOneErrorLine (const juce::String& output)
{
    return output.startsWith ("talven-render: ") && output.endsWithChar ('\n')
           && ! output.dropLastCharacters (1).containsAnyOf ("\r\n");
}

class RenderCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeAudioFile (folder.file ("in.wav"), { 48000.0, 2, 24, 4800 }, sineAndNoise (48000.0));
        writeAudioFile (folder.file ("in.flac"), { 44100.0, 1, 16, 4410 }, sineAndNoise (44100.0));
        // Three-channel and six-channel inputs are valid audio files but are expected to be
        // refused.
        writeAudioFile (folder.file ("three.wav"), { 48000.0, 3, 16, 480 }, sineAndNoise (48000.0));
        writeAudioFile (folder.file ("six.wav"), { 48000.0, 6, 16, 480 }, sineAndNoise (48000.0));
        // Text with a .wav name, an empty file and a directory named .wav cover inputs that exist
        // but cannot be read as audio.
        folder.file ("text.wav").replaceWithText ("this is not audio\n");
        folder.file ("empty.wav").create();
        folder.file ("folder.wav").createDirectory();
        // Kept so each refusal can prove the input's bytes were not touched.
        folder.file ("in.wav").loadFileAsData (inputBytes);
    }

    /** Expects a failed run with one "talven-render: ..." line, the folder unchanged and the input intact. */
    void expectRefused (const juce::StringArray& arguments)
    {
        const auto before = folder.listing();
        const auto run = runRenderTool (arguments, folder.path());
        const auto where = arguments.joinIntoString (" ");

        EXPECT_NE (run.exitCode, 0) << where;
        EXPECT_TRUE (isOneErrorLine (run.output)) << where << ": " << run.output;
        // The listing is compared before and after, so a refused run may not create a partial
        // output or a temporary file.
        EXPECT_EQ (folder.listing(), before) << where;

        juce::MemoryBlock bytes;
        folder.file ("in.wav").loadFileAsData (bytes);
        EXPECT_TRUE (bytes == inputBytes) << where;
    }

    ScopedUserDataFolder userData;
    TemporaryFolder folder;
    juce::MemoryBlock inputBytes;
};
} // namespace

TEST_F (RenderCli, RendersAndPrintsLevelsWithoutProgressBarOffTerminal)
{
    const auto run =
        runRenderTool ({ "--preset", "Vocal", "--set", "band2_gain=3", "in.wav", "out.aiff" }, folder.path());

    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    // Output goes to a pipe here, so no progress bar is drawn; exactly four lines remain: two
    // settings, input and output.
    ASSERT_EQ (lines.size(), 4) << run.output;
    EXPECT_EQ (lines[0], "Set:    factory preset 1 \"Vocal\"");
    EXPECT_EQ (lines[1], "Set:    band2_gain = 3.0 dB");
    EXPECT_TRUE (
        lines[2].startsWith ("Input:  " + folder.file ("in.wav").getFullPathName() + " (48000 Hz, 2 channels, 24-bit"))
        << lines[2];
    EXPECT_TRUE (lines[3].startsWith ("Output: " + folder.file ("out.aiff").getFullPathName()
                                      + " (48000 Hz, 2 channels, 24-bit"))
        << lines[3];
    EXPECT_TRUE (lines[2].contains ("dBFS, RMS ") && lines[3].contains ("dBFS, RMS ")) << run.output;
    // A carriage return would mean the progress bar was drawn.
    EXPECT_FALSE (run.output.containsChar ('\r'));
    EXPECT_EQ (readAudioFile (folder.file ("out.aiff")).samples.getNumSamples(), 4800);
}

TEST_F (RenderCli, ReplacesAnExistingOutputAndGeneratesTheTestSignal)
{
    // An existing output file is replaced without prompting; the FLAC input's 4410 samples come
    // through unchanged.
    folder.file ("out.wav").replaceWithText ("old");
    ASSERT_EQ (runRenderTool ({ "in.flac", "out.wav" }, folder.path()).exitCode, 0);
    EXPECT_EQ (readAudioFile (folder.file ("out.wav")).samples.getNumSamples(), 4410);

    const auto run = runRenderTool ({ "--generate-test-signal", "signal.flac" }, folder.path());
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.startsWith ("Test signal: ")) << run.output;
    // The test signal summary reports its format, its five-second length and its -12 dBFS peak.
    EXPECT_TRUE (run.output.contains ("(48000 Hz, 2 channels, 24-bit, 5.00 s): peak -12.0 dBFS")) << run.output;
}

TEST_F (RenderCli, RefusesBadInputWithOneLineAndWritesNothing)
{
    // Each case fails at a different check: the input file, the channel count, the preset, the
    // parameter name or value, the block size, the output type or location, a missing output
    // argument, or an unknown option.
    const juce::StringArray cases[] {
        { "missing.wav", "out.wav" },
        { "text.wav", "out.wav" },
        { "empty.wav", "out.wav" },
        { "folder.wav", "out.wav" },
        { "three.wav", "out.wav" },
        { "six.wav", "out.wav" },
        { "--preset", "Nope", "in.wav", "out.wav" },
        { "--preset", "10", "in.wav", "out.wav" },
        { "--set", "band4_gain=3", "in.wav", "out.wav" },
        { "--set", "band2_gain=loud", "in.wav", "out.wav" },
        { "--set", "band2_gain=30", "in.wav", "out.wav" },
        { "--set", "hpf_slope=36 dB/oct", "in.wav", "out.wav" },
        { "--set", "hpf_enable=maybe", "in.wav", "out.wav" },
        { "--set", "band2_gain", "in.wav", "out.wav" },
        { "--block-size", "0", "in.wav", "out.wav" },
        { "--block-size", "-1", "in.wav", "out.wav" },
        { "--block-size", "big", "in.wav", "out.wav" },
        { "--block-size", "100000", "in.wav", "out.wav" },
        { "in.wav", "out.ogg" },
        { "in.wav", "out.txt" },
        { "in.wav", "folder.wav" },
        { "in.wav", "no-such-folder/out.wav" },
        { "in.wav" },
        { "--unknown", "in.wav", "out.wav" },
    };

    for (const auto& arguments : cases)
        expectRefused (arguments);
}

// Arguments are UTF-8: a user preset named in Japanese is found, and the range ends are accepted as typed.
TEST_F (RenderCli, TakesAUserPresetNamedInAnyScriptAndValuesAtTheRangeEnds)
{
    // A preset name in Japanese script must pass through the command line as UTF-8 and be found
    // among the user presets.
    const auto name = juce::String::fromUTF8 (u8"ボーカル 2");
    {
        TalvenEQAudioProcessor processor;
        ASSERT_TRUE (processor.getUserPresets().savePreset (name));
    }

    // 0.3 is the lowest band3_q value and "1.2k" is shorthand for 1200 Hz; both must be accepted
    // and echoed in canonical form.
    const auto run = runRenderTool (
        { "--preset", name, "--set", "band3_q=0.3", "--set", "band1_freq=1.2k", "in.wav", "out.wav" }, folder.path());

    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    ASSERT_GE (lines.size(), 3) << run.output;
    EXPECT_EQ (lines[0], "Set:    user preset \"" + name + "\"");
    EXPECT_EQ (lines[1], "Set:    band3_q = 0.30");
    EXPECT_EQ (lines[2], "Set:    band1_freq = 1.2 kHz");
}

TEST_F (RenderCli, NeverOverwritesItsInput)
{
    ASSERT_TRUE (folder.file ("sub").createDirectory());
    ASSERT_TRUE (folder.file ("in.wav").createSymbolicLink (folder.file ("link.wav"), true));
    ASSERT_EQ (::link (folder.file ("in.wav").getFullPathName().toRawUTF8(),
                       folder.file ("hard.wav").getFullPathName().toRawUTF8()),
               0);
    const auto absolute = folder.file ("in.wav").getFullPathName();

    // Every output spelling here names in.wav itself, directly or through a symlink or hard link,
    // and each must be refused without touching the input.
    for (const auto* output : { "in.wav", "./in.wav", "sub/../in.wav", ".//in.wav", "link.wav", "hard.wav" })
        expectRefused ({ "in.wav", output });

    expectRefused ({ "in.wav", absolute });
    // Here the input is given through the symlink and the output by a relative spelling of the
    // real file.
    expectRefused ({ "--preset", "Vocal", "link.wav", "./in.wav" });
}

// help2man builds the manual page from these two answers.
TEST_F (RenderCli, AnswersHelpAndVersionOnStandardOutput)
{
    const auto version = runRenderTool ({ "--version" }, folder.path());
    EXPECT_EQ (version.exitCode, 0);
    // The version line must match exactly, including the product name and the trailing newline.
    EXPECT_EQ (version.output, juce::String ("talven-render (TALVEN EQ Free) ") + JucePlugin_VersionString + "\n");

    const auto help = runRenderTool ({ "--help" }, folder.path());
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("Usage: talven-render ")) << help.output;
}
} // namespace talven
