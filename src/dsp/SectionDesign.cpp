#include "dsp/SectionDesign.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace talven
{
bool SectionDesign::operator== (const SectionDesign& other) const noexcept
{
    return b0 == other.b0 && b1 == other.b1 && b2 == other.b2 && a1 == other.a1 && a2 == other.a2
        && dry == other.dry && wet == other.wet;
}

double SectionDesign::powerAt (double phi) const noexcept
{
    // The heard numerator is dry·A(z) + wet·B(z).
    const auto n0 = dry + wet * b0, n1 = dry * a1 + wet * b1, n2 = dry * a2 + wet * b2;
    const auto numerator = juce::square (n0 + n1 + n2) - 4.0 * (n0 * n1 + 4.0 * n0 * n2 + n1 * n2) * phi
                           + 16.0 * n0 * n2 * phi * phi;
    const auto denominator = juce::square (1.0 + a1 + a2) - 4.0 * (a1 + 4.0 * a2 + a1 * a2) * phi + 16.0 * a2 * phi * phi;
    return denominator > 0.0 ? juce::jmax (numerator, 0.0) / denominator : 0.0;
}

namespace
{
double prewarped (double frequency, double sampleRate) noexcept
{
    return std::tan (juce::MathConstants<double>::pi * frequency / sampleRate);
}
} // namespace

SectionDesign SectionDesign::bell (double frequency, double gainDb, double q, double sampleRate) noexcept
{
    // Bilinear transform of (s² + s·A/Q + 1) / (s² + s/(A·Q) + 1) = 1 + m·s / (s² + k·s + 1), k = 1/(A·Q),
    // m = (A² - 1)/(A·Q): the cookbook peak, split into its input and a band-pass.
    const auto a = std::pow (10.0, gainDb / 40.0);
    const auto k = 1.0 / (a * q);
    const auto w = prewarped (frequency, sampleRate);
    const auto norm = 1.0 / (1.0 + k * w + w * w);

    SectionDesign design;
    design.b0 = w * norm;
    design.b1 = 0.0;
    design.b2 = -w * norm;
    design.a1 = 2.0 * (w * w - 1.0) * norm;
    design.a2 = (1.0 - k * w + w * w) * norm;
    design.dry = 1.0;
    design.wet = (a * a - 1.0) * k;
    return design;
}

SectionDesign SectionDesign::restingBell (const SectionDesign& bell) noexcept
{
    auto design = bell;
    design.b0 = design.b1 = design.b2 = 0.0;
    design.dry = 1.0;
    design.wet = 0.0;
    return design;
}

SectionDesign SectionDesign::firstOrderCut (bool isHighPass, double corner, double sampleRate) noexcept
{
    const auto k = prewarped (corner, sampleRate);
    const auto norm = 1.0 / (k + 1.0);

    SectionDesign design;
    design.b0 = (isHighPass ? 1.0 : k) * norm;
    design.b1 = (isHighPass ? -1.0 : k) * norm;
    design.a1 = (k - 1.0) * norm;
    design.dry = 0.0;
    design.wet = 1.0;
    return design;
}

SectionDesign SectionDesign::secondOrderCut (bool isHighPass, double corner, double q, double sampleRate) noexcept
{
    const auto k = prewarped (corner, sampleRate);
    SectionDesign design;
    design.dry = 0.0;
    design.wet = 1.0;

    if (isHighPass)
    {
        const auto g = 1.0 / (1.0 + k / q + k * k);
        design.b0 = g;
        design.b1 = -2.0 * g;
        design.b2 = g;
        design.a1 = 2.0 * g * (k * k - 1.0);
        design.a2 = g * (1.0 - k / q + k * k);
        return design;
    }

    const auto n = 1.0 / k;
    const auto g = 1.0 / (1.0 + n / q + n * n);
    design.b0 = g;
    design.b1 = 2.0 * g;
    design.b2 = g;
    design.a1 = 2.0 * g * (1.0 - n * n);
    design.a2 = g * (1.0 - n / q + n * n);
    return design;
}

SectionDesign SectionDesign::bypassed() const noexcept
{
    auto design = *this;
    design.dry = 1.0;
    design.wet = 0.0;
    return design;
}

SectionDesign SectionDesign::transparentLimit() const noexcept
{
    // (1 - 1/z)^n / (1 - 1/z)^n.
    const auto firstOrder = b2 == 0.0 && a2 == 0.0;

    SectionDesign design;
    design.b0 = 1.0;
    design.b1 = firstOrder ? -1.0 : -2.0;
    design.b2 = firstOrder ? 0.0 : 1.0;
    design.a1 = design.b1;
    design.a2 = design.b2;
    design.dry = 0.0;
    design.wet = 1.0;
    return design;
}
} // namespace talven
