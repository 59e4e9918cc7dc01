#pragma once

#include "dsp/EqSettings.h"

#include <vector>

namespace talven::test
{
/** The equaliser's chain built independently of the engine: each stage is its analogue prototype (Butterworth
    cut sections from their pole positions, the bell as a cookbook peak) carried through a generic bilinear
    transform, run in transposed direct form II with long double arithmetic. Settings are static: a new
    EqSettings needs a new chain. Also serves as a measuring filter (see highPassMeter).
*/
class ReferenceChain
{
public:
    ReferenceChain (const EqSettings& settings, double sampleRate);

    /** An eighth-order Butterworth high-pass at cornerHz alone: isolates what a signal carries above it. */
    static ReferenceChain highPassMeter (double cornerHz, double sampleRate);

    double process (double input) noexcept;
    void process (std::vector<double>& samples) noexcept;

    /** |H| of the whole chain in dB at a frequency. */
    double magnitudeDbAt (double frequency) const;

private:
    struct Section
    {
        long double b[3] {}, a[3] {};
        long double s1 = 0, s2 = 0;
    };

    explicit ReferenceChain (double sampleRate);
    /** Appends (B2 s² + B1 s + B0) / (A2 s² + A1 s + A0), s normalised to the corner, through the bilinear transform. */
    void addAnalogueSection (double corner, const long double (&numerator)[3], const long double (&denominator)[3]);
    void addButterworth (bool isHighPass, int order, double corner);
    void addBell (const BandSettings& band);

    double sampleRate;
    long double gain = 1;
    std::vector<Section> sections;
};
} // namespace talven::test
