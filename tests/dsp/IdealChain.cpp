/*
 * Models the EQ chain sample by sample in double precision with trapezoidal zero-delay-feedback
 * filters: the high-pass cut, each enabled bell, the low-pass cut, then the output gain. Each
 * Filter keeps its integrator states s1 and s2 between calls, while the settings are read on every
 * call and may change from one sample to the next. Corners pass through EqEngine::limitFrequency
 * as in the engine.
 */
#include "dsp/IdealChain.h"

#include "dsp/EqEngine.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace talven::test
{
namespace
{
double tuningOf (double frequency, double sampleRate)
{
    // Prewarped integrator gain: a frequency of a quarter of the rate gives g = 1.
    return std::tan (juce::MathConstants<double>::pi * frequency / sampleRate);
}
} // namespace

IdealChain::IdealChain (double rate)
    : sampleRate (rate)
{}

std::array<double, 3> IdealChain::Filter::twoPole (double x, double g, double k) noexcept
{
    // Solves the zero-delay feedback loop for the high-pass output, then integrates to band and
    // low; each state update equals twice the new output minus the old state.
    const auto high = (x - (k + g) * s1 - s2) / (1.0 + g * (k + g));
    const auto band = g * high + s1;
    const auto low = g * band + s2;
    s1 = g * high + band;
    s2 = g * band + low;
    return { high, band, low };
}

double IdealChain::Filter::onePole (double x, double g) noexcept
{
    // Same trapezoidal step for one integrator; the new state is 2·low minus the old one.
    const auto v = (x - s1) * g / (1.0 + g);
    const auto low = v + s1;
    s1 = low + v;
    return low;
}

double IdealChain::cut (double x, bool isHighPass, double corner, int slope, std::array<Filter, 4>& filters) noexcept
{
    const auto order = EqSettings::slopeOrder (slope);
    const auto g = tuningOf (EqEngine::limitFrequency (corner, sampleRate), sampleRate);

    if (order == 1)
    {
        const auto low = filters[0].onePole (x, g);
        return isHighPass ? x - low : low;
    }

    for (int section = 0; section < order / 2; ++section)
    {
        // Butterworth damping per section: order 2 gives k = √2; order 4 gives about 1.848 and
        // 0.765.
        const auto k = 2.0 * std::cos ((2 * section + 1) * juce::MathConstants<double>::pi / (2 * order));
        const auto outputs = filters[(size_t) section].twoPole (x, g, k);
        x = isHighPass ? outputs[0] : outputs[2];
    }

    return x;
}

double IdealChain::process (double x, const EqSettings& settings) noexcept
{
    if (settings.highPassEnabled)
        x = cut (x, true, settings.highPassFrequency, settings.highPassSlope, highPass);

    for (size_t b = 0; b < bands.size(); ++b)
    {
        const auto& band = settings.bands[b];

        if (! band.enabled)
            continue;

        const auto a = std::pow (10.0, band.gainDb / 40.0);
        const auto k = 1.0 / (a * band.q);
        // At the centre the band output is x / k, so the stage gives x + (a² - 1)·x = a²·x, the
        // bell's full gain of 10^(gainDb/20).
        x += k * (a * a - 1.0)
             * bands[b].twoPole (x, tuningOf (EqEngine::limitFrequency (band.frequency, sampleRate), sampleRate), k)[1];
    }

    if (settings.lowPassEnabled)
        x = cut (x, false, settings.lowPassFrequency, settings.lowPassSlope, lowPass);

    return x * std::pow (10.0, settings.outputGainDb / 20.0);
}
} // namespace talven::test
