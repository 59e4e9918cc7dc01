#include "dsp/LaneKernel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

// Every helper here that takes or gives a vector is always inlined into a kernel of its own width, so no
// vector ever crosses a call and the ABI warnings about passing them do not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace talven
{
// Wider vectors are picked at run time on x86-64. On Windows, MinGW's GCC aligns the stack for the wide
// kernels' spilled vectors only in code without unwind tables, and otherwise spills them with aligned moves
// to slots that may not be aligned: the build says with TALVEN_WIDE_KERNEL_BUILD that it compiles this file
// so (no unwind tables, no exceptions; nothing here throws or allocates) and assembles it with unaligned
// moves only. Without that the wide kernels would fault on a spill.
#if (defined(__x86_64__) || defined(__i386__)) && (! defined(_WIN32) || TALVEN_WIDE_KERNEL_BUILD) \
    && (defined(__GNUC__) || defined(__clang__))
#    define TALVEN_WIDE_KERNELS 1
#else
#    define TALVEN_WIDE_KERNELS 0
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
    typedef std::uint64_t Bits __attribute__ ((vector_size (16)));
};

template <>
struct Vectors<4>
{
    typedef double Real __attribute__ ((vector_size (32)));
    typedef std::int64_t Mask __attribute__ ((vector_size (32)));
    typedef std::uint64_t Bits __attribute__ ((vector_size (32)));
};

template <>
struct Vectors<8>
{
    typedef double Real __attribute__ ((vector_size (64)));
    typedef std::int64_t Mask __attribute__ ((vector_size (64)));
    typedef std::uint64_t Bits __attribute__ ((vector_size (64)));
};

constexpr int numCoefficients = LaneKernel::numCoefficients;
constexpr unsigned int shapeBits =
    (1u << LaneKernel::tuning) | (1u << LaneKernel::damping) | (1u << LaneKernel::normaliser);
// Beside a stage's moving coefficients: its move is too wide for a straight line of gd, which is refined instead.
constexpr unsigned int refineBit = 1u << LaneKernel::numCoefficients;

/** Whether a move from one design to another keeps the filter stable with gd on a straight line. The filter is
    stable while gd > 0, k = c - g > 0 and gd·c < 1. The first two are straight lines, so they hold between two
    designs; gd·c is a parabola, which can bow above both ends by a quarter of the product of its two changes
    when they go opposite ways. Lines are kept where that bow costs at most half the margin the ends leave below
    1; a wider move refines d instead, which never leaves a design's margin. */
bool keepsStableOnLines (double gdFrom, double cFrom, double gdTo, double cTo) noexcept
{
    const auto bow = std::max (0.0, -(gdTo - gdFrom) * (cTo - cFrom)) / 4.0;
    const auto margin = 1.0 - std::max (gdFrom * cFrom, gdTo * cTo);
    return bow <= margin / 2.0;
}

/** The value read by a load of its own: the compiler may not merge it with its neighbour's into one wider
    load, which would wait for the two narrower stores that just wrote them to reach the cache. */
inline double readAlone (const double& value) noexcept
{
    return *static_cast<const volatile double*> (&value);
}

constexpr unsigned int mixBits =
    (1u << LaneKernel::inputMix) | (1u << LaneKernel::bandMix) | (1u << LaneKernel::lowMix);

/** Calls f with std::integral_constant<int, r> for r = 0 .. count - 1, so that each register's code is its own. */
template <int count, typename Function, int... r>
__attribute__ ((always_inline)) inline void forEachRegister (Function&& f, std::integer_sequence<int, r...>)
{
    (f (std::integral_constant<int, r> {}), ...);
}

template <int count, typename Function>
__attribute__ ((always_inline)) inline void forEachRegister (Function&& f)
{
    forEachRegister<count> (f, std::make_integer_sequence<int, count> {});
}

/** Which products a register's output needs, from the kinds of stage its lanes hold. */
enum class Kind
{
    inputOne,
    fullyMixed,
    inputAndBand
};

template <int width, bool bellsMixLow>
constexpr Kind kindOfRegister (int reg)
{
    const auto firstStage = reg * width / 2;
    const auto lastStage = firstStage + std::max (1, width / 2) - 1;
    const auto kindOf = [] (int stage) {
        return stage < LaneKernel::firstFullyMixedStage    ? Kind::inputOne
               : stage < LaneKernel::endOfFullyMixedStages ? Kind::fullyMixed
               : bellsMixLow                               ? Kind::inputOne
                                                           : Kind::inputAndBand;
    };
    return kindOf (firstStage) == kindOf (lastStage) ? kindOf (firstStage) : Kind::fullyMixed;
}

/** Silence where a value is not finite (x - x is 0 exactly when x is finite); written for a double or a vector
    of them, without a branch. */
template <typename Real>
__attribute__ ((always_inline)) inline Real finiteOrSilence (Real value)
{
    const Real zero {};
    return value - value == zero ? value : zero;
}

/** All ones in the lanes whose stage lies above first and at or below last, zeros in the others. Written with
    subtractions and shifts, which every width has for 64-bit lanes: the kernel's helpers are compiled before
    they are inlined into a kernel of a wider instruction set, and a 64-bit comparison there (SSE2 has none)
    is split into a branch per lane. */
template <typename Mask, typename Bits>
__attribute__ ((always_inline)) inline Mask activeLanes (Mask stage, Mask first, Mask last)
{
    const auto aboveFirst = (Bits) (first - stage) >> 63, beyondLast = (Bits) (last - stage) >> 63;
    return Mask {} - (Mask) (aboveFirst & ~beyondLast);
}

/** The value held within the float range, for a double or a vector of them, without a branch. */
template <typename Real>
__attribute__ ((always_inline)) inline Real withinFloatRange (Real value)
{
    const auto top = Real {} + (double) FLT_MAX;
    value = value < top ? value : top;
    return value > -top ? value : -top;
}

/** How the band output reaches a section's output, directly and through the low output (low = g·band + low1),
    so that the output waits only for band: y = inputMix·x + lowMix·low1 + bandToOutput·band. */
template <typename Real>
__attribute__ ((always_inline)) inline Real bandToOutput (const Real (&now)[numCoefficients])
{
    return now[LaneKernel::bandMix] + now[LaneKernel::lowMix] * now[LaneKernel::tuning];
}

/** One sample through one section: its output, with band1 and low1 moved on to the next sample's. The kind
    leaves out the products whose mixes it knows; the damping term is formed beside the path from input to
    output, which is the one each sample waits for, and the low output is never formed: the output takes it
    through band, and low1 moves on by both halves of the step at once (2g is exact). */
template <Kind kind, typename Real>
__attribute__ ((always_inline)) inline Real filterSample (const Real (&now)[numCoefficients], Real throughBand, Real x,
                                                          Real& band1, Real& low1)
{
    const auto g = now[LaneKernel::tuning], gd = now[LaneKernel::normalisedTuning];
    const auto u = x - (now[LaneKernel::damping] * band1 + low1);
    const auto band = gd * u + band1;
    Real y;

    if constexpr (kind == Kind::fullyMixed)
        y = (now[LaneKernel::inputMix] * x + now[LaneKernel::lowMix] * low1) + throughBand * band;
    else if constexpr (kind == Kind::inputAndBand)
        y = x + now[LaneKernel::bandMix] * band;
    else
        y = (x + now[LaneKernel::lowMix] * low1) + throughBand * band;

    band1 = gd * u + band;
    low1 = (g + g) * band + low1;
    return y;
}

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
    int position; // where the pass's samples start, counted back from the end of the move (so <= 0)
    bool appliesGain;
};

/** The kernel for one vector width and a run of consecutive stages, written once and compiled for each
    instruction set it is inlined into. Everything it calls is inlined too, so no code compiled for wider
    instructions is shared with the portable path. */
template <int width, bool moving, bool bellsMixLow, int firstStage, int numPassStages, typename Input, typename Output>
__attribute__ ((always_inline)) inline void runLanes (LaneKernel::Bank& bank, const Pass<Input, Output>& pass)
{
    using Real = typename Vectors<width>::Real;
    using Mask = typename Vectors<width>::Mask;
    using Pair = typename Vectors<2>::Real;
    constexpr int firstRegister = 2 * firstStage / width;
    constexpr int numRegisters = (2 * numPassStages + width - 1) / width;
    constexpr int lastStage = numPassStages - 1;
    constexpr int outputRegister = 2 * (firstStage + lastStage) / width - firstRegister;
    constexpr int outputLane = 2 * (firstStage + lastStage) % width;
    static_assert (2 * firstStage % width == 0, "a pass starts on a whole vector");

    constexpr auto registers = (std::size_t) numRegisters, coefficients = (std::size_t) numCoefficients;
    Real c[coefficients][registers], slope[coefficients][registers];
    Real state[LaneKernel::numStates][registers], y[registers], throughBand[registers];
    Mask stageOf[registers];
    Real sampleOffset[registers]; // from the step number to the sample of the move each lane works on
    // Usually only a few stages move at once, and only some of their coefficients: the others skip that work.
    bool moves[registers] {};
    unsigned int movingCoefficients[registers] {};

#pragma GCC unroll 16
    for (int r = 0; r < numRegisters; ++r)
    {
        const auto offset = (firstRegister + r) * width;

#pragma GCC unroll 16
        for (int k = 0; k < numCoefficients; ++k)
        {
            std::memcpy (&c[k][r], bank.coefficients[k] + offset, sizeof (Real));
            std::memcpy (&slope[k][r], bank.slopes[k] + offset, sizeof (Real));
        }

        if constexpr (moving)
            for (int i = 0; i < width; i += 2)
                movingCoefficients[r] |= bank.movingCoefficients[(offset + i) / 2];

        moves[r] = movingCoefficients[r] != 0;

        Real atRest[coefficients];

#pragma GCC unroll 16
        for (int k = 0; k < numCoefficients; ++k)
            atRest[k] = c[k][r];

        throughBand[r] = bandToOutput (atRest);

#pragma GCC unroll 4
        for (int j = 0; j < LaneKernel::numStates; ++j)
            std::memcpy (&state[j][r], bank.states[j] + offset, sizeof (Real));

        y[r] = Real {};

        // Stages counted from the pass's first.
#pragma GCC unroll 16
        for (int i = 0; i < width; ++i)
        {
            stageOf[r][i] = (offset + i) / 2 - firstStage;
            sampleOffset[r][i] = (double) (pass.position - stageOf[r][i]);
        }
    }

    const auto numSamples = pass.numSamples;
    const auto* left = pass.left;
    const auto* inputRight = pass.right != nullptr ? pass.right : pass.left;
    Real stepNumber {};

    // Step t feeds sample t into the pass's first stage while stage k works on sample t - k. In the first and
    // last steps a stage whose sample lies outside the pass keeps its state (masked), so every pass starts and
    // ends with all its stages in step.
    const auto step = [&](int t, auto masked) __attribute__ ((always_inline))
    {
        constexpr bool isMasked = decltype (masked)::value;
        Real input {};

        if (! isMasked || t < numSamples)
        {
            input[width - 2] = (double) left[t];
            input[width - 1] = (double) inputRight[t];
            input = finiteOrSilence (input);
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

        // In the masked steps, the active stages lie above first and at or below last.
        const auto first = Mask {} + (std::int64_t) (t - numSamples);
        const auto last = Mask {} + (std::int64_t) t;

        forEachRegister<numRegisters> ([&](auto reg) __attribute__ ((always_inline)) {
            constexpr int r = decltype (reg)::value;
            Real now[coefficients];

#pragma GCC unroll 16
            for (int k = 0; k < numCoefficients; ++k)
                now[k] = c[k][r];

            constexpr auto kind = kindOfRegister<width, bellsMixLow> (firstRegister + r);
            auto through = throughBand[r];

            if (moving && moves[r])
            {
                // The sample each lane works on. In the first and last steps the lanes outside the pass work on
                // samples beyond it, with coefficients off the move's line; their results are masked away.
                const auto i = stepNumber + sampleOffset[r];

                // Only the groups that move are worked out; within a group a coefficient that holds still has
                // a slope of zero and keeps its value exactly.
                if ((movingCoefficients[r] & shapeBits) != 0)
                {
                    now[LaneKernel::tuning] += i * slope[LaneKernel::tuning][r];
                    now[LaneKernel::damping] += i * slope[LaneKernel::damping][r];

                    if ((movingCoefficients[r] & refineBit) != 0)
                    {
                        auto& d = now[LaneKernel::normaliser];
                        d += i * slope[LaneKernel::normaliser][r];
                        d *= 2.0 - (1.0 + now[LaneKernel::tuning] * now[LaneKernel::damping]) * d;
                        now[LaneKernel::normalisedTuning] = now[LaneKernel::tuning] * d;
                    }
                    else
                    {
                        now[LaneKernel::normalisedTuning] += i * slope[LaneKernel::normalisedTuning][r];
                    }
                }

                if ((movingCoefficients[r] & mixBits) != 0)
                {
                    if constexpr (kind == Kind::fullyMixed)
                        now[LaneKernel::inputMix] += i * slope[LaneKernel::inputMix][r];

                    now[LaneKernel::bandMix] += i * slope[LaneKernel::bandMix][r];

                    if constexpr (kind != Kind::inputAndBand)
                        now[LaneKernel::lowMix] += i * slope[LaneKernel::lowMix][r];
                }

                if constexpr (kind != Kind::inputAndBand)
                    through = bandToOutput (now);
            }

            auto nextBand = state[LaneKernel::band1][r], nextLow = state[LaneKernel::low1][r];
            y[r] = filterSample<kind> (now, through, x[r], nextBand, nextLow);
            auto& band1 = state[LaneKernel::band1][r];
            auto& low1 = state[LaneKernel::low1][r];

            if constexpr (isMasked)
            {
                // Active lanes take the new state, the others keep theirs.
                const auto active = activeLanes<Mask, typename Vectors<width>::Bits> (stageOf[r], first, last);
                band1 = (Real) (((Mask) nextBand & active) | ((Mask) band1 & ~active));
                low1 = (Real) (((Mask) nextLow & active) | ((Mask) low1 & ~active));
            }
            else
            {
                band1 = nextBand;
                low1 = nextLow;
            }
        });

        stepNumber += 1.0;

        if (! isMasked || t >= lastStage)
        {
            const auto sample = t - lastStage;
            auto gain = 1.0;

            if (pass.appliesGain)
            {
                gain = bank.gain;

                if constexpr (moving)
                    gain += (double) (sample + pass.position) * bank.gainSlope;
            }

            Pair output = __builtin_shufflevector (y[outputRegister], y[outputRegister], outputLane, outputLane + 1);
            output *= gain;

            if constexpr (std::is_same_v<Output, float>)
                output = withinFloatRange (output);

            pass.outLeft[sample] = (Output) output[0];

            if (pass.outRight != nullptr)
                pass.outRight[sample] = (Output) output[1];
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

/** All stages in one pass. Eight doubles per vector hold the whole chain in registers; with four, the
    coefficients of some stages are read from memory at every step, which costs less than a second pass. */
template <int width, bool moving, bool bellsMixLow>
__attribute__ ((always_inline)) inline void runInOnePass (LaneKernel::Bank& bank, float* left, float* right,
                                                          int numSamples, int position)
{
    runLanes<width, moving, bellsMixLow, 0, LaneKernel::numStages> (
        bank, Pass<float, float> { left, right, left, right, numSamples, position, true });
}

/** Two doubles per vector cannot keep enough of the chain in SSE2's sixteen registers (nor four a chain with
    many stages moving): the chain runs in two passes, stages [0, split) and [split, 11), through a buffer on
    the stack. */
template <int width, bool moving, bool bellsMixLow, int split>
__attribute__ ((always_inline)) inline void runInTwoPasses (LaneKernel::Bank& bank, float* left, float* right,
                                                            int numSamples, int position)
{
    constexpr int chunk = 256;
    double between[2][chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto length = std::min (chunk, numSamples - start);
        const auto at = position + start;
        auto* outLeft = left + start;
        auto* outRight = right != nullptr ? right + start : nullptr;
        runLanes<width, moving, bellsMixLow, 0, split> (
            bank, Pass<float, double> { outLeft, outRight, between[0], between[1], length, at, false });
        runLanes<width, moving, bellsMixLow, split, LaneKernel::numStages - split> (
            bank, Pass<double, float> { between[0], between[1], outLeft, outRight, length, at, true });
    }
}

/** The same algorithm one sample, one channel and one stage at a time: the reference for the vector paths. */
void runScalar (LaneKernel::Bank& bank, float* left, float* right, int numSamples, int position, bool moving, bool)
{
    for (int n = 0; n < numSamples; ++n)
    {
        const auto i = (double) (position + n);

        for (int channel = 0; channel < (right != nullptr ? 2 : 1); ++channel)
        {
            auto& sample = (channel == 0 ? left : right)[n];
            auto x = finiteOrSilence ((double) sample);

            for (int stage = 0; stage < LaneKernel::numStages; ++stage)
            {
                const auto lane = 2 * stage + channel;
                double now[numCoefficients];

                for (int k = 0; k < numCoefficients; ++k)
                    if (moving && bank.slopes[k][lane] != 0.0)
                        now[k] = bank.coefficients[k][lane] + i * bank.slopes[k][lane];
                    else
                        now[k] = bank.coefficients[k][lane];

                if (moving && (bank.movingCoefficients[stage] & refineBit) != 0)
                {
                    auto& d = now[LaneKernel::normaliser];
                    d *= 2.0 - (1.0 + now[LaneKernel::tuning] * now[LaneKernel::damping]) * d;
                    now[LaneKernel::normalisedTuning] = now[LaneKernel::tuning] * d;
                }

                x = filterSample<Kind::fullyMixed> (now, bandToOutput (now), x, bank.states[LaneKernel::band1][lane],
                                                    bank.states[LaneKernel::low1][lane]);
            }

            sample = (float) withinFloatRange (x * (moving ? bank.gain + i * bank.gainSlope : bank.gain));
        }
    }
}

/** Calls run with std::bool_constant values of moving and bellsMixLow, so that each combination has a kernel
    of its own. */
template <typename Run>
__attribute__ ((always_inline)) inline void withChoices (bool moving, bool bellsMixLow, Run&& run)
{
    if (moving && bellsMixLow)
        run (std::true_type {}, std::true_type {});
    else if (moving)
        run (std::true_type {}, std::false_type {});
    else if (bellsMixLow)
        run (std::false_type {}, std::true_type {});
    else
        run (std::false_type {}, std::false_type {});
}

void runPortable (LaneKernel::Bank& bank, float* left, float* right, int numSamples, int position, bool moving,
                  bool bellsMixLow)
{
    withChoices (
        moving, bellsMixLow, [&](auto m, auto b) __attribute__ ((always_inline)) {
            runInTwoPasses<2, decltype (m)::value, decltype (b)::value, 6> (bank, left, right, numSamples, position);
        });
}

#if TALVEN_WIDE_KERNELS
/** How many vectors of four lanes have a stage that moves. */
int movingQuads (const LaneKernel::Bank& bank) noexcept
{
    auto count = 0;

    for (int stage = 0; stage < LaneKernel::numStages; stage += 2)
        count += (bank.movingCoefficients[stage] | bank.movingCoefficients[stage + 1]) != 0 ? 1 : 0;

    return count;
}

__attribute__ ((target ("avx2,fma"))) void runAvx2 (LaneKernel::Bank& bank, float* left, float* right, int numSamples,
                                                    int position, bool moving, bool bellsMixLow)
{
    // Sixteen registers hold the resting chain with a few of its coefficients in memory, but not the lines of
    // many moving stages as well: the spills would cost more than a second pass.
    if (moving && movingQuads (bank) > 2)
    {
        if (bellsMixLow)
            runInTwoPasses<4, true, true, 6> (bank, left, right, numSamples, position);
        else
            runInTwoPasses<4, true, false, 6> (bank, left, right, numSamples, position);

        return;
    }

    withChoices (
        moving, bellsMixLow, [&](auto m, auto b) __attribute__ ((always_inline)) {
            runInOnePass<4, decltype (m)::value, decltype (b)::value> (bank, left, right, numSamples, position);
        });
}

__attribute__ ((target ("avx512f,avx512dq,avx2,fma"))) void runAvx512 (LaneKernel::Bank& bank, float* left,
                                                                       float* right, int numSamples, int position,
                                                                       bool moving, bool bellsMixLow)
{
    withChoices (
        moving, bellsMixLow, [&](auto m, auto b) __attribute__ ((always_inline)) {
            runInOnePass<8, decltype (m)::value, decltype (b)::value> (bank, left, right, numSamples, position);
        });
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

    return instructions == LaneKernel::Instructions::scalar ? runScalar : runPortable;
}
} // namespace

//==============================================================================
LaneKernel::InstructionSets LaneKernel::available() noexcept
{
    InstructionSets available;
    const auto add = [&available] (Instructions set) { available.sets[available.count++] = set; };
    add (Instructions::scalar);
    add (Instructions::portable);

#if TALVEN_WIDE_KERNELS
    __builtin_cpu_init();

    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        add (Instructions::avx2);

    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx2")
        && __builtin_cpu_supports ("fma"))
        add (Instructions::avx512);
#endif

    return available;
}

LaneKernel::Instructions LaneKernel::startupChoice() noexcept
{
    static const auto choice = [] {
        const auto sets = available();
        const auto* wanted = std::getenv ("TALVEN_DSP_INSTRUCTIONS");
        const std::pair<const char*, Instructions> names[] { { "portable", Instructions::portable },
                                                             { "avx2", Instructions::avx2 },
                                                             { "avx512", Instructions::avx512 } };

        for (const auto& [name, set] : names)
            if (wanted != nullptr && std::strcmp (wanted, name) == 0
                && std::find (sets.begin(), sets.end(), set) != sets.end())
                return set;

        return *(sets.end() - 1);
    }();

    return choice;
}

LaneKernel::LaneKernel() noexcept
    : function (functionFor (startupChoice()))
{
    reset();
}

void LaneKernel::useInstructions (Instructions wanted) noexcept
{
    for (const auto set : available())
    {
        if (set == wanted)
            function = functionFor (wanted);
    }
}

void LaneKernel::reset() noexcept
{
    bank = {};
    bank.gain = 1.0;
    moveLength = moveProgress = 0;

    for (int stage = 0; stage < numStages; ++stage)
        setStage (stage, { 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0 });
}

void LaneKernel::setStage (int stage, const StageCoefficients& values) noexcept
{
    // Unrolled, each value is read once for both lanes (a loop over the lanes would read it again, as the
    // stores might alias it).
    const auto lane = 2 * stage;

#pragma GCC unroll 8
    for (int k = 0; k < numCoefficients; ++k)
        bank.coefficients[k][lane] = bank.coefficients[k][lane + 1] = values[k];
}

void LaneKernel::setGain (double gain) noexcept
{
    bank.gain = gain;
}

void LaneKernel::move (const StageCoefficients (&values)[numStages], double gain, int numSamples,
                       unsigned int changed) noexcept
{
    moveLength = numSamples;
    moveProgress = 0;
    const auto perSample = 1.0 / (double) numSamples;

    // The coefficients become the values the move ends on; the slopes lead back from them to where it starts.
    unsigned int moving[numStages] {};
    auto refines = false;

    for (int stage = 0; stage < numStages; ++stage)
    {
        const auto lane = 2 * stage;

        if ((changed & (1u << stage)) == 0)
        {
            // Held where the last move left it.
            if (bank.movingCoefficients[stage] != 0)
                for (auto& slopes : bank.slopes)
                    slopes[lane] = slopes[lane + 1] = 0.0;

            continue;
        }

        // The values are read one at a time, before anything is stored: read two at a time, they would wait on
        // the two stores that just wrote them; read after a store, again for each lane (they might alias).
        double to[numCoefficients];

#pragma GCC unroll 8
        for (int k = 0; k < numCoefficients; ++k)
            to[k] = readAlone (values[stage][k]);

        const auto gdFrom = bank.coefficients[normalisedTuning][lane], cFrom = bank.coefficients[damping][lane];
        unsigned int bits = 0;

        // Unrolled, each coefficient's bit is a constant rather than a shift by the loop's count.
#pragma GCC unroll 8
        for (int k = 0; k < numCoefficients; ++k)
        {
            const auto slope = (to[k] - bank.coefficients[k][lane]) * perSample;
            bits |= slope != 0.0 ? 1u << k : 0u;
            bank.slopes[k][lane] = bank.slopes[k][lane + 1] = slope;
            bank.coefficients[k][lane] = bank.coefficients[k][lane + 1] = to[k];
        }

        moving[stage] = bits;

        refines = refines
                  || ((moving[stage] & shapeBits) != 0
                      && ! keepsStableOnLines (gdFrom, cFrom, to[normalisedTuning], to[damping]));
    }

    // One stage's wide move refines them all, so that every lane of a vector takes the same path.
    for (auto& bits : moving)
        if (refines && (bits & shapeBits) != 0)
            bits |= refineBit;

    std::copy (std::begin (moving), std::end (moving), bank.movingCoefficients);
    bank.gainSlope = (gain - bank.gain) * perSample;
    bank.gain = gain;
}

void LaneKernel::clearStage (int stage) noexcept
{
    for (int lane = 2 * stage; lane < 2 * stage + 2; ++lane)
        for (auto& state : bank.states)
            state[lane] = 0.0;
}

void LaneKernel::clearStatesThatAreNotFinite() noexcept
{
    for (int lane = 0; lane < numLanes; ++lane)
    {
        if (! std::isfinite (bank.states[band1][lane]) || ! std::isfinite (bank.states[low1][lane]))
            bank.states[band1][lane] = bank.states[low1][lane] = 0.0;
    }
}

void LaneKernel::run (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto moving = moveProgress < moveLength;
    // The bells' low mix is 0 in their usual design: the kernels then leave it out.
    auto bellsMixLow = false;

    for (int stage = endOfFullyMixedStages; stage < numStages; ++stage)
        bellsMixLow = bellsMixLow || bank.coefficients[lowMix][2 * stage] != 0.0
                      || (moving && bank.slopes[lowMix][2 * stage] != 0.0);

    if (right != nullptr)
    {
        function (bank, left, right, numSamples, moveProgress - moveLength, moving, bellsMixLow);
    }
    else
    {
        // A mono run never touches channel 1's filters.
        double kept[numStates][numStages];

        for (int j = 0; j < numStates; ++j)
            for (int stage = 0; stage < numStages; ++stage)
                kept[j][stage] = bank.states[j][2 * stage + 1];

        function (bank, left, nullptr, numSamples, moveProgress - moveLength, moving, bellsMixLow);

        for (int j = 0; j < numStates; ++j)
            for (int stage = 0; stage < numStages; ++stage)
                bank.states[j][2 * stage + 1] = kept[j][stage];
    }

    clearStatesThatAreNotFinite();

    if (moving)
    {
        moveProgress += numSamples;

        if (moveProgress >= moveLength)
            moveLength = moveProgress = 0;
    }
}
} // namespace talven
