/*
 * Builds the chain as a list of bilinear-transformed sections (one per Butterworth pole pair, one
 * for an odd real pole, one per enabled bell) in the order high-pass, bands, low-pass, with the
 * output gain kept apart. process steps every section in transposed direct form II in long double
 * and scales by the gain once at the end. magnitudeDbAt evaluates the same coefficients on the
 * unit circle, so the stepped output and the computed response always come from one design.
 */
#include "dsp/ReferenceChain.h"

#include "dsp/EqEngine.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>

namespace talven::test
{
ReferenceChain::ReferenceChain (double rate)
    : sampleRate (rate)
{}

ReferenceChain::ReferenceChain (const EqSettings& settings, double rate)
    : ReferenceChain (rate)
{
    // Corners pass through the engine's own limitFrequency, so both chains design at the same
    // clamped frequency.
    if (settings.highPassEnabled)
        addButterworth (true, EqSettings::slopeOrder (settings.highPassSlope),
                        EqEngine::limitFrequency (settings.highPassFrequency, sampleRate));

    for (const auto& band : settings.bands)
        if (band.enabled)
            addBell (band);

    if (settings.lowPassEnabled)
        addButterworth (false, EqSettings::slopeOrder (settings.lowPassSlope),
                        EqEngine::limitFrequency (settings.lowPassFrequency, sampleRate));

    // At or below -100 dB the gain is exactly zero; otherwise 10^(dB/20), e.g. +6 dB gives about
    // 1.995.
    gain = settings.outputGainDb <= -100.0f ? 0.0L : std::pow (10.0L, (long double) settings.outputGainDb / 20.0L);
}

ReferenceChain ReferenceChain::highPassMeter (double cornerHz, double rate)
{
    ReferenceChain meter (rate);
    // Order 8 is even, so addButterworth adds four pole-pair sections and no first-order one.
    meter.addButterworth (true, 8, cornerHz);
    return meter;
}

void ReferenceChain::addAnalogueSection (double corner, const long double (&numerator)[3],
                                         const long double (&denominator)[3])
{
    // s = c (1 - 1/z) / (1 + 1/z) with c = cot (pi f / fs) maps the corner exactly onto the digital one.
    const auto c =
        1.0L / std::tan (juce::MathConstants<long double>::pi * (long double) corner / (long double) sampleRate);
    // A first-order prototype (no s² in the denominator) is multiplied by (1 + 1/z) only once, so that no
    // cancelled pole is left sitting on the unit circle at z = -1.
    const auto isFirstOrder = denominator[2] == 0.0L;
    // Substituting s = c (1 - w) / (1 + w) with w = 1/z and multiplying by (1 + w)² gives w⁰: p2c²
    // + p1c + p0, w¹: 2 (p0 - p2c²), w²: p2c² - p1c + p0. With the corner at fs/4, c = 1.
    const auto map = [c, isFirstOrder] (const long double (&p)[3], long double (&out)[3]) {
        if (isFirstOrder)
        {
            out[0] = p[1] * c + p[0];
            out[1] = p[0] - p[1] * c;
            out[2] = 0.0L;
            return;
        }

        out[0] = p[2] * c * c + p[1] * c + p[0];
        out[1] = 2.0L * (p[0] - p[2] * c * c);
        out[2] = p[2] * c * c - p[1] * c + p[0];
    };

    // a[0] is not normalised to 1; process divides by it instead.
    Section section;
    map (numerator, section.b);
    map (denominator, section.a);
    sections.push_back (section);
}

void ReferenceChain::addButterworth (bool isHighPass, int order, double corner)
{
    // Poles of the normalised low-pass prototype lie on the left unit half-circle; a high-pass swaps s and 1/s.
    for (int k = 0; k < order / 2; ++k)
    {
        // For order 2, k = 0 gives the angle 3π/4, real part -0.7071, so the denominator is 1 +
        // 1.414 s + s², ordered s⁰, s¹, s².
        const auto pole = std::polar (1.0L, juce::MathConstants<long double>::pi * (long double) (2 * k + order + 1)
                                                / (long double) (2 * order));
        const long double denominator[3] { 1.0L, -2.0L * pole.real(), 1.0L };
        // Replacing s by 1/s in 1 / (s² + bs + 1) gives s² / (1 + bs + s²): the denominator is
        // symmetric, so only the numerator changes.
        const long double lowPass[3] { 1.0L, 0.0L, 0.0L }, highPass[3] { 0.0L, 0.0L, 1.0L };
        addAnalogueSection (corner, isHighPass ? highPass : lowPass, denominator);
    }

    if (order % 2 == 1)
    {
        // An odd order adds the real pole at s = -1; its high-pass numerator is s.
        const long double denominator[3] { 1.0L, 1.0L, 0.0L };
        const long double lowPass[3] { 1.0L, 0.0L, 0.0L }, highPass[3] { 0.0L, 1.0L, 0.0L };
        addAnalogueSection (corner, isHighPass ? highPass : lowPass, denominator);
    }
}

void ReferenceChain::addBell (const BandSettings& band)
{
    // With A = 10^(dB/40), at s = j the section equals (A/Q) / (1/(AQ)) = A², the full linear
    // gain: +6 dB gives A ≈ 1.413 and a peak of about 1.995.
    const auto a = std::pow (10.0L, (long double) band.gainDb / 40.0L);
    const auto q = (long double) band.q;
    const long double numerator[3] { 1.0L, a / q, 1.0L };
    const long double denominator[3] { 1.0L, 1.0L / (a * q), 1.0L };
    addAnalogueSection (EqEngine::limitFrequency (band.frequency, sampleRate), numerator, denominator);
}

double ReferenceChain::process (double input) noexcept
{
    auto x = (long double) input;

    for (auto& s : sections)
    {
        // The output comes from the input and the first state; both states are then updated from
        // this sample's input and output.
        const auto y = (s.b[0] * x + s.s1) / s.a[0];
        s.s1 = s.b[1] * x - s.a[1] * y + s.s2;
        s.s2 = s.b[2] * x - s.a[2] * y;
        x = y;
    }

    return (double) (x * gain);
}

void ReferenceChain::process (std::vector<double>& samples) noexcept
{
    for (auto& sample : samples)
        sample = process (sample);
}

double ReferenceChain::magnitudeDbAt (double frequency) const
{
    // z1 is e^(-jω), i.e. 1/z, so each factor is evaluated by Horner's rule in 1/z.
    const auto z1 = std::polar (1.0L, -juce::MathConstants<long double>::twoPi * (long double) frequency
                                          / (long double) sampleRate);
    std::complex<long double> response (gain);

    for (const auto& s : sections)
        response *= (s.b[0] + z1 * (s.b[1] + z1 * s.b[2])) / (s.a[0] + z1 * (s.a[1] + z1 * s.a[2]));

    // A zero gain gives log10 (0), which is negative infinity dB.
    return 20.0 * std::log10 ((double) std::abs (response));
}
} // namespace talven::test
