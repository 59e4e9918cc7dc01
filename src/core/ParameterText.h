#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace talven
{
/** The unit a number parameter is shown and typed in. */
enum class ParameterUnit
{
    hertz,
    decibels,
    none
};

/** "Hz", "dB" or nothing. */
juce::String unitSymbol (ParameterUnit unit);

/** "120 Hz" below 1 kHz, "1.2 kHz" from there. */
juce::String frequencyText (float hertz);
/** "-1.5 dB", always one decimal. */
juce::String gainText (float decibels);
/** "0.70", always two decimals. */
juce::String qText (float q);

/** A number's display text in its unit: a frequency, a gain, or (without a unit) a Q. */
juce::String numberText (float value, ParameterUnit unit);

/** A number as a musician types it in the unit: the display texts ("1.2 kHz", "-3.0 dB", "0.70") and their
    natural variants ("1200", "1200 Hz", "1.2k", "-3", "+3 dB"), with any case and spacing. The decimal point
    is always a dot, whatever the host's locale. Anything else gives nullopt. */
std::optional<double> parseNumberText (const juce::String& text, ParameterUnit unit);

/** "On" or "Off", also 1/0, true/false and yes/no, in any case. */
std::optional<bool> parseSwitchText (const juce::String& text);

/** A choice's index from its text, ignoring case and spaces ("24 dB/oct", "24dB/oct"), from the number it
    starts with ("24", "24 dB"), or from the index itself ("2"). */
std::optional<int> parseChoiceText (const juce::StringArray& choices, const juce::String& text);

/** The plain value a text names for one of the plug-in's parameters, before any clamping to its range;
    nullopt when the text names none. Parameters, value boxes and the command line all read text through it. */
std::optional<float> plainValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text);

/** What a parameter's getValueForText answers: the value the text names, clamped to the range, or the
    current value when the text names none, so that a typo never moves a control. */
float normalisedValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text);
} // namespace talven
