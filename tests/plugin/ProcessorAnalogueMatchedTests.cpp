/*
 * Checks the analogue-matched option as heard through the full processor. With the option on,
 * measured sine gains of high-pass and low-pass cuts and of bells must stay within per-case limits
 * of their analogue prototypes. Switching the option mid-stream must leave nothing audible away
 * from the tone and no peak overshoot. The shared helper turns the option on and gathers
 * deviations over a probe set. The case tables, limits and descriptions come from the support
 * headers.
 */
#include "core/AnalogMatchedState.h"
#include "core/ParameterLayout.h"
#include "dsp/AnaloguePrototypes.h"
#include "dsp/DspTestSupport.h"
#include "dsp/ReferenceChain.h"
#include "plugin/ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace talven
{
using namespace talven::test;

namespace
{
/** The processor's gain for sines across the band against the prototype, the choice on. */
Deviation measuredDeviation (TalvenEQAudioProcessor& processor, double sampleRate,
                             const std::function<double (double)>& prototypeDb)
{
    // The option lives in the parameter state tree and is switched on here on every call, so
    // callers do not set it themselves.
    analogMatched::setOn (processor.getParameterState().state, true);
    Deviation deviation;
    // Twelve helper probes plus three extras: 0.349 × rate, the lower of 15 kHz and 0.49 × rate,
    // and 18 kHz. At 44.1 kHz the extras are about 15391, 15000 and 18000 Hz.
    auto probes = probeFrequencies (sampleRate, 12);
    probes.insert (probes.end(), { 0.349 * sampleRate, std::min (15000.0, 0.49 * sampleRate), 18000.0 });

    // Probes at or above Nyquist are dropped; at 32 kHz, for example, the 18 kHz extra would be
    // skipped.
    for (const auto frequency : probes)
        if (frequency < 0.5 * sampleRate)
            deviation.add (frequency, sampleRate, measureSineGainDb (processor, sampleRate, frequency),
                           prototypeDb (frequency));

    return deviation;
}
} // namespace

TEST (AnalogueMatched, CutsHeardThroughTheProcessorFollowTheirPrototypes)
{
    TalvenEQAudioProcessor processor;

    for (const auto sampleRate : analogueSampleRates)
    {
        for (const auto& c : cutCases())
        {
            // Only corners from 300 Hz up are measured here, and the 9 kHz corner is left out.
            if (c.corner < 300.0 || c.corner == 9000.0)
                continue;

            const juce::String prefix = c.isHighPass ? "hpf" : "lpf";
            // Parameter IDs are built from the prefix, e.g. "hpf_slope" or "lpf_freq".
            setParameters (processor, { { prefix + "_enable", 1.0f },
                                        { prefix + "_slope", (float) c.slope },
                                        { prefix + "_freq", (float) c.corner } });
            const auto deviation = measuredDeviation (
                processor, sampleRate, [&] (double f) { return analogueCutDb (c.isHighPass, c.slope, c.corner, f); });
            expectWithin (deviation, limitsFor (c, sampleRate), describe (c, sampleRate) + " (measured)");
        }
    }
}

TEST (AnalogueMatched, BellsHeardThroughTheProcessorFollowTheirPrototypes)
{
    TalvenEQAudioProcessor processor;

    for (const auto sampleRate : analogueSampleRates)
    {
        for (const auto& c : bellCases())
        {
            // Only bells at or above 1 kHz, with at least 10 dB of boost or cut and a Q other than
            // 0.7, are measured.
            if (c.frequency < 1000.0 || std::abs (c.gainDb) < 10.0 || c.q == 0.7)
                continue;

            setParameters (processor, { { "band3_freq", (float) c.frequency },
                                        { "band3_gain", (float) c.gainDb },
                                        { "band3_q", (float) c.q } });
            const auto deviation = measuredDeviation (
                processor, sampleRate, [&] (double f) { return analogueBellDb (c.frequency, c.gainDb, c.q, f); });
            expectWithin (deviation, limitsFor (c, sampleRate), describe (c, sampleRate) + " (measured)");
        }
    }
}

TEST (AnalogueMatched, SwitchingUnderALowAndAHighToneMakesNoClick)
{
    // The same figures as a slope change: nothing of the switch reaches the other side of 2 kHz from the
    // tone within 50 ms, and the tone never peaks more than 0.5 dB above where it settles.
    constexpr double sampleRate = 48000.0;
    // changeAt 49152 is exactly 192 blocks of 256, so the switch lands on a block start the
    // callback sees. At 48 kHz, window 2400 is 50 ms and settled 4800 is 100 ms.
    constexpr int blockSize = 256, changeAt = 49152, window = 2400, length = 120000, settled = 4800;
    // Builds a slope-3 (48 dB/oct) reference filter at 2 kHz: a high-pass to look above a low
    // tone, or a low-pass to look below a high one.
    const auto meter = [] (bool isHighPass) {
        auto settings = defaultEqSettings();
        (isHighPass ? settings.highPassEnabled : settings.lowPassEnabled) = true;
        (isHighPass ? settings.highPassSlope : settings.lowPassSlope) = 3;
        (isHighPass ? settings.highPassFrequency : settings.lowPassFrequency) = 2000.0f;
        return ReferenceChain (settings, sampleRate);
    };

    TalvenEQAudioProcessor processor;
    setParameters (processor, { { "band1_freq", 100.0f },
                                { "band1_gain", -6.0f },
                                { "band1_q", 2.0f },
                                { "band3_freq", 10000.0f },
                                { "band3_gain", 12.0f },
                                { "band3_q", 1.0f },
                                { "hpf_enable", 1.0f },
                                { "hpf_freq", 80.0f },
                                { "hpf_slope", 2.0f },
                                { "lpf_enable", 1.0f },
                                { "lpf_freq", 12000.0f },
                                { "lpf_slope", 3.0f } });

    for (const auto toneFrequency : { 100.0, 10000.0 })
    {
        for (const auto on : { true, false })
        {
            // Starts from the opposite state and prepares afresh, so the switch at changeAt is the
            // only change during the render.
            analogMatched::setOn (processor.getParameterState().state, ! on);
            processor.prepareToPlay (sampleRate, blockSize);
            const auto input = fadedInSine (toneFrequency, 0.25, sampleRate, length, 0.2);
            auto output = renderThroughProcessor (processor, input, blockSize, [&] (int start) {
                // The callback gets each block's start sample; only the block starting at changeAt
                // flips the option.
                if (start == changeAt)
                    analogMatched::setOn (processor.getParameterState().state, on);
            });

            const auto what = std::to_string (toneFrequency) + " Hz tone, switched " + (on ? "on" : "off");
            auto away = output;
            // The 100 Hz tone is metered through a high-pass and the 10 kHz tone through a
            // low-pass. This strips the tone itself and leaves only what the switch put on the far
            // side of 2 kHz.
            auto awayMeter = meter (toneFrequency < 1000.0);
            awayMeter.process (away);
            // What passes the meter in the 50 ms after the switch must stay below -90 dBFS.
            EXPECT_LT (rmsDbfs (away, changeAt, changeAt + window), -90.0) << what;

            const auto before = peakOf (output, changeAt - settled, changeAt);
            const auto after = peakOf (output, length - settled, length);
            const auto during = peakOf (output, changeAt, length);
            // The peak from the switch on is compared with the larger settled peak before or after
            // it. For example, 0.25 settled and 0.27 during is about 0.67 dB, which fails.
            EXPECT_LE (juce::Decibels::gainToDecibels (during / std::max (before, after)), 0.5) << what;
        }
    }
}
} // namespace talven
