#pragma once

#include <array>
#include <cstddef>

namespace talven
{
/** Runs the chain's eleven sections over one or two channels, all sections at once: lane 2k + c holds section
    k of channel c, and at step t section k works on sample t - k, the one section k - 1 finished the step
    before. Each section is a trapezoidal state-variable filter in double precision:

        u    = x - c·band1 - low1           c = k + g, d = 1 / (1 + g·c), gd = g·d
        band = gd·u + band1                 band1 ← gd·u + band
        low  = g·band + low1                low1  ← g·band + low
        y    = inputMix·x + bandMix·band + lowMix·low

    The stages come in two kinds: those whose inputMix is always 1 (the four high-pass sections and the three
    bells) and the four between them that use every mix (the low-pass sections); the kernels skip the product
    that is known. A bell's low mix is 0 but in its analogue-matched design, so while every bell's is, the
    kernels skip that product too.

    A move takes every coefficient (and the output gain) along a straight line from where it is to new values
    over a given number of samples, evaluated afresh at every sample, so the course does not depend on how the
    host splits the audio into blocks. A straight line between two stable designs keeps every sample's filter
    stable in all but gd·c < 1, which may bow above its ends where gd and c change in opposite ways; where that
    bow would take more than half the margin the ends leave, d is refined from its straight line instead by one
    Newton step, d·(2 - (1 + g·c)·d), never above 1 / (1 + g·c), and gd is taken as g·d.

    Input samples that are not finite count as silence, outputs beyond the float range are held at its edge,
    and a state that is not finite after a run is cleared: nothing a host sends leaves a channel poisoned.

    The vector width is chosen once at start-up from what the processor offers: eight doubles (AVX-512), four
    (AVX2 with FMA), or the portable path of two, which the compiler maps onto whatever the target has (SSE2 on
    x86-64). The environment variable TALVEN_DSP_INSTRUCTIONS ("portable", "avx2" or "avx512"), set before
    start-up, asks for a narrower path to test or measure it; a set the processor lacks is ignored. The scalar path runs the same algorithm one lane at a time, plainly: the reference the others are tested against.

    Threads: one thread at a time; run() allocates nothing and takes no lock.
*/
class LaneKernel
{
public:
    static constexpr int numStages = 11;
    /** Where the stages that use every mix begin and end; every other stage has input mix 1. */
    static constexpr int firstFullyMixedStage = 4;
    static constexpr int endOfFullyMixedStages = 8;
    // Two channels per stage, and one idle pair so that the lanes fill whole vectors of every width.
    static constexpr int numLanes = 24;

    enum Coefficient
    {
        tuning,
        damping,
        normaliser,
        normalisedTuning,
        inputMix,
        bandMix,
        lowMix,
        numCoefficients
    };
    enum State
    {
        band1,
        low1,
        numStates
    };
    enum class Instructions
    {
        scalar,
        portable,
        avx2,
        avx512
    };

    using StageCoefficients = double[numCoefficients];

    LaneKernel() noexcept;

    /** A few instruction sets in order, held in place: LaneKernel.cpp allocates nothing (Windows builds it
        without exceptions, see cmake/TalvenWindows.cmake). */
    struct InstructionSets
    {
        std::array<Instructions, 4> sets {};
        size_t count = 0;

        const Instructions* begin() const noexcept { return sets.data(); }
        const Instructions* end() const noexcept { return sets.data() + count; }
    };

    /** Instruction sets this processor can run, the scalar reference and the portable path first. */
    static InstructionSets available() noexcept;
    /** The widest available set, or the one TALVEN_DSP_INSTRUCTIONS named at start-up if it is available. */
    static Instructions startupChoice() noexcept;

    /** Switches to another available set (an unavailable one leaves the choice as it is). */
    void useInstructions (Instructions instructions) noexcept;

    /** Zero states, nothing moving, every stage tuned to 0 and passing its input, gain 1. */
    void reset() noexcept;

    /** Sets a stage's coefficients at once (call between moves). */
    void setStage (int stage, const StageCoefficients& values) noexcept;
    void setGain (double gain) noexcept;

    /** Starts a move of every stage to its values and of the gain to its own over numSamples samples, from
        where the previous move ended; run() must not be asked for more samples than the move has left. Only
        the stages with a bit in `changed` take new values: the others stay where they are. */
    void move (const StageCoefficients (&values)[numStages], double gain, int numSamples,
               unsigned int changed = (1u << numStages) - 1) noexcept;
    /** Samples left in the present move (0 when nothing moves). */
    int samplesLeftInMove() const noexcept { return moveLength - moveProgress; }

    /** Forgets what the stage's filter holds. */
    void clearStage (int stage) noexcept;

    /** Filters numSamples of left and (if not null) right in place, moving every coefficient along; a null
        right runs channel 1's lanes on the left input and then puts their states back. */
    void run (float* left, float* right, int numSamples) noexcept;

    /** Everything the kernels read and write, laid out for aligned vector loads. The coefficients are where the
        present move ends (or where they rest); n samples before its end a coefficient is coefficients - n·slopes,
        and so is the gain, so every move lands exactly on its values. */
    struct Bank
    {
        alignas (64) double coefficients[numCoefficients][numLanes];
        alignas (64) double slopes[numCoefficients][numLanes];
        alignas (64) double states[numStates][numLanes];
        unsigned int movingCoefficients[numLanes / 2]; // per stage, a bit for each coefficient with a slope,
            // and one above them when d is refined
        double gain;
        double gainSlope;
    };

    /** Filters from `position` samples before the end of the present move (position <= 0); bellsMixLow says
        whether any bell stage has a low mix. */
    using Function = void (*) (Bank&, float* left, float* right, int numSamples, int position, bool moving,
                               bool bellsMixLow);

private:
    void clearStatesThatAreNotFinite() noexcept;

    Bank bank {};
    int moveLength = 0, moveProgress = 0;
    Function function;
};
} // namespace talven
