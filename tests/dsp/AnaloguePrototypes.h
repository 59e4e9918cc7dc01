#pragma once

#include <string>
#include <vector>

namespace talven::test
{
/** The analogue bell at a frequency, in dB. */
double analogueBellDb (double centre, double gainDb, double q, double frequency);

/** The analogue Butterworth cut of the slope's order at a frequency, in dB. */
double analogueCutDb (bool isHighPass, int slope, double corner, double frequency);

/** The largest differences from the prototype below 0.7 × Nyquist and up to 20 kHz, where the prototype
    passes more than -60 dB (deeper, a sine through the float audio path no longer measures it). */
struct Deviation
{
    double belowSevenTenths = 0.0, upTo20k = 0.0;
    double worstFrequency = 0.0;

    void add (double frequency, double sampleRate, double heardDb, double prototypeDb)
    {
        if (prototypeDb < -60.0 || frequency > 20000.0)
            return;

        const auto error = std::abs (heardDb - prototypeDb);

        if (frequency < 0.35 * sampleRate)
            belowSevenTenths = std::max (belowSevenTenths, error);

        if (error > upTo20k)
            worstFrequency = frequency;

        upTo20k = std::max (upTo20k, error);
    }

    void add (const Deviation& other)
    {
        belowSevenTenths = std::max (belowSevenTenths, other.belowSevenTenths);
        upTo20k = std::max (upTo20k, other.upTo20k);
    }
};

/** Frequencies from 20 Hz to 20 kHz (or just below Nyquist), evenly on a log scale. */
std::vector<double> probeFrequencies (double sampleRate, int count);

struct BellCase
{
    double frequency, gainDb, q;
};

struct CutCase
{
    bool isHighPass;
    int slope;
    double corner;
};

/** Bells up to 12 kHz at the extremes of gain and Q. */
std::vector<BellCase> bellCases();

/** Corners across each cut's range: the high-pass's reaches 1 kHz, the low-pass's starts there. */
std::vector<CutCase> cutCases();

struct Limits
{
    double belowSevenTenths, upTo20k;
};

/** How close the matched designs come to their prototypes: 0.25 dB below 0.7 × Nyquist and 1 dB up to
    20 kHz at 44.1 and 48 kHz, 0.1 dB up to 20 kHz at 96 kHz, except where one second-order section
    cannot reach that. */
Limits limitsFor (const CutCase& c, double sampleRate);
Limits limitsFor (const BellCase& c, double sampleRate);

void expectWithin (const Deviation& deviation, const Limits& limits, const std::string& what);

std::string describe (const BellCase& c, double sampleRate);
std::string describe (const CutCase& c, double sampleRate);

inline constexpr double analogueSampleRates[] { 44100.0, 48000.0, 96000.0 };
} // namespace talven::test
