/*
 * Checks the engine's analogMatched choice from four sides. With the choice off, the scalar path's
 * output over 400 moving blocks must hash to a recorded fingerprint, and the bell designs must
 * equal SectionDesign::bell exactly. With it toggled while everything moves, every available
 * instruction set must track the scalar path. With it on, bells (as designs) and cuts (as the
 * engine runs them) must stay within limitsFor of their analogue prototypes at each rate in
 * analogueSampleRates. movingSettings drives the first two tests; the Deviation helpers feed the
 * last.
 */
#include "dsp/AnaloguePrototypes.h"
#include "dsp/DspTestSupport.h"
#include "dsp/EqEngine.h"
#include "dsp/ReferenceChain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace talven
{
using namespace talven::test;

namespace
{
/** Settings that move every few blocks: bells swept, cuts switched and re-sloped, corners jumped. */
EqSettings movingSettings (int block)
{
    auto settings = typicalSettings();
    // phase ramps 0, 1/40, ... 39/40 and repeats every 40 blocks. At block 20 it is 0.5, so band 0
    // sits at 140 Hz, 0 dB, Q 2.5.
    const auto phase = (float) (block % 40) / 40.0f;
    settings.bands[0] = { 40.0f + 200.0f * phase, 12.0f - 24.0f * phase, 0.5f + 4.0f * phase, true };
    // Band 1's gain flips between -9 and +6 dB every 15 blocks, and the band is off for the last
    // 10 of every 50 blocks.
    settings.bands[1] = { 1200.0f, block % 30 < 15 ? -9.0f : 6.0f, 2.0f, block % 50 < 40 };
    settings.bands[2] = { 9000.0f + 3000.0f * phase, 15.0f, 0.7f, true };
    settings.highPassEnabled = block % 60 < 45;
    // The slope steps through 0..3, changing every 17 blocks. At block 40 it is 2, and the corner
    // has just jumped from 60 Hz to 900 Hz (block 35).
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
    // A fixed seed makes the input identical on every run, which the recorded fingerprint depends
    // on.
    juce::Random random (25);
    std::uint64_t hash = 14695981039346656037ull;

    for (int block = 0; block < numBlocks; ++block)
    {
        // Block lengths vary from 37 to 336 samples, e.g. 66 at block 1 and 327 at block 10, so
        // processing is exercised at many lengths.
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
                // The float's bits are copied out with memcpy, so every difference changes the
                // hash, including a sign of zero or a NaN payload.
                std::uint32_t bits;
                const auto sample = buffer.getSample (channel, i);
                std::memcpy (&bits, &sample, sizeof (bits));
                // One FNV-1a step: xor in the 32 bits, then multiply; the unsigned product wraps
                // modulo 2^64.
                hash = (hash ^ bits) * 1099511628211ull;
            }
        }
    }

    return hash;
}

EqSettings cutSettings (const CutCase& c, bool matched)
{
    // Only the chosen cut is switched on over typicalSettings. The conditional expressions pick
    // which member each line writes.
    auto settings = typicalSettings();
    (c.isHighPass ? settings.highPassEnabled : settings.lowPassEnabled) = true;
    (c.isHighPass ? settings.highPassSlope : settings.lowPassSlope) = c.slope;
    (c.isHighPass ? settings.highPassFrequency : settings.lowPassFrequency) = (float) c.corner;
    settings.analogMatched = matched;
    return settings;
}

/** The matched bell's own response (its design, whichever stage would run it). */
Deviation bellDesignDeviation (const BellCase& c, double sampleRate, bool matched)
{
    const auto bilinear = SectionDesign::bell (c.frequency, c.gainDb, c.q, sampleRate);
    const auto design = matched ? bilinear.analogueMatched() : bilinear;
    Deviation deviation;

    for (const auto frequency : probeFrequencies (sampleRate, 400))
    {
        // The design is evaluated from sin²(πf/fs), and 10·log10 turns what powerAt returns into
        // dB to compare with the prototype's magnitude.
        const auto s = std::sin (juce::MathConstants<double>::pi * frequency / sampleRate);
        deviation.add (frequency, sampleRate, 10.0 * std::log10 (design.powerAt (s * s)),
                       analogueBellDb (c.frequency, c.gainDb, c.q, frequency));
    }

    return deviation;
}

Deviation cutDesignDeviation (const CutCase& c, double sampleRate, bool matched)
{
    // Cuts are measured through a whole prepared engine with magnitudeDbAt, so the deviation
    // covers every stage the engine runs for that slope.
    EqEngine engine;
    engine.prepare ({ sampleRate, 512, 2 });
    engine.setSettings (cutSettings (c, matched));
    Deviation deviation;

    for (const auto frequency : probeFrequencies (sampleRate, 400))
        deviation.add (frequency, sampleRate, engine.magnitudeDbAt (frequency),
                       analogueCutDb (c.isHighPass, c.slope, c.corner, frequency));

    return deviation;
}
} // namespace

TEST (AnalogueMatched, OffFiltersBitForBitAsBeforeTheChoiceExisted)
{
    // The fingerprint of the scalar path's output before the choice existed: every design and the gain
    // are what they were, to the last bit.
    EqEngine engine;
    // The scalar path is pinned so the fingerprint does not depend on which instruction sets the
    // machine offers.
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
        // Both engines get the same settings and the same input each block; the scalar one's
        // output in expected is the reference.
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
            // Matched is on for blocks 0-59, 100-159 and 200-259, so it switches three times each
            // way during the run.
            settings.analogMatched = block % 100 < 60;
            juce::AudioBuffer<float> buffer (2, 200), expected (2, 200);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, random.nextFloat() - 0.5f);

            // The input is copied before either engine runs, since each one processes its buffer
            // in place.
            expected.makeCopyOf (buffer);
            scalar.setSettings (settings);
            scalar.process (juce::dsp::AudioBlock<float> (expected));
            other.setSettings (settings);
            other.process (juce::dsp::AudioBlock<float> (buffer));

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    worst =
                        std::max (worst, std::abs (buffer.getSample (channel, i) - expected.getSample (channel, i)));
        }

        // Agreement is required only to 1e-6, not bit for bit.
        EXPECT_LE (worst, 1.0e-6f) << "instruction set " << (int) instructions;
    }
}

TEST (AnalogueMatched, OffTheDesignsAreTheBilinearOnes)
{
    for (const auto sampleRate : analogueSampleRates)
    {
        for (const auto& c : bellCases())
        {
            auto settings = typicalSettings();
            // The bell goes in band slot 2, whose stage is firstBandStage + 2.
            settings.bands[2] = { (float) c.frequency, (float) c.gainDb, (float) c.q, true };
            EqEngine engine;
            engine.prepare ({ sampleRate, 512, 2 });
            engine.setSettings (settings);
            // The expected design is built from the same float-rounded values that EqSettings
            // holds, so an exact comparison is possible.
            EXPECT_EQ (engine.getStageDesign (EqEngine::firstBandStage + 2),
                       SectionDesign::bell ((float) c.frequency, (float) c.gainDb, (float) c.q, sampleRate));
        }
    }
}

TEST (AnalogueMatched, MatchedDesignsFollowTheirAnaloguePrototypes)
{
    // The designs themselves, bells as SectionDesign gives them and cuts as the engine runs them.
    for (const auto sampleRate : analogueSampleRates)
    {
        // These keep the worst deviation over all cases at one rate. The bilinear pair is only
        // printed, as a comparison, and never checked.
        Deviation bells, bellsBilinear, cuts, cutsBilinear;

        for (const auto& c : bellCases())
        {
            const auto deviation = bellDesignDeviation (c, sampleRate, true);
            // Each case has its own limits: looser for every low-pass, and for bells at 6 kHz and
            // up with Q ≤ 0.7 at 96 kHz.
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

        std::printf (
            "%6.0f Hz  bells matched %.3f / %.3f dB, bilinear %.3f / %.3f dB;  cuts matched %.3f / %.3f dB, bilinear %.3f / %.3f dB\n",
            sampleRate, bells.belowSevenTenths, bells.upTo20k, bellsBilinear.belowSevenTenths, bellsBilinear.upTo20k,
            cuts.belowSevenTenths, cuts.upTo20k, cutsBilinear.belowSevenTenths, cutsBilinear.upTo20k);
    }
}
} // namespace talven
