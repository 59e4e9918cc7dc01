#pragma once

#include <vector>

namespace talven
{
/** Runs the chain's eleven sections over one or two channels, all sections at once: lane 2k + c holds section
    k of channel c, and at step t section k works on sample t - k, the one section k - 1 finished the step
    before. Each section's second-order part runs in direct form I, v = b0·x + rest with
    rest = b1·x[n-1] + b2·x[n-2] - a1·v[n-1] - a2·v[n-2], and the section gives y = dry·x + wet·v, all in
    double precision. Direct form I keeps only past signal values as state, so
    coefficients that move (even from a corner at Nyquist down to the bass) leave the state meaning what it
    meant, where transposed forms ring.

    A glide moves a stage's coefficients (or the output gain) from where they are to new values along the
    smooth step 3u² - 2u³ over a given number of samples, evaluated afresh at every sample: the course does
    not depend on how the host splits the audio into blocks, and it starts and ends at rest.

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

    enum Coefficient { b0, b1, b2, negA1, negA2, wet, dry, numCoefficients };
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

    /** Zero states, no glides, every coefficient zero, gain 1. */
    void reset() noexcept;

    /** Sets a stage's coefficients at once, ending any glide it was in. */
    void setStage (int stage, const StageCoefficients& values) noexcept;
    /** Starts a glide from the stage's present coefficients to the values over numSamples samples; run() must
        not be asked for more samples than the glide has left. */
    void glideStage (int stage, const StageCoefficients& values, int numSamples) noexcept;
    /** Forgets what the stage's second-order part put out (its input history stays). */
    void clearStageOutput (int stage) noexcept;
    /** Makes the stage's output history its input history: the state of a filter that passes its input. */
    void alignStageOutputWithInput (int stage) noexcept;

    void setGain (double gain) noexcept;
    void glideGain (double target, int numSamples) noexcept;

    /** Filters numSamples of left and (if not null) right in place, moving every glide along; a null right
        runs channel 1's lanes on the left input and then puts their states back. */
    void run (float* left, float* right, int numSamples) noexcept;

    /** Everything the kernels read and write, laid out for aligned vector loads. While gliding, a coefficient
        at sample i of a run is coefficients + i·(slope1 + i·(slope2 + i·slope3)), and so is the gain. */
    struct Bank
    {
        alignas (64) double coefficients[numCoefficients][numLanes];
        alignas (64) double slopes[3][numCoefficients][numLanes];
        alignas (64) double states[numStates][numLanes];
        double gain;
        double gainSlopes[3];
    };

    using Function = void (*) (Bank&, float* left, float* right, int numSamples, bool gliding);

private:
    /** A smooth step from `from` over `distance` in `length` samples, `progress` samples of it done. */
    struct Glide
    {
        int progress = 0, length = 0;

        bool isRunning() const noexcept { return progress < length; }
        double valueAt (double from, double distance, int sample) const noexcept;
        void slopesAt (double distance, double (&slopes)[3]) const noexcept;
    };

    void beginRun() noexcept;
    void endRun (int numSamples) noexcept;

    Bank bank {};
    double from[numCoefficients][numLanes] {}, distance[numCoefficients][numLanes] {};
    Glide glides[numStages];
    double gainFrom = 1.0, gainDistance = 0.0;
    Glide gainGlide;
    Instructions instructions;
    Function function;
};
} // namespace talven
