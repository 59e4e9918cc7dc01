#pragma once

#include "dsp/EqSettings.h"

#include <array>
#include <vector>

namespace talven::test
{
/** The chain as an ideal automation would drive it: every section redesigned from the settings at every
    sample, with no smoothing at all. Written apart from the engine: Butterworth cuts from their pole angles
    (a true one-pole for 6 dB/oct), cookbook bells, all as trapezoidal state-variable filters in double
    precision, whose states keep their meaning while the coefficients move. One channel.
*/
class IdealChain
{
public:
    explicit IdealChain (double sampleRate);

    double process (double input, const EqSettings& settings) noexcept;

private:
    struct Filter
    {
        double s1 = 0.0, s2 = 0.0;

        /** Runs the two-pole filter at tuning g and damping k; returns { high, band, low }. */
        std::array<double, 3> twoPole (double x, double g, double k) noexcept;
        /** Runs a one-pole at tuning g; returns its low-pass output. */
        double onePole (double x, double g) noexcept;
    };

    double cut (double x, bool isHighPass, double corner, int slope, std::array<Filter, 4>& filters) noexcept;

    double sampleRate;
    std::array<Filter, 4> highPass, lowPass;
    std::array<Filter, EqSettings::numBands> bands;
};
} // namespace talven::test
