/*
 * A choice parameter that keeps the chosen index in an atomic float and derives its normalised
 * value from that index on each read. indexForValue is the one mapping from normalised value to
 * index, used by setValue and getText, so the stored index and the displayed text always agree.
 * The normalised default is worked out once in the constructor, using the range.
 */
#include "core/SnappedChoice.h"

#include "core/ParameterText.h"

#include <cmath>

namespace talven
{
SnappedChoice::SnappedChoice (const juce::ParameterID& parameterId, const juce::String& parameterName,
                              const juce::StringArray& choiceTexts, int defaultIndex,
                              const juce::AudioParameterChoiceAttributes& attributes)
    : RangedAudioParameter (parameterId, parameterName, attributes.getAudioProcessorParameterWithIDAttributes()),
      choices (choiceTexts),
      range (0.0f, (float) juce::jmax (choiceTexts.size() - 1, 1), 1.0f),
      index ((float) defaultIndex),
      defaultValue (normalisedValueOfIndex ((float) defaultIndex)),
      indexToText (attributes.getStringFromValueFunction())
{}

float SnappedChoice::normalisedValueOfIndex (float choiceIndex) const
{
    // With four choices the range is 0 to 3, so index 2 gives 2/3, about 0.667.
    return range.convertTo0to1 (range.snapToLegalValue (choiceIndex));
}

int SnappedChoice::indexForValue (float normalisedValue) const
{
    // With four choices, 0.6 maps to 1.8 and snaps to index 2. With one choice, 1.0 maps to 1 and
    // is clamped to index 0.
    const auto snapped = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue)));
    // nearbyint rounds halves to even in the default rounding mode.
    return juce::jlimit (0, choices.size() - 1, (int) std::nearbyint (snapped));
}

float SnappedChoice::getValue() const
{
    return normalisedValueOfIndex (index.load (std::memory_order_relaxed));
}
void SnappedChoice::setValue (float newValue)
{
    // Only the index is stored, so a host value between steps is read back as that step's exact
    // normalised value.
    index.store ((float) indexForValue (newValue), std::memory_order_relaxed);
}
float SnappedChoice::getDefaultValue() const
{
    return defaultValue;
}
int SnappedChoice::getNumSteps() const
{
    // There is one step per choice.
    return choices.size();
}

// Under LV2 too: the build corrects the scale points JUCE 7.0.5 writes for it (0..1 fractions of
// the index range), so that hosts offer the labelled choices and a picked label sets its slope.
bool SnappedChoice::isDiscrete() const
{
    return true;
}

const juce::NormalisableRange<float>& SnappedChoice::getNormalisableRange() const
{
    return range;
}
juce::StringArray SnappedChoice::getAllValueStrings() const
{
    return choices;
}

juce::String SnappedChoice::getText (float normalisedValue, int maximumLength) const
{
    const auto choiceIndex = indexForValue (normalisedValue);

    if (indexToText != nullptr)
        return indexToText (choiceIndex, maximumLength);

    // The text comes from the clamped index, so it names the same choice that setValue would
    // store.
    return choices[choiceIndex];
}

float SnappedChoice::getValueForText (const juce::String& text) const
{
    return normalisedValueFromText (*this, text);
}

std::optional<float> SnappedChoice::plainValueFromText (const juce::String& text) const
{
    // The index is the plain value; normalisedValueFromText then snaps and normalises it.
    if (const auto choice = parseChoiceText (choices, text))
        return (float) *choice;

    return std::nullopt;
}
} // namespace talven
