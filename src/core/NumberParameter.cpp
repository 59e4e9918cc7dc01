/*
 * A float parameter whose display text comes from numberText in its unit. getValueForText defers
 * to the shared normalisedValueFromText with this object as the reader, and plainValueFromText
 * here parses the text with parseNumberText in that same stored unit.
 */
#include "core/NumberParameter.h"

namespace talven
{
NumberParameter::NumberParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                                  juce::NormalisableRange<float> valueRange, float defaultValue,
                                  ParameterUnit parameterUnit)
    : juce::AudioParameterFloat (parameterId, parameterName, valueRange, defaultValue,
                                 juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                     [parameterUnit] (float plain, int) { return numberText (plain, parameterUnit); })),
      unit (parameterUnit)
{}

float NumberParameter::getValueForText (const juce::String& text) const
{
    return normalisedValueFromText (*this, text);
}

std::optional<float> NumberParameter::plainValueFromText (const juce::String& text) const
{
    if (const auto number = parseNumberText (text, unit))
        return (float) *number;

    // nullopt means the text named no value.
    return std::nullopt;
}
} // namespace talven
