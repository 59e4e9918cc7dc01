/*
 * Exact field-by-field equality for the per-block filter snapshots, so any change to a band, a cut
 * filter, the output gain or the matching choice makes two records unequal.
 */
#include "dsp/EqSettings.h"

namespace talven
{
bool BandSettings::operator== (const BandSettings& other) const noexcept
{
    return frequency == other.frequency && gainDb == other.gainDb && q == other.q && enabled == other.enabled;
}

bool EqSettings::operator== (const EqSettings& other) const noexcept
{
    // The bands compare element by element in order, through BandSettings' operator==.
    return bands == other.bands && highPassFrequency == other.highPassFrequency && highPassSlope == other.highPassSlope
           && highPassEnabled == other.highPassEnabled && lowPassFrequency == other.lowPassFrequency
           && lowPassSlope == other.lowPassSlope && lowPassEnabled == other.lowPassEnabled
           && outputGainDb == other.outputGainDb && analogMatched == other.analogMatched;
}
} // namespace talven
