#include "core/ParameterLayout.h"

#include "core/NumberParameter.h"
#include "core/SnappedBool.h"
#include "core/SnappedChoice.h"

#include <cmath>

namespace talven
{
juce::String bandParameterId (int bandNumber, const juce::String& suffix)
{
    return "band" + juce::String (bandNumber) + suffix;
}

const std::array<juce::String, numParameters>& parameterIds()
{
    static const std::array<juce::String, numParameters> ids = []
    {
        std::array<juce::String, numParameters> result;

        for (int band = 1; band <= numBands; ++band)
        {
            result[(size_t) ParamIndex::bandFreq (band)]   = bandParameterId (band, "_freq");
            result[(size_t) ParamIndex::bandGain (band)]   = bandParameterId (band, "_gain");
            result[(size_t) ParamIndex::bandQ (band)]      = bandParameterId (band, "_q");
            result[(size_t) ParamIndex::bandEnable (band)] = bandParameterId (band, "_enable");
        }

        result[ParamIndex::hpfFreq]        = "hpf_freq";
        result[ParamIndex::hpfSlope]       = "hpf_slope";
        result[ParamIndex::hpfEnable]      = "hpf_enable";
        result[ParamIndex::lpfFreq]        = "lpf_freq";
        result[ParamIndex::lpfSlope]       = "lpf_slope";
        result[ParamIndex::lpfEnable]      = "lpf_enable";
        result[ParamIndex::outputGain]     = "output_gain";
        result[ParamIndex::analyzerEnable] = "analyzer_enable";
        return result;
    }();

    return ids;
}

const juce::StringArray& slopeChoices()
{
    static const juce::StringArray choices { "6 dB/oct", "12 dB/oct", "24 dB/oct", "48 dB/oct" };
    return choices;
}

juce::String frequencyText (float hertz)
{
    if (hertz >= 1000.0f)
        return juce::String (hertz / 1000.0f, 1) + " kHz";

    // nearbyint rounds halves to even in the default rounding mode.
    return juce::String ((int) std::nearbyint (hertz)) + " Hz";
}

juce::String gainText (float decibels)
{
    return juce::String (decibels, 1) + " dB";
}

juce::String qText (float q)
{
    return juce::String (q, 2);
}

namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

    juce::NormalisableRange<float> rangeWithCentre (float min, float max, float centre)
    {
        juce::NormalisableRange<float> range (min, max);
        range.setSkewForCentre (centre);
        return range;
    }

    void addNumber (Layout& layout, int index, const juce::String& name,
                    juce::NormalisableRange<float> range, float defaultValue, ParameterUnit unit)
    {
        layout.add (std::make_unique<NumberParameter> (juce::ParameterID { parameterIds()[(size_t) index], 1 },
                                                       name, range, defaultValue, unit));
    }

    void addBool (Layout& layout, int index, const juce::String& name, bool defaultValue)
    {
        layout.add (std::make_unique<SnappedBool> (juce::ParameterID { parameterIds()[(size_t) index], 1 },
                                                   name, defaultValue));
    }

    void addSlope (Layout& layout, int index, const juce::String& name)
    {
        layout.add (std::make_unique<SnappedChoice> (juce::ParameterID { parameterIds()[(size_t) index], 1 },
                                                     name, slopeChoices(), 1));
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    constexpr float defaultBandFrequencies[numBands] { 120.0f, 1000.0f, 5000.0f };

    for (int band = 1; band <= numBands; ++band)
    {
        const auto prefix = "Band " + juce::String (band);
        addNumber (layout, ParamIndex::bandFreq (band), prefix + " Freq", rangeWithCentre (20.0f, 20000.0f, 1000.0f),
                   defaultBandFrequencies[band - 1], ParameterUnit::hertz);
        addNumber (layout, ParamIndex::bandGain (band), prefix + " Gain", { -18.0f, 18.0f, 0.01f }, 0.0f,
                   ParameterUnit::decibels);
        addNumber (layout, ParamIndex::bandQ (band), prefix + " Q", rangeWithCentre (0.3f, 10.0f, 1.0f), 1.0f,
                   ParameterUnit::none);
        addBool (layout, ParamIndex::bandEnable (band), prefix + " Enable", true);
    }

    addNumber (layout, ParamIndex::hpfFreq, "HPF Freq", rangeWithCentre (20.0f, 1000.0f, 200.0f), 20.0f,
               ParameterUnit::hertz);
    addSlope (layout, ParamIndex::hpfSlope, "HPF Slope");
    addBool (layout, ParamIndex::hpfEnable, "HPF Enable", false);
    addNumber (layout, ParamIndex::lpfFreq, "LPF Freq", rangeWithCentre (1000.0f, 22000.0f, 6000.0f), 22000.0f,
               ParameterUnit::hertz);
    addSlope (layout, ParamIndex::lpfSlope, "LPF Slope");
    addBool (layout, ParamIndex::lpfEnable, "LPF Enable", false);
    addNumber (layout, ParamIndex::outputGain, "Output Gain", { -24.0f, 24.0f, 0.01f }, 0.0f, ParameterUnit::decibels);
    addBool (layout, ParamIndex::analyzerEnable, "Analyzer", true);
    return layout;
}
} // namespace talven
