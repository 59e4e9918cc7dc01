/*
 * Checks that the processor's parameter changes make no audible click, overshoot or ringing: band
 * and filter switches, slope changes, preset and A/B slot loads, and gain moves. The fixture
 * renders a signal through the processor in blocks and applies the change on the block that starts
 * at changeAt. expectNoClick then measures the energy above 2 kHz in the 50 ms after the change.
 * It also compares the peak during the transition with the settled peaks before and after it. Each
 * test sets its starting parameters first, and prepareToPlay runs before every render.
 */
#include "dsp/DspTestSupport.h"
#include "dsp/ReferenceChain.h"
#include "plugin/ProcessorTestSupport.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

namespace talven
{
using talven::test::ParameterValues;
using talven::test::peakOf;
using talven::test::rmsDbfs;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// 49152 is 192 blocks of 256, 96 of 512 and 12 of 4096, so a block start lands exactly on it.
constexpr int changeAt = 49152; // about a second in, on a boundary of every block size used here
constexpr int windowAfter = 2400; // 50 ms
// 2.5 s, long enough for a settled 100 ms stretch both before the change and at the end.
constexpr int totalLength = 120000;
constexpr int settledStretch = 4800; // 100 ms

// Joins the pairs as "id=value " with a trailing space, for failure messages and recorded property
// names; no values give an empty string.
std::string describe (const ParameterValues& values)
{
    std::string text;

    for (const auto& [id, value] : values)
        text += id.toStdString() + "=" + std::to_string (value) + " ";

    return text;
}

class Transitions : public ::testing::Test
{
protected:
    /** Renders a steady 100 Hz sine at -12 dBFS and calls change on the block that starts one second in. */
    std::vector<double> renderAroundChange (const std::function<void()>& change, const std::vector<double>& input)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        return talven::test::renderThroughProcessor (processor, input, blockSize, [&] (int start) {
            // start is the index of the block's first sample, so the change fires only because
            // changeAt is a multiple of blockSize.
            if (start == changeAt)
                change();
        });
    }

    void expectNoClick (const std::vector<double>& output, const std::string& what)
    {
        // A 100 Hz sine has nothing above 2 kHz, so any energy there in the 50 ms after the change
        // comes from the transition itself.
        const auto above = talven::test::contentAbove (output, 2000.0, sampleRate);
        const auto clickDb = rmsDbfs (above, changeAt, changeAt + windowAfter);
        EXPECT_LT (clickDb, -90.0) << what;

        const auto before = peakOf (output, changeAt - settledStretch, changeAt);
        const auto after = peakOf (output, totalLength - settledStretch, totalLength);
        const auto during = peakOf (output, changeAt, totalLength);
        // Dividing by the larger settled peak means a change that raises the level is not counted
        // as overshoot; only a transient peak beyond both settled levels is.
        const auto overshootDb = juce::Decibels::gainToDecibels (during / std::max (before, after), -400.0);
        EXPECT_LE (overshootDb, 0.5) << what;
        RecordProperty (what, juce::String (clickDb, 1).toStdString() + " dBFS above 2 kHz, peak "
                                  + juce::String (overshootDb, 2).toStdString() + " dB over the settled ones");
    }

    /** A sine at -12 dBFS with a whole number of samples per period, faded in, at a crest when the change comes
        (where a step in gain would be largest). */
    static std::vector<double> steadySine (int samplesPerPeriod)
    {
        // Example for 480 samples per period: 49152 % 480 = 192, so shift = (120 - 192 + 480) %
        // 480 = 408. Sample changeAt of the result is then sample 49560 of the longer sine, and
        // 49560 % 480 = 120, a quarter period.
        const auto shift = (samplesPerPeriod / 4 - changeAt % samplesPerPeriod + samplesPerPeriod) % samplesPerPeriod;
        auto longer =
            talven::test::fadedInSine (sampleRate / samplesPerPeriod, 0.25, sampleRate, totalLength + shift, 0.2);
        // Dropping the first shift samples moves the crest onto changeAt and leaves exactly
        // totalLength samples.
        return { longer.begin() + shift, longer.end() };
    }

    TalvenEQAudioProcessor processor;
    // 48000 / 480 = 100 Hz, a whole number of samples per period.
    const std::vector<double> sine = steadySine (480); // 100 Hz
};
} // namespace

TEST_F (Transitions, SwitchesAndSlopeChangesUnderASteadySineMakeNoClick)
{
    struct Case
    {
        ParameterValues before, after;
    };

    const ParameterValues bell { { "band2_freq", 100.0f }, { "band2_gain", 12.0f }, { "band2_q", 2.0f } };
    // Appends to a copy; bell has no enable entry, so each case sets band2_enable once.
    const auto with = [] (ParameterValues values, const ParameterValues& more) {
        values.insert (values.end(), more.begin(), more.end());
        return values;
    };

    // The before and after lists in each case differ only in an enable or a slope value. The 150
    // Hz low-pass corner sits just above the 100 Hz tone, and the narrow 1 kHz cut sits far above
    // it.
    const Case cases[] {
        { with (bell, { { "band2_enable", 0.0f } }), with (bell, { { "band2_enable", 1.0f } }) },
        { with (bell, { { "band2_enable", 1.0f } }), with (bell, { { "band2_enable", 0.0f } }) },
        { { { "band1_freq", 1000.0f }, { "band1_gain", -18.0f }, { "band1_q", 10.0f }, { "band1_enable", 0.0f } },
          { { "band1_freq", 1000.0f }, { "band1_gain", -18.0f }, { "band1_q", 10.0f }, { "band1_enable", 1.0f } } },
        { { { "hpf_freq", 100.0f }, { "hpf_slope", 3.0f } },
          { { "hpf_freq", 100.0f }, { "hpf_slope", 3.0f }, { "hpf_enable", 1.0f } } },
        { { { "hpf_freq", 100.0f }, { "hpf_slope", 3.0f }, { "hpf_enable", 1.0f } },
          { { "hpf_freq", 100.0f }, { "hpf_slope", 3.0f } } },
        { { { "lpf_freq", 150.0f }, { "lpf_slope", 3.0f }, { "lpf_enable", 1.0f } },
          { { "lpf_freq", 150.0f }, { "lpf_slope", 3.0f } } },
        { { { "lpf_freq", 150.0f }, { "lpf_slope", 3.0f } },
          { { "lpf_freq", 150.0f }, { "lpf_slope", 3.0f }, { "lpf_enable", 1.0f } } },
        { { { "hpf_freq", 100.0f }, { "hpf_slope", 1.0f }, { "hpf_enable", 1.0f } },
          { { "hpf_freq", 100.0f }, { "hpf_slope", 3.0f }, { "hpf_enable", 1.0f } } },
        { { { "hpf_freq", 100.0f }, { "hpf_slope", 3.0f }, { "hpf_enable", 1.0f } },
          { { "hpf_freq", 100.0f }, { "hpf_slope", 0.0f }, { "hpf_enable", 1.0f } } },
        { { { "lpf_freq", 300.0f }, { "lpf_slope", 0.0f }, { "lpf_enable", 1.0f } },
          { { "lpf_freq", 300.0f }, { "lpf_slope", 2.0f }, { "lpf_enable", 1.0f } } },
    };

    for (const auto& c : cases)
    {
        // The before values are set outside the callback, ahead of the prepareToPlay inside
        // renderAroundChange.
        talven::test::setParameters (processor, c.before);
        const auto output = renderAroundChange ([&] { talven::test::setParameters (processor, c.after); }, sine);
        expectNoClick (output, describe (c.before) + "-> " + describe (c.after));
    }
}

TEST_F (Transitions, LowPassArrivingUnderAToneAboveItsCornerDoesNotRing)
{
    // A corner swept down from Nyquist past a 1 kHz tone would ring several dB above it.
    const auto tone = steadySine (48);
    // 48 samples per period is 1 kHz, well above the 150 Hz corner, so the output should only
    // fall; the test fails if any peak after the change exceeds the settled peak by more than 0.5
    // dB.
    talven::test::setParameters (processor, { { "lpf_freq", 150.0f }, { "lpf_slope", 3.0f } });
    const auto output = renderAroundChange ([&] { talven::test::setParameter (processor, "lpf_enable", 1.0f); }, tone);
    const auto before = peakOf (output, changeAt - settledStretch, changeAt);
    EXPECT_LE (peakOf (output, changeAt, totalLength), before * juce::Decibels::decibelsToGain (0.5));
}

TEST_F (Transitions, PresetAndSlotLoadsMakeNoClick)
{
    const auto& presets = getFactoryPresets();

    // Pairs of program indices; the same indices look up the preset names for the failure message.
    for (const auto& [from, to] : { std::pair { 0, 6 }, std::pair { 6, 1 }, std::pair { 8, 5 } })
    {
        processor.setCurrentProgram (from);
        // The init-capture copies the structured binding to into the lambda.
        const auto output = renderAroundChange ([&, to = to] { processor.setCurrentProgram (to); }, sine);
        expectNoClick (output, "preset " + presets[(size_t) from].name.toStdString() + " -> "
                                   + presets[(size_t) to].name.toStdString());
    }

    // The stored slot holds "Bass Tighten"; "Vocal" is live until the slots are swapped.
    processor.setCurrentProgram (6);
    processor.copyToOtherSlot();
    processor.setCurrentProgram (1);
    // 1 - getActiveSlot selects the other of slots 0 and 1.
    const auto output = renderAroundChange ([&] { processor.selectSlot (1 - processor.getActiveSlot()); }, sine);
    expectNoClick (output, "A/B swap");
}

TEST_F (Transitions, BandSwitchedOnAfterSilenceStaysSilent)
{
    // Loud noise with the band on, the band switched off while the noise goes on, silence, then the band on again.
    const ParameterValues bands[] {
        { { "band2_freq", 60.0f }, { "band2_gain", 18.0f }, { "band2_q", 10.0f } },
        { { "band2_freq", 1000.0f }, { "band2_gain", 6.0f }, { "band2_q", 1.0f } },
    };

    // All three points are block-aligned: the band goes off at 24064, noise stops at 28928 and the
    // band returns at 52992, after about half a second of silence. Any output after switchOn can
    // only be energy left in the band from the noise.
    constexpr int switchOff = 94 * blockSize, silenceFrom = 113 * blockSize, switchOn = 207 * blockSize;
    std::vector<double> input ((size_t) totalLength, 0.0);
    // A fixed seed keeps the noise the same on every run.
    juce::Random random (3);

    // Uniform noise in [-0.5, 0.5).
    for (int i = 0; i < silenceFrom; ++i)
        input[(size_t) i] = 0.5 * (2.0 * random.nextDouble() - 1.0);

    for (const auto& band : bands)
    {
        talven::test::setParameters (processor, band);
        // Each band gets its own prepareToPlay after its parameters are set.
        processor.prepareToPlay (sampleRate, blockSize);
        const auto output = talven::test::renderThroughProcessor (processor, input, blockSize, [&] (int start) {
            if (start == switchOff || start == switchOn)
                talven::test::setParameter (processor, "band2_enable", start == switchOn ? 1.0f : 0.0f);
        });

        const auto peakDb = juce::Decibels::gainToDecibels (peakOf (output, switchOn, totalLength), -400.0);
        RecordProperty (describe (band), juce::String (peakDb, 1).toStdString() + " dBFS after switching on");
        // -120 dBFS is the ceiling for anything released when the band comes back on.
        EXPECT_LE (peakDb, -120.0) << describe (band);
    }
}

TEST_F (Transitions, GainMovesGlideInsteadOfStepping)
{
    // The same moves as one step in the gain, modelled in double precision: a bell's coefficients jumping with
    // their states kept, and the output gain jumping. The glides must put 30 dB less energy above 1 kHz there.
    const auto bellStep = [&] {
        using Design = juce::dsp::IIR::ArrayCoefficients<double>;
        // A gain of 1 gives a flat peak filter, so the reference bell starts out as a
        // pass-through.
        const auto flat = Design::makePeakFilter (sampleRate, 100.0, 1.0, 1.0);
        const auto boosted = Design::makePeakFilter (sampleRate, 100.0, 1.0, juce::Decibels::decibelsToGain (12.0));
        std::vector<double> output (sine.size());
        double s1 = 0.0, s2 = 0.0;

        for (size_t i = 0; i < sine.size(); ++i)
        {
            // b0 b1 b2 a0 a1 a2, transposed direct form II.
            const auto& c = (int) i < changeAt ? flat : boosted;
            const auto x = sine[i];
            // Dividing by c[3] normalises by a0; s1 and s2 carry over unchanged when the
            // coefficients switch at changeAt.
            const auto y = (c[0] * x + s1) / c[3];
            s1 = c[1] * x - c[4] * y + s2;
            s2 = c[2] * x - c[5] * y;
            output[i] = y;
        }

        return output;
    }();

    // Reference for the output-gain move: the sine at -24 dB, then at full level from changeAt on,
    // with no ramp.
    std::vector<double> gainStep (sine);

    for (size_t i = 0; i < sine.size(); ++i)
        gainStep[i] *= (int) i < changeAt ? juce::Decibels::decibelsToGain (-24.0) : 1.0;

    struct Move
    {
        const char* name;
        ParameterValues before, after;
        // Refers to bellStep or gainStep, which outlive the moves array.
        const std::vector<double>& stepped;
    };

    const Move moves[] {
        { "bell 0 -> +12 dB",
          { { "band2_freq", 100.0f }, { "band2_q", 1.0f } },
          { { "band2_freq", 100.0f }, { "band2_q", 1.0f }, { "band2_gain", 12.0f } },
          bellStep },
        { "output -24 -> 0 dB", { { "output_gain", -24.0f } }, { { "output_gain", 0.0f } }, gainStep },
    };

    const auto energyAbove1k = [] (const std::vector<double>& output) {
        // The window starts 48 samples (1 ms) before the change and runs 50 ms past it.
        return rmsDbfs (talven::test::contentAbove (output, 1000.0, sampleRate), changeAt - 48, changeAt + windowAfter);
    };

    for (const auto& move : moves)
    {
        const auto stepped = energyAbove1k (move.stepped);

        // Host block sizes from 32 to 4096, all dividing changeAt, so the glide must hold whatever
        // size the host uses.
        for (const auto hostBlock : { 32, 512, 4096 })
        {
            talven::test::setParameters (processor, move.before);
            processor.prepareToPlay (sampleRate, hostBlock);
            const auto output = talven::test::renderThroughProcessor (processor, sine, hostBlock, [&] (int start) {
                if (start == changeAt)
                    talven::test::setParameters (processor, move.after);
            });

            const auto glided = energyAbove1k (output);
            RecordProperty (std::string (move.name) + " block " + std::to_string (hostBlock),
                            juce::String (stepped - glided, 1).toStdString() + " dB less than a step");
            // The processor's glide must put at least 30 dB less energy above 1 kHz than the
            // instant step in the reference.
            EXPECT_LE (glided, stepped - 30.0) << move.name << ", host block " << hostBlock;
        }
    }
}
} // namespace talven
