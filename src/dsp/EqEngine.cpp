#include "dsp/EqEngine.h"

#if ! (defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2))
 #error "The filter kernel is written for SSE2, the x86-64 baseline"
#endif

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
using Design = std::array<float, 6>;

constexpr Design identity { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };

// The one stage whose output leaves the chain: the last low-pass section.
constexpr int lastStage = EqEngine::numStages - 1;
constexpr int lanesPerRegister = 4;

/** Filter order of a slope choice: 6, 12, 24, 48 dB per octave. */
int cascadeOrder (int slope) noexcept
{
    constexpr int orders[] { 1, 2, 4, 8 };
    return orders[juce::jlimit (0, 3, slope)];
}

/** Q of section k of a Butterworth filter of the given order, in single precision like the rest of the design. */
float butterworthQ (int order, int k) noexcept
{
    const auto angle = (float) (2 * k + 1) * juce::MathConstants<float>::pi / (float) (2 * order);
    return 1.0f / (2.0f * std::cos (angle));
}

Design firstOrderSection (bool isHighPass, float k) noexcept
{
    if (isHighPass)
        return { 1.0f, -1.0f, 0.0f, k + 1.0f, k - 1.0f, 0.0f };

    return { k, k, 0.0f, k + 1.0f, k - 1.0f, 0.0f };
}

Design secondOrderSection (bool isHighPass, float k, float q) noexcept
{
    if (isHighPass)
    {
        const auto g = 1.0f / (1.0f + k / q + k * k);
        return { g, -2.0f * g, g, 1.0f, 2.0f * g * (k * k - 1.0f), g * (1.0f - k / q + k * k) };
    }

    const auto n = 1.0f / k;
    const auto g = 1.0f / (1.0f + n / q + n * n);
    return { g, 2.0f * g, g, 1.0f, 2.0f * g * (1.0f - n * n), g * (1.0f - n / q + n * n) };
}

/** The stage index of each lane of register r: stages 2r and 2r + 1, two channels each. */
__m128i stagesOfRegister (int r) noexcept
{
    return _mm_setr_epi32 (2 * r, 2 * r, 2 * r + 1, 2 * r + 1);
}
} // namespace

//==============================================================================
EqEngine::EqEngine()
{
    for (auto& stage : stages)
        stage = new Coefficients (identity);

    packCoefficients();
}

void EqEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.sampleRate > 0.0)
        sampleRate = spec.sampleRate;

    for (auto& stage : stages)
        *stage = identity;

    outputGain = 1.0f;
    state1 = {};
    state2 = {};
    bandRunning = {};
    heldBandState = {};
    settingsApplied = false;
    packCoefficients();
}

void EqEngine::setSettings (const EqSettings& settings) noexcept
{
    if (! settingsApplied || settings != current)
        apply (settings);
}

void EqEngine::apply (const EqSettings& settings) noexcept
{
    current = settings;
    settingsApplied = true;
    outputGain = juce::Decibels::decibelsToGain (settings.outputGainDb);

    for (int band = 0; band < EqSettings::numBands; ++band)
        designBand (band, settings.bands[(size_t) band]);

    designCascade (0, true, settings.highPassFrequency, settings.highPassSlope, settings.highPassEnabled);
    designCascade (firstLowPassStage, false, settings.lowPassFrequency, settings.lowPassSlope, settings.lowPassEnabled);
    packCoefficients();
}

float EqEngine::limitFrequency (float frequency) const noexcept
{
    const auto ceiling = (float) (0.49 * sampleRate);
    return frequency < 20.0f ? 20.0f : std::min (frequency, ceiling);
}

void EqEngine::designBand (int band, const BandSettings& settings) noexcept
{
    auto& coefficients = *stages[(size_t) (firstBandStage + band)];
    setBandRunning (band, settings.enabled);

    if (! settings.enabled)
    {
        coefficients = identity;
        return;
    }

    coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (sampleRate,
                                                                             limitFrequency (settings.frequency),
                                                                             settings.q,
                                                                             juce::Decibels::decibelsToGain (settings.gainDb));
}

void EqEngine::designCascade (int firstStage, bool isHighPass, float frequency, int slope, bool enabled) noexcept
{
    for (int section = 0; section < sectionsPerCascade; ++section)
        *stages[(size_t) (firstStage + section)] = identity;

    if (! enabled)
        return;

    const auto order = cascadeOrder (slope);
    const auto k = std::tan (juce::MathConstants<float>::pi * limitFrequency (frequency) / (float) sampleRate);

    if (order == 1)
    {
        *stages[(size_t) firstStage] = firstOrderSection (isHighPass, k);
        return;
    }

    for (int section = 0; section < order / 2; ++section)
        *stages[(size_t) (firstStage + section)] = secondOrderSection (isHighPass, k, butterworthQ (order, section));
}

void EqEngine::setBandRunning (int band, bool shouldRun) noexcept
{
    auto& running = bandRunning[(size_t) band];

    if (running == shouldRun)
        return;

    auto& held = heldBandState[(size_t) band];
    const auto lane = 2 * (firstBandStage + band);
    float* live[] { &state1.values[lane], &state1.values[lane + 1], &state2.values[lane], &state2.values[lane + 1] };

    for (size_t i = 0; i < held.size(); ++i)
    {
        if (shouldRun)
        {
            *live[i] = held[i];
        }
        else
        {
            held[i] = *live[i];
            *live[i] = 0.0f;
        }
    }

    running = shouldRun;
}

void EqEngine::packCoefficients() noexcept
{
    for (int stage = 0; stage < numStages; ++stage)
    {
        // Normalised by a0 when assigned: b0, b1, b2, a1, a2.
        const auto* raw = stages[(size_t) stage]->getRawCoefficients();

        for (int lane = 2 * stage; lane < 2 * stage + 2; ++lane)
        {
            b0.values[lane] = raw[0];
            b1.values[lane] = raw[1];
            b2.values[lane] = raw[2];
            a1.values[lane] = raw[3];
            a2.values[lane] = raw[4];
        }
    }
}

//==============================================================================
void EqEngine::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = std::min (block.getNumChannels(), (size_t) 2);

    if (numChannels == 0)
        return;

    const auto keptState1 = state1;
    const auto keptState2 = state2;

    if (block.getNumSamples() > 0)
        runLanes (block.getChannelPointer (0),
                  numChannels > 1 ? block.getChannelPointer (1) : nullptr,
                  (int) block.getNumSamples());

    // As after each JUCE filter call: tiny states become zero so silent tails never turn denormal.
    for (int lane = 0; lane < numLanes; ++lane)
    {
        juce::dsp::util::snapToZero (state1.values[lane]);
        juce::dsp::util::snapToZero (state2.values[lane]);
    }

    // A mono block never ran channel 1's filters.
    if (numChannels == 1)
    {
        for (int lane = 1; lane < numLanes; lane += 2)
        {
            state1.values[lane] = keptState1.values[lane];
            state2.values[lane] = keptState2.values[lane];
        }
    }
}

void EqEngine::runLanes (float* left, float* right, int numSamples) noexcept
{
    constexpr int numRegisters = numLanes / lanesPerRegister;

    __m128 c0[numRegisters], c1[numRegisters], c2[numRegisters], d1[numRegisters], d2[numRegisters];
    __m128 s1[numRegisters], s2[numRegisters], y[numRegisters];

    for (int r = 0; r < numRegisters; ++r)
    {
        const auto offset = r * lanesPerRegister;
        c0[r] = _mm_load_ps (b0.values + offset);
        c1[r] = _mm_load_ps (b1.values + offset);
        c2[r] = _mm_load_ps (b2.values + offset);
        d1[r] = _mm_load_ps (a1.values + offset);
        d2[r] = _mm_load_ps (a2.values + offset);
        s1[r] = _mm_load_ps (state1.values + offset);
        s2[r] = _mm_load_ps (state2.values + offset);
        y[r] = _mm_setzero_ps();
    }

    const auto* inputRight = right != nullptr ? right : left;
    const auto gain = _mm_set1_ps (outputGain);

    // Step t feeds sample t into stage 0 while stage k works on sample t - k. In the first and last steps of
    // a block a stage whose sample lies outside the block keeps its state (masked), so every block starts
    // and ends with all stages in step and new coefficients apply from the block's first sample.
    const auto step = [&] (int t, auto masked)
    {
        const auto hasInput = ! masked || t < numSamples;
        const auto input = hasInput ? _mm_unpacklo_ps (_mm_load_ss (left + t), _mm_load_ss (inputRight + t))
                                    : _mm_setzero_ps();
        __m128 x[numRegisters];
        x[0] = _mm_movelh_ps (input, y[0]);

        for (int r = 1; r < numRegisters; ++r)
            x[r] = _mm_shuffle_ps (y[r - 1], y[r], _MM_SHUFFLE (1, 0, 3, 2));

        for (int r = 0; r < numRegisters; ++r)
        {
            // Same operation order as juce::dsp::IIR::Filter (transposed direct form II).
            y[r] = _mm_add_ps (_mm_mul_ps (x[r], c0[r]), s1[r]);
            auto next1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (x[r], c1[r]), _mm_mul_ps (y[r], d1[r])), s2[r]);
            auto next2 = _mm_sub_ps (_mm_mul_ps (x[r], c2[r]), _mm_mul_ps (y[r], d2[r]));

            if constexpr (decltype (masked)::value)
            {
                const auto stagesHere = stagesOfRegister (r);
                const auto firstActive = _mm_set1_epi32 (std::max (0, t - numSamples + 1));
                const auto lastActive = _mm_set1_epi32 (std::min (t, lastStage));
                const auto idle = _mm_castsi128_ps (_mm_or_si128 (_mm_cmpgt_epi32 (firstActive, stagesHere),
                                                                  _mm_cmpgt_epi32 (stagesHere, lastActive)));
                next1 = _mm_or_ps (_mm_andnot_ps (idle, next1), _mm_and_ps (idle, s1[r]));
                next2 = _mm_or_ps (_mm_andnot_ps (idle, next2), _mm_and_ps (idle, s2[r]));
            }

            s1[r] = next1;
            s2[r] = next2;
        }

        if (! masked || t >= lastStage)
        {
            const auto out = _mm_mul_ps (y[lastStage / 2], gain);
            _mm_store_ss (left + t - lastStage, out);

            if (right != nullptr)
                _mm_store_ss (right + t - lastStage, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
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

    for (int r = 0; r < numRegisters; ++r)
    {
        _mm_store_ps (state1.values + r * lanesPerRegister, s1[r]);
        _mm_store_ps (state2.values + r * lanesPerRegister, s2[r]);
    }
}

//==============================================================================
namespace
{
// A section's |H|² from phi = sin²(w/2): the value of its polynomials on the unit circle, written so
// that it stays accurate at low frequencies and needs no complex arithmetic.
double sectionPowerAt (const juce::dsp::IIR::Coefficients<float>& section, double phi) noexcept
{
    const auto& c = section.coefficients;
    const auto second = section.getFilterOrder() >= 2;
    const double b0 = c[0], b1 = c[1], b2 = second ? c[2] : 0.0;
    const double a1 = second ? c[3] : c[2], a2 = second ? c[4] : 0.0;

    const auto numerator = juce::square (b0 + b1 + b2) - 4.0 * (b0 * b1 + 4.0 * b0 * b2 + b1 * b2) * phi
                           + 16.0 * b0 * b2 * phi * phi;
    const auto denominator = juce::square (1.0 + a1 + a2) - 4.0 * (a1 + 4.0 * a2 + a1 * a2) * phi
                             + 16.0 * a2 * phi * phi;
    return denominator > 0.0 ? juce::jmax (numerator, 0.0) / denominator : 0.0;
}
} // namespace

double EqEngine::magnitudeDbAt (double frequency) const noexcept
{
    const auto f = juce::jlimit (0.0, sampleRate * 0.5, frequency);
    // One sine serves the whole chain: the graph evaluates this for every pixel column on every paint.
    const auto halfAngleSine = std::sin (juce::MathConstants<double>::pi * f / sampleRate);
    const auto phi = halfAngleSine * halfAngleSine;
    auto power = 1.0;

    for (const auto& stage : stages)
        power *= sectionPowerAt (*stage, phi);

    return juce::Decibels::gainToDecibels (std::sqrt (power) * (double) outputGain);
}
