#include "dsp/LaneKernel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

constexpr int numLanes = LaneKernel::numLanes;
constexpr int numCoefficients = LaneKernel::numCoefficients;
constexpr int lastStage = LaneKernel::numStages - 1;

/** The kernel for one vector width, written once and compiled for each instruction set it is inlined into.
    Everything it calls is inlined too, so no code compiled for wider instructions is shared with the portable
    path. */
template <int width, bool gliding>
__attribute__ ((always_inline)) inline void runLanes (LaneKernel::Bank& bank, float* left, float* right, int numSamples)
{
    using Real = typename Vectors<width>::Real;
    using Mask = typename Vectors<width>::Mask;
    constexpr int numRegisters = numLanes / width;
    constexpr int outputRegister = 2 * lastStage / width, outputLane = 2 * lastStage % width;

    constexpr auto registers = (std::size_t) numRegisters, coefficients = (std::size_t) numCoefficients;
    Real c[coefficients][registers], velocity[coefficients][registers], acceleration[coefficients][registers];
    Real state[LaneKernel::numStates][registers], y[registers];
    Mask stageOf[registers];
    // Usually only a few stages move at once: the others skip the coefficient updates.
    bool moves[registers] {};

#pragma GCC unroll 16
    for (int r = 0; r < numRegisters; ++r)
    {
#pragma GCC unroll 16
        for (int k = 0; k < numCoefficients; ++k)
        {
            std::memcpy (&c[k][r], bank.coefficients[k] + r * width, sizeof (Real));
            std::memcpy (&velocity[k][r], bank.velocities[k] + r * width, sizeof (Real));
            std::memcpy (&acceleration[k][r], bank.accelerations[k] + r * width, sizeof (Real));

            for (int i = 0; i < width; ++i)
                moves[r] = moves[r] || bank.velocities[k][r * width + i] != 0.0 || bank.accelerations[k][r * width + i] != 0.0;
        }

#pragma GCC unroll 4
        for (int j = 0; j < LaneKernel::numStates; ++j)
            std::memcpy (&state[j][r], bank.states[j] + r * width, sizeof (Real));
        y[r] = Real {};

#pragma GCC unroll 16
        for (int i = 0; i < width; ++i)
            stageOf[r][i] = (r * width + i) / 2;
    }

    const float* inputRight = right != nullptr ? right : left;
    auto gain = bank.gain, gainVelocity = bank.gainVelocity;
    const auto gainAcceleration = bank.gainAcceleration;

    // Step t feeds sample t into stage 0 while stage k works on sample t - k. In the first and last steps of a
    // run a stage whose sample lies outside the run keeps its state and coefficients (masked), so every run
    // starts and ends with all stages in step.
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
            auto& x1 = state[LaneKernel::input1][r];
            auto& x2 = state[LaneKernel::input2][r];
            auto& v1 = state[LaneKernel::output1][r];
            auto& v2 = state[LaneKernel::output2][r];
            const auto rest = c[LaneKernel::b1][r] * x1 + c[LaneKernel::b2][r] * x2
                              + c[LaneKernel::negA1][r] * v1 + c[LaneKernel::negA2][r] * v2;
            const auto v = c[LaneKernel::b0][r] * x[r] + rest;
            y[r] = c[LaneKernel::direct][r] * x[r] + c[LaneKernel::wet][r] * rest;

            if constexpr (isMasked)
            {
                // Active lanes take the new history, the others keep theirs.
                const Mask active = (stageOf[r] > first) & (stageOf[r] <= last);
                x2 = (Real) (((Mask) x1 & active) | ((Mask) x2 & ~active));
                x1 = (Real) (((Mask) x[r] & active) | ((Mask) x1 & ~active));
                v2 = (Real) (((Mask) v1 & active) | ((Mask) v2 & ~active));
                v1 = (Real) (((Mask) v & active) | ((Mask) v1 & ~active));

                if (gliding && moves[r])
                {
#pragma GCC unroll 16
                    for (int k = 0; k < numCoefficients; ++k)
                    {
                        c[k][r] += (Real) ((Mask) velocity[k][r] & active);
                        velocity[k][r] += (Real) ((Mask) acceleration[k][r] & active);
                    }
                }
            }
            else
            {
                x2 = x1;
                x1 = x[r];
                v2 = v1;
                v1 = v;

                if (gliding && moves[r])
                {
#pragma GCC unroll 16
                    for (int k = 0; k < numCoefficients; ++k)
                    {
                        c[k][r] += velocity[k][r];
                        velocity[k][r] += acceleration[k][r];
                    }
                }
            }
        }

        if (! isMasked || t >= lastStage)
        {
            const auto sample = t - lastStage;
            left[sample] = (float) (y[outputRegister][outputLane] * gain);

            if (right != nullptr)
                right[sample] = (float) (y[outputRegister][outputLane + 1] * gain);

            if constexpr (gliding)
            {
                gain += gainVelocity;
                gainVelocity += gainAcceleration;
            }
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
            std::memcpy (bank.states[j] + r * width, &state[j][r], sizeof (Real));

        if (gliding && moves[r])
        {
#pragma GCC unroll 16
            for (int k = 0; k < numCoefficients; ++k)
            {
                std::memcpy (bank.coefficients[k] + r * width, &c[k][r], sizeof (Real));
                std::memcpy (bank.velocities[k] + r * width, &velocity[k][r], sizeof (Real));
            }
        }
    }

    bank.gain = gain;
    bank.gainVelocity = gainVelocity;
}

template <int width>
__attribute__ ((always_inline)) inline void runWidth (LaneKernel::Bank& bank, float* left, float* right, int numSamples, bool gliding)
{
    if (gliding)
        runLanes<width, true> (bank, left, right, numSamples);
    else
        runLanes<width, false> (bank, left, right, numSamples);
}

void runPortable (LaneKernel::Bank& bank, float* left, float* right, int numSamples, bool gliding)
{
    runWidth<2> (bank, left, right, numSamples, gliding);
}

#if TALVEN_WIDE_KERNELS
__attribute__ ((target ("avx2,fma"))) void runAvx2 (LaneKernel::Bank& bank, float* left, float* right, int numSamples, bool gliding)
{
    runWidth<4> (bank, left, right, numSamples, gliding);
}

__attribute__ ((target ("avx512f,avx512dq,avx2,fma"))) void runAvx512 (LaneKernel::Bank& bank, float* left, float* right, int numSamples, bool gliding)
{
    runWidth<8> (bank, left, right, numSamples, gliding);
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
}

namespace
{
/** The first half of an S-shaped glide over 2·half samples: steps of a/2, 3a/2, ... (2·half - 1)·a/2, then
    back down, which covers a·half² in all. */
double accelerationFor (double distance, int half) noexcept
{
    return distance / ((double) half * (double) half);
}
} // namespace

void LaneKernel::setStage (int stage, const StageCoefficients& values) noexcept
{
    for (int k = 0; k < numCoefficients; ++k)
    {
        for (int lane = 2 * stage; lane < 2 * stage + 2; ++lane)
        {
            bank.coefficients[k][lane] = values[k];
            bank.velocities[k][lane] = bank.accelerations[k][lane] = 0.0;
        }
    }
}

void LaneKernel::glideStage (int stage, const StageCoefficients& values, int half) noexcept
{
    for (int k = 0; k < numCoefficients; ++k)
    {
        for (int lane = 2 * stage; lane < 2 * stage + 2; ++lane)
        {
            const auto acceleration = accelerationFor (values[k] - bank.coefficients[k][lane], half);
            bank.velocities[k][lane] = 0.5 * acceleration;
            bank.accelerations[k][lane] = acceleration;
        }
    }
}

void LaneKernel::passHalfway (int stage) noexcept
{
    for (int k = 0; k < numCoefficients; ++k)
    {
        for (int lane = 2 * stage; lane < 2 * stage + 2; ++lane)
        {
            bank.velocities[k][lane] -= bank.accelerations[k][lane];
            bank.accelerations[k][lane] = -bank.accelerations[k][lane];
        }
    }
}

void LaneKernel::clearStageState (int stage) noexcept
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
    bank.gain = gain;
    bank.gainVelocity = bank.gainAcceleration = 0.0;
}

void LaneKernel::glideGain (double target, int half) noexcept
{
    bank.gainAcceleration = accelerationFor (target - bank.gain, half);
    bank.gainVelocity = 0.5 * bank.gainAcceleration;
}

void LaneKernel::passGainHalfway() noexcept
{
    bank.gainVelocity -= bank.gainAcceleration;
    bank.gainAcceleration = -bank.gainAcceleration;
}

void LaneKernel::run (float* left, float* right, int numSamples, bool gliding) noexcept
{
    if (numSamples <= 0)
        return;

    if (right != nullptr)
    {
        function (bank, left, right, numSamples, gliding);
        return;
    }

    // A mono run never touches channel 1's filters.
    double kept[numStates][numLanes / 2];

    for (int j = 0; j < numStates; ++j)
        for (int stage = 0; stage < numLanes / 2; ++stage)
            kept[j][stage] = bank.states[j][2 * stage + 1];

    function (bank, left, nullptr, numSamples, gliding);

    for (int j = 0; j < numStates; ++j)
        for (int stage = 0; stage < numLanes / 2; ++stage)
            bank.states[j][2 * stage + 1] = kept[j][stage];
}
