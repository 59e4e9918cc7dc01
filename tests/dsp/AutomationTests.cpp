/*
 * Tests how the engine behaves while its settings move, as a host's automation moves them. render
 * feeds a signal through a fresh engine in blocks cut the way a host might, setting the settings
 * once per block from their value at the block's first sample. renderIdeal runs test::IdealChain
 * with the settings applied at every sample, as the comparison for timing, ringing and glide. The
 * tests cover independence from block size, sweep and gain timing, overshoot and ringing on corner
 * and slope moves, non-finite and huge input, and a bit-exact return to pass-through after neutral
 * settings come back.
 */
#include "dsp/DspTestSupport.h"
#include "dsp/EqEngine.h"
#include "dsp/IdealChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace talven
{
namespace
{
// Used by the engine, the ideal chain and every seconds-to-samples conversion below; 0.15 s is
// 6615 samples.
constexpr double sampleRate = 44100.0;

using SettingsAt = std::function<EqSettings (int sample)>;

/** How a host splits the audio: a fixed block size, or random sizes 1..1024 (size 0); with splitEvery, blocks
    are also cut where the automation has a point, as hosts do. */
struct Splitting
{
    // 0 selects random block lengths of 1..1024.
    int blockSize;
    // When set, no block crosses a multiple of splitEvery. With 64 and blocks of 512, a block
    // starting at 100 is cut to 28 samples so the next one starts at 128.
    int splitEvery = 0;

    std::string name() const { return blockSize == 0 ? "random blocks" : "blocks of " + std::to_string (blockSize); }
};

// Blocks of 2048 appear only here, where the first test also cuts them at every 64th sample.
const Splitting hostSplits[] { { 1 }, { 16 }, { 64 }, { 512 }, { 2048 }, { 0 } };
// Blocks of 2048 step the automation itself by 46 ms at a time: the host's own staircase is what they follow.
const Splitting everyDaySplits[] { { 1 }, { 16 }, { 64 }, { 512 }, { 0 } };

/** Renders a mono signal on both channels through a fresh engine, the settings given before every block as
    they stand at the block's first sample; returns channel 0. */
std::vector<double> render (const std::vector<double>& input, const Splitting& splitting, const SettingsAt& settingsAt,
                            LaneKernel::Instructions instructions = LaneKernel::startupChoice())
{
    // A fresh engine each call, so no render inherits filter state from another. Its prepared
    // maximum of 2048 covers every length used: 2048 fixed, and at most 1024 random.
    EqEngine engine;
    engine.useInstructions (instructions);
    engine.prepare ({ sampleRate, 2048, 2 });
    // The seed is fixed, so every call with random blocks cuts the signal at the same places.
    juce::Random random (11);
    std::vector<double> output (input.size());
    const auto total = (int) input.size();

    for (int start = 0; start < total;)
    {
        auto length = splitting.blockSize > 0 ? splitting.blockSize : 1 + random.nextInt (1024);

        if (splitting.splitEvery > 0)
            length = std::min (length, splitting.splitEvery - start % splitting.splitEvery);

        // The last block is shortened to end exactly at the signal's end.
        length = std::min (length, total - start);
        juce::AudioBuffer<float> buffer (2, length);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                buffer.setSample (channel, i, (float) input[(size_t) (start + i)]);

        // The settings stay fixed for the whole block, giving the staircase a host produces.
        engine.setSettings (settingsAt (start));
        engine.process (juce::dsp::AudioBlock<float> (buffer));

        // Both channels carry the same signal; only channel 0 is returned.
        for (int i = 0; i < length; ++i)
            output[(size_t) (start + i)] = buffer.getSample (0, i);

        start += length;
    }

    return output;
}

std::vector<double> renderIdeal (const std::vector<double>& input, const SettingsAt& settingsAt)
{
    test::IdealChain chain (sampleRate);
    std::vector<double> output (input.size());

    for (size_t i = 0; i < input.size(); ++i)
        output[i] = chain.process (input[i], settingsAt ((int) i));

    return output;
}

double logSweep (double from, double to, double position)
{
    // The position is clamped to [0, 1], so before the sweep it gives from and after it gives to;
    // logSweep(100, 10000, 0.5) is 1000.
    return from * std::pow (to / from, juce::jlimit (0.0, 1.0, position));
}

std::vector<double> noise (int numSamples, float amplitude)
{
    juce::Random random (5);
    std::vector<double> samples ((size_t) numSamples);

    // The value is computed in float and then widened, so every sample survives the float round
    // trip through the engine exactly, which the bit-exact tests rely on.
    for (auto& sample : samples)
        sample = amplitude * (2.0f * random.nextFloat() - 1.0f);

    return samples;
}

double peakDbOver (const std::vector<double>& output, const std::vector<double>& input, int from)
{
    // The ratio of the two peaks from sample from to the end, in dB.
    return juce::Decibels::gainToDecibels (test::peakOf (output, from, (int) output.size())
                                           / test::peakOf (input, from, (int) input.size()));
}

/** The time (in samples) of the loudest 10 ms of a signal, measured in steps of 1 ms. */
int loudestMoment (const std::vector<double>& samples)
{
    // At 44.1 kHz the window is 441 samples and the hop 44, since 44.1 is truncated; the reported
    // time is the window's centre, start + 220.
    const auto window = (int) (0.01 * sampleRate), hop = (int) (0.001 * sampleRate);
    auto best = 0.0;
    auto at = 0;

    for (int start = 0; start + window <= (int) samples.size(); start += hop)
    {
        auto energy = 0.0;

        for (int i = start; i < start + window; ++i)
            energy += samples[(size_t) i] * samples[(size_t) i];

        // A strict comparison keeps the earliest of equally loud windows.
        if (energy > best)
        {
            best = energy;
            at = start + window / 2;
        }
    }

    return at;
}

/** Settings that move everything at once, with an automation point every 64 samples: a bell swept up, gains,
    Q and both corners moving, a slope change, a band switched off and a low-pass switched on. */
EqSettings busyAutomation (int sample)
{
    // Time is rounded down to a multiple of 64 samples, so the settings change only every 64th
    // sample; sample 130 reads t = 128 / 44100.
    const auto t = (double) (sample / 64 * 64) / sampleRate;
    auto settings = test::typicalSettings();
    settings.bands[0] = { (float) (80.0 + 40.0 * std::sin (7.0 * t)), (float) (9.0 * std::sin (3.0 * t)), 2.0f, true };
    settings.bands[1] = { (float) logSweep (100.0, 10000.0, t / 1.5), 12.0f, 4.0f, true };
    // Band 2 turns off at 0.9 s and the high-pass drops from slope 3 to slope 1 at 0.6 s. The
    // low-pass turns on at 1.1 s, with its corner already sweeping down since 0.5 s.
    settings.bands[2] = { 5000.0f, -8.0f, (float) (0.5 + 4.0 * t), t < 0.9 };
    settings.highPassEnabled = true;
    settings.highPassFrequency = (float) logSweep (20.0, 400.0, t);
    settings.highPassSlope = t < 0.6 ? 3 : 1;
    settings.lowPassEnabled = t > 1.1;
    settings.lowPassFrequency = (float) logSweep (18000.0, 3000.0, t - 0.5);
    settings.lowPassSlope = 2;
    settings.outputGainDb = (float) (-6.0 * t);
    return settings;
}
} // namespace

TEST (Automation, TheSoundDoesNotDependOnHowTheHostSplitsTheBlocks)
{
    const auto input = noise ((int) (1.5 * sampleRate), 0.5f);
    // Blocks of one sample give the engine the settings at every sample; this is the reference
    // each split is measured against.
    const auto reference = render (input, { 1 }, busyAutomation);
    // The worst difference is expressed relative to this output RMS.
    const auto outputRms = std::sqrt (std::inner_product (reference.begin(), reference.end(), reference.begin(), 0.0)
                                      / (double) reference.size());

    for (const auto& splitting : hostSplits)
    {
        // Every split is also cut every 64 samples, so each one meets each automation point at the
        // same sample as the reference.
        const auto output = render (input, { splitting.blockSize, 64 }, busyAutomation);
        auto worst = 0.0;

        for (size_t i = 0; i < output.size(); ++i)
            worst = std::max (worst, std::abs (output[i] - reference[i]));

        // A -400 dB floor stands in when outputs match exactly, where the ratio would be zero.
        const auto differenceDb = juce::Decibels::gainToDecibels (worst / outputRms, -400.0);
        RecordProperty (splitting.name(), juce::String (differenceDb, 1).toStdString() + " dB re the output");
        EXPECT_LE (differenceDb, -75.0) << splitting.name();
    }
}

TEST (Automation, ABellSweptEveryBlockPassesItsTargetWithinThirtyMillisecondsOfAnIdealSweep)
{
    // Band 2 swept 100 Hz -> 10 kHz in 2 s (+12 dB, Q 4) under a 1 kHz tone: the tone is loudest when the bell
    // passes 1 kHz. The host gives the curve's value at each block's start.
    const auto sweep = [] (int sample) {
        auto settings = test::typicalSettings();
        // The position reaches 0.5 at 1 s (sample 44100), where the bell crosses the 1 kHz tone.
        settings.bands[1] = { (float) logSweep (100.0, 10000.0, sample / (2.0 * sampleRate)), 12.0f, 4.0f, true };
        return settings;
    };

    const auto tone = test::fadedInSine (1000.0, 0.25, sampleRate, (int) (2.2 * sampleRate), 0.05);
    const auto ideal = loudestMoment (renderIdeal (tone, sweep));

    for (const auto& splitting : everyDaySplits)
    {
        // The lateness is a sample difference turned into milliseconds; 441 samples late is 10 ms.
        const auto lateMs = 1000.0 * (loudestMoment (render (tone, splitting, sweep)) - ideal) / sampleRate;
        RecordProperty (splitting.name(), juce::String (lateMs, 1).toStdString() + " ms after the ideal sweep");
        EXPECT_LE (std::abs (lateMs), 30.0) << splitting.name();
    }
}

TEST (Automation, AnOutputGainRideTracksItsAutomationWithinOneDecibel)
{
    // 0 -> -24 dB over a second, on a constant signal that the default chain passes unchanged.
    const auto ride = [] (int sample) {
        auto settings = test::typicalSettings();
        // 0 dB until 0.1 s, then falling 24 dB per second to -24 dB at 1.1 s, held there to the
        // end at 1.3 s.
        settings.outputGainDb = (float) (-24.0 * juce::jlimit (0.0, 1.0, sample / sampleRate - 0.1));
        return settings;
    };

    const std::vector<double> level ((size_t) (1.3 * sampleRate), 0.5);

    for (const auto& splitting : everyDaySplits)
    {
        const auto output = render (level, splitting, ride);
        auto worst = 0.0;

        for (int i = 0; i < (int) output.size(); ++i)
        {
            const auto automated = -24.0 * juce::jlimit (0.0, 1.0, i / sampleRate - 0.1);
            // Each output sample is compared with the automation at that very sample, not at its
            // block's start, so the block staircase counts towards the worst.
            worst = std::max (worst, std::abs (juce::Decibels::gainToDecibels (output[(size_t) i] / 0.5) - automated));
        }

        RecordProperty (splitting.name(), juce::String (worst, 2).toStdString() + " dB from the automation at worst");
        EXPECT_LE (worst, 1.0) << splitting.name();
    }
}

TEST (Automation, MovingCornersAndSlopesUnderAToneDoNotOvershoot)
{
    struct Case
    {
        const char* name;
        double toneHz;
        std::function<EqSettings (int)> settingsAt;
    };

    const Case cases[] {
        { "48 dB/oct high-pass swept 20 Hz -> 1 kHz -> 20 Hz", 500.0,
          [] (int sample) {
              auto settings = test::typicalSettings();
              const auto t = sample / sampleRate - 0.2;
              settings.highPassEnabled = true;
              settings.highPassSlope = 3;
              // The corner holds at 20 Hz until 0.2 s, where t crosses 0, reaches 1 kHz at 1.2 s
              // and is back at 20 Hz at 2.2 s.
              settings.highPassFrequency = (float) logSweep (20.0, 1000.0, t < 1.0 ? t : 2.0 - t);
              return settings;
          } },
        { "low-pass at the tone made steeper, 6 -> 24 dB/oct", 1000.0,
          [] (int sample) {
              auto settings = test::typicalSettings();
              settings.lowPassEnabled = true;
              settings.lowPassFrequency = 1000.0f;
              // The corner sits on the tone while the slope steps from 0 to 2 at 1 s.
              settings.lowPassSlope = sample < sampleRate ? 0 : 2;
              return settings;
          } },
    };

    for (const auto& c : cases)
    {
        const auto tone = test::fadedInSine (c.toneHz, 0.5, sampleRate, (int) (2.4 * sampleRate), 0.1);
        // The input peak is measured from 0.15 s, clear of the fade-in.
        const auto inputPeak = test::peakOf (tone, (int) (0.15 * sampleRate), (int) tone.size());

        for (const auto& splitting : { Splitting { 1 }, Splitting { 16 }, Splitting { 64 }, Splitting { 512 } })
        {
            // Over the louder of the levels settled before the first move and at the end.
            const auto output = render (tone, splitting, c.settingsAt);
            const auto end = (int) output.size();
            // Settled is the louder of the peak between 0.15 s and 0.2 s, before the first move,
            // and the peak over the last 0.1 s.
            const auto settled = std::max (test::peakOf (output, (int) (0.15 * sampleRate), (int) (0.2 * sampleRate)),
                                           test::peakOf (output, end - (int) (0.1 * sampleRate), end));
            // The peak from the first move at 0.2 s to the end, relative to settled.
            const auto overshootDb =
                juce::Decibels::gainToDecibels (test::peakOf (output, (int) (0.2 * sampleRate), end) / settled);
            RecordProperty (std::string (c.name) + ", " + splitting.name(),
                            juce::String (overshootDb, 2).toStdString() + " dB over the settled level, which is "
                                + juce::String (juce::Decibels::gainToDecibels (settled / inputPeak), 2).toStdString()
                                + " dB re the input");
            EXPECT_LE (overshootDb, 0.5) << c.name << ", " << splitting.name();
        }
    }
}

TEST (Automation, ACornerSteppedPastAToneRingsNoMoreThanAGlideOfFifteenMilliseconds)
{
    // A 48 dB/oct high-pass stepped down 0.9 octave every 150 ms from 4 kHz, past a 500 Hz tone; the ideal
    // comparison glides each step per sample, straight in octaves, over 15 ms.
    const auto stepAt = [] (int sample) { return juce::jlimit (0, 7, (int) (sample / (0.15 * sampleRate)) - 1); };
    const auto settingsFor = [] (double octavesDown) {
        auto settings = test::typicalSettings();
        settings.highPassEnabled = true;
        settings.highPassSlope = 3;
        // Step 1 is 0.9 octave down, about 2143 Hz, and step 7 is 6.3 octaves down, about 51 Hz.
        settings.highPassFrequency = (float) (4000.0 * std::exp2 (-octavesDown));
        return settings;
    };

    const auto stepped = [&] (int sample) { return settingsFor (0.9 * stepAt (sample)); };
    const auto glided = [&] (int sample) {
        const auto step = stepAt (sample);
        // Samples since the current step began at (step + 1) × 0.15 s; step 1 begins at sample
        // 13230.
        const auto since = sample - (int) ((step + 1) * 0.15 * sampleRate);
        const auto progress = step == 0 ? 0.0 : juce::jlimit (0.0, 1.0, since / (0.015 * sampleRate));
        // At each step's start the glide still holds the previous step, then moves 0.9 octave
        // straight in octaves over 15 ms (661.5 samples) to the new one. Step 0 holds 0 octaves.
        return settingsFor (0.9 * (std::max (step - 1, 0) + progress));
    };

    const auto tone = test::fadedInSine (500.0, 0.5, sampleRate, (int) (1.3 * sampleRate), 0.1);
    // Both peaks are taken from 0.2 s, after the fade-in.
    const auto idealDb = peakDbOver (renderIdeal (tone, glided), tone, (int) (0.2 * sampleRate));

    for (const auto& splitting : { Splitting { 1 }, Splitting { 64 }, Splitting { 0 } })
    {
        const auto ringDb = peakDbOver (render (tone, splitting, stepped), tone, (int) (0.2 * sampleRate));
        RecordProperty (splitting.name(), juce::String (ringDb, 2).toStdString() + " dB over the input, the glide "
                                              + juce::String (idealDb, 2).toStdString());
        // The stepped corner may ring at most 0.5 dB louder than the glide.
        EXPECT_LE (ringDb, idealDb + 0.5) << splitting.name();
    }
}

TEST (Automation, NonFiniteInputSamplesAreSilence)
{
    // Neutral settings, and the busy automation frozen at sample 20000, where t rounds to 19968 /
    // 44100 s.
    const EqSettings settings[] { test::typicalSettings(), busyAutomation (20000) };
    const float poisons[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() };
    const auto clean = noise (4096, 0.5f);

    for (const auto& setting : settings)
    {
        for (const auto poison : poisons)
        {
            // The same signal with one sample replaced by zero is what the poisoned one must sound like.
            auto zeroed = clean;
            zeroed[1000] = 0.0;
            // The same settings at every sample, so expected comes from a fixed setting.
            const auto at = [&] (int) { return setting; };

            for (const auto& splitting : { Splitting { 1 }, Splitting { 256 } })
            {
                // The zeroed signal goes through render's own fresh engine with the same
                // splitting.
                const auto expected = render (zeroed, splitting, at);
                EqEngine engine;
                // The prepared maximum of 256 covers both splittings.
                engine.prepare ({ sampleRate, 256, 2 });
                engine.setSettings (setting);
                juce::AudioBuffer<float> buffer (2, (int) clean.size());

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (channel, i, i == 1000 ? poison : (float) clean[(size_t) i]);

                // 4096 is a multiple of both 1 and 256, so no sub-block runs past the buffer's
                // end.
                for (int start = 0; start < buffer.getNumSamples(); start += splitting.blockSize)
                    engine.process (juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) start,
                                                                                       (size_t) splitting.blockSize));

                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    // Exact equality on both channels, from the poisoned sample to the end, shows
                    // the bad sample acts as a zero and leaves nothing behind in the filters.
                    ASSERT_EQ (buffer.getSample (0, i), (float) expected[(size_t) i])
                        << "sample " << i << ", " << splitting.name();
                    ASSERT_EQ (buffer.getSample (1, i), (float) expected[(size_t) i])
                        << "sample " << i << ", " << splitting.name();
                }
            }
        }
    }
}

TEST (Automation, HugeFiniteInputIsFilteredExactlyAsAnyOther)
{
    // 2^100 (about 1.3e30) scales every value the filters compute by a power of two: exactly, no clamping.
    const auto settings = busyAutomation (20000);
    const auto quiet = noise (4096, 0.5f);
    auto huge = quiet;

    for (auto& sample : huge)
        sample = std::ldexp (sample, 100);

    const auto at = [&] (int) { return settings; };
    // Both are rendered with the same 64-sample blocks and settings, so only the scale differs.
    const auto quietOut = render (quiet, { 64 }, at);
    const auto hugeOut = render (huge, { 64 }, at);

    for (size_t i = 0; i < quiet.size(); ++i)
        ASSERT_EQ (hugeOut[i], std::ldexp (quietOut[i], 100)) << i;
}

TEST (Automation, NeutralSettingsPassTheInputBitForBitAgainWithinFiftyMillisecondsOfAReturn)
{
    struct Move
    {
        const char* name;
        std::function<void (EqSettings&)> apply;
    };

    // Each move alone takes the settings away from neutral.
    const Move moves[] {
        { "band gain +12 dB", [] (EqSettings& s) { s.bands[1].gainDb = 12.0f; } },
        { "band Q 8 at -6 dB",
          [] (EqSettings& s) {
              s.bands[0].gainDb = -6.0f;
              s.bands[0].q = 8.0f;
          } },
        { "high-pass on",
          [] (EqSettings& s) {
              s.highPassEnabled = true;
              s.highPassFrequency = 300.0f;
          } },
        { "output gain -24 dB", [] (EqSettings& s) { s.outputGainDb = -24.0f; } },
    };

    const auto input = noise ((int) (0.5 * sampleRate), 0.5f);
    // The return is at sample 8820 (0.2 s), and exactness is required again from sample 11025
    // (0.25 s).
    const auto returnAt = (int) (0.2 * sampleRate), exactFrom = returnAt + (int) (0.05 * sampleRate);

    for (const auto& move : moves)
    {
        const auto settingsAt = [&] (int sample) {
            auto settings = test::typicalSettings();

            // The move holds from sample 4096 until the return; outside that span the settings are
            // typicalSettings.
            if (sample >= 4096 && sample < returnAt)
                move.apply (settings);

            return settings;
        };

        for (const auto& splitting : { Splitting { 16 }, Splitting { 0 } })
        {
            const auto output = render (input, splitting, settingsAt);

            for (int i = 0; i < (int) input.size(); ++i)
            {
                // Before the move and from 50 ms after the return, the output must equal the input
                // exactly; in between anything is allowed.
                if (i < 4096 || i >= exactFrom)
                {
                    ASSERT_EQ (output[(size_t) i], input[(size_t) i])
                        << move.name << ", sample " << i << ", " << splitting.name();
                }
            }
        }
    }
}
} // namespace talven
