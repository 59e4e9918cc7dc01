#pragma once

#include "core/ParameterTextReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace talven
{
/** A choice parameter that stores a whole choice index, snapping whatever normalised value arrives.

    getValue/setValue may be called from any thread: the index is one lock-free atomic float.
*/
class SnappedChoice : public juce::RangedAudioParameter, public ParameterTextReader
{
public:
    SnappedChoice (const juce::ParameterID& parameterId, const juce::String& parameterName,
                   const juce::StringArray& choices, int defaultIndex,
                   const juce::AudioParameterChoiceAttributes& attributes = {});

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    std::optional<float> plainValueFromText (const juce::String& text) const override;
    juce::StringArray getAllValueStrings() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    /** The index that setValue of this normalised value would store. */
    int indexForValue (float normalisedValue) const;

private:
    float normalisedValueOfIndex (float index) const;

    const juce::StringArray choices;
    const juce::NormalisableRange<float> range;
    std::atomic<float> index;
    const float defaultValue;
    std::function<juce::String (int, int)> indexToText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnappedChoice)
};
} // namespace talven
