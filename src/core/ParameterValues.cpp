/*
 * Moves parameter values between plain units, normalised values and the saved session tree.
 * legalValue and legaliseParameterValues clean stored values before the value-tree state applies
 * them to parameters. setValueIfChanged compares in normalised space with approximatelyEqual so
 * that an unchanged value does not notify the host. Tree lookups use the sessionKeys names.
 */
#include "core/ParameterValues.h"

#include <cmath>
#include <limits>

namespace talven
{
using namespace sessionKeys;

juce::ValueTree findParamChild (const juce::ValueTree& parametersTree, const juce::String& id)
{
    // The first matching child is returned; later children with the same id are ignored.
    for (const auto& child : parametersTree)
        if (child.hasType (paramType) && child[idProperty].toString() == id)
            return child;

    return {};
}

bool approximatelyEqual (float a, float b) noexcept
{
    // NaN never equals anything, itself included; equal infinities compare equal.
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);

    // An absolute floor serves values near zero, a relative epsilon the rest: 1.0 and 1.0000001
    // are equal, since float epsilon is about 1.19e-7.
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

float defaultValue (const juce::RangedAudioParameter& parameter)
{
    // getDefaultValue is normalised, so it is converted into plain units.
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

float currentValue (const juce::RangedAudioParameter& parameter)
{
    // convertFrom0to1 clamps to [0, 1] and snaps to a legal value.
    return parameter.convertFrom0to1 (parameter.getValue());
}

float legalValue (const juce::RangedAudioParameter& parameter, const juce::var& stored)
{
    const auto number = static_cast<double> (stored);

    // NaN and infinities cannot be clamped meaningfully, so they give the default.
    if (! std::isfinite (number))
        return defaultValue (parameter);

    // Clamped as a double first: a huge double does not fit a float.
    const auto& range = parameter.getNormalisableRange();
    // For example, 1e300 on a 20 to 20000 range becomes 20000 before the float cast.
    return range.snapToLegalValue ((float) juce::jlimit ((double) range.start, (double) range.end, number));
}

void setValueIfChanged (juce::RangedAudioParameter& parameter, float value)
{
    const auto normalised = parameter.convertTo0to1 (value);

    // The tolerance applies to the 0 to 1 value, not to plain units.
    if (! approximatelyEqual (parameter.getValue(), normalised))
        parameter.setValueNotifyingHost (normalised);
}

void setPlainValue (juce::RangedAudioParameter& parameter, float value)
{
    // This always notifies, even when the value is unchanged.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

void legaliseParameterValues (juce::ValueTree& parametersTree, const juce::AudioProcessorValueTreeState& state)
{
    for (auto child : parametersTree)
    {
        // Children that are not PARAM, or that have no value, are left as they are.
        if (! child.hasType (paramType) || ! child.hasProperty (valueProperty))
            continue;

        // Ids with no parameter in the state are skipped. The nullptr undo manager keeps the
        // change out of undo history.
        if (auto* parameter = state.getParameter (child[idProperty].toString()))
            child.setProperty (valueProperty, legalValue (*parameter, child[valueProperty]), nullptr);
    }
}
} // namespace talven
