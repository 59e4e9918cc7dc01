#include "dsp/LaneKernel.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <cstring>

namespace talven
{
// Wider vectors are picked at run time on x86-64. MinGW's GCC cannot align the stack for spilled 32-byte
// vectors, so Windows builds keep to the portable path.
#if (defined (__x86_64__) || defined (__i386__)) && ! defined (_WIN32) && (defined (__GNUC__) || defined (__clang__))
 #define TALVEN_WIDE_KERNELS 1
#else
 #define TALVEN_WIDE_KERNELS 0
#endif

namespace
{
template <int width>
struct Vectors;

template <>
struct Vectors<2>
{
    typedef double Real __attribute__ ((vector_size (16)));
    typedef std::int64_t Mask __attribute__ ((vector_size (16)));
};

template <>
struct Vectors<4>
{
    typedef double Real __attribute__ ((vector_size (32)));
    typedef std::int64_t Mask __attribute__ ((vector_size (32)));
};

template <>
struct Vectors<8>
{
    typedef double Real __attribute__ ((vector_size (64)));
    typedef std::int64_t Mask __attribute__ ((vector_size (64)));
};

constexpr int numCoefficients = LaneKernel::numCoefficients;

/** Where one pass of the kernel takes its samples from and puts them; right null means left stands in for
    the input and channel 1 is not written. */
template <typename Input, typename Output>
struct Pass
{
    const Input* left;
    const Input* right;
    Output* outLeft;
    Output* outRight;
    int numSamples;
    int firstSample;    // where the pass's samples start within the run (for the glides)
    bool appliesGain;
};

/** The kernel for one vector width and a run of consecutive stages, written once and compiled for each
    instruction set it is inlined into. Everything it calls is inlined too, so no code compiled for wider
    instructions is shared with the portable path. */
template <int width, bool gliding, int firstStage, int numPassStages, typename Input, typename Output>
__attribute__ ((always_inline)) inline void runLanes (LaneKernel::Bank& bank, const Pass<Input, Output>& pass)
{
    using Real = typename Vectors<width>::Real;
    using Mask = typename Vectors<width>::Mask;
    constexpr int firstRegister = 2 * firstStage / width;
    constexpr int numRegisters = (2 * numPassStages + width - 1) / width;
    constexpr int lastStage = numPassStages - 1;
    constexpr int outputRegister = 2 * (firstStage + lastStage) / width - firstRegister;
    constexpr int outputLane = 2 * (firstStage + lastStage) % width;
    static_assert (2 * firstStage % width == 0, "a pass starts on a whole vector");

    constexpr auto registers = (std::size_t) numRegisters, coefficients = (std::size_t) numCoefficients;
    Real c[coefficients][registers], slope[3][coefficients][registers];
    Real state[LaneKernel::numStates][registers], y[registers];
    Mask stageOf[registers];
    Real stageNumber[registers];
    // Usually only a few stages glide at once, and only some of their coefficients: the others skip that work.
    bool moves[registers] {};
    unsigned int moving[registers] {};

#pragma GCC unroll 16
    for (int r = 0; r < numRegisters; ++r)
    {
        const auto offset = (firstRegister + r) * width;

#pragma GCC unroll 16
        for (int k = 0; k < numCoefficients; ++k)
        {
            std::memcpy (&c[k][r], bank.coefficients[k] + offset, sizeof (Real));

#pragma GCC unroll 3
            for (int order = 0; order < 3; ++order)
            {
                std::memcpy (&slope[order][k][r], bank.slopes[order][k] + offset, sizeof (Real));

                for (int i = 0; i < width; ++i)
                    if (bank.slopes[order][k][offset + i] != 0.0)
                        moving[r] |= 1u << k;
            }
        }

        moves[r] = moving[r] != 0;

#pragma GCC unroll 4
        for (int j = 0; j < LaneKernel::numStates; ++j)
            std::memcpy (&state[j][r], bank.states[j] + offset, sizeof (Real));

        y[r] = Real {};

        // Stages counted from the pass's first.
#pragma GCC unroll 16
        for (int i = 0; i < width; ++i)
        {
            stageOf[r][i] = (offset + i) / 2 - firstStage;
            stageNumber[r][i] = (double) stageOf[r][i];
        }
    }

    const auto numSamples = pass.numSamples;
    const auto* left = pass.left;
    const auto* inputRight = pass.right != nullptr ? pass.right : pass.left;
    const Real zero {};
    const auto runLength = zero + (double) numSamples;
    auto stepNumber = zero;

    // Step t feeds sample t into the pass's first stage while stage k works on sample t - k. In the first and
    // last steps a stage whose sample lies outside the pass keeps its state (masked), so every pass starts and
    // ends with all its stages in step.
    const auto step = [&] (int t, auto masked) __attribute__ ((always_inline))
    {
        constexpr bool isMasked = decltype (masked)::value;
        Real input {};

        if (! isMasked || t < numSamples)
        {
            input[width - 2] = (double) left[t];
            input[width - 1] = (double) inputRight[t];
        }

        Real x[registers];

        if constexpr (width == 2)
        {
            x[0] = input;
#pragma GCC unroll 16
            for (int r = 1; r < numRegisters; ++r)
                x[r] = y[r - 1];
        }
        else if constexpr (width == 4)
        {
            x[0] = __builtin_shufflevector (input, y[0], 2, 3, 4, 5);
#pragma GCC unroll 16
            for (int r = 1; r < numRegisters; ++r)
                x[r] = __builtin_shufflevector (y[r - 1], y[r], 2, 3, 4, 5);
        }
        else
        {
            x[0] = __builtin_shufflevector (input, y[0], 6, 7, 8, 9, 10, 11, 12, 13);
#pragma GCC unroll 16
            for (int r = 1; r < numRegisters; ++r)
                x[r] = __builtin_shufflevector (y[r - 1], y[r], 6, 7, 8, 9, 10, 11, 12, 13);
        }

        Mask first {}, last {};

        if constexpr (isMasked)
        {
#pragma GCC unroll 16
            for (int i = 0; i < width; ++i)
            {
                first[i] = t - numSamples;  // active stages lie above this ...
                last[i] = t;                // ... and at or below this
            }
        }

#pragma GCC unroll 16
        for (int r = 0; r < numRegisters; ++r)
        {
            Real now[coefficients];

#pragma GCC unroll 16
            for (int k = 0; k < numCoefficients; ++k)
                now[k] = c[k][r];

            if (gliding && moves[r])
            {
                // The sample each lane works on; in the first and last steps it is held to the pass (the lanes
                // outside it are masked).
                auto i = stepNumber - stageNumber[r];

                if constexpr (isMasked)
                {
                    i = (Real) ((Mask) i & ~(Mask) (i < zero));
                    i = (Real) (((Mask) i & ~(Mask) (i > runLength)) | ((Mask) runLength & (Mask) (i > runLength)));
                }

                i += (double) pass.firstSample;

#pragma GCC unroll 16
                for (int k = 0; k < numCoefficients; ++k)
                    if ((moving[r] & (1u << k)) != 0)
                        now[k] += i * (slope[0][k][r] + i * (slope[1][k][r] + i * slope[2][k][r]));
            }

            auto& x1 = state[LaneKernel::input1][r];
            auto& x2 = state[LaneKernel::input2][r];
            auto& v1 = state[LaneKernel::output1][r];
            auto& v2 = state[LaneKernel::output2][r];
            const auto rest = now[LaneKernel::b1] * x1 + now[LaneKernel::b2] * x2
                              + now[LaneKernel::negA1] * v1 + now[LaneKernel::negA2] * v2;
            const auto v = now[LaneKernel::b0] * x[r] + rest;
            y[r] = now[LaneKernel::dry] * x[r] + now[LaneKernel::wet] * v;

            if constexpr (isMasked)
            {
                // Active lanes take the new history, the others keep theirs.
                const Mask active = (stageOf[r] > first) & (stageOf[r] <= last);
                x2 = (Real) (((Mask) x1 & active) | ((Mask) x2 & ~active));
                x1 = (Real) (((Mask) x[r] & active) | ((Mask) x1 & ~active));
                v2 = (Real) (((Mask) v1 & active) | ((Mask) v2 & ~active));
                v1 = (Real) (((Mask) v & active) | ((Mask) v1 & ~active));
            }
            else
            {
                x2 = x1;
                x1 = x[r];
                v2 = v1;
                v1 = v;
            }
        }

        stepNumber += 1.0;

        if (! isMasked || t >= lastStage)
        {
            const auto sample = t - lastStage;
            auto gain = 1.0;

            if (pass.appliesGain)
            {
                gain = bank.gain;

                if constexpr (gliding)
                {
                    const auto j = (double) (sample + pass.firstSample);
                    gain += j * (bank.gainSlopes[0] + j * (bank.gainSlopes[1] + j * bank.gainSlopes[2]));
                }
            }

            pass.outLeft[sample] = (Output) (y[outputRegister][outputLane] * gain);

            if (pass.outRight != nullptr)
                pass.outRight[sample] = (Output) (y[outputRegister][outputLane + 1] * gain);
        }
    };

    const auto numSteps = numSamples + lastStage;
    int t = 0;

    for (; t < lastStage; ++t)
        step (t, std::true_type {});

    for (; t < numSamples; ++t)
        step (t, std::false_type {});

    for (; t < numSteps; ++t)
        step (t, std::true_type {});

#pragma GCC unroll 16
    for (int r = 0; r < numRegisters; ++r)
    {
#pragma GCC unroll 4
        for (int j = 0; j < LaneKernel::numStates; ++j)
            std::memcpy (bank.states[j] + (firstRegister + r) * width, &state[j][r], sizeof (Real));
    }
}

/** All stages in one pass: eight doubles per vector hold the whole chain in registers. */
template <bool gliding>
__attribute__ ((always_inline)) inline void runInOnePass (LaneKernel::Bank& bank, float* left, float* right, int numSamples)
{
    runLanes<8, gliding, 0, LaneKernel::numStages> (bank, Pass<float, float> { left, right, left, right, numSamples, 0, true });
}

/** Narrower vectors cannot hold the state of every stage in the registers SSE2 (sixteen) or AVX2 (sixteen)
    have: the chain runs in passes of a few stages each, [0, split1), [split1, split2) and [split2, 11) (the
    last pass left out when split2 is 11), through buffers on the stack. */
template <int width, bool gliding, int split1, int split2>
__attribute__ ((always_inline)) inline void runInPasses (LaneKernel::Bank& bank, float* left, float* right, int numSamples)
{
    constexpr int chunk = 256;
    double first[2][chunk], second[2][chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto length = std::min (chunk, numSamples - start);
        auto* outLeft = left + start;
        auto* outRight = right != nullptr ? right + start : nullptr;
        runLanes<width, gliding, 0, split1> (bank, Pass<float, double> { outLeft, outRight, first[0], first[1], length, start, false });

        if constexpr (split2 < LaneKernel::numStages)
        {
            runLanes<width, gliding, split1, split2 - split1> (bank, Pass<double, double> { first[0], first[1], second[0], second[1], length, start, false });
            runLanes<width, gliding, split2, LaneKernel::numStages - split2> (bank, Pass<double, float> { second[0], second[1], outLeft, outRight, length, start, true });
        }
        else
        {
            runLanes<width, gliding, split1, LaneKernel::numStages - split1> (bank, Pass<double, float> { first[0], first[1], outLeft, outRight, length, start, true });
        }
    }
}

void runPortable (LaneKernel::Bank& bank, float* left, float* right, int numSamples, bool gliding)
{
    if (gliding)
        runInPasses<2, true, 4, 8> (bank, left, right, numSamples);
    else
        runInPasses<2, false, 4, 8> (bank, left, right, numSamples);
}

#if TALVEN_WIDE_KERNELS
__attribute__ ((target ("avx2,fma"))) void runAvx2 (LaneKernel::Bank& bank, float* left, float* right, int numSamples, bool gliding)
{
    if (gliding)
        runInPasses<4, true, 6, LaneKernel::numStages> (bank, left, right, numSamples);
    else
        runInPasses<4, false, 6, LaneKernel::numStages> (bank, left, right, numSamples);
}

__attribute__ ((target ("avx512f,avx512dq,avx2,fma"))) void runAvx512 (LaneKernel::Bank& bank, float* left, float* right, int numSamples, bool gliding)
{
    if (gliding)
        runInOnePass<true> (bank, left, right, numSamples);
    else
        runInOnePass<false> (bank, left, right, numSamples);
}
#endif

LaneKernel::Function functionFor (LaneKernel::Instructions instructions) noexcept
{
#if TALVEN_WIDE_KERNELS
    if (instructions == LaneKernel::Instructions::avx512)
        return runAvx512;

    if (instructions == LaneKernel::Instructions::avx2)
        return runAvx2;
#endif

    static_cast<void> (instructions);
    return runPortable;
}
} // namespace

//==============================================================================
std::vector<LaneKernel::Instructions> LaneKernel::available()
{
    std::vector<Instructions> sets { Instructions::portable };

#if TALVEN_WIDE_KERNELS
    __builtin_cpu_init();

    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        sets.push_back (Instructions::avx2);

    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx2")
        && __builtin_cpu_supports ("fma"))
        sets.push_back (Instructions::avx512);
#endif

    return sets;
}

LaneKernel::Instructions LaneKernel::startupChoice() noexcept
{
    static const auto choice = []
    {
        if (std::getenv ("TALVEN_DSP_PORTABLE") != nullptr)
            return Instructions::portable;

        return available().back();
    }();

    return choice;
}

LaneKernel::LaneKernel() noexcept
    : instructions (startupChoice()), function (functionFor (instructions))
{
    reset();
}

void LaneKernel::useInstructions (Instructions wanted) noexcept
{
    for (const auto set : available())
    {
        if (set == wanted)
        {
            instructions = wanted;
            function = functionFor (wanted);
        }
    }
}

void LaneKernel::reset() noexcept
{
    bank = {};
    bank.gain = 1.0;

    for (auto& glide : glides)
        glide = {};

    gainGlide = {};
}

void LaneKernel::setStage (int stage, const StageCoefficients& values) noexcept
{
    glides[stage] = {};

    for (int k = 0; k < numCoefficients; ++k)
        for (int lane = 2 * stage; lane < 2 * stage + 2; ++lane)
            bank.coefficients[k][lane] = values[k];
}

void LaneKernel::glideStage (int stage, const StageCoefficients& values, int numSamples) noexcept
{
    glides[stage] = { 0, numSamples };

    for (int k = 0; k < numCoefficients; ++k)
    {
        for (int lane = 2 * stage; lane < 2 * stage + 2; ++lane)
        {
            from[k][lane] = bank.coefficients[k][lane];
            distance[k][lane] = values[k] - from[k][lane];
        }
    }
}

void LaneKernel::clearStageOutput (int stage) noexcept
{
    for (int lane = 2 * stage; lane < 2 * stage + 2; ++lane)
        bank.states[output1][lane] = bank.states[output2][lane] = 0.0;
}

void LaneKernel::alignStageOutputWithInput (int stage) noexcept
{
    for (int lane = 2 * stage; lane < 2 * stage + 2; ++lane)
    {
        bank.states[output1][lane] = bank.states[input1][lane];
        bank.states[output2][lane] = bank.states[input2][lane];
    }
}

void LaneKernel::setGain (double gain) noexcept
{
    gainGlide = {};
    bank.gain = gain;
}

void LaneKernel::glideGain (double target, int numSamples) noexcept
{
    gainGlide = { 0, numSamples };
    gainFrom = bank.gain;
    gainDistance = target - gainFrom;
}

double LaneKernel::Glide::valueAt (double start, double span, int sample) const noexcept
{
    const auto u = (double) sample / (double) length;
    return start + span * u * u * (3.0 - 2.0 * u);
}

void LaneKernel::Glide::slopesAt (double span, double (&slopes)[3]) const noexcept
{
    // span · (3 (p + i)² n - 2 (p + i)³) / n³ expanded in i around p = progress.
    const auto n = (double) length, p = (double) progress;
    const auto scale = span / (n * n * n);
    slopes[0] = scale * 6.0 * p * (n - p);
    slopes[1] = scale * (3.0 * n - 6.0 * p);
    slopes[2] = scale * -2.0;
}

void LaneKernel::beginRun() noexcept
{
    for (int stage = 0; stage < numStages; ++stage)
    {
        const auto& glide = glides[stage];

        for (int k = 0; k < numCoefficients; ++k)
        {
            for (int lane = 2 * stage; lane < 2 * stage + 2; ++lane)
            {
                double slopes[3] {};

                if (glide.isRunning())
                    glide.slopesAt (distance[k][lane], slopes);

                for (int order = 0; order < 3; ++order)
                    bank.slopes[order][k][lane] = slopes[order];
            }
        }
    }

    double gainSlopes[3] {};

    if (gainGlide.isRunning())
        gainGlide.slopesAt (gainDistance, gainSlopes);

    std::copy (std::begin (gainSlopes), std::end (gainSlopes), std::begin (bank.gainSlopes));
}

void LaneKernel::endRun (int numSamples) noexcept
{
    for (int stage = 0; stage < numStages; ++stage)
    {
        auto& glide = glides[stage];

        if (! glide.isRunning())
            continue;

        glide.progress += numSamples;

        for (int k = 0; k < numCoefficients; ++k)
            for (int lane = 2 * stage; lane < 2 * stage + 2; ++lane)
                bank.coefficients[k][lane] = glide.valueAt (from[k][lane], distance[k][lane], glide.progress);
    }

    if (gainGlide.isRunning())
    {
        gainGlide.progress += numSamples;
        bank.gain = gainGlide.valueAt (gainFrom, gainDistance, gainGlide.progress);
    }
}

void LaneKernel::run (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto gliding = gainGlide.isRunning()
                         || std::any_of (std::begin (glides), std::end (glides), [] (const Glide& glide) { return glide.isRunning(); });

    if (gliding)
        beginRun();

    if (right != nullptr)
    {
        function (bank, left, right, numSamples, gliding);
    }
    else
    {
        // A mono run never touches channel 1's filters.
        double kept[numStates][numStages];

        for (int j = 0; j < numStates; ++j)
            for (int stage = 0; stage < numStages; ++stage)
                kept[j][stage] = bank.states[j][2 * stage + 1];

        function (bank, left, nullptr, numSamples, gliding);

        for (int j = 0; j < numStates; ++j)
            for (int stage = 0; stage < numStages; ++stage)
                bank.states[j][2 * stage + 1] = kept[j][stage];
    }

    if (gliding)
        endRun (numSamples);
}
} // namespace talven
