#pragma once

#include "core/ParameterText.h"

#include <memory>
#include <optional>

namespace talven
{
/** One row of the parameter table: everything the plug-in, its presets, its editor and its tools know
    about a parameter. The kind decides the parameter's class and so how it shows and reads text: a
    number in its unit ("120 Hz", "-3.0 dB", "0.70"), a switch ("On" / "Off") or one of its choices.
    Values are plain: hertz, decibels, 0 or 1 for a switch, the index for a choice. */
struct ParameterSpec
{
    enum class Kind
    {
        number,
        toggle,
        choice
    };

    juce::String id;
    juce::String name;
    Kind kind = Kind::number;
    ParameterUnit unit = ParameterUnit::none;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float interval = 0.0f;
    /** The value at the middle of the control's travel; none for a linear range. */
    std::optional<float> centre;
    float defaultValue = 0.0f;
    juce::StringArray choices;

    /** A continuous or stepped number from minimum to maximum. */
    static ParameterSpec number (const juce::String& id, const juce::String& name, ParameterUnit unit,
                                 juce::Range<float> range, float interval, std::optional<float> centre,
                                 float defaultValue);
    static ParameterSpec toggle (const juce::String& id, const juce::String& name, bool defaultOn);
    static ParameterSpec choice (const juce::String& id, const juce::String& name, const juce::StringArray& choices,
                                 int defaultIndex);

    /** The normalisable range of a number, skewed to put the centre halfway. */
    juce::NormalisableRange<float> numberRange() const;

    /** The parameter object the host sees, with ID version hint 1. */
    std::unique_ptr<juce::RangedAudioParameter> createParameter() const;

    /** What --set and similar text accept for it: "a number from 20 to 20000 Hz", "On or Off",
        "0 to 3 or one of "6 dB/oct", ...". */
    juce::String acceptedValuesText() const;
};
} // namespace talven
