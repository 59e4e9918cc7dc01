#include "dsp/DspTestSupport.h"
#include "dsp/EqEngine.h"

#include <gtest/gtest.h>

#include <functional>

using talven::test::referenceResponseDb;

namespace
{
EqEngine preparedEngine (double sampleRate, const EqSettings& settings)
{
    EqEngine engine;
    engine.prepare ({ sampleRate, 512, 2 });
    engine.setSettings (settings);
    return engine;
}

/** The straightforward path: one JUCE filter per stage and channel, each run over the whole block in turn,
    with the engine's numbers copied in before every block. */
class PerStageReference
{
public:
    PerStageReference()
    {
        for (auto& stage : filters)
            for (auto& filter : stage)
                filter.coefficients = new EqEngine::Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    }

    void process (const EqEngine& engine, juce::AudioBuffer<float>& buffer)
    {
        // JUCE's blocks refuse channel pointers of empty blocks, and an empty block has nothing to filter.
        if (buffer.getNumSamples() == 0)
            return;

        const auto& settings = engine.getSettings();
        juce::dsp::AudioBlock<float> block (buffer);

        for (int stage = 0; stage < EqEngine::numStages; ++stage)
        {
            const auto band = stage - EqEngine::firstBandStage;

            if (band >= 0 && band < EqSettings::numBands && ! settings.bands[(size_t) band].enabled)
                continue;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                auto& filter = filters[(size_t) stage][(size_t) channel];
                *filter.coefficients = engine.getStageCoefficients (stage);
                auto channelBlock = block.getSingleChannelBlock ((size_t) channel);
                filter.process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
            }
        }

        block.multiplyBy (engine.getOutputGain());
    }

private:
    std::array<std::array<juce::dsp::IIR::Filter<float>, 2>, EqEngine::numStages> filters;
};
} // namespace

TEST (EqSettings, AnyFieldChangedMakesTheSnapshotDiffer)
{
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
        EqSettings changed;
        changes[i] (changed);
        EXPECT_FALSE (changed == EqSettings {}) << "change " << i;
        EXPECT_TRUE (changed == changed) << "change " << i;
    }
}

TEST (EqEngine, KernelMatchesPerStageJuceFiltersAcrossChangingSettings)
{
    constexpr double sampleRate = 48000.0;
    EqEngine engine;
    engine.prepare ({ sampleRate, 512, 2 });
    PerStageReference reference;
    juce::Random random (7);
    juce::ScopedNoDenormals noDenormals;

    // High Q and low frequencies, slopes and switches changing between blocks, odd and empty blocks, and a
    // stretch of mono blocks that must leave channel 1's states alone.
    const int blockSizes[] { 512, 1, 7, 0, 333, 1000, 64, 13, 2, 511 };
    float worst = 0.0f;

    for (int block = 0; block < 120; ++block)
    {
        EqSettings settings;
        settings.bands[0] = { 20.0f + 5.0f * (float) (block % 9), 18.0f, 10.0f, block % 11 != 3 };
        settings.bands[1] = { 60.0f + (float) block, -18.0f, 8.0f, block % 7 < 5 };
        settings.bands[2] = { 9000.0f - 50.0f * (float) block, 12.0f, 0.3f + 0.08f * (float) (block % 5), true };
        settings.highPassEnabled = block % 13 != 0;
        settings.highPassSlope = (block / 3) % 4;
        settings.highPassFrequency = 20.0f + (float) (block % 17);
        settings.lowPassEnabled = block % 5 != 0;
        settings.lowPassSlope = (block / 5) % 4;
        settings.lowPassFrequency = 1000.0f + 150.0f * (float) block;
        settings.outputGainDb = (float) (block % 9) - 4.0f;
        engine.setSettings (settings);

        const auto numChannels = (block / 10) % 4 == 2 ? 1 : 2;
        juce::AudioBuffer<float> input (numChannels, blockSizes[(size_t) block % std::size (blockSizes)]);
        talven::test::fillNoise (input, random, 0.5f);

        juce::AudioBuffer<float> expected (input);
        reference.process (engine, expected);
        engine.process (juce::dsp::AudioBlock<float> (input));

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (input.getSample (channel, i) - expected.getSample (channel, i)));
    }

    RecordProperty ("worstDifference", juce::String (worst).toStdString());
    EXPECT_LE (worst, 1.0e-5f);
}

TEST (EqEngine, DesignsMatchDoublePrecisionPrototypes)
{
    const double sampleRates[] { 44100.0, 48000.0, 96000.0 };

    for (const auto sampleRate : sampleRates)
    {
        for (int slope = 0; slope < 4; ++slope)
        {
            EqSettings settings;
            settings.bands[0] = { 90.0f, 9.0f, 4.0f, true };
            settings.bands[1] = { 1200.0f, -15.0f, 0.5f, true };
            settings.bands[2] = { 7000.0f, 6.0f, 2.0f, true };
            settings.highPassEnabled = settings.lowPassEnabled = true;
            settings.highPassSlope = settings.lowPassSlope = slope;
            // Corners low enough to matter but where single-precision coefficients still hold the poles
            // near z = 1 to 0.05 dB (a 20 Hz corner at 96 kHz and above drifts by tenths of a dB).
            settings.highPassFrequency = 150.0f;
            settings.lowPassFrequency = 15000.0f;
            settings.outputGainDb = -3.5f;
            const auto engine = preparedEngine (sampleRate, settings);

            for (double frequency = 20.0; frequency < 0.49 * sampleRate; frequency *= 1.1)
            {
                const auto expected = referenceResponseDb (settings, sampleRate, frequency);

                if (expected > -60.0)
                {
                    EXPECT_NEAR (engine.magnitudeDbAt (frequency), expected, 0.05)
                        << sampleRate << " Hz, slope " << slope << ", at " << frequency << " Hz";
                }
            }
        }
    }
}

TEST (EqEngine, TotalResponseEqualsTheProductOfEachStagesOwnMagnitude)
{
    for (const auto sampleRate : { 44100.0, 192000.0 })
    {
        EqSettings settings;
        settings.bands[0] = { 20.0f, 18.0f, 10.0f, true };
        settings.bands[1] = { 900.0f, -18.0f, 0.3f, true };
        settings.highPassEnabled = settings.lowPassEnabled = true;
        settings.highPassFrequency = 20.0f;
        settings.highPassSlope = 3;
        settings.lowPassSlope = 0;
        settings.lowPassFrequency = 3000.0f;
        settings.outputGainDb = 7.0f;
        const auto engine = preparedEngine (sampleRate, settings);

        for (double frequency = 1.0; frequency < 0.5 * sampleRate; frequency *= 1.05)
        {
            auto magnitude = (double) juce::Decibels::decibelsToGain (settings.outputGainDb);

            for (int stage = 0; stage < EqEngine::numStages; ++stage)
                magnitude *= engine.getStageCoefficients (stage).getMagnitudeForFrequency (frequency, sampleRate);

            const auto expected = juce::Decibels::gainToDecibels (magnitude);

            if (expected > -90.0)
                EXPECT_NEAR (engine.magnitudeDbAt (frequency), expected, 1.0e-6) << sampleRate << " Hz at " << frequency;
        }
    }
}

TEST (EqEngine, FlatBandsIdleCutsAndGainOnlyShiftTheLevel)
{
    EqSettings settings;
    settings.outputGainDb = -24.0f;
    const auto engine = preparedEngine (48000.0, settings);

    for (const auto frequency : { 0.0, 20.0, 120.0, 1000.0, 5000.0, 20000.0, 24000.0 })
        EXPECT_NEAR (engine.magnitudeDbAt (frequency), -24.0, 1.0e-4) << frequency;

    // The idle cascades hold the identity exactly.
    for (int stage : { 0, 1, 2, 3, 7, 8, 9, 10 })
    {
        const auto* raw = engine.getStageCoefficients (stage).getRawCoefficients();
        EXPECT_EQ (std::vector<float> (raw, raw + 5), (std::vector<float> { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f })) << stage;
    }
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

    const Case cases[] { { true, 0, 100.0f, 1 },   { true, 1, 100.0f, 1 },   { true, 2, 100.0f, 2 },   { true, 3, 200.0f, 4 },
                         { false, 0, 1000.0f, 1 }, { false, 1, 1000.0f, 1 }, { false, 2, 1000.0f, 2 }, { false, 3, 1000.0f, 4 } };

    for (const auto& c : cases)
    {
        EqSettings settings;
        (c.highPass ? settings.highPassEnabled : settings.lowPassEnabled) = true;
        (c.highPass ? settings.highPassSlope : settings.lowPassSlope) = c.slope;
        (c.highPass ? settings.highPassFrequency : settings.lowPassFrequency) = c.corner;
        settings.bands[0].enabled = settings.bands[1].enabled = settings.bands[2].enabled = false;
        const auto engine = preparedEngine (48000.0, settings);
        const auto octavePast = c.highPass ? c.corner / 2.0 : c.corner * 2.0;
        // Butterworth of order n one octave from the corner: 10 log10 (1 + 4^n), 48.2 dB for 48 dB/oct.
        const auto order = 1 << c.slope;
        const auto octaveDown = 10.0 * std::log10 (1.0 + std::pow (4.0, order));

        EXPECT_NEAR (engine.magnitudeDbAt (c.corner), -3.01, 0.05) << c.highPass << c.slope;
        EXPECT_NEAR (engine.magnitudeDbAt (octavePast), -octaveDown, 0.3) << c.highPass << c.slope;

        const auto firstStage = c.highPass ? 0 : EqEngine::firstLowPassStage;

        for (int section = c.sectionsInUse; section < EqEngine::sectionsPerCascade; ++section)
            EXPECT_EQ (engine.getStageCoefficients (firstStage + section).getRawCoefficients()[0], 1.0f);

        // A switched-off cascade contributes exactly nothing.
        (c.highPass ? settings.highPassEnabled : settings.lowPassEnabled) = false;
        const auto off = preparedEngine (48000.0, settings);

        for (const auto frequency : { 20.0, c.corner * 1.0, octavePast, 20000.0 })
            EXPECT_EQ (off.magnitudeDbAt (frequency), 0.0);
    }
}

TEST (EqEngine, FrequenciesAreLimitedToTheDesignRange)
{
    EqSettings requested;
    requested.lowPassEnabled = requested.highPassEnabled = true;
    requested.lowPassFrequency = 22000.0f;
    requested.highPassFrequency = 5.0f;
    requested.bands[0].frequency = 1.0f;
    requested.bands[2].frequency = 30000.0f;
    requested.bands[0].gainDb = requested.bands[2].gainDb = 6.0f;

    auto limited = requested;
    limited.lowPassFrequency = 21609.0f;
    limited.highPassFrequency = 20.0f;
    limited.bands[0].frequency = 20.0f;
    limited.bands[2].frequency = 21609.0f;

    const auto a = preparedEngine (44100.0, requested);
    const auto b = preparedEngine (44100.0, limited);

    for (int stage = 0; stage < EqEngine::numStages; ++stage)
        EXPECT_EQ (a.getStageCoefficients (stage).coefficients, b.getStageCoefficients (stage).coefficients) << stage;

    EqSettings lowPassOnly;
    lowPassOnly.lowPassEnabled = true;
    lowPassOnly.lowPassFrequency = 22000.0f;
    EXPECT_NEAR (preparedEngine (44100.0, lowPassOnly).magnitudeDbAt (21609.0), -3.01, 0.05);
}

TEST (EqEngine, ApplyingOnlyWhenTheSnapshotChangesKeepsFilterStates)
{
    EqSettings boosted;
    boosted.bands[1].gainDb = 12.0f;
    auto engine = preparedEngine (48000.0, boosted);

    juce::AudioBuffer<float> impulse (2, 64);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    engine.process (juce::dsp::AudioBlock<float> (impulse));

    // An equal snapshot changes nothing; a new one takes over with the ringing state intact, as a step.
    engine.setSettings (boosted);
    juce::AudioBuffer<float> tail (2, 8);
    tail.clear();
    engine.process (juce::dsp::AudioBlock<float> (tail));
    EXPECT_NE (tail.getSample (0, 0), 0.0f);
    EXPECT_EQ (tail.getSample (1, 0), 0.0f);

    engine.prepare ({ 96000.0, 512, 2 });
    engine.setSettings (boosted);
    tail.clear();
    engine.process (juce::dsp::AudioBlock<float> (tail));
    EXPECT_EQ (tail.getMagnitude (0, 8), 0.0f) << "prepare zeroes every state";
    EXPECT_EQ (engine.getSampleRate(), 96000.0);
}
