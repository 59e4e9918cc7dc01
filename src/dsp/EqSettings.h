#pragma once

#include <algorithm>
#include <array>

namespace talven
{
/** One band's snapshot: a bell filter at frequency (Hz) with gainDb and q, applied only when enabled. */
struct BandSettings
{
    float frequency {};
    float gainDb {};
    float q {};
    bool enabled {};

    bool operator== (const BandSettings& other) const noexcept;
    bool operator!= (const BandSettings& other) const noexcept { return ! operator== (other); }
};

/** The filter parameters taken once per block. Floats compare exactly, so any movement counts as a change.
    A default-constructed record is all zeros, a blank to fill in: the processor reads one from its
    parameters, and the parameters' defaults come as a whole record from the parameter table.

    Slopes: 0 = 6, 1 = 12, 2 = 24, 3 = 48 dB per octave (slopeOrders).
*/
struct EqSettings
{
    static constexpr int numBands = 3;

    /** The cut filters' orders by slope choice; each order is 6 dB per octave. */
    static constexpr std::array<int, 4> slopeOrders { 1, 2, 4, 8 };

    /** The order of a slope choice, the choice clamped to the ones there are. */
    static constexpr int slopeOrder (int slope) noexcept
    {
        return slopeOrders[(size_t) std::clamp (slope, 0, (int) slopeOrders.size() - 1)];
    }

    std::array<BandSettings, numBands> bands {};
    float highPassFrequency {};
    int highPassSlope {};
    bool highPassEnabled {};
    float lowPassFrequency {};
    int lowPassSlope {};
    bool lowPassEnabled {};
    float outputGainDb {};
    /** Bells and cuts matched to their analogue prototypes instead of through the bilinear transform. */
    bool analogMatched {};

    bool operator== (const EqSettings& other) const noexcept;
    bool operator!= (const EqSettings& other) const noexcept { return ! operator== (other); }
};
} // namespace talven
