/*
 * Tests EqEngine and the processor at low corner frequencies, where filters at high sample rates
 * are hardest to keep stable and accurate. The first test streams long noise and impulse trains
 * through each low-corner setting at very high rates, and requires finite output under a bound set
 * by the setting's largest boost. The second compares measured sine gains with an independent
 * long-double reference and with the graph's curve. The third fits and removes a 1 kHz sine to
 * measure the noise the filters themselves add. The sanitizer flag shortens only the stability
 * runs.
 */
#include "core/ParameterLayout.h"
#include "dsp/DspTestSupport.h"
#include "dsp/EqEngine.h"
#include "dsp/ReferenceChain.h"
#include "plugin/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace talven
{
using talven::test::ParameterValues;

namespace
{
#if defined(__SANITIZE_ADDRESS__)
// Address sanitizer is detected through the GCC-style macro. The __has_feature branch covers
// compilers that report address or thread sanitizer that way instead.
constexpr bool sanitized = true;
#elif defined(__has_feature)
#    if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#    else
constexpr bool sanitized = false;
#    endif
#else
constexpr bool sanitized = false;
#endif

// The long stability runs are seconds in an optimised build; the sanitizer builds run the same cases shorter.
constexpr double stabilitySeconds = sanitized ? 0.25 : 10.0;

/** Uniform noise in [-1, 1) from a xorshift generator: cheap enough for tens of millions of samples. */
class FastNoise
{
public:
    // Three xorshift steps, then the top 24 bits of the state are mapped to a float. (state >> 40)
    // lies in [0, 2^24); dividing by 2^23 gives [0, 2), and subtracting 1 gives [-1, 1). For
    // example, a top field of 2^23 maps to 0.0 and 0 maps to -1.0.
    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (float) (state >> 40) / (float) (1 << 23) - 1.0f;
    }

private:
    // Fixed seed, so each case, which makes a fresh FastNoise, sees the same sequence on every
    // run.
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
};

// largestBoostDb is the most the settings lift any frequency, and it scales the allowed peak; cut
// cases use 0.
struct StabilityCase
{
    std::string name;
    EqSettings settings;
    float largestBoostDb;
};

// Builds 30 cases from a flat base with every band disabled. Two cut types × slopes 0–3 × corners
// 20, 40 and 60 Hz give 24 cut cases. Two gains × three Q values give 6 bell cases on bands[0] at
// 20 Hz.
std::vector<StabilityCase> lowCornerCases()
{
    std::vector<StabilityCase> cases;
    auto flat = talven::defaultEqSettings();

    for (auto& band : flat.bands)
        band.enabled = false;

    for (const auto isHighPass : { true, false })
    {
        for (int slope = 0; slope < 4; ++slope)
        {
            for (const auto corner : { 20.0f, 40.0f, 60.0f })
            {
                auto settings = flat;
                (isHighPass ? settings.highPassEnabled : settings.lowPassEnabled) = true;
                (isHighPass ? settings.highPassSlope : settings.lowPassSlope) = slope;
                (isHighPass ? settings.highPassFrequency : settings.lowPassFrequency) = corner;
                // The label shows 6 << slope dB/oct: slope 0 → 6, 1 → 12, 2 → 24, 3 → 48.
                cases.push_back ({ (isHighPass ? "high-pass " : "low-pass ") + std::to_string (6 << slope)
                                       + " dB/oct at " + std::to_string ((int) corner) + " Hz",
                                   settings, 0.0f });
            }
        }
    }

    for (const auto gain : { 18.0f, -18.0f })
    {
        for (const auto q : { 0.3f, 1.0f, 10.0f })
        {
            auto settings = flat;
            settings.bands[0] = { 20.0f, gain, q, true };
            // Only a positive gain raises the bound: the -18 dB bell gets a largestBoostDb of 0,
            // like a cut.
            cases.push_back ({ "band at 20 Hz, " + std::to_string ((int) gain) + " dB, Q " + std::to_string (q),
                               settings, std::max (gain, 0.0f) });
        }
    }

    return cases;
}
} // namespace

TEST (EqEnginePrecision, LowCornersAtHighRatesStayBounded)
{
    // Noise on channel 0 and a unit impulse every half second on channel 1: neither may ever turn into Inf or
    // NaN, and the impulses never exceed their peak times the largest boost plus 1 dB. White noise through an
    // exact steep high-pass peaks up to about 1.2 dB above its input's peak (the removed lows no longer hold
    // the peaks in), so noise is allowed 3 dB.
    constexpr int blockSize = 4096;
    // One buffer is reused for every rate and case. Each block overwrites both channels before
    // processing, so no samples carry over.
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Denormals are flushed for the test's scope, so very small filter states do not slow the long
    // runs.
    juce::ScopedNoDenormals noDenormals;

    for (const auto sampleRate : { 384000.0, 705600.0, 768000.0 })
    {
        for (const auto& c : lowCornerCases())
        {
            // A fresh engine per case, so filter state from one case never reaches another.
            EqEngine engine;
            engine.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
            engine.setSettings (c.settings);
            FastNoise noise;
            // The bounds are per channel: index 0 (noise) allows largest boost + 3 dB, and index 1
            // (impulses) allows + 1 dB. For example, the +18 dB bell allows the impulses 19 dB, a
            // gain of about 8.9.
            const float bounds[] { juce::Decibels::decibelsToGain (c.largestBoostDb + 3.0f),
                                   juce::Decibels::decibelsToGain (c.largestBoostDb + 1.0f) };
            // At 384 kHz an impulse lands every 192000 samples. Taking the modulo on the absolute
            // index keeps the spacing across block boundaries.
            const auto impulseSpacing = (int) (0.5 * sampleRate);
            // Samples per case: 10 s at 768 kHz is 7.68 million. The loop rounds this up to whole
            // 4096-sample blocks.
            const auto total = (int) (stabilitySeconds * sampleRate);
            auto withinBounds = true;
            float worst[] { 0.0f, 0.0f };

            // The run stops early once either channel breaks its bound, since the EXPECTs below
            // already fail and later blocks add nothing.
            for (int start = 0; start < total && withinBounds; start += blockSize)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    buffer.setSample (0, i, noise.next());
                    buffer.setSample (1, i, (start + i) % impulseSpacing == 0 ? 1.0f : 0.0f);
                }

                engine.process (juce::dsp::AudioBlock<float> (buffer));

                for (int channel = 0; channel < 2; ++channel)
                {
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const auto sample = buffer.getSample (channel, i);
                        // A non-finite sample pins the channel's worst value at infinity. Later
                        // finite samples only go through max, so it stays infinite and fails the
                        // EXPECT.
                        worst[channel] = std::isfinite (sample) ? std::max (worst[channel], std::abs (sample))
                                                                : std::numeric_limits<float>::infinity();
                    }

                    // Checked after each block, so the loop condition sees the latest state of
                    // both channels.
                    withinBounds = withinBounds && worst[channel] <= bounds[channel];
                }
            }

            EXPECT_LE (worst[0], bounds[0]) << "noise, " << c.name << " at " << sampleRate << " Hz";
            EXPECT_LE (worst[1], bounds[1]) << "impulses, " << c.name << " at " << sampleRate << " Hz";
        }
    }
}

TEST (EqEnginePrecision, LowCornerResponseMatchesAnIndependentReference)
{
    // Measured sine gains through processBlock against the prototypes evaluated in long double, and the graph's
    // curve (magnitudeDbAt) against the same measurement.
    const std::vector<std::pair<ParameterValues, std::vector<double>>> cases {
        { { { "hpf_enable", 1.0f }, { "hpf_freq", 20.0f }, { "hpf_slope", 3.0f } }, { 20.0, 28.0, 60.0 } },
        { { { "hpf_enable", 1.0f }, { "hpf_freq", 20.0f }, { "hpf_slope", 1.0f } }, { 20.0, 40.0 } },
        { { { "hpf_enable", 1.0f }, { "hpf_freq", 20.0f }, { "hpf_slope", 0.0f } }, { 20.0, 40.0 } },
        { { { "lpf_enable", 1.0f }, { "lpf_freq", 20.0f }, { "lpf_slope", 3.0f } }, { 20.0, 26.0 } },
        { { { "band1_freq", 20.0f }, { "band1_gain", -18.0f }, { "band1_q", 10.0f } }, { 20.0, 21.0, 24.0 } },
        { { { "band1_freq", 20.0f }, { "band1_gain", 18.0f }, { "band1_q", 0.3f } }, { 20.0, 60.0 } },
    };

    // One processor is reused; each row's parameters are set on it before its settings are read
    // back.
    TalvenEQAudioProcessor processor;

    for (const auto& [parameters, probes] : cases)
    {
        talven::test::setParameters (processor, parameters);
        // These read-back settings feed both the reference and the curve, so the measurement, the
        // reference and the graph all work from identical settings.
        const auto settings = processor.readSettings();

        for (const auto sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        {
            const talven::test::ReferenceChain reference (settings, sampleRate);
            EqEngine curve;
            curve.prepare ({ sampleRate, 512, 2 });
            curve.setSettings (settings);

            for (const auto frequency : probes)
            {
                const auto measured = talven::test::measureSineGainDb (processor, sampleRate, frequency);
                const auto where = parameters.front().first + " … at " + juce::String (frequency) + " Hz, rate "
                                   + juce::String (sampleRate);
                // The measured gain must match the long-double reference within 0.05 dB. The
                // graph's curve must match the measurement within a tighter 0.01 dB.
                EXPECT_NEAR (measured, reference.magnitudeDbAt (frequency), 0.05) << where;
                EXPECT_NEAR (curve.magnitudeDbAt (frequency), measured, 0.01) << where;
            }
        }
    }
}

TEST (EqEnginePrecision, SelfNoiseUnderALowCornerStaysFarBelowTheSignal)
{
    // A -12 dBFS 1 kHz sine: whatever the output holds besides that sine is noise the filters made.
    struct Case
    {
        const char* name;
        ParameterValues parameters;
    };

    const Case cases[] {
        { "high-pass 20 Hz 48 dB/oct", { { "hpf_enable", 1.0f }, { "hpf_freq", 20.0f }, { "hpf_slope", 3.0f } } },
        { "band 20 Hz +18 dB Q 10", { { "band1_freq", 20.0f }, { "band1_gain", 18.0f }, { "band1_q", 10.0f } } },
    };

    // Each rate is paired with the most residual noise it may show; 48 kHz is held 10 dB tighter
    // than the two higher rates.
    const std::pair<double, double> limits[] { { 48000.0, -110.0 }, { 192000.0, -100.0 }, { 352800.0, -100.0 } };
    TalvenEQAudioProcessor processor;

    for (const auto& c : cases)
    {
        talven::test::setParameters (processor, c.parameters);

        for (const auto& [sampleRate, limitDb] : limits)
        {
            processor.prepareToPlay (sampleRate, 512);
            // Half a second is left for the fade-in and the filters to settle, then one second is
            // measured. At 48 kHz that is samples 24000 up to 72000.
            const auto settled = (int) (0.5 * sampleRate);
            const auto length = settled + (int) sampleRate;
            const auto output = talven::test::renderThroughProcessor (
                processor, talven::test::fadedInSine (1000.0, 0.25, sampleRate, length, 0.2), 512);

            // Least-squares fit of the 1 kHz sine over the settled stretch; the residual is the noise.
            const auto step = juce::MathConstants<double>::twoPi * 1000.0 / sampleRate;
            talven::test::SineFit fit;

            for (int i = settled; i < length; ++i)
                fit.add (step * i, output[(size_t) i]);

            std::vector<double> residual (output.size());

            // Residual entries before settled stay zero, and the rms below reads only [settled,
            // length).
            for (int i = settled; i < length; ++i)
                residual[(size_t) i] = output[(size_t) i] - fit.at (step * i);

            const auto noiseDb = talven::test::rmsDbfs (residual, settled, length);
            // Records the measured noise in the test report, so the figure appears even when the
            // test passes.
            RecordProperty (std::string (c.name) + " at " + std::to_string ((int) sampleRate),
                            juce::String (noiseDb, 1).toStdString());
            EXPECT_LE (noiseDb, limitDb) << c.name << " at " << sampleRate << " Hz";
        }
    }
}
} // namespace talven
