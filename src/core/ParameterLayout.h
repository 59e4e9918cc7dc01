#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ParameterSpec.h"
#include "dsp/EqSettings.h"

#include <array>

namespace talven
{
constexpr int numBands = EqSettings::numBands;

/** The suffixes of a band's four parameter IDs. */
namespace BandSuffix
{
constexpr const char* frequency = "_freq";
constexpr const char* gain = "_gain";
constexpr const char* q = "_q";
constexpr const char* enable = "_enable";
} // namespace BandSuffix

/** Builds a band parameter's ID: "band" + band number (from 1) + one of the BandSuffix texts. */
juce::String bandParameterId (int bandNumber, const juce::String& suffix);

/** Host order of the parameters: the bands' four each, then the cut filters, the output gain and the
    analyser switch. These indices never change once released. */
namespace ParamIndex
{
constexpr int bandFreq (int band)
{
    return (band - 1) * 4;
}
constexpr int bandGain (int band)
{
    return (band - 1) * 4 + 1;
}
constexpr int bandQ (int band)
{
    return (band - 1) * 4 + 2;
}
constexpr int bandEnable (int band)
{
    return (band - 1) * 4 + 3;
}
constexpr int hpfFreq = bandFreq (numBands + 1), hpfSlope = hpfFreq + 1, hpfEnable = hpfFreq + 2;
constexpr int lpfFreq = hpfFreq + 3, lpfSlope = hpfFreq + 4, lpfEnable = hpfFreq + 5;
constexpr int outputGain = hpfFreq + 6, analyzerEnable = hpfFreq + 7;

/** A cut filter's three parameters. */
struct CutFilter
{
    int frequency, slope, enable;
};
constexpr CutFilter highPass { hpfFreq, hpfSlope, hpfEnable };
constexpr CutFilter lowPass { lpfFreq, lpfSlope, lpfEnable };
} // namespace ParamIndex

constexpr int numParameters = ParamIndex::analyzerEnable + 1;

/** The parameter table in host order: the one description of every parameter. */
const std::array<ParameterSpec, numParameters>& parameterSpecs();

/** The table's row for the ID (exact match), or nullptr. */
const ParameterSpec* findParameterSpec (const juce::String& id);

/** The parameter IDs in host order. */
const std::array<juce::String, numParameters>& parameterIds();

/** The ID of the parameter at a host index (a ParamIndex value). */
const juce::String& parameterId (int index);

/** The slope choices shared by both cut filters and the editor's slope selectors. */
const juce::StringArray& slopeChoices();

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

//==============================================================================
/** Calls visit (host index, field) for each field of the settings record with the index of the parameter it
    is taken from, in host order: the one place that pairs the record's fields with the parameters. */
template <typename Settings, typename Visit>
void forEachSettingsParameter (Settings& settings, Visit&& visit)
{
    for (int band = 1; band <= numBands; ++band)
    {
        auto& bandSettings = settings.bands[(size_t) (band - 1)];
        visit (ParamIndex::bandFreq (band), bandSettings.frequency);
        visit (ParamIndex::bandGain (band), bandSettings.gainDb);
        visit (ParamIndex::bandQ (band), bandSettings.q);
        visit (ParamIndex::bandEnable (band), bandSettings.enabled);
    }

    visit (ParamIndex::hpfFreq, settings.highPassFrequency);
    visit (ParamIndex::hpfSlope, settings.highPassSlope);
    visit (ParamIndex::hpfEnable, settings.highPassEnabled);
    visit (ParamIndex::lpfFreq, settings.lowPassFrequency);
    visit (ParamIndex::lpfSlope, settings.lowPassSlope);
    visit (ParamIndex::lpfEnable, settings.lowPassEnabled);
    visit (ParamIndex::outputGain, settings.outputGainDb);
}

/** A settings field from its parameter's plain value: a switch is on above 0.5, a slope is the whole index. */
inline void setFromPlainValue (float& field, float value) noexcept
{
    field = value;
}
inline void setFromPlainValue (int& field, float value) noexcept
{
    field = (int) value;
}
inline void setFromPlainValue (bool& field, float value) noexcept
{
    field = value > 0.5f;
}

/** The settings record of the plain values plainValueOf (host index) gives; allocates nothing. */
template <typename PlainValueOf>
EqSettings eqSettingsFrom (PlainValueOf&& plainValueOf) noexcept
{
    EqSettings settings;
    forEachSettingsParameter (settings,
                              [&] (int index, auto& field) { setFromPlainValue (field, plainValueOf (index)); });
    return settings;
}

/** The settings record with every parameter at its default. */
const EqSettings& defaultEqSettings();
} // namespace talven
