/*
 * Reads and writes one boolean property of the settings tree under its session key, reading off
 * when the property is absent, and lets tree listeners recognise that property by its identifier.
 */
#include "core/AnalogMatchedState.h"

#include "core/SessionKeys.h"

namespace talven::analogMatched
{
namespace
{
const auto& choiceProperty = sessionKeys::analogMatchedChoice;
} // namespace

bool isOn (const juce::ValueTree& settings)
{
    return (bool) settings.getProperty (choiceProperty, false);
}

void setOn (juce::ValueTree& settings, bool on)
{
    settings.setProperty (choiceProperty, on, nullptr);
}

bool isChoiceProperty (const juce::Identifier& property)
{
    return property == choiceProperty;
}
} // namespace talven::analogMatched
