#include "dsp/SectionDesign.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace talven
{
bool SectionDesign::operator== (const SectionDesign& other) const noexcept
{
    return g == other.g && k == other.k && inputMix == other.inputMix && bandMix == other.bandMix
        && lowMix == other.lowMix;
}

double SectionDesign::powerAt (double phi) const noexcept
{
    if (isIdentity())
        return 1.0;

    // The prototype at s = jw with w² = tan²(pi f / fs) / g² = phi / ((1 - phi) g²), numerator and
    // denominator multiplied by g⁴ (1 - phi)² so that nothing divides by zero at DC or Nyquist.
    const auto gg = g * g, rest = gg * (1.0 - phi), cross = gg * phi * (1.0 - phi);
    const auto first = inputMix * k + bandMix;
    const auto numerator = juce::square ((inputMix + lowMix) * rest - inputMix * phi) + first * first * cross;
    const auto denominator = juce::square (rest - phi) + k * k * cross;
    return denominator > 0.0 ? numerator / denominator : 0.0;
}

double SectionDesign::tuning (double frequency, double sampleRate) noexcept
{
    return std::tan (juce::MathConstants<double>::pi * frequency / sampleRate);
}

SectionDesign SectionDesign::bell (double frequency, double gainDb, double q, double sampleRate) noexcept
{
    // (s² + s·A/Q + 1) / (s² + s/(A·Q) + 1) = 1 + (A² - 1)·k·s / (s² + k·s + 1) with k = 1/(A·Q).
    // A = 10^(gain / 40), through the cheaper exp2.
    constexpr auto log2Of10 = 3.32192809488736234787;
    const auto a = std::exp2 (gainDb * (log2Of10 / 40.0));
    const auto k = 1.0 / (a * q);
    return { tuning (frequency, sampleRate), k, 1.0, (a * a - 1.0) * k, 0.0 };
}

SectionDesign SectionDesign::firstOrderCut (bool isHighPass, double corner, double sampleRate) noexcept
{
    // s/(s + 1) = (s² + s)/(s + 1)² and 1/(s + 1) = (s + 1)/(s + 1)².
    const auto g = tuning (corner, sampleRate);
    return isHighPass ? SectionDesign { g, 2.0, 1.0, -1.0, -1.0 } : SectionDesign { g, 2.0, 0.0, 1.0, 1.0 };
}

SectionDesign SectionDesign::secondOrderCut (bool isHighPass, double corner, double q, double sampleRate) noexcept
{
    // The high-pass output is x - k·band - low.
    const auto g = tuning (corner, sampleRate);
    const auto k = 1.0 / q;
    return isHighPass ? SectionDesign { g, k, 1.0, -k, -1.0 } : SectionDesign { g, k, 0.0, 0.0, 1.0 };
}

SectionDesign SectionDesign::between (const SectionDesign& a, const SectionDesign& b, double t) noexcept
{
    if (t >= 1.0)
        return b;

    const auto mix = [t] (double from, double to) { return from + t * (to - from); };
    return { mix (a.g, b.g), mix (a.k, b.k), mix (a.inputMix, b.inputMix), mix (a.bandMix, b.bandMix), mix (a.lowMix, b.lowMix) };
}
} // namespace talven
