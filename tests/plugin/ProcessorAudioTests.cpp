/*
 * Tests TalvenEQAudioProcessor::processBlock. It covers measured sine gains against the engine's
 * curve and a reference, cut corners, flat pass-through, mono and empty blocks, and independence
 * from block size. It also covers re-preparing at a new rate, finite output under extreme settings
 * and bad input, no heap activity while processing, and the per-channel level cells. The
 * ProcessorAudio fixture holds one processor, a MIDI buffer and a seeded random source, and it
 * routes its process helper through processBlock.
 */
#include "dsp/DspTestSupport.h"
#include "plugin/ProcessorTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>

namespace talven
{
using talven::test::ParameterValues;
using talven::test::setParameter;
using talven::test::setParameters;

namespace
{
struct ResponseCase
{
    juce::String name;
    ParameterValues parameters;
    std::vector<double> probes;
};

std::vector<ResponseCase> responseCases()
{
    std::vector<ResponseCase> cases;
    const struct
    {
        int band;
        float frequency;
    } bands[] { { 1, 150.0f }, { 2, 1000.0f }, { 3, 8000.0f } };

    for (const auto& band : bands)
        for (const auto gain : { 12.0f, -18.0f })
            for (const auto q : { 0.3f, 1.0f, 10.0f })
                cases.push_back (
                    { "band " + juce::String (band.band) + " " + juce::String (gain) + " dB Q " + juce::String (q),
                      { { talven::bandParameterId (band.band, "_freq"), band.frequency },
                        { talven::bandParameterId (band.band, "_gain"), gain },
                        { talven::bandParameterId (band.band, "_q"), q } },
                      { band.frequency / 1.5, band.frequency, band.frequency * 1.5 } });

    for (int slope = 0; slope < 4; ++slope)
    {
        cases.push_back ({ "hpf slope " + juce::String (slope),
                           { { "hpf_enable", 1.0f }, { "hpf_freq", 200.0f }, { "hpf_slope", (float) slope } },
                           { 80.0, 200.0, 500.0 } });
        cases.push_back ({ "lpf slope " + juce::String (slope),
                           { { "lpf_enable", 1.0f }, { "lpf_freq", 5000.0f }, { "lpf_slope", (float) slope } },
                           { 2000.0, 5000.0, 12000.0 } });
    }

    cases.push_back ({ "output -24 dB", { { "output_gain", -24.0f } }, { 1000.0 } });
    cases.push_back ({ "output +6 dB", { { "output_gain", 6.0f } }, { 300.0 } });
    return cases;
}

class ProcessorAudio : public ::testing::Test
{
protected:
    void process (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); }

    TalvenEQAudioProcessor processor;
    juce::MidiBuffer midi;
    // Fixed seed 42, so the noise-driven tests repeat exactly.
    juce::Random random { 42 };
};
} // namespace

TEST_F (ProcessorAudio, SineGainMatchesTheDesignedResponse)
{
    // The test's own engine evaluates the curve as the response graph does, from readSettings.
    for (const auto& c : responseCases())
    {
        setParameters (processor, c.parameters);

        for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
        {
            EqEngine curve;
            curve.prepare ({ sampleRate, 512, 2 });
            // The curve is set from the same readSettings as the reference, so both describe what
            // the processor holds.
            curve.setSettings (processor.readSettings());

            for (const auto frequency : c.probes)
            {
                const auto expected =
                    talven::test::referenceResponseDb (processor.readSettings(), sampleRate, frequency);

                // Points more than 60 dB down are skipped; only the rest are checked to 0.05 dB.
                if (expected < -60.0)
                    continue;

                const auto measured = talven::test::measureSineGainDb (processor, sampleRate, frequency);
                const auto where =
                    c.name + " at " + juce::String (frequency) + " Hz, " + juce::String (sampleRate) + " Hz";
                EXPECT_NEAR (measured, curve.magnitudeDbAt (frequency), 0.05) << where;
                EXPECT_NEAR (measured, expected, 0.05) << where;
            }
        }
    }
}

TEST_F (ProcessorAudio, CutCornersAndSteepestSlopeThroughProcessBlock)
{
    setParameters (processor, { { "lpf_enable", 1.0f }, { "lpf_freq", 1000.0f }, { "lpf_slope", 3.0f } });
    // Slope 3 is 48 dB/oct. The 1 kHz low-pass corner sits at -3.01 dB, and one octave above it,
    // at 2 kHz, the gain is near -48 dB.
    EXPECT_NEAR (talven::test::measureSineGainDb (processor, 48000.0, 1000.0), -3.01, 0.05);
    EXPECT_NEAR (talven::test::measureSineGainDb (processor, 48000.0, 2000.0), -48.0, 0.5);

    setParameters (processor, { { "hpf_enable", 1.0f }, { "hpf_freq", 200.0f }, { "hpf_slope", 3.0f } });
    EXPECT_NEAR (talven::test::measureSineGainDb (processor, 48000.0, 200.0), -3.01, 0.05);
    // Likewise, one octave below the 200 Hz high-pass corner, at 100 Hz, the gain is about -48 dB.
    EXPECT_NEAR (talven::test::measureSineGainDb (processor, 48000.0, 100.0), -48.0, 0.5);

    // 22 kHz cannot be designed at 44.1 kHz: the corner sits at 0.49 × 44100 = 21609 Hz.
    setParameters (processor, { { "lpf_enable", 1.0f }, { "lpf_freq", 22000.0f } });
    EXPECT_NEAR (talven::test::measureSineGainDb (processor, 44100.0, 21609.0), -3.01, 0.05);
}

TEST_F (ProcessorAudio, FlatSettingsPassAudioUnchanged)
{
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);

    for (int block = 0; block < 8; ++block)
    {
        talven::test::fillNoise (buffer, random);
        // A copy of the input taken before processing; the output must match it sample by sample
        // within 1e-5.
        const juce::AudioBuffer<float> input (buffer);
        process (buffer);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_NEAR (buffer.getSample (channel, i), input.getSample (channel, i), 1.0e-5f);
    }
}

TEST_F (ProcessorAudio, MonoBufferUpdatesOnlyChannelZero)
{
    // Set before prepareToPlay, so that the gain stands from the first sample instead of gliding there.
    setParameter (processor, "output_gain", 6.0f);
    processor.prepareToPlay (48000.0, 128);

    juce::AudioBuffer<float> stereo (2, 128);
    stereo.clear();
    // The stereo block leaves 0.25 in the input cell for channel 1, so the mono block can show
    // that it does not overwrite that cell.
    stereo.setSample (1, 5, 0.25f);
    process (stereo);

    // Switches to one input and one output channel and re-prepares before the mono block.
    processor.setPlayConfigDetails (1, 1, 48000.0, 128);
    processor.prepareToPlay (48000.0, 128);

    juce::AudioBuffer<float> mono (1, 128);
    mono.clear();
    mono.setSample (0, 9, -0.5f);
    // The write position before the mono block; the 128-sample block must advance it by exactly
    // 128.
    const auto writeIndex = processor.getAnalyser().getWriteIndex (SpectrumAnalyser::preRing);
    process (mono);

    EXPECT_FLOAT_EQ (processor.getLevel (false, 0), 0.5f);
    // +6 dB is a gain of about 1.995, so the output cell reads about 0.998.
    EXPECT_NEAR (processor.getLevel (true, 0), 0.5f * juce::Decibels::decibelsToGain (6.0f), 1.0e-5f);
    EXPECT_FLOAT_EQ (processor.getLevel (false, 1), 0.25f) << "cell 1 keeps its last value";
    EXPECT_NEAR (processor.getLevel (true, 1), 0.25f * juce::Decibels::decibelsToGain (6.0f), 1.0e-5f);
    EXPECT_EQ (processor.getAnalyser().getWriteIndex (SpectrumAnalyser::preRing), writeIndex + 128);
}

TEST_F (ProcessorAudio, ZeroLengthBlockZeroesTheCellsAndPushesNothing)
{
    processor.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    talven::test::fillNoise (buffer, random);
    process (buffer);
    // Confirms a cell is nonzero before the empty block, so the zero checks below test something.
    ASSERT_GT (processor.getLevel (false, 1), 0.0f);

    const auto pre = processor.getAnalyser().getWriteIndex (SpectrumAnalyser::preRing);
    const auto post = processor.getAnalyser().getWriteIndex (SpectrumAnalyser::postRing);
    juce::AudioBuffer<float> empty (2, 0);
    process (empty);

    for (const auto isOutput : { false, true })
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (processor.getLevel (isOutput, channel), 0.0f);

    EXPECT_EQ (processor.getAnalyser().getWriteIndex (SpectrumAnalyser::preRing), pre);
    EXPECT_EQ (processor.getAnalyser().getWriteIndex (SpectrumAnalyser::postRing), post);
}

TEST_F (ProcessorAudio, OversizedAndOddBlocksFilterLikeSmallOnes)
{
    setParameters (processor, { { "band2_gain", 9.0f },
                                { "band2_q", 6.0f },
                                { "hpf_enable", 1.0f },
                                { "hpf_slope", 3.0f },
                                { "hpf_freq", 300.0f } });
    TalvenEQAudioProcessor other;
    setParameters (other, { { "band2_gain", 9.0f },
                            { "band2_q", 6.0f },
                            { "hpf_enable", 1.0f },
                            { "hpf_slope", 3.0f },
                            { "hpf_freq", 300.0f } });
    // Both processors are prepared for 64-sample blocks, yet 'whole' then gets all 5000 samples in
    // one call.
    processor.prepareToPlay (48000.0, 64);
    other.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> whole (2, 5000);
    talven::test::fillNoise (whole, random);
    juce::AudioBuffer<float> pieces (whole);
    process (whole);

    // Piece sizes follow size = size × 3 % 97 + 1, giving 1, 4, 13, 40, 24, 73, 26 and so on.
    // Every size stays between 1 and 97, so most pieces are not multiples of anything.
    for (int start = 0, size = 1; start < pieces.getNumSamples(); start += size, size = size * 3 % 97 + 1)
    {
        // The last piece is cut to whatever samples remain.
        const auto length = std::min (size, pieces.getNumSamples() - start);
        // The piece refers to the channel memory of 'pieces' from start onwards, so processing it
        // writes in place.
        juce::AudioBuffer<float> piece (pieces.getArrayOfWritePointers(), 2, start, length);
        other.processBlock (piece, midi);
    }

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < whole.getNumSamples(); ++i)
            ASSERT_NEAR (whole.getSample (channel, i), pieces.getSample (channel, i), 1.0e-6f) << i;
}

TEST_F (ProcessorAudio, SecondPrepareAtAnotherRateRedesignsAndClearsStates)
{
    setParameters (processor, { { "band1_freq", 200.0f }, { "band1_gain", 15.0f }, { "band1_q", 8.0f } });
    processor.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    talven::test::fillNoise (buffer, random);
    // Noise through a +15 dB, Q 8 bell at 200 Hz leaves the filter ringing at the end of the
    // block.
    process (buffer);

    processor.prepareToPlay (96000.0, 512);
    buffer.clear();
    process (buffer);
    // Silence in after re-preparing must give exact silence out over the first 256 samples.
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f) << "the ringing band was reset";

    EqEngine curve;
    curve.prepare ({ 96000.0, 512, 2 });
    curve.setSettings (processor.readSettings());
    // The gain at 230 Hz, near the bell, must match the curve designed for 96 kHz.
    EXPECT_NEAR (talven::test::measureSineGainDb (processor, 96000.0, 230.0), curve.magnitudeDbAt (230.0), 0.05);
}

TEST_F (ProcessorAudio, ExtremeSettingsStayFinite)
{
    // Three settings. First, bells at 20 Hz or 20 kHz with ±18 dB and +24 dB output. Second, both
    // cuts at their steepest on the same 1 kHz corner with -24 dB output. Third, 20 Hz to 22 kHz
    // steep cuts with a +18 dB, Q 10 bell at 20 kHz.
    const ParameterValues extremes[] {
        { { "band1_freq", 20.0f },
          { "band1_gain", 18.0f },
          { "band1_q", 10.0f },
          { "band2_freq", 20000.0f },
          { "band2_gain", 18.0f },
          { "band2_q", 10.0f },
          { "band3_freq", 20.0f },
          { "band3_gain", -18.0f },
          { "band3_q", 0.3f },
          { "output_gain", 24.0f } },
        { { "hpf_enable", 1.0f },
          { "hpf_freq", 1000.0f },
          { "hpf_slope", 3.0f },
          { "lpf_enable", 1.0f },
          { "lpf_freq", 1000.0f },
          { "lpf_slope", 3.0f },
          { "output_gain", -24.0f } },
        { { "hpf_enable", 1.0f },
          { "hpf_freq", 20.0f },
          { "hpf_slope", 3.0f },
          { "lpf_enable", 1.0f },
          { "lpf_freq", 22000.0f },
          { "lpf_slope", 3.0f },
          { "band2_freq", 20000.0f },
          { "band2_q", 10.0f },
          { "band2_gain", 18.0f } },
    };

    for (const auto& parameters : extremes)
    {
        setParameters (processor, parameters);

        // At 22050 Hz, Nyquist is 11025 Hz, which puts the 20 kHz settings above it.
        for (const auto sampleRate : { 22050.0, 44100.0, 192000.0 })
        {
            processor.prepareToPlay (sampleRate, 512);
            // A length that is not a multiple of eight, so that a bad sample falls in the block's tail too.
            constexpr int length = 509;
            juce::AudioBuffer<float> buffer (2, length);

            for (int block = 0; block < 200; ++block)
            {
                talven::test::fillNoise (buffer, random);
                // A full-scale first sample excites every filter in every block.
                buffer.setSample (0, 0, 1.0f);

                // Now and then a host sends a sample that is not a number.
                if (block % 50 == 7)
                    buffer.setSample ((block / 50) % 2, block < 100 ? 100 : length - 1,
                                      block % 100 == 7 ? std::numeric_limits<float>::quiet_NaN()
                                                       : -std::numeric_limits<float>::infinity());

                // Bad samples land in blocks 7, 57, 107 and 157. These give NaN on channel 0 at
                // index 100, -inf on channel 1 at 100, NaN on channel 0 at 508 and -inf on channel
                // 1 at 508. Every output sample and level cell must stay finite regardless.
                process (buffer);

                for (int channel = 0; channel < 2; ++channel)
                {
                    ASSERT_TRUE (std::isfinite (processor.getLevel (false, channel))
                                 && std::isfinite (processor.getLevel (true, channel)));

                    for (int i = 0; i < length; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << sampleRate;
                }
            }
        }
    }
}

TEST_F (ProcessorAudio, ProcessBlockNeverAllocates)
{
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> stereo (2, 2048);
    juce::AudioBuffer<float> mono (1, 512);
    // Sizes cycle through 512, 1, 0, 77 and 2048. On the 512-sample mono source, 2048 is cut to
    // 512. On stereo it is four times the prepared block size.
    const int sizes[] { 512, 1, 0, 77, 2048 };
    int allocations = 0, frees = 0;

    for (int block = 0; block < 60; ++block)
    {
        // Automation lands between blocks, as a host's would; every other stretch stays static.
        if ((block / 10) % 2 == 1)
        {
            // Parameters change during blocks 10–19, 30–39 and 50–59 only.
            setParameter (processor, "band2_freq", 200.0f + 37.0f * (float) block);
            setParameter (processor, "hpf_slope", (float) (block % 4));
            setParameter (processor, "band3_enable", (float) (block % 2));
        }

        // Every third block (block % 3 == 2) is mono.
        auto& source = block % 3 == 2 ? mono : stereo;
        juce::AudioBuffer<float> buffer (source.getArrayOfWritePointers(), source.getNumChannels(), 0,
                                         std::min (sizes[block % 5], source.getNumSamples()));
        talven::test::fillNoise (buffer, random);

        // The counter spans only the process call; buffer setup and parameter changes lie outside
        // it.
        const talven::test::AllocationCounter counter;
        process (buffer);
        allocations += counter.allocations();
        frees += counter.frees();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}

TEST_F (ProcessorAudio, AllocationCounterSeesAllocations)
{
    // A static volatile pointer keeps the compiler from removing the new/delete pair.
    static float* volatile array = nullptr;
    const talven::test::AllocationCounter counter;
    array = new float[16];
    delete[] array;
    EXPECT_EQ (counter.allocations(), 1);
    EXPECT_EQ (counter.frees(), 1);

    // The C-allocator checks run only when the counter reports that it sees those calls.
    if (! talven::test::AllocationCounter::countsCAllocator())
        return;

    // JUCE's heap blocks use the C allocator directly.
    const talven::test::AllocationCounter cCounter;
    {
        juce::HeapBlock<float> block (16);
        // Growing the block counts as a second allocation and no free; the single free comes when
        // block leaves scope.
        block.realloc (4096);
    }
    EXPECT_EQ (cCounter.allocations(), 2);
    EXPECT_EQ (cCounter.frees(), 1);
}

TEST_F (ProcessorAudio, LevelCellsHoldBlockPeaksAndClampChannels)
{
    setParameter (processor, "output_gain", -6.0f);
    processor.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    buffer.setSample (0, 3, -1.0f);
    buffer.setSample (1, 30, 0.5f);
    process (buffer);

    // Input cells hold the block's absolute peak, so -1 on channel 0 reads 1.
    EXPECT_EQ (processor.getLevel (false, 0), 1.0f);
    EXPECT_EQ (processor.getLevel (false, 1), 0.5f);
    EXPECT_NEAR (processor.getLevel (true, 0), juce::Decibels::decibelsToGain (-6.0f), 1.0e-3f);
    // Channel indices are clamped: -3 reads channel 0 and 5 reads channel 1.
    EXPECT_EQ (processor.getLevel (false, -3), processor.getLevel (false, 0));
    EXPECT_EQ (processor.getLevel (true, 5), processor.getLevel (true, 1));

    // Only the latest block counts.
    buffer.clear();
    buffer.setSample (0, 0, 0.125f);
    process (buffer);
    EXPECT_EQ (processor.getLevel (false, 0), 0.125f);
    // Channel 1 was silent in this block, so its cell drops to 0 rather than keeping 0.5.
    EXPECT_EQ (processor.getLevel (false, 1), 0.0f);
}
} // namespace talven
