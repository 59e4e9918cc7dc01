/*
 * Tests the EQ engine against independent double-precision references: a per-sample ReferenceChain
 * fed the same noise, analytic prototype responses from referenceResponseDb, and each stage's
 * exposed design evaluated directly on the unit circle. Further cases check that settings
 * snapshots compare field by field, that each available instruction set matches the scalar path,
 * that cut slopes and identity sections follow the chosen slope, that frequencies are clamped to
 * the design range, and that changes glide onto the static design while prepare clears all state.
 * Most engines come from preparedEngine, prepared for two channels and blocks of at most 512
 * samples.
 */
#include "dsp/DspTestSupport.h"
#include "dsp/EqEngine.h"
#include "dsp/ReferenceChain.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>

namespace talven
{
using talven::test::referenceResponseDb;

namespace
{
EqEngine preparedEngine (double sampleRate, const EqSettings& settings)
{
    // Returned by value, freshly prepared, so each caller's engine starts with cleared state and
    // the given snapshot.
    EqEngine engine;
    engine.prepare ({ sampleRate, 512, 2 });
    engine.setSettings (settings);
    return engine;
}

/** Settings that use every kind of stage, with low corners and high Q where precision matters. */
std::vector<EqSettings> demandingSettings()
{
    // Four snapshots, one per slope index: the high-pass steepens while the low-pass flattens (3 -
    // slope), band 0 sits at 20, 27, 34 and 41 Hz with Q 10 and +18 dB, band 1's Q runs from 0.3
    // to 3.3, the output gain runs -5, -2, 1 and 4 dB, and bands 0 and 2 are each switched off in
    // one snapshot.
    std::vector<EqSettings> all;

    for (int slope = 0; slope < 4; ++slope)
    {
        auto settings = talven::test::typicalSettings();
        settings.bands[0] = { 20.0f + 7.0f * (float) slope, 18.0f, 10.0f, slope != 2 };
        settings.bands[1] = { 900.0f, -18.0f, 0.3f + (float) slope, true };
        settings.bands[2] = { 9000.0f, 12.0f, 2.0f, slope != 1 };
        settings.highPassEnabled = settings.lowPassEnabled = true;
        settings.highPassSlope = slope;
        settings.lowPassSlope = 3 - slope;
        settings.highPassFrequency = 20.0f + 10.0f * (float) slope;
        settings.lowPassFrequency = 3000.0f + 4000.0f * (float) slope;
        settings.outputGainDb = (float) slope * 3.0f - 5.0f;
        all.push_back (settings);
    }

    return all;
}

/** The largest difference per sample between processing noise in the given block sizes and the given
    per-channel processors, channel 1 skipped in mono blocks. */
float worstDifference (const std::function<void (juce::AudioBuffer<float>&)>& process,
                       const std::function<void (juce::AudioBuffer<float>&)>& expect, int numBlocks)
{
    // Sizes 0 and 1 sit among odd sizes, and 1000 is above the 512 the engines are prepared with;
    // the list repeats every ten blocks.
    const int blockSizes[] { 512, 1, 7, 0, 333, 1000, 64, 13, 2, 511 };
    // Fixed seed, so every run sees the same noise.
    juce::Random random (7);
    auto worst = 0.0f;

    for (int block = 0; block < numBlocks; ++block)
    {
        // Blocks 20–29, 60–69, 100–109 and so on are mono; only channel 0 is processed and
        // compared there, so channel 1's state must carry across them untouched.
        const auto numChannels = (block / 10) % 4 == 2 ? 1 : 2;
        juce::AudioBuffer<float> input (numChannels, blockSizes[(size_t) block % std::size (blockSizes)]);
        talven::test::fillNoise (input, random, 0.5f);
        // Both sides get copies of the same input. expect runs before process, which the
        // instruction-set test relies on to keep its shared block counter in step.
        juce::AudioBuffer<float> expected (input);
        expect (expected);
        process (input);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (input.getSample (channel, i) - expected.getSample (channel, i)));
    }

    return worst;
}
} // namespace

TEST (EqSettings, AnyFieldChangedMakesTheSnapshotDiffer)
{
    // Each change is applied to two fresh defaults: the result must differ from the default,
    // showing == sees that field, and equal its twin. The first change moves the frequency by the
    // smallest float step, so no tolerance may hide in the comparison.
    const std::vector<std::function<void (EqSettings&)>> changes {
        [] (EqSettings& s) { s.bands[0].frequency = std::nextafter (s.bands[0].frequency, 1e6f); },
        [] (EqSettings& s) { s.bands[1].gainDb = 1e-6f; },
        [] (EqSettings& s) { s.bands[2].q = 1.0001f; },
        [] (EqSettings& s) { s.bands[2].enabled = false; },
        [] (EqSettings& s) { s.highPassFrequency = 21.0f; },
        [] (EqSettings& s) { s.highPassSlope = 2; },
        [] (EqSettings& s) { s.highPassEnabled = true; },
        [] (EqSettings& s) { s.lowPassFrequency = 21999.0f; },
        [] (EqSettings& s) { s.lowPassSlope = 0; },
        [] (EqSettings& s) { s.lowPassEnabled = true; },
        [] (EqSettings& s) { s.outputGainDb = -0.01f; },
    };

    for (size_t i = 0; i < changes.size(); ++i)
    {
        auto changed = talven::test::typicalSettings();
        auto changedAlike = talven::test::typicalSettings();
        changes[i](changed);
        changes[i](changedAlike);
        EXPECT_FALSE (changed == talven::test::typicalSettings()) << "change " << i;
        EXPECT_TRUE (changed == changedAlike) << "change " << i;
    }
}

TEST (EqEngine, FiltersLikeAnIndependentDoublePrecisionChain)
{
    // Odd and empty blocks, and a stretch of mono blocks that must leave channel 1's states alone.
    for (const auto sampleRate : { 44100.0, 192000.0 })
    {
        for (const auto& settings : demandingSettings())
        {
            auto engine = preparedEngine (sampleRate, settings);
            // One reference per channel, since each carries its own filter states from block to
            // block.
            std::array<talven::test::ReferenceChain, 2> reference {
                talven::test::ReferenceChain (settings, sampleRate), talven::test::ReferenceChain (settings, sampleRate)
            };
            const auto worst = worstDifference (
                [&] (juce::AudioBuffer<float>& b) { engine.process (juce::dsp::AudioBlock<float> (b)); },
                [&] (juce::AudioBuffer<float>& b) {
                    for (int channel = 0; channel < b.getNumChannels(); ++channel)
                        for (int i = 0; i < b.getNumSamples(); ++i)
                            b.setSample (channel, i,
                                         (float) reference[(size_t) channel].process (b.getSample (channel, i)));
                },
                80);
            EXPECT_LE (worst, 2.0e-6f) << sampleRate << " Hz, high-pass slope " << settings.highPassSlope;
        }
    }
}

TEST (EqEngine, EveryInstructionSetFiltersAlike)
{
    // Settings move every few blocks, so that smoothing, switches and slope changes run on every path, each
    // against the plain scalar run of the same algorithm.
    const auto all = demandingSettings();

    // Runs once for each instruction set LaneKernel::available reports, each compared against an
    // engine forced to the scalar path.
    for (const auto instructions : LaneKernel::available())
    {
        EqEngine scalar, other;
        scalar.useInstructions (LaneKernel::Instructions::scalar);
        other.useInstructions (instructions);

        for (auto* engine : { &scalar, &other })
            engine->prepare ({ 96000.0, 512, 2 });

        int block = 0;
        const auto run = [&] (EqEngine& engine, juce::AudioBuffer<float>& buffer) {
            // block / 3 moves to the next snapshot every third block, wrapping over the four.
            engine.setSettings (all[(size_t) (block / 3) % all.size()]);
            engine.process (juce::dsp::AudioBlock<float> (buffer));
        };

        // worstDifference calls the scalar lambda first and this one second, and only this one
        // increments block, so both engines get the same snapshot for each buffer.
        const auto worst = worstDifference (
            [&] (juce::AudioBuffer<float>& b) {
                run (other, b);
                ++block;
            },
            [&] (juce::AudioBuffer<float>& b) { run (scalar, b); }, 200);
        EXPECT_LE (worst, 1.0e-6f) << "instruction set " << (int) instructions;
    }
}

TEST (EqEngine, DesignsMatchDoublePrecisionPrototypes)
{
    // At 768 kHz a 20 Hz corner is only about 2.6e-5 of the rate.
    const double sampleRates[] { 44100.0, 48000.0, 96000.0, 192000.0, 768000.0 };

    for (const auto sampleRate : sampleRates)
    {
        for (int slope = 0; slope < 4; ++slope)
        {
            auto settings = talven::test::typicalSettings();
            settings.bands[0] = { 20.0f, 9.0f, 4.0f, true };
            settings.bands[1] = { 1200.0f, -15.0f, 0.5f, true };
            settings.bands[2] = { 7000.0f, 6.0f, 2.0f, true };
            settings.highPassEnabled = settings.lowPassEnabled = true;
            settings.highPassSlope = settings.lowPassSlope = slope;
            settings.highPassFrequency = 20.0f;
            settings.lowPassFrequency = 15000.0f;
            settings.outputGainDb = -3.5f;
            const auto engine = preparedEngine (sampleRate, settings);

            // Log sweep in 10% steps from 10 Hz to just under 0.49 of the rate; points where the
            // reference is at or below -60 dB are not checked against the 0.001 dB tolerance.
            for (double frequency = 10.0; frequency < 0.49 * sampleRate; frequency *= 1.1)
            {
                const auto expected = referenceResponseDb (settings, sampleRate, frequency);

                if (expected > -60.0)
                {
                    EXPECT_NEAR (engine.magnitudeDbAt (frequency), expected, 0.001)
                        << sampleRate << " Hz, slope " << slope << ", at " << frequency << " Hz";
                }
            }
        }
    }
}

TEST (EqEngine, TotalResponseEqualsTheProductOfEachStagesOwnResponse)
{
    for (const auto sampleRate : { 44100.0, 192000.0 })
    {
        auto settings = talven::test::typicalSettings();
        settings.bands[0] = { 20.0f, 18.0f, 10.0f, true };
        settings.bands[1] = { 900.0f, -18.0f, 0.3f, true };
        settings.bands[2].enabled = false;
        settings.highPassEnabled = settings.lowPassEnabled = true;
        settings.highPassFrequency = 20.0f;
        settings.highPassSlope = 3;
        settings.lowPassSlope = 0;
        settings.lowPassFrequency = 3000.0f;
        settings.outputGainDb = 7.0f;
        const auto engine = preparedEngine (sampleRate, settings);

        for (double frequency = 1.0; frequency < 0.5 * sampleRate; frequency *= 1.05)
        {
            // Each stage's prototype at s = (1 - 1/z) / (g (1 + 1/z)), evaluated on the unit circle directly.
            const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate);
            // The output gain is a linear factor; each stage's complex response multiplies onto
            // it.
            std::complex<double> response (engine.getOutputGain());

            for (int stage = 0; stage < EqEngine::numStages; ++stage)
            {
                const auto& d = engine.getStageDesign (stage);

                if (d.isIdentity())
                    continue;

                // Bilinear transform scaled by the stage's g, so the prototype's corner lands on
                // the intended digital frequency.
                const auto s = (1.0 - z1) / (d.g * (1.0 + z1));
                // The numerator mixes the outputs over the shared denominator s² + k s + 1:
                // inputMix times the whole denominator for the input, bandMix·s for the band-pass
                // and lowMix for the low-pass. Identity stages are skipped, a factor of 1.
                response *= (d.inputMix * s * s + (d.inputMix * d.k + d.bandMix) * s + d.inputMix + d.lowMix)
                            / (s * s + d.k * s + 1.0);
            }

            const auto expected = juce::Decibels::gainToDecibels (std::abs (response));

            // Points below -90 dB are skipped; the sweep stops before half the rate, where z1 = -1
            // would make s infinite.
            if (expected > -90.0)
            {
                EXPECT_NEAR (engine.magnitudeDbAt (frequency), expected, 1.0e-6)
                    << sampleRate << " Hz at " << frequency;
            }
        }
    }
}

TEST (EqEngine, FlatBandsIdleCutsAndGainOnlyShiftTheLevel)
{
    auto settings = talven::test::typicalSettings();
    settings.outputGainDb = -24.0f;
    const auto engine = preparedEngine (48000.0, settings);

    // 0 Hz and 24000 Hz, half of 48 kHz, are the edges of the range; both must still read the
    // output gain to within 1e-9 dB.
    for (const auto frequency : { 0.0, 20.0, 120.0, 1000.0, 5000.0, 20000.0, 24000.0 })
        EXPECT_NEAR (engine.magnitudeDbAt (frequency), -24.0, 1.0e-9) << frequency;

    // The cascades are switched off: their sections are the identity.
    for (int stage = 0; stage < EqEngine::firstBandStage; ++stage)
        EXPECT_TRUE (engine.getStageDesign (stage).isIdentity()) << stage;
}

TEST (EqEngine, CutSlopesFallAsDesigned)
{
    struct Case
    {
        bool highPass;
        int slope;
        float corner;
        int sectionsInUse;
    };

    // sectionsInUse is the order 1 << slope (1, 2, 4, 8) halved and rounded up. The steepest
    // high-pass sits at 200 Hz, so its octave below is 100 Hz.
    const Case cases[] { { true, 0, 100.0f, 1 },   { true, 1, 100.0f, 1 },   { true, 2, 100.0f, 2 },
                         { true, 3, 200.0f, 4 },   { false, 0, 1000.0f, 1 }, { false, 1, 1000.0f, 1 },
                         { false, 2, 1000.0f, 2 }, { false, 3, 1000.0f, 4 } };

    for (const auto& c : cases)
    {
        auto settings = talven::test::typicalSettings();
        (c.highPass ? settings.highPassEnabled : settings.lowPassEnabled) = true;
        (c.highPass ? settings.highPassSlope : settings.lowPassSlope) = c.slope;
        (c.highPass ? settings.highPassFrequency : settings.lowPassFrequency) = c.corner;
        settings.bands[0].enabled = settings.bands[1].enabled = settings.bands[2].enabled = false;
        const auto engine = preparedEngine (48000.0, settings);
        const auto octavePast = c.highPass ? c.corner / 2.0 : c.corner * 2.0;
        // Butterworth of order n one octave from the corner: 10 log10 (1 + 4^n), 48.2 dB for 48 dB/oct.
        const auto order = 1 << c.slope;
        // Example: slope 1 is order 2, so 10 log10 (1 + 16) ≈ 12.30 dB down one octave past the
        // corner.
        const auto octaveDown = 10.0 * std::log10 (1.0 + std::pow (4.0, order));

        EXPECT_NEAR (engine.magnitudeDbAt (c.corner), -3.01, 0.05) << c.highPass << c.slope;
        EXPECT_NEAR (engine.magnitudeDbAt (octavePast), -octaveDown, 0.3) << c.highPass << c.slope;

        const auto firstStage = c.highPass ? 0 : EqEngine::firstLowPassStage;

        // Sections beyond those in use must be the identity, counted from stage 0 for the
        // high-pass and from firstLowPassStage for the low-pass.
        for (int section = 0; section < EqEngine::sectionsPerCascade; ++section)
            EXPECT_EQ (engine.getStageDesign (firstStage + section).isIdentity(), section >= c.sectionsInUse);

        // A switched-off cascade contributes exactly nothing.
        (c.highPass ? settings.highPassEnabled : settings.lowPassEnabled) = false;
        const auto off = preparedEngine (48000.0, settings);

        // c.corner * 1.0 makes the float a double so the braced list has one type. With every band
        // and both cuts off and no output gain, the response must be exactly 0 dB.
        for (const auto frequency : { 20.0, c.corner * 1.0, octavePast, 20000.0 })
            EXPECT_EQ (off.magnitudeDbAt (frequency), 0.0);
    }
}

TEST (EqEngine, FrequenciesAreLimitedToTheDesignRange)
{
    auto requested = talven::test::typicalSettings();
    requested.lowPassEnabled = requested.highPassEnabled = true;
    requested.lowPassFrequency = 22000.0f;
    requested.highPassFrequency = 5.0f;
    requested.bands[0].frequency = 1.0f;
    requested.bands[2].frequency = 30000.0f;
    requested.bands[0].gainDb = requested.bands[2].gainDb = 6.0f;

    auto limited = requested;
    // 21609 Hz is 0.49 × 44100. The 22000 and 30000 Hz requests must land there and the 1 and 5 Hz
    // requests on 20 Hz, so that both engines hold equal designs.
    limited.lowPassFrequency = 21609.0f;
    limited.highPassFrequency = 20.0f;
    limited.bands[0].frequency = 20.0f;
    limited.bands[2].frequency = 21609.0f;

    const auto a = preparedEngine (44100.0, requested);
    const auto b = preparedEngine (44100.0, limited);

    for (int stage = 0; stage < EqEngine::numStages; ++stage)
        EXPECT_TRUE (a.getStageDesign (stage) == b.getStageDesign (stage)) << stage;

    auto lowPassOnly = talven::test::typicalSettings();
    lowPassOnly.lowPassEnabled = true;
    lowPassOnly.lowPassFrequency = 22000.0f;
    // The -3 dB point is measured at the clamped low-pass corner, not the requested one.
    EXPECT_NEAR (preparedEngine (44100.0, lowPassOnly).magnitudeDbAt (21609.0), -3.01, 0.05);
}

TEST (EqEngine, GlidesArriveExactlyOnTheStaticDesign)
{
    // One engine moves from A to B; another starts on B. Once the glide is over both run the same numbers,
    // so their outputs meet as the first one's history dies away.
    const auto all = demandingSettings();
    // 480-sample blocks are 10 ms at 48 kHz: moved changes at block 20, and only blocks 390–399,
    // 3.7 s later, are compared.
    EqEngine moved, direct;
    moved.prepare ({ 48000.0, 512, 2 });
    moved.setSettings (all[0]);
    direct.prepare ({ 48000.0, 512, 2 });
    direct.setSettings (all[3]);

    juce::Random random (5);
    juce::AudioBuffer<float> a (2, 480);
    // Keeps denormal arithmetic from slowing the filter states as they decay.
    juce::ScopedNoDenormals noDenormals;
    auto worstAtEnd = 0.0f;

    for (int block = 0; block < 400; ++block)
    {
        if (block == 20)
            moved.setSettings (all[3]);

        talven::test::fillNoise (a, random, 0.5f);
        juce::AudioBuffer<float> b (a);
        moved.process (juce::dsp::AudioBlock<float> (a));
        direct.process (juce::dsp::AudioBlock<float> (b));

        if (block >= 390)
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    worstAtEnd = std::max (worstAtEnd, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    }

    EXPECT_LE (worstAtEnd, 1.0e-6f);

    // EXPECT_EQ, not NEAR: once the glide is over the designs, and so their responses, must agree
    // bit for bit.
    for (const auto frequency : { 20.0, 100.0, 1000.0, 10000.0 })
        EXPECT_EQ (moved.magnitudeDbAt (frequency), direct.magnitudeDbAt (frequency));
}

TEST (EqEngine, ChangesGlideAndPrepareStartsAfresh)
{
    auto boosted = talven::test::typicalSettings();
    boosted.bands[1].gainDb = 12.0f;
    auto engine = preparedEngine (48000.0, boosted);

    juce::AudioBuffer<float> impulse (2, 64);
    impulse.clear();
    // The impulse goes into channel 0 only, so channel 1 must stay silent.
    impulse.setSample (0, 0, 1.0f);
    engine.process (juce::dsp::AudioBlock<float> (impulse));

    // An equal snapshot changes nothing; a new one takes over with the ringing state intact.
    engine.setSettings (boosted);
    juce::AudioBuffer<float> tail (2, 8);
    tail.clear();
    engine.process (juce::dsp::AudioBlock<float> (tail));
    // Still ringing after the equal snapshot shows setSettings kept the state.
    EXPECT_NE (tail.getSample (0, 0), 0.0f);
    EXPECT_EQ (tail.getSample (1, 0), 0.0f);

    // A change of output gain arrives over the glide, not at once.
    auto quieter = boosted;
    quieter.outputGainDb = -24.0f;
    engine.setSettings (quieter);
    juce::AudioBuffer<float> ones (1, 4);

    for (int i = 0; i < 4; ++i)
        ones.setSample (0, i, 1.0f);

    engine.prepare ({ 96000.0, 512, 1 });
    engine.setSettings (talven::test::typicalSettings());
    engine.setSettings ([] {
        auto s = talven::test::typicalSettings();
        s.outputGainDb = -24.0f;
        return s;
    }());
    engine.process (juce::dsp::AudioBlock<float> (ones));
    // -24 dB is a gain of about 0.063; sample 3 above 0.9 shows the gain has barely moved after
    // four samples, and being below sample 0 shows it is moving.
    EXPECT_GT (ones.getSample (0, 3), 0.9f) << "the gain moves a little per sample";
    EXPECT_LT (ones.getSample (0, 3), ones.getSample (0, 0));

    engine.prepare ({ 96000.0, 512, 2 });
    engine.setSettings (boosted);
    tail.clear();
    engine.process (juce::dsp::AudioBlock<float> (tail));
    // getMagnitude (0, 8) is the peak over the first eight samples of every channel; silence shows
    // the earlier impulse's ringing is gone after prepare.
    EXPECT_EQ (tail.getMagnitude (0, 8), 0.0f) << "prepare zeroes every state";
    EXPECT_EQ (engine.getSampleRate(), 96000.0);
}
} // namespace talven
