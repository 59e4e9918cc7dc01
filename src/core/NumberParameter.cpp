#include "core/NumberParameter.h"

#include "core/ParameterLayout.h"

namespace talven
{
NumberParameter::NumberParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                                  juce::NormalisableRange<float> range, float defaultValue, ParameterUnit parameterUnit)
    : juce::AudioParameterFloat (parameterId, parameterName, range, defaultValue,
                                 juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                     [parameterUnit] (float value, int) { return textFor (value, parameterUnit); })),
      unit (parameterUnit)
{
}

juce::String NumberParameter::textFor (float value, ParameterUnit unit)
{
    switch (unit)
    {
        case ParameterUnit::hertz:    return frequencyText (value);
        case ParameterUnit::decibels: return gainText (value);
        case ParameterUnit::none:     break;
    }

    return qText (value);
}

float NumberParameter::getValueForText (const juce::String& text) const
{
    return normalisedValueFromText (*this, text);
}
} // namespace talven
