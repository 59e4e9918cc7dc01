/*
 * Tests the offline renderer end to end: each test writes a synthetic audio file, renders it
 * through OfflineRenderer with a preset and overrides, and reads the result back to compare
 * formats, levels and samples. The fixture gives every test its own user-data folder and temporary
 * folder, so saved user presets and output files do not leak between tests. The render helper
 * builds a fresh OfflineRenderer for each call, so no state is kept between renders. The last
 * tests check path identity across spellings and links, and that the generated test signal is
 * reproducible.
 */
#include "render/RenderTestSupport.h"
#include "core/ParameterValues.h"
#include "support/ScopedUserDataFolder.h"

#include "OfflineRenderer.h"
#include "TestSignal.h"
#include "plugin/TalvenEQAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace talven
{
using namespace talven::test;

namespace
{
// One file format to round-trip; the same table drives both the transparency test and the gain
// test.
struct RoundTripCase
{
    juce::String extension;
    int numChannels;
    int bitsPerSample;
    double sampleRate;
};

juce::String nameOf (const RoundTripCase& c)
{
    // For example { "wav", 2, 24, 48000.0 } gives "wav 2 ch 24-bit 48000 Hz", which SCOPED_TRACE
    // attaches to any failure inside the loop.
    return c.extension + " " + juce::String (c.numChannels) + " ch " + juce::String (c.bitsPerSample) + "-bit "
           + juce::String ((int) c.sampleRate) + " Hz";
}

/** The largest difference a file of this depth may show after a transparent pass: one step of the
    integer grid (the writer rounds once more), or float rounding. */
float quantisationTolerance (int bitsPerSample, bool isFloat)
{
    // For 16-bit files this is 1.01 / 32768, about 3.08e-5; for 24-bit it is 1.01 / 8388608, about
    // 1.2e-7. The extra 1% leaves room for a full step caused by rounding.
    return isFloat ? 1.0e-6f : 1.01f / (float) (1 << (bitsPerSample - 1));
}

// Returns the peak absolute sample difference, walking a's channel and sample counts; b must be at
// least as large as a.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto largest = 0.0f;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

    return largest;
}

class OfflineRendererTest : public ::testing::Test
{
protected:
    // Overrides are (parameter id, text value) pairs applied after the preset; blockSize defaults
    // to 512, which matches the command-line default.
    juce::Result render (const juce::File& input, const juce::File& output, const juce::String& preset,
                         std::vector<std::pair<juce::String, juce::String>> overrides = {}, int blockSize = 512)
    {
        RenderOptions options;
        options.input = input;
        options.output = output;
        options.preset = preset;
        options.overrides = std::move (overrides);
        options.blockSize = blockSize;

        OfflineRenderer renderer (options);
        return renderer.run();
    }

    ScopedUserDataFolder userData;
    TemporaryFolder folder;
};
} // namespace

TEST_F (OfflineRendererTest, RoundTripKeepsTheFormatAndDefaultIsTransparent)
{
    // Covers all three containers at several depths and rates. A 32-bit wav is written as float;
    // the other formats are integer only.
    const RoundTripCase cases[] {
        { "wav", 1, 16, 44100.0 },  { "wav", 2, 24, 48000.0 },  { "wav", 2, 32, 96000.0 },  { "wav", 1, 32, 48000.0 },
        { "aiff", 1, 16, 48000.0 }, { "aiff", 2, 24, 44100.0 }, { "flac", 1, 24, 48000.0 }, { "flac", 2, 16, 44100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (nameOf (c).toStdString());
        const auto input = folder.file ("in." + c.extension);
        const auto output = folder.file ("out." + c.extension);
        // 12345 samples is not a multiple of the 512-sample block, so the last block is partial.
        const AudioFileSpec spec { c.sampleRate, c.numChannels, c.bitsPerSample, 12345 };
        writeAudioFile (input, spec, sineAndNoise (c.sampleRate));

        const auto result = render (input, output, "Default");
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        const auto in = readAudioFile (input);
        const auto out = readAudioFile (output);
        EXPECT_EQ (out.sampleRate, in.sampleRate);
        EXPECT_EQ (out.bitsPerSample, c.bitsPerSample);
        EXPECT_EQ (out.isFloat, in.isFloat);
        // Only 32-bit wav comes back as float.
        EXPECT_EQ (out.isFloat, c.extension == "wav" && c.bitsPerSample == 32);
        ASSERT_EQ (out.samples.getNumChannels(), c.numChannels);
        ASSERT_EQ (out.samples.getNumSamples(), spec.numSamples);
        // The "Default" preset must leave the signal unchanged apart from requantisation to the
        // file's own depth.
        EXPECT_LE (largestDifference (in.samples, out.samples), quantisationTolerance (c.bitsPerSample, out.isFloat));
    }
}

TEST_F (OfflineRendererTest, BandTwoGainRaisesOneKilohertzByItsDecibels)
{
    const RoundTripCase cases[] {
        { "wav", 2, 24, 48000.0 }, { "flac", 1, 16, 44100.0 }, { "aiff", 2, 16, 96000.0 }, { "wav", 1, 32, 44100.0 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (nameOf (c).toStdString());
        const auto input = folder.file ("tone." + c.extension);
        const auto output = folder.file ("boosted." + c.extension);
        // Half a second of audio, for example 24000 samples at 48 kHz.
        const AudioFileSpec spec { c.sampleRate, c.numChannels, c.bitsPerSample, (int) c.sampleRate / 2 };
        writeAudioFile (input, spec, sine (1000.0, c.sampleRate, -24.0f));

        // A +12 override on band2_gain with a -24 dB 1 kHz sine should raise the RMS by 12 dB with
        // 0.05 dB of slack; the measurement skips the first half.
        const auto result = render (input, output, "Default", { { "band2_gain", "12" } });
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        const auto in = readAudioFile (input);
        const auto out = readAudioFile (output);

        // The second half, after the filter has settled.
        for (int channel = 0; channel < c.numChannels; ++channel)
            EXPECT_NEAR (rmsDb (out.samples, channel, spec.numSamples / 2, spec.numSamples)
                             - rmsDb (in.samples, channel, spec.numSamples / 2, spec.numSamples),
                         12.0, 0.05);
    }
}

TEST_F (OfflineRendererTest, BlockSizeDoesNotChangeTheResult)
{
    const auto input = folder.file ("in.wav");
    // 10007 samples is not a multiple of 7, 512 or 4096, so every run ends with a partial block.
    writeAudioFile (input, { 48000.0, 2, 32, 10007 }, sineAndNoise (48000.0));
    const std::vector<std::pair<juce::String, juce::String>> overrides { { "band1_gain", "6" },
                                                                         { "lpf_enable", "On" },
                                                                         { "lpf_freq", "3 kHz" } };

    ASSERT_TRUE (render (input, folder.file ("reference.wav"), "Vocal", overrides, 512).wasOk());
    const auto reference = readAudioFile (folder.file ("reference.wav"));
    // Makes sure the Vocal preset plus overrides really changes the audio; otherwise equal outputs
    // across block sizes would prove nothing.
    ASSERT_GT (largestDifference (reference.samples, readAudioFile (input).samples), 0.01f);

    // Covers single-sample blocks, an odd size, a large size and the parser's upper limit. Each
    // must match the 512-block reference within float rounding.
    for (const auto blockSize : { 1, 7, 4096, RenderOptions::maximumBlockSize })
    {
        SCOPED_TRACE (blockSize);
        const auto output = folder.file ("blocks" + juce::String (blockSize) + ".wav");
        ASSERT_TRUE (render (input, output, "Vocal", overrides, blockSize).wasOk());
        EXPECT_LE (largestDifference (reference.samples, readAudioFile (output).samples), 1.0e-6f);
    }
}

TEST_F (OfflineRendererTest, PresetsByNumberNameAndUserNameApply)
{
    const auto input = folder.file ("in.wav");
    writeAudioFile (input, { 48000.0, 1, 32, 24000 }, sine (1000.0, 48000.0, -24.0f));

    {
        // The processor lives only inside this block and saves "Scoop" with band2_gain at -6 into
        // the scoped user-data folder, where the renders below look it up by name.
        TalvenEQAudioProcessor processor;
        setPlainValue (*processor.getParameterState().getParameter ("band2_gain"), -6.0f);
        ASSERT_TRUE (processor.getUserPresets().savePreset ("Scoop"));
    }

    ASSERT_TRUE (render (input, folder.file ("by-number.wav"), "8").wasOk());
    ASSERT_TRUE (render (input, folder.file ("by-name.wav"), "High Tame").wasOk());
    ASSERT_TRUE (render (input, folder.file ("user.wav"), "Scoop").wasOk());

    const auto in = readAudioFile (input).samples;
    const auto byNumber = readAudioFile (folder.file ("by-number.wav")).samples;
    EXPECT_EQ (largestDifference (byNumber, readAudioFile (folder.file ("by-name.wav")).samples), 0.0f);
    EXPECT_GT (largestDifference (byNumber, in), 0.0f);

    const auto user = readAudioFile (folder.file ("user.wav")).samples;
    // The -6 dB band2_gain in the user preset should lower the 1 kHz tone's RMS by 6 dB over the
    // settled second half.
    EXPECT_NEAR (rmsDb (user, 0, 12000, 24000) - rmsDb (in, 0, 12000, 24000), -6.0, 0.05);
}

TEST_F (OfflineRendererTest, SettingsAreAppliedAfterThePresetAndDescribed)
{
    const auto input = folder.file ("in.wav");
    writeAudioFile (input, { 48000.0, 2, 24, 4800 }, sineAndNoise (48000.0));

    RenderOptions options;
    options.input = input;
    options.output = folder.file ("out.flac");
    options.preset = "Vocal";
    options.overrides = { { "hpf_enable", "off" }, { "hpf_slope", "48 db/oct" }, { "band3_q", "2.5" } };
    OfflineRenderer renderer (options);
    ASSERT_TRUE (renderer.run().wasOk());

    // Each setting is echoed in canonical form: "off" becomes "Off", "db/oct" becomes "dB/oct" and
    // "2.5" is printed with two decimals. The preset comes first because it is applied before the
    // overrides.
    EXPECT_EQ (renderer.getSettingsApplied(), juce::StringArray ({ "factory preset 1 \"Vocal\"", "hpf_enable = Off",
                                                                   "hpf_slope = 48 dB/oct", "band3_q = 2.50" }));
    // 4800 samples at 48 kHz is reported as 0.10 s; the FLAC output keeps the input's rate,
    // channel count and 24-bit depth.
    EXPECT_EQ (renderer.getInputDescription(), "48000 Hz, 2 channels, 24-bit, 0.10 s");
    EXPECT_EQ (renderer.getOutputDescription(), "48000 Hz, 2 channels, 24-bit, 0.10 s");
    // The input peak is compared with the magnitude of the file as read back, within 0.001 dB.
    EXPECT_NEAR (renderer.getInputLevels().getPeakDb(),
                 juce::Decibels::gainToDecibels (readAudioFile (input).samples.getMagnitude (0, 4800)), 0.001);
}

TEST_F (OfflineRendererTest, FloatInputToFormatsWithoutFloatTakesTheirDeepestIntegers)
{
    const auto input = folder.file ("in.wav");
    writeAudioFile (input, { 48000.0, 2, 32, 4800 }, sineAndNoise (48000.0));

    for (const auto* extension : { "aiff", "flac" })
    {
        const auto output = folder.file (juce::String ("out.") + extension);
        // An empty preset string means no preset is applied. The 32-bit float input must fall back
        // to 24-bit integers, because aiff and flac have no float form here.
        ASSERT_TRUE (render (input, output, {}).wasOk());
        const auto out = readAudioFile (output);
        EXPECT_EQ (out.bitsPerSample, 24) << extension;
        EXPECT_FALSE (out.isFloat) << extension;
    }
}

TEST_F (OfflineRendererTest, IntegerOutputsCountClippedSamplesWhileFloatKeepsThePeaks)
{
    const struct
    {
        int bits;
        bool clips;
        double outputPeakDb;
    } cases[] { { 24, true, 0.0 }, { 32, false, 5.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bits);
        const auto input = folder.file ("loud" + juce::String (c.bits) + ".wav");
        // A -1 dB sine plus the +6 dB output_gain override peaks at +5 dBFS. The 24-bit file
        // clamps it to 0 dB and reports clipped samples; the 32-bit float file keeps the +5 dB
        // peak with no clipping.
        writeAudioFile (input, { 48000.0, 1, c.bits, 4800 }, sine (1000.0, 48000.0, -1.0f));

        RenderOptions options;
        options.input = input;
        options.output = folder.file ("out" + juce::String (c.bits) + ".wav");
        options.overrides = { { "output_gain", "6 dB" } };
        OfflineRenderer renderer (options);
        ASSERT_TRUE (renderer.run().wasOk());
        EXPECT_EQ (renderer.getClippedSamples() > 0, c.clips);
        EXPECT_NEAR (renderer.getOutputLevels().getPeakDb(), c.outputPeakDb, 0.01);
    }
}

TEST_F (OfflineRendererTest, AnAbandonedRenderLeavesTheOldOutputAndNoTemporaryFile)
{
    const auto input = folder.file ("in.wav");
    const auto output = folder.file ("out.wav");
    writeAudioFile (input, { 48000.0, 2, 16, 48000 }, sineAndNoise (48000.0));
    ASSERT_TRUE (output.replaceWithText ("previous render"));
    const auto before = folder.listing();

    RenderOptions options;
    options.input = input;
    options.output = output;
    OfflineRenderer renderer (options);
    int blocks = 0;
    // shouldStop returns true on its fourth call, long before the 48000-sample file is finished at
    // 512 samples per block.
    renderer.shouldStop = [&] { return ++blocks > 3; };

    const auto result = renderer.run();
    EXPECT_TRUE (result.failed());
    // The failed run must leave the previous output's text in place and no extra files behind, so
    // the folder listing is unchanged.
    EXPECT_EQ (output.loadFileAsString(), "previous render");
    EXPECT_EQ (folder.listing(), before);
}

TEST_F (OfflineRendererTest, SameFileIsRecognisedThroughSpellingsAndLinks)
{
    const auto input = folder.file ("in.wav");
    ASSERT_TRUE (input.replaceWithText ("x"));
    ASSERT_TRUE (folder.file ("sub").createDirectory());
    // The link is created with overwriting enabled. The hard link is made with POSIX link(), which
    // returns 0 on success.
    ASSERT_TRUE (input.createSymbolicLink (folder.file ("link.wav"), true));
    ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), folder.file ("hard.wav").getFullPathName().toRawUTF8()), 0);
    // other.wav has the same content but is a different file, so matching must rest on identity,
    // not bytes.
    ASSERT_TRUE (folder.file ("other.wav").replaceWithText ("x"));

    // Builds a path by appending raw text to the folder path, so "." , ".." and doubled separators
    // reach refersToSameFile unnormalised.
    const auto spelled = [&] (const juce::String& tail) { return juce::File (folder.path().getFullPathName() + tail); };

    EXPECT_TRUE (OfflineRenderer::refersToSameFile (input, input));
    EXPECT_TRUE (OfflineRenderer::refersToSameFile (input, spelled ("/./in.wav")));
    EXPECT_TRUE (OfflineRenderer::refersToSameFile (input, spelled ("/sub/../in.wav")));
    EXPECT_TRUE (OfflineRenderer::refersToSameFile (input, spelled ("//in.wav")));
    EXPECT_TRUE (OfflineRenderer::refersToSameFile (input, folder.file ("link.wav")));
    EXPECT_TRUE (OfflineRenderer::refersToSameFile (input, folder.file ("hard.wav")));
    EXPECT_FALSE (OfflineRenderer::refersToSameFile (input, folder.file ("other.wav")));
    // A path that does not exist never counts as the same file.
    EXPECT_FALSE (OfflineRenderer::refersToSameFile (input, folder.file ("missing.wav")));
}

TEST (TestSignal, IsFortyEightKilohertzStereoPeakingAtMinusTwelveAndReproducible)
{
    TemporaryFolder folder;
    const auto file = folder.file ("signal.wav");

    // The signal is written twice, to two names, so the bytes can be compared for reproducibility
    // at the end.
    for (const auto* name : { "signal.wav", "again.wav" })
    {
        OutputAudioFile output;
        ASSERT_TRUE (TestSignal::write (folder.file (name), output).wasOk());
    }

    const auto content = readAudioFile (file);
    EXPECT_EQ (content.sampleRate, 48000.0);
    EXPECT_EQ (content.bitsPerSample, 24);
    EXPECT_EQ (content.samples.getNumChannels(), 2);
    // Five seconds at 48 kHz; the peak across the whole file must be -12 dBFS within 0.01 dB.
    EXPECT_EQ (content.samples.getNumSamples(), 5 * 48000);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (content.samples.getMagnitude (0, content.samples.getNumSamples())),
                 -12.0, 0.01);

    // The sweep part holds a sine's crest (3 dB), the noise part more.
    const auto sweepEnd = 3 * 48000;
    // Measures the sweep from 0.5 s to 2.5 s, leaving 24000 samples at each edge of the
    // three-second sweep. At a -12 dB peak a sine's RMS is about -15 dB.
    EXPECT_NEAR (rmsDb (content.samples, 0, 24000, sweepEnd - 24000), -15.0, 0.1);
    // The noise part after the sweep, trimmed by 4800 samples at each end, has a higher crest
    // factor, so its RMS falls below -18 dB.
    EXPECT_LT (rmsDb (content.samples, 0, sweepEnd + 4800, content.samples.getNumSamples() - 4800), -18.0);

    juce::MemoryBlock first, second;
    ASSERT_TRUE (file.loadFileAsData (first) && folder.file ("again.wav").loadFileAsData (second));
    EXPECT_TRUE (first == second);
}
} // namespace talven
