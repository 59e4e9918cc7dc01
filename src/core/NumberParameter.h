#pragma once

#include "core/ParameterText.h"
#include "core/ParameterTextReader.h"

namespace talven
{
/** A continuous parameter shown and typed in its unit: a frequency as "120 Hz" or "1.2 kHz", a gain as
    "-3.0 dB", a Q as "0.70". Typed text is read by the same parser as everywhere else; text that names
    no value leaves the parameter where it is. Thread-safe as juce::AudioParameterFloat is. */
class NumberParameter : public juce::AudioParameterFloat, public ParameterTextReader
{
public:
    NumberParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                     juce::NormalisableRange<float> range, float defaultValue, ParameterUnit unit);

    ParameterUnit getUnit() const noexcept { return unit; }

private:
    float getValueForText (const juce::String& text) const override;
    std::optional<float> plainValueFromText (const juce::String& text) const override;

    const ParameterUnit unit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberParameter)
};
} // namespace talven
