#pragma once

#include "core/ParameterTextReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace talven
{
/** An on/off parameter whose value is always exactly 0 or 1, whatever normalised value a host sends.

    getValue/setValue may be called from any thread (host automation, audio, message): the value is
    one lock-free atomic float, as in the framework's own parameter classes.
*/
class SnappedBool : public juce::RangedAudioParameter, public ParameterTextReader
{
public:
    SnappedBool (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultValue,
                 const juce::AudioParameterBoolAttributes& attributes = {});

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    std::optional<float> plainValueFromText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

private:
    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    std::atomic<float> value;
    const float defaultValue;
    std::function<juce::String (bool, int)> valueToText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnappedBool)
};
} // namespace talven
