/*
 * Builds the rows of the parameter table through three factories and turns a row into the host's
 * parameter object or into a description of the text it accepts. Toggles and choices reuse the
 * numeric fields: a toggle spans 0 to 1, and a choice spans its indices with step 1 and keeps its
 * default index in defaultValue. createParameter and acceptedValuesText switch on the same kind,
 * so a new kind needs a case in both.
 */
#include "core/ParameterSpec.h"

#include "core/NumberParameter.h"
#include "core/SnappedBool.h"
#include "core/SnappedChoice.h"

namespace talven
{
ParameterSpec ParameterSpec::number (const juce::String& id, const juce::String& name, ParameterUnit unit,
                                     juce::Range<float> range, float interval, std::optional<float> centre,
                                     float defaultValue)
{
    // Aggregate order is id, name, kind, unit, minimum, maximum, interval, centre, defaultValue,
    // choices; the empty braces leave choices empty.
    return { id, name, Kind::number, unit, range.getStart(), range.getEnd(), interval, centre, defaultValue, {} };
}

ParameterSpec ParameterSpec::toggle (const juce::String& id, const juce::String& name, bool defaultOn)
{
    return { id, name, Kind::toggle, ParameterUnit::none, 0.0f, 1.0f, 1.0f, std::nullopt, defaultOn ? 1.0f : 0.0f, {} };
}

ParameterSpec ParameterSpec::choice (const juce::String& id, const juce::String& name,
                                     const juce::StringArray& choiceTexts, int defaultIndex)
{
    // Maximum is the last index, so four choices give the range 0 to 3, and the default index
    // becomes a float plain value.
    return { id,   name,         Kind::choice,         ParameterUnit::none, 0.0f, (float) (choiceTexts.size() - 1),
             1.0f, std::nullopt, (float) defaultIndex, choiceTexts };
}

juce::NormalisableRange<float> ParameterSpec::numberRange() const
{
    juce::NormalisableRange<float> range (minimum, maximum, interval);

    // setSkewForCentre makes normalised 0.5 land on the centre, e.g. 1000 on a 20 to 20000 range;
    // without a centre the range stays linear.
    if (centre)
        range.setSkewForCentre (*centre);

    return range;
}

std::unique_ptr<juce::RangedAudioParameter> ParameterSpec::createParameter() const
{
    const juce::ParameterID parameterId { id, 1 };

    switch (kind)
    {
        case Kind::toggle:
            // The stored 0 or 1 is turned back into a bool by the 0.5 threshold.
            return std::make_unique<SnappedBool> (parameterId, name, defaultValue > 0.5f);
        case Kind::choice:
            return std::make_unique<SnappedChoice> (parameterId, name, choices, (int) defaultValue);
        case Kind::number:
            break;
    }

    // Numbers leave the switch and get the skewed range and their unit for display.
    return std::make_unique<NumberParameter> (parameterId, name, numberRange(), defaultValue, unit);
}

juce::String ParameterSpec::acceptedValuesText() const
{
    switch (kind)
    {
        case Kind::toggle:
            return "On or Off";
        case Kind::choice:
            // Choices {"6 dB/oct", "12 dB/oct"} give: 0 to 1 or one of "6 dB/oct", "12 dB/oct".
            return "0 to " + juce::String (choices.size() - 1) + " or one of \"" + choices.joinIntoString ("\", \"")
                   + "\"";
        case Kind::number:
            break;
    }

    const auto symbol = unitSymbol (unit);
    // The symbol and its leading space are added only when the unit has one, so a unitless number
    // ends at its maximum.
    return "a number from " + juce::String (minimum) + " to " + juce::String (maximum)
           + (symbol.isNotEmpty() ? " " + symbol : juce::String());
}
} // namespace talven
