#include "core/AnalogMatchedState.h"
#include "core/ParameterLayout.h"
#include "dsp/DspTestSupport.h"
#include "dsp/EqEngine.h"
#include "dsp/ReferenceChain.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>

namespace talven
{
namespace
{
/** Settings that move every few blocks: bells swept, cuts switched and re-sloped, corners jumped. */
EqSettings movingSettings (int block)
{
    auto settings = defaultEqSettings();
    const auto phase = (float) (block % 40) / 40.0f;
    settings.bands[0] = { 40.0f + 200.0f * phase, 12.0f - 24.0f * phase, 0.5f + 4.0f * phase, true };
    settings.bands[1] = { 1200.0f, block % 30 < 15 ? -9.0f : 6.0f, 2.0f, block % 50 < 40 };
    settings.bands[2] = { 9000.0f + 3000.0f * phase, 15.0f, 0.7f, true };
    settings.highPassEnabled = block % 60 < 45;
    settings.highPassSlope = (block / 17) % 4;
    settings.highPassFrequency = block % 70 < 35 ? 60.0f : 900.0f;
    settings.lowPassEnabled = true;
    settings.lowPassSlope = (block / 23) % 4;
    settings.lowPassFrequency = 6000.0f + 8000.0f * phase;
    settings.outputGainDb = -3.0f + 6.0f * phase;
    return settings;
}

/** FNV-1a over the bits of every output sample. */
std::uint64_t outputFingerprint (EqEngine& engine, int numBlocks)
{
    juce::Random random (25);
    std::uint64_t hash = 14695981039346656037ull;

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 37 + (block * 29) % 300);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, random.nextFloat() - 0.5f);

        engine.setSettings (movingSettings (block));
        engine.process (juce::dsp::AudioBlock<float> (buffer));

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                std::uint32_t bits;
                const auto sample = buffer.getSample (channel, i);
                std::memcpy (&bits, &sample, sizeof (bits));
                hash = (hash ^ bits) * 1099511628211ull;
            }
        }
    }

    return hash;
}

/** The analogue bell at a frequency, in dB. */
double analogueBellDb (double centre, double gainDb, double q, double frequency)
{
    const auto a = std::pow (10.0, gainDb / 40.0), w = frequency / centre;
    const std::complex<double> numerator (1.0 - w * w, w * a / q), denominator (1.0 - w * w, w / (a * q));
    return 20.0 * std::log10 (std::abs (numerator / denominator));
}

/** The analogue Butterworth cut of the slope's order at a frequency, in dB. */
double analogueCutDb (bool isHighPass, int slope, double corner, double frequency)
{
    const int orders[] { 1, 2, 4, 8 };
    const auto ratio = isHighPass ? corner / frequency : frequency / corner;
    return -10.0 * std::log10 (1.0 + std::pow (ratio, 2.0 * orders[slope]));
}

/** The largest differences from the prototype below 0.7 × Nyquist and up to 20 kHz, where the prototype
    passes more than -60 dB (deeper, a sine through the float audio path no longer measures it). */
struct Deviation
{
    double belowSevenTenths = 0.0, upTo20k = 0.0;
    double worstFrequency = 0.0;

    void add (double frequency, double sampleRate, double heardDb, double prototypeDb)
    {
        if (prototypeDb < -60.0 || frequency > 20000.0)
            return;

        const auto error = std::abs (heardDb - prototypeDb);

        if (frequency < 0.35 * sampleRate)
            belowSevenTenths = std::max (belowSevenTenths, error);

        if (error > upTo20k)
            worstFrequency = frequency;

        upTo20k = std::max (upTo20k, error);
    }

    void add (const Deviation& other)
    {
        belowSevenTenths = std::max (belowSevenTenths, other.belowSevenTenths);
        upTo20k = std::max (upTo20k, other.upTo20k);
    }
};

/** Frequencies from 20 Hz to 20 kHz (or just below Nyquist), evenly on a log scale. */
std::vector<double> probeFrequencies (double sampleRate, int count)
{
    std::vector<double> frequencies;
    const auto top = std::min (20000.0, 0.499 * sampleRate);

    for (int i = 0; i < count; ++i)
        frequencies.push_back (20.0 * std::pow (top / 20.0, (double) i / (count - 1)));

    return frequencies;
}

struct BellCase
{
    double frequency, gainDb, q;
};

struct CutCase
{
    bool isHighPass;
    int slope;
    double corner;
};

/** Bells up to 12 kHz at the extremes of gain and Q, and corners up to 12 kHz. */
std::vector<BellCase> bellCases()
{
    std::vector<BellCase> cases;

    for (const auto frequency : { 50.0, 300.0, 1000.0, 3000.0, 6000.0, 8000.0, 10000.0, 12000.0 })
        for (const auto gainDb : { -18.0, -6.0, 6.0, 18.0 })
            for (const auto q : { 0.3, 0.7, 2.0, 10.0 })
                cases.push_back ({ frequency, gainDb, q });

    return cases;
}

std::vector<CutCase> cutCases()
{
    std::vector<CutCase> cases;

    // Across each corner's range: the high-pass's reaches 1 kHz, the low-pass's starts there.
    for (int slope = 0; slope < 4; ++slope)
    {
        for (const auto corner : { 30.0, 300.0, 1000.0 })
            cases.push_back ({ true, slope, corner });

        for (const auto corner : { 1000.0, 2000.0, 6000.0, 9000.0, 12000.0 })
            cases.push_back ({ false, slope, corner });
    }

    return cases;
}

EqSettings cutSettings (const CutCase& c, bool matched)
{
    auto settings = defaultEqSettings();
    (c.isHighPass ? settings.highPassEnabled : settings.lowPassEnabled) = true;
    (c.isHighPass ? settings.highPassSlope : settings.lowPassSlope) = c.slope;
    (c.isHighPass ? settings.highPassFrequency : settings.lowPassFrequency) = (float) c.corner;
    settings.analogMatched = matched;
    return settings;
}

struct Limits
{
    double belowSevenTenths, upTo20k;
};

/** The figures: 0.25 dB below 0.7 × Nyquist and 1 dB up to 20 kHz at 44.1 and 48 kHz, 0.1 dB up to 20 kHz
    at 96 kHz. */
Limits figures (double sampleRate)
{
    return sampleRate < 90000.0 ? Limits { 0.25, 1.0 } : Limits { 0.1, 0.1 };
}

// Where one second-order section cannot reach the figures, what it reaches instead. The low-pass sections'
// stopband falls towards Nyquist faster than a two-pole section's can; at 96 kHz, broad bells high up
// keep some of their width beyond the band a two-pole section can shape.
Limits limitsFor (const CutCase& c, double sampleRate)
{
    if (c.isHighPass)
        return figures (sampleRate);

    return sampleRate < 90000.0 ? Limits { 0.8, 1.25 } : Limits { 0.25, 0.25 };
}

Limits limitsFor (const BellCase& c, double sampleRate)
{
    return sampleRate > 90000.0 && c.frequency >= 6000.0 && c.q <= 0.7 ? Limits { 0.16, 0.16 } : figures (sampleRate);
}

void expectWithin (const Deviation& deviation, const Limits& limits, const std::string& what)
{
    EXPECT_LE (deviation.belowSevenTenths, limits.belowSevenTenths) << what;
    EXPECT_LE (deviation.upTo20k, limits.upTo20k) << what << ", worst at " << deviation.worstFrequency << " Hz";
}

/** The matched bell's own response (its design, whichever stage would run it). */
Deviation bellDesignDeviation (const BellCase& c, double sampleRate, bool matched)
{
    const auto bilinear = SectionDesign::bell (c.frequency, c.gainDb, c.q, sampleRate);
    const auto design = matched ? bilinear.analogueMatched() : bilinear;
    Deviation deviation;

    for (const auto frequency : probeFrequencies (sampleRate, 400))
    {
        const auto s = std::sin (juce::MathConstants<double>::pi * frequency / sampleRate);
        deviation.add (frequency, sampleRate, 10.0 * std::log10 (design.powerAt (s * s)), analogueBellDb (c.frequency, c.gainDb, c.q, frequency));
    }

    return deviation;
}

Deviation cutDesignDeviation (const CutCase& c, double sampleRate, bool matched)
{
    EqEngine engine;
    engine.prepare ({ sampleRate, 512, 2 });
    engine.setSettings (cutSettings (c, matched));
    Deviation deviation;

    for (const auto frequency : probeFrequencies (sampleRate, 400))
        deviation.add (frequency, sampleRate, engine.magnitudeDbAt (frequency), analogueCutDb (c.isHighPass, c.slope, c.corner, frequency));

    return deviation;
}

std::string describe (const BellCase& c, double sampleRate)
{
    return "bell " + std::to_string (c.frequency) + " Hz " + std::to_string (c.gainDb) + " dB Q " + std::to_string (c.q)
         + " at " + std::to_string (sampleRate) + " Hz";
}

std::string describe (const CutCase& c, double sampleRate)
{
    return std::string (c.isHighPass ? "high-pass" : "low-pass") + " slope " + std::to_string (c.slope) + " at "
         + std::to_string (c.corner) + " Hz, " + std::to_string (sampleRate) + " Hz";
}

constexpr double sampleRates[] { 44100.0, 48000.0, 96000.0 };
} // namespace

TEST (AnalogueMatched, OffFiltersBitForBitAsBeforeTheChoiceExisted)
{
    // The fingerprint of the scalar path's output before the choice existed: every design and the gain
    // are what they were, to the last bit.
    EqEngine engine;
    engine.useInstructions (LaneKernel::Instructions::scalar);
    engine.prepare ({ 44100.0, 512, 2 });
    EXPECT_EQ (outputFingerprint (engine, 400), 0xb8eefe8bd425626eull);
}

TEST (AnalogueMatched, EveryInstructionSetFiltersAlike)
{
    // Switched on and off while everything moves: the input mixes carried by the gain reach
    // every path alike.
    for (const auto instructions : LaneKernel::available())
    {
        EqEngine scalar, other;
        scalar.useInstructions (LaneKernel::Instructions::scalar);
        other.useInstructions (instructions);
        juce::Random random (3);
        auto worst = 0.0f;

        for (auto* engine : { &scalar, &other })
            engine->prepare ({ 48000.0, 512, 2 });

        for (int block = 0; block < 300; ++block)
        {
            auto settings = movingSettings (block);
            settings.analogMatched = block % 100 < 60;
            juce::AudioBuffer<float> buffer (2, 200), expected (2, 200);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, random.nextFloat() - 0.5f);

            expected.makeCopyOf (buffer);
            scalar.setSettings (settings);
            scalar.process (juce::dsp::AudioBlock<float> (expected));
            other.setSettings (settings);
            other.process (juce::dsp::AudioBlock<float> (buffer));

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    worst = std::max (worst, std::abs (buffer.getSample (channel, i) - expected.getSample (channel, i)));
        }

        EXPECT_LE (worst, 1.0e-6f) << "instruction set " << (int) instructions;
    }
}

TEST (AnalogueMatched, OffTheDesignsAreTheBilinearOnes)
{
    for (const auto sampleRate : sampleRates)
    {
        for (const auto& c : bellCases())
        {
            auto settings = defaultEqSettings();
            settings.bands[2] = { (float) c.frequency, (float) c.gainDb, (float) c.q, true };
            EqEngine engine;
            engine.prepare ({ sampleRate, 512, 2 });
            engine.setSettings (settings);
            EXPECT_EQ (engine.getStageDesign (EqEngine::firstBandStage + 2),
                       SectionDesign::bell ((float) c.frequency, (float) c.gainDb, (float) c.q, sampleRate));
        }
    }
}

TEST (AnalogueMatched, MatchedDesignsFollowTheirAnaloguePrototypes)
{
    // The designs themselves, bells as SectionDesign gives them and cuts as the engine runs them.
    for (const auto sampleRate : sampleRates)
    {
        Deviation bells, bellsBilinear, cuts, cutsBilinear;

        for (const auto& c : bellCases())
        {
            const auto deviation = bellDesignDeviation (c, sampleRate, true);
            expectWithin (deviation, limitsFor (c, sampleRate), describe (c, sampleRate));
            bells.add (deviation);
            bellsBilinear.add (bellDesignDeviation (c, sampleRate, false));
        }

        for (const auto& c : cutCases())
        {
            const auto deviation = cutDesignDeviation (c, sampleRate, true);
            expectWithin (deviation, limitsFor (c, sampleRate), describe (c, sampleRate));
            cuts.add (deviation);
            cutsBilinear.add (cutDesignDeviation (c, sampleRate, false));
        }

        std::printf ("%6.0f Hz  bells matched %.3f / %.3f dB, bilinear %.3f / %.3f dB;  cuts matched %.3f / %.3f dB, bilinear %.3f / %.3f dB\n",
                     sampleRate, bells.belowSevenTenths, bells.upTo20k, bellsBilinear.belowSevenTenths, bellsBilinear.upTo20k,
                     cuts.belowSevenTenths, cuts.upTo20k, cutsBilinear.belowSevenTenths, cutsBilinear.upTo20k);
    }
}

namespace
{
/** The processor's gain for sines across the band against the prototype, the choice on. */
Deviation measuredDeviation (TalvenEQAudioProcessor& processor, double sampleRate, const std::function<double (double)>& prototypeDb)
{
    analogMatched::setOn (processor.valueTreeState.state, true);
    Deviation deviation;
    auto probes = probeFrequencies (sampleRate, 12);
    probes.insert (probes.end(), { 0.349 * sampleRate, std::min (15000.0, 0.49 * sampleRate), 18000.0 });

    for (const auto frequency : probes)
        if (frequency < 0.5 * sampleRate)
            deviation.add (frequency, sampleRate, talven::test::measureSineGainDb (processor, sampleRate, frequency), prototypeDb (frequency));

    return deviation;
}
} // namespace

TEST (AnalogueMatched, CutsHeardThroughTheProcessorFollowTheirPrototypes)
{
    TalvenEQAudioProcessor processor;

    for (const auto sampleRate : sampleRates)
    {
        for (const auto& c : cutCases())
        {
            if (c.corner < 300.0 || c.corner == 9000.0)
                continue;

            const juce::String prefix = c.isHighPass ? "hpf" : "lpf";
            talven::test::setParameters (processor, { { prefix + "_enable", 1.0f }, { prefix + "_slope", (float) c.slope },
                                                      { prefix + "_freq", (float) c.corner } });
            const auto deviation = measuredDeviation (processor, sampleRate, [&] (double f) { return analogueCutDb (c.isHighPass, c.slope, c.corner, f); });
            expectWithin (deviation, limitsFor (c, sampleRate), describe (c, sampleRate) + " (measured)");
        }
    }
}

TEST (AnalogueMatched, BellsHeardThroughTheProcessorFollowTheirPrototypes)
{
    TalvenEQAudioProcessor processor;

    for (const auto sampleRate : sampleRates)
    {
        for (const auto& c : bellCases())
        {
            if (c.frequency < 1000.0 || std::abs (c.gainDb) < 10.0 || c.q == 0.7)
                continue;

            talven::test::setParameters (processor, { { "band3_freq", (float) c.frequency }, { "band3_gain", (float) c.gainDb },
                                                      { "band3_q", (float) c.q } });
            const auto deviation = measuredDeviation (processor, sampleRate, [&] (double f) { return analogueBellDb (c.frequency, c.gainDb, c.q, f); });
            expectWithin (deviation, limitsFor (c, sampleRate), describe (c, sampleRate) + " (measured)");
        }
    }
}

TEST (AnalogueMatched, SwitchingUnderALowAndAHighToneMakesNoClick)
{
    // The same figures as a slope change: nothing of the switch reaches the other side of 2 kHz from the
    // tone within 50 ms, and the tone never peaks more than 0.5 dB above where it settles.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256, changeAt = 49152, window = 2400, length = 120000, settled = 4800;
    const auto meter = [] (bool isHighPass)
    {
        auto settings = defaultEqSettings();
        (isHighPass ? settings.highPassEnabled : settings.lowPassEnabled) = true;
        (isHighPass ? settings.highPassSlope : settings.lowPassSlope) = 3;
        (isHighPass ? settings.highPassFrequency : settings.lowPassFrequency) = 2000.0f;
        return talven::test::ReferenceChain (settings, sampleRate);
    };

    TalvenEQAudioProcessor processor;
    talven::test::setParameters (processor, { { "band1_freq", 100.0f }, { "band1_gain", -6.0f }, { "band1_q", 2.0f },
                                              { "band3_freq", 10000.0f }, { "band3_gain", 12.0f }, { "band3_q", 1.0f },
                                              { "hpf_enable", 1.0f }, { "hpf_freq", 80.0f }, { "hpf_slope", 2.0f },
                                              { "lpf_enable", 1.0f }, { "lpf_freq", 12000.0f }, { "lpf_slope", 3.0f } });

    for (const auto toneFrequency : { 100.0, 10000.0 })
    {
        for (const auto on : { true, false })
        {
            analogMatched::setOn (processor.valueTreeState.state, ! on);
            processor.prepareToPlay (sampleRate, blockSize);
            const auto input = talven::test::fadedInSine (toneFrequency, 0.25, sampleRate, length, 0.2);
            auto output = talven::test::renderThroughProcessor (processor, input, blockSize, [&] (int start)
            {
                if (start == changeAt)
                    analogMatched::setOn (processor.valueTreeState.state, on);
            });

            const auto what = std::to_string (toneFrequency) + " Hz tone, switched " + (on ? "on" : "off");
            auto away = output;
            auto awayMeter = meter (toneFrequency < 1000.0);
            awayMeter.process (away);
            EXPECT_LT (talven::test::rmsDbfs (away, changeAt, changeAt + window), -90.0) << what;

            const auto before = talven::test::peakOf (output, changeAt - settled, changeAt);
            const auto after = talven::test::peakOf (output, length - settled, length);
            const auto during = talven::test::peakOf (output, changeAt, length);
            EXPECT_LE (juce::Decibels::gainToDecibels (during / std::max (before, after)), 0.5) << what;
        }
    }
}
} // namespace talven
