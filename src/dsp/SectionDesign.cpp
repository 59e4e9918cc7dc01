#include "dsp/SectionDesign.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace talven
{
namespace
{
using Complex = std::complex<double>;

/** e^z - 1, exact near z = 0 where a pole sits close to DC. */
Complex expMinusOne (Complex z) noexcept
{
    const auto halfSine = std::sin (0.5 * z.imag());
    return { std::expm1 (z.real()) * std::cos (z.imag()) - 2.0 * halfSine * halfSine,
             std::exp (z.real()) * std::sin (z.imag()) };
}

/** The roots of s² + k·s + 1, the smaller real one taken without cancellation. */
std::array<Complex, 2> prototypePoles (double k) noexcept
{
    const auto zeta = 0.5 * k;

    if (zeta < 1.0)
    {
        const auto imaginary = std::sqrt (1.0 - zeta * zeta);
        return { Complex { -zeta, imaginary }, Complex { -zeta, -imaginary } };
    }

    const auto far = zeta + std::sqrt (zeta * zeta - 1.0);
    return { Complex { -1.0 / far, 0.0 }, Complex { -far, 0.0 } };
}

/** |1 - p1 e^(-jw)| · |1 - p2 e^(-jw)| for digital poles e^(poles · theta): the digital denominator's magnitude. */
double denominatorMagnitude (const std::array<Complex, 2>& poles, double theta, double w) noexcept
{
    const Complex turn { 0.0, -w };
    return std::abs (expMinusOne (poles[0] * theta + turn) * expMinusOne (poles[1] * theta + turn));
}
} // namespace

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

SectionDesign SectionDesign::analogueMatched() const noexcept
{
    if (isIdentity() || g <= 0.0)
        return *this;

    // A cut bell is the reciprocal of the boost with its poles and zeros swapped; matched as that boost, it
    // keeps the depth and width of its notch, which a fit of its own magnitude loses near Nyquist.
    if (inputMix == 1.0 && lowMix == 0.0 && bandMix < 0.0)
        return SectionDesign { g, k + bandMix, 1.0, -bandMix, 0.0 }.analogueMatched().reciprocal();

    // The prototype (n2·s² + n1·s + n0) / (s² + k·s + 1), s normalised to the tuned frequency, which lies at
    // theta radians per sample.
    const auto n0 = inputMix + lowMix, n1 = inputMix * k + bandMix, n2 = inputMix;
    const auto prototypePower = [&] (double w) {
        const auto ww = w * w;
        return (juce::square (n0 - n2 * ww) + n1 * n1 * ww) / (juce::square (1.0 - ww) + k * k * ww);
    };

    const auto pi = juce::MathConstants<double>::pi;
    const auto theta = 2.0 * std::atan (g);
    const auto poles = prototypePoles (k);

    // The digital denominator 1 + a1/z + a2/z² at DC and at Nyquist. Its poles give the state-variable
    // filter's own tuning and damping: g² = D(DC) / D(Nyquist), k = 2·(1 - a2) / (g·D(Nyquist)).
    const auto atDc = denominatorMagnitude (poles, theta, 0.0);
    const auto atNyquist = denominatorMagnitude (poles, theta, pi);
    const auto newG = std::sqrt (atDc / atNyquist);
    const auto newK = -2.0 * std::expm1 (-k * theta) / (newG * atNyquist);

    // The numerator's power |N|² = B0·c + B1·s + B2·4·c·s (c = cos², s = sin² of half the frequency) must
    // equal the prototype's power times |D|²: exactly at DC and at the tuned frequency, and for the rest, B1,
    // as closely as least squares of the relative error get over the band up to 0.91 × Nyquist.
    const auto targetAt = [&] (double w) {
        return prototypePower (w / theta) * juce::square (denominatorMagnitude (poles, theta, w));
    };
    const auto b0 = juce::square (atDc * n0);
    const auto centreCos = juce::square (std::cos (0.5 * theta)), centreSin = juce::square (std::sin (0.5 * theta));
    const auto centreBoth = 4.0 * centreCos * centreSin;
    const auto atCentre = targetAt (theta);
    constexpr int numPoints = 48;
    const auto lowest = std::min (theta / 8.0, 0.5), highest = 0.91 * pi;
    auto weighted = 0.0, norm = 0.0;

    for (int i = 0; i < numPoints; ++i)
    {
        const auto w = lowest * std::pow (highest / lowest, (double) i / (numPoints - 1));
        const auto c = juce::square (std::cos (0.5 * w)), s = juce::square (std::sin (0.5 * w)), both = 4.0 * c * s;
        const auto target = targetAt (w);
        // |N|² = b0·(c - both·cc/cb) + B1·(s - both·cs/cb) + both·atCentre/cb, with the centre met exactly.
        const auto slope = s - both * centreSin / centreBoth;
        const auto rest = target - b0 * (c - both * centreCos / centreBoth) - both * atCentre / centreBoth;
        weighted += slope * rest / (target * target);
        norm += slope * slope / (target * target);
    }

    const auto b1 = std::max (weighted / norm, 0.0);
    const auto b2 = (atCentre - b0 * centreCos - b1 * centreSin) / centreBoth;

    // N = n_0 + n_1/z + n_2/z² with N(1) = √B0, N(-1) = √B1 and n_0 - n_2 = √(W² + B2), W = (√B0 + √B1) / 2;
    // below zero no real numerator exists, and zero is the nearest that does.
    const auto rootB0 = std::sqrt (b0), rootB1 = std::sqrt (b1);
    const auto w = 0.5 * (rootB0 + rootB1);
    const auto difference = std::sqrt (std::max (w * w + b2, 0.0));

    // Written on the filter's own outputs: the input carries the Nyquist gain, input plus low the DC gain.
    const auto gainAtNyquist = rootB1 / atNyquist;
    return { newG, newK, gainAtNyquist, 2.0 * difference / (newG * atNyquist) - gainAtNyquist * newK,
             std::abs (n0) - gainAtNyquist };
}

SectionDesign SectionDesign::reciprocal() const noexcept
{
    // Numerator and denominator swapped: the old numerator's gains at DC (input plus low) and Nyquist (input)
    // and its first-order term give the new poles; the old poles' give the new numerator.
    const auto dcGain = inputMix + lowMix;
    const auto newG = g * std::sqrt (dcGain / inputMix);
    const auto newK = (inputMix * k + bandMix) * g / (newG * inputMix);
    const auto newInput = 1.0 / inputMix;
    return { newG, newK, newInput, k * g / (newG * inputMix) - newInput * newK, 1.0 / dcGain - newInput };
}

double SectionDesign::tuning (double frequency, double sampleRate) noexcept
{
    // tan (pi x) for x = frequency / sampleRate in [0, 1/2), from Lambert's continued fraction for tan taken to
    // eight levels: x·P(x²) / Q(x²), within 1e-18 of tan up to pi/4. Above a quarter of the sample rate it is
    // 1 / tan (pi (1/2 - x)), with 1/2 - x taken exactly from the frequencies, so the tuning stays exact to a
    // few units in the last place where it grows steep near Nyquist. Plain arithmetic, about three times as
    // fast as the library's tan (a moving band redesigns at every control step), and the same on every
    // platform.
    const auto folded = frequency > 0.25 * sampleRate;
    const auto x = juce::MathConstants<double>::pi * (folded ? 0.5 * sampleRate - frequency : frequency) / sampleRate;
    const auto z = x * x;
    const auto p = x * (1.0 + z * (-7.0 / 51.0 + z * (1.0 / 255.0 + z * (-2.0 / 69615.0 + z * (1.0 / 34459425.0)))));
    const auto q = 1.0 + z * (-8.0 / 17.0 + z * (7.0 / 255.0 + z * (-4.0 / 9945.0 + z * (1.0 / 765765.0))));
    return folded ? q / p : p / q;
}

SectionDesign SectionDesign::bell (double frequency, double gainDb, double q, double sampleRate) noexcept
{
    return bellAtTuning (tuning (frequency, sampleRate), gainDb, q);
}

SectionDesign SectionDesign::bellAtTuning (double g, double gainDb, double q) noexcept
{
    // (s² + s·A/Q + 1) / (s² + s/(A·Q) + 1) = 1 + (A² - 1)·k·s / (s² + k·s + 1) with k = 1/(A·Q).
    // A = 10^(gain / 40), through the cheaper exp2.
    constexpr auto log2Of10 = 3.32192809488736234787;
    const auto a = std::exp2 (gainDb * (log2Of10 / 40.0));
    const auto k = 1.0 / (a * q);
    return { g, k, 1.0, (a * a - 1.0) * k, 0.0 };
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
    return { mix (a.g, b.g), mix (a.k, b.k), mix (a.inputMix, b.inputMix), mix (a.bandMix, b.bandMix),
             mix (a.lowMix, b.lowMix) };
}
} // namespace talven
