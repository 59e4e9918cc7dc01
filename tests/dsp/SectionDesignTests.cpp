#include "dsp/SectionDesign.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace talven
{
TEST (SectionDesign, TuningIsTanOfPiTimesTheFrequencyToTheLastFewBits)
{
    // tan (pi f / fs) in long double from the exact ratio: the tuning must hold to it from the lowest corner up
    // to just below Nyquist, where tan grows steep and an argument rounded before the tan would lose digits.
    const auto pi = juce::MathConstants<long double>::pi;
    const double sampleRates[] { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 768000.0 };

    for (const auto sampleRate : sampleRates)
    {
        auto worst = 0.0;
        auto worstAt = 0.0;

        for (int i = 0; i <= 20000; ++i)
        {
            const auto frequency = 20.0 * std::pow (0.4999 * sampleRate / 20.0, i / 20000.0);
            const auto exact = std::tan (pi * (long double) frequency / (long double) sampleRate);
            const auto error = (double) std::abs ((SectionDesign::tuning (frequency, sampleRate) - exact) / exact);

            if (error > worst)
            {
                worst = error;
                worstAt = frequency;
            }
        }

        EXPECT_LE (worst, 4.0 * 0x1p-52) << sampleRate << " Hz, at " << worstAt << " Hz";
    }

    EXPECT_EQ (SectionDesign::tuning (0.0, 48000.0), 0.0);
    EXPECT_NEAR (SectionDesign::tuning (12000.0, 48000.0), 1.0, 0x1p-52);
}
} // namespace talven
