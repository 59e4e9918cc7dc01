#include "dsp/LaneKernel.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace talven
{
namespace
{
/** A stage's coefficients for a section with tuning g and damping k, heard as x + bandMix·band + lowMix·low. */
void setSection (LaneKernel::StageCoefficients& values, double g, double k, double bandMix, double lowMix)
{
    const auto damping = k + g;
    const auto normaliser = 1.0 / (1.0 + g * damping);
    values[LaneKernel::tuning] = g;
    values[LaneKernel::damping] = damping;
    values[LaneKernel::normaliser] = normaliser;
    values[LaneKernel::normalisedTuning] = g * normaliser;
    values[LaneKernel::inputMix] = 1.0;
    values[LaneKernel::bandMix] = bandMix;
    values[LaneKernel::lowMix] = lowMix;
}

struct Move
{
    const char* name;
    double g0, k0, g1, k1;
    bool everyStage = false; // else only the band stages move
};

/** White noise through a kernel whose band stages (or all) move from one section to another in one move of 64 samples,
    run in uneven pieces, then held; both channels. */
std::vector<float> runMove (LaneKernel::Instructions instructions, const Move& move)
{
    LaneKernel kernel;
    kernel.useInstructions (instructions);
    LaneKernel::StageCoefficients from[LaneKernel::numStages] {}, to[LaneKernel::numStages] {};

    for (int stage = 0; stage < LaneKernel::numStages; ++stage)
    {
        const auto moves = move.everyStage || stage >= LaneKernel::endOfFullyMixedStages;
        setSection (from[stage], moves ? move.g0 : 0.0, moves ? move.k0 : 2.0, moves ? 1.0 : 0.0, 0.0);
        setSection (to[stage], moves ? move.g1 : 0.0, moves ? move.k1 : 2.0, moves ? -0.5 : 0.0, 0.0);
        kernel.setStage (stage, from[stage]);
    }

    juce::Random random (3);
    std::vector<float> left (512), right (512);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = random.nextFloat() * 2.0f - 1.0f;
        right[i] = random.nextFloat() * 2.0f - 1.0f;
    }

    kernel.run (left.data(), right.data(), 100);
    kernel.move (to, 1.0, 64);

    for (const auto& [start, length] : { std::pair { 100, 1 }, { 101, 16 }, { 117, 47 }, { 164, 348 } })
        kernel.run (left.data() + start, right.data() + start, length);

    left.insert (left.end(), right.begin(), right.end());
    return left;
}
} // namespace

TEST (LaneKernel, MovesStayStableAndAgreeOnEveryInstructionSet)
{
    // Tunings and dampings where a straight line of the normalised tuning would leave the filter stable, and
    // one where it would cross into instability halfway (gd and c change in opposite ways near Nyquist).
    const Move moves[] {
        { "a small step in tuning", 0.30, 0.70, 0.31, 0.70 },
        { "tuning from 0.1 % to 48 % of the sample rate", 0.00314, 10.0, 15.9, 0.1 },
        { "damping 0.1 to 20 at 48 % of the sample rate", 15.9, 0.1, 15.9, 20.0 },
        { "damping 20 to 0.1 at 48 % of the sample rate", 15.9, 20.0, 15.9, 0.1 },
        // Every stage at once: the paths that run many moving stages apart from a few.
        { "every stage's tuning from 1 % to 10 % of the sample rate", 0.0314, 1.0, 0.325, 0.5, true },
    };

    for (const auto& move : moves)
    {
        const auto expected = runMove (LaneKernel::Instructions::scalar, move);

        for (const auto sample : expected)
            ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) < 100.0f) << move.name << ": " << sample;

        for (const auto instructions : LaneKernel::available())
        {
            const auto output = runMove (instructions, move);
            auto worst = 0.0f;

            for (size_t i = 0; i < output.size(); ++i)
                worst = std::max (worst, std::abs (output[i] - expected[i]));

            EXPECT_LE (worst, 1.0e-5f) << move.name << ", instruction set " << (int) instructions;
        }
    }
}
} // namespace talven
