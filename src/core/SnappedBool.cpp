/*
 * An on/off parameter that keeps exactly 0 or 1 in an atomic float. setValue and getText both
 * split at 0.5, so the text always matches the stored state. Typed text goes through
 * parseSwitchText via plainValueFromText, and getValueForText returns the shared clamped or
 * current value.
 */
#include "core/SnappedBool.h"

#include "core/ParameterText.h"

namespace talven
{
SnappedBool::SnappedBool (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultOn,
                          const juce::AudioParameterBoolAttributes& attributes)
    : RangedAudioParameter (parameterId, parameterName, attributes.getAudioProcessorParameterWithIDAttributes()),
      value (defaultOn ? 1.0f : 0.0f),
      defaultValue (defaultOn ? 1.0f : 0.0f),
      valueToText (attributes.getStringFromValueFunction())
{}

float SnappedBool::getValue() const
{
    return value.load (std::memory_order_relaxed);
}
void SnappedBool::setValue (float newValue)
{
    // 0.5 turns the switch on; 0.49 turns it off.
    value.store (newValue >= 0.5f ? 1.0f : 0.0f, std::memory_order_relaxed);
}
float SnappedBool::getDefaultValue() const
{
    return defaultValue;
}
int SnappedBool::getNumSteps() const
{
    // The two steps are off and on.
    return 2;
}
bool SnappedBool::isDiscrete() const
{
    return true;
}
bool SnappedBool::isBoolean() const
{
    return true;
}

const juce::NormalisableRange<float>& SnappedBool::getNormalisableRange() const
{
    return range;
}

juce::String SnappedBool::getText (float normalisedValue, int maximumLength) const
{
    const auto on = normalisedValue >= 0.5f;

    // A text function from the attributes replaces "On" and "Off" when one is given.
    if (valueToText != nullptr)
        return valueToText (on, maximumLength);

    return on ? "On" : "Off";
}

float SnappedBool::getValueForText (const juce::String& text) const
{
    // Unreadable text returns the current value, so the switch does not move.
    return normalisedValueFromText (*this, text);
}

std::optional<float> SnappedBool::plainValueFromText (const juce::String& text) const
{
    if (const auto on = parseSwitchText (text))
        return *on ? 1.0f : 0.0f;

    return std::nullopt;
}
} // namespace talven
