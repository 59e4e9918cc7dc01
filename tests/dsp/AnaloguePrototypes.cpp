#include "dsp/AnaloguePrototypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace talven::test
{
double analogueBellDb (double centre, double gainDb, double q, double frequency)
{
    const auto a = std::pow (10.0, gainDb / 40.0), w = frequency / centre;
    const std::complex<double> numerator (1.0 - w * w, w * a / q), denominator (1.0 - w * w, w / (a * q));
    return 20.0 * std::log10 (std::abs (numerator / denominator));
}

double analogueCutDb (bool isHighPass, int slope, double corner, double frequency)
{
    const int orders[] { 1, 2, 4, 8 };
    const auto ratio = isHighPass ? corner / frequency : frequency / corner;
    return -10.0 * std::log10 (1.0 + std::pow (ratio, 2.0 * orders[slope]));
}

std::vector<double> probeFrequencies (double sampleRate, int count)
{
    std::vector<double> frequencies;
    const auto top = std::min (20000.0, 0.499 * sampleRate);

    for (int i = 0; i < count; ++i)
        frequencies.push_back (20.0 * std::pow (top / 20.0, (double) i / (count - 1)));

    return frequencies;
}

std::vector<BellCase> bellCases()
{
    std::vector<BellCase> cases;

    for (const auto frequency : { 50.0, 300.0, 1000.0, 3000.0, 6000.0, 8000.0, 10000.0, 12000.0 })
        for (const auto gainDb : { -18.0, -6.0, 6.0, 18.0 })
            for (const auto q : { 0.3, 0.7, 2.0, 10.0 })
                cases.push_back ({ frequency, gainDb, q });

    return cases;
}

std::vector<CutCase> cutCases()
{
    std::vector<CutCase> cases;

    // Across each corner's range: the high-pass's reaches 1 kHz, the low-pass's starts there.
    for (int slope = 0; slope < 4; ++slope)
    {
        for (const auto corner : { 30.0, 300.0, 1000.0 })
            cases.push_back ({ true, slope, corner });

        for (const auto corner : { 1000.0, 2000.0, 6000.0, 9000.0, 12000.0 })
            cases.push_back ({ false, slope, corner });
    }

    return cases;
}

namespace
{
/** The figures: 0.25 dB below 0.7 × Nyquist and 1 dB up to 20 kHz at 44.1 and 48 kHz, 0.1 dB up to 20 kHz
    at 96 kHz. */
Limits figures (double sampleRate)
{
    return sampleRate < 90000.0 ? Limits { 0.25, 1.0 } : Limits { 0.1, 0.1 };
}
} // namespace

// Where one second-order section cannot reach the figures, what it reaches instead. The low-pass sections'
// stopband falls towards Nyquist faster than a two-pole section's can; at 96 kHz, broad bells high up
// keep some of their width beyond the band a two-pole section can shape.
Limits limitsFor (const CutCase& c, double sampleRate)
{
    if (c.isHighPass)
        return figures (sampleRate);

    return sampleRate < 90000.0 ? Limits { 0.8, 1.25 } : Limits { 0.25, 0.25 };
}

Limits limitsFor (const BellCase& c, double sampleRate)
{
    return sampleRate > 90000.0 && c.frequency >= 6000.0 && c.q <= 0.7 ? Limits { 0.16, 0.16 } : figures (sampleRate);
}

void expectWithin (const Deviation& deviation, const Limits& limits, const std::string& what)
{
    EXPECT_LE (deviation.belowSevenTenths, limits.belowSevenTenths) << what;
    EXPECT_LE (deviation.upTo20k, limits.upTo20k) << what << ", worst at " << deviation.worstFrequency << " Hz";
}

std::string describe (const BellCase& c, double sampleRate)
{
    return "bell " + std::to_string (c.frequency) + " Hz " + std::to_string (c.gainDb) + " dB Q " + std::to_string (c.q)
           + " at " + std::to_string (sampleRate) + " Hz";
}

std::string describe (const CutCase& c, double sampleRate)
{
    return std::string (c.isHighPass ? "high-pass" : "low-pass") + " slope " + std::to_string (c.slope) + " at "
           + std::to_string (c.corner) + " Hz, " + std::to_string (sampleRate) + " Hz";
}
} // namespace talven::test
