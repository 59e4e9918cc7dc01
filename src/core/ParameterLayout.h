#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace talven
{
constexpr int numBands = 3;
constexpr int numParameters = 20;

/** Builds a band parameter's ID: "band" + band number (1 to 3) + suffix ("_freq", "_gain", "_q", "_enable"). */
juce::String bandParameterId (int bandNumber, const juce::String& suffix);

/** Host order of the twenty parameters; these indices never change once released. */
namespace ParamIndex
{
    constexpr int bandFreq (int band)   { return (band - 1) * 4; }
    constexpr int bandGain (int band)   { return (band - 1) * 4 + 1; }
    constexpr int bandQ (int band)      { return (band - 1) * 4 + 2; }
    constexpr int bandEnable (int band) { return (band - 1) * 4 + 3; }
    constexpr int hpfFreq = 12, hpfSlope = 13, hpfEnable = 14;
    constexpr int lpfFreq = 15, lpfSlope = 16, lpfEnable = 17;
    constexpr int outputGain = 18, analyzerEnable = 19;
}

/** The twenty parameter IDs in host order. */
const std::array<juce::String, numParameters>& parameterIds();

/** The slope choices shared by both cut filters and the editor's slope selectors. */
const juce::StringArray& slopeChoices();

juce::String frequencyText (float hertz);
juce::String gainText (float decibels);
juce::String qText (float q);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace talven
