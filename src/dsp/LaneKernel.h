#pragma once

#include <vector>

/** Runs the chain's eleven sections over one or two channels, all sections at once: lane 2k + c holds section
    k of channel c, and at step t section k works on sample t - k, the one section k - 1 finished the step
    before. Each section's second-order part runs in direct form I, v = b0·x + rest with
    rest = b1·x[n-1] + b2·x[n-2] - a1·v[n-1] - a2·v[n-2], and the section gives y = direct·x + wet·rest
    (= dry·x + wet·v), all in double precision. Direct form I keeps only past signal values as state, so a
    coefficient that moves leaves the state meaning what it meant.

    While gliding, every coefficient moves once per sample of the run along an S-shaped course (its step grows
    by the same amount each sample for the first half, then shrinks again), and so does the output gain: the
    course does not depend on how the host splits the audio into blocks, and it starts and ends without a
    sudden change of speed.

    The vector width is chosen once at start-up from what the processor offers: eight doubles (AVX-512), four
    (AVX2 with FMA), or the portable path of two, which the compiler maps onto whatever the target has (SSE2 on
    x86-64). The environment variable TALVEN_DSP_PORTABLE, set before start-up, forces the portable path.

    Threads: one thread at a time; run() allocates nothing and takes no lock.
*/
class LaneKernel
{
public:
    static constexpr int numStages = 11;
    // Two channels per stage, and one idle pair so that the lanes fill whole vectors of every width.
    static constexpr int numLanes = 24;

    enum Coefficient { b0, b1, b2, negA1, negA2, wet, direct, numCoefficients };
    enum State { input1, input2, output1, output2, numStates };
    enum class Instructions { portable, avx2, avx512 };

    using StageCoefficients = double[numCoefficients];

    LaneKernel() noexcept;

    /** Instruction sets this processor can run, the portable one first. */
    static std::vector<Instructions> available();
    /** The widest available set, or the portable one when TALVEN_DSP_PORTABLE was set at start-up. */
    static Instructions startupChoice() noexcept;

    /** Switches to another available set (an unavailable one leaves the choice as it is). */
    void useInstructions (Instructions instructions) noexcept;
    Instructions getInstructions() const noexcept { return instructions; }

    /** Zero states, no glides, every stage silent (all coefficients zero), gain 1. */
    void reset() noexcept;

    void setStage (int stage, const StageCoefficients& values) noexcept;
    /** Starts a glide that reaches the values after 2·half gliding samples; passHalfway must be called after
        the first half. */
    void glideStage (int stage, const StageCoefficients& values, int half) noexcept;
    void passHalfway (int stage) noexcept;
    /** Forgets what the stage's second-order part put out (its input history stays). */
    void clearStageState (int stage) noexcept;
    /** Makes the stage's output history its input history: the state of a filter that passes its input. */
    void alignStageOutputWithInput (int stage) noexcept;

    void setGain (double gain) noexcept;
    void glideGain (double target, int half) noexcept;
    void passGainHalfway() noexcept;

    /** Filters numSamples of left and (if not null) right in place; a null right runs channel 1's lanes on the
        left input and then puts their states back. Glides only when gliding is true. */
    void run (float* left, float* right, int numSamples, bool gliding) noexcept;

    /** Everything the kernels read and write, laid out for aligned vector loads. */
    struct Bank
    {
        alignas (64) double coefficients[numCoefficients][numLanes];
        alignas (64) double velocities[numCoefficients][numLanes];
        alignas (64) double accelerations[numCoefficients][numLanes];
        alignas (64) double states[numStates][numLanes];
        double gain;
        double gainVelocity;
        double gainAcceleration;
    };

    using Function = void (*) (Bank&, float* left, float* right, int numSamples, bool gliding);

private:
    Bank bank {};
    Instructions instructions;
    Function function;
};
