#pragma once

#include <array>

/** One band's snapshot: a bell filter at frequency (Hz) with gainDb and q, applied only when enabled. */
struct BandSettings
{
    float frequency = 1000.0f;
    float gainDb = 0.0f;
    float q = 1.0f;
    bool enabled = true;

    bool operator== (const BandSettings& other) const noexcept;
    bool operator!= (const BandSettings& other) const noexcept { return ! operator== (other); }
};

/** The filter parameters taken once per block. Floats compare exactly, so any movement counts as a change.
    A default-constructed record holds the parameters' defaults.

    Slopes: 0 = 6, 1 = 12, 2 = 24, 3 = 48 dB per octave.
*/
struct EqSettings
{
    static constexpr int numBands = 3;

    std::array<BandSettings, numBands> bands { { { 120.0f, 0.0f, 1.0f, true },
                                                 { 1000.0f, 0.0f, 1.0f, true },
                                                 { 5000.0f, 0.0f, 1.0f, true } } };
    float highPassFrequency = 20.0f;
    int highPassSlope = 1;
    bool highPassEnabled = false;
    float lowPassFrequency = 22000.0f;
    int lowPassSlope = 1;
    bool lowPassEnabled = false;
    float outputGainDb = 0.0f;

    bool operator== (const EqSettings& other) const noexcept;
    bool operator!= (const EqSettings& other) const noexcept { return ! operator== (other); }
};
