#include "RenderSetup.h"

#include "RenderOptions.h"

#include "core/ParameterValues.h"
#include "core/SnappedBool.h"
#include "core/SnappedChoice.h"
#include "presets/FactoryPresets.h"

#include <cmath>
#include <cstdlib>

namespace RenderSetup
{
namespace
{
/** The whole text as a finite decimal number followed by nothing but an allowed unit, with its factor. */
std::optional<double> parseNumberWithUnit (const juce::String& text, const juce::StringPairArray& unitFactors)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const auto number = std::strtod (utf8.c_str(), &end);

    if (end == utf8.c_str() || ! std::isfinite (number))
        return std::nullopt;

    const auto unit = juce::String (juce::CharPointer_UTF8 (end)).trim().toLowerCase();

    if (unit.isEmpty())
        return number;

    if (! unitFactors.containsKey (unit))
        return std::nullopt;

    return number * unitFactors[unit].getDoubleValue();
}

/** The unit a parameter's number is given in, from its id; empty for plain numbers (Q). */
juce::String unitOf (const juce::RangedAudioParameter& parameter)
{
    const auto id = parameter.getParameterID();
    return id.endsWith ("_freq") ? "Hz" : id.endsWith ("_gain") ? "dB" : "";
}

juce::StringPairArray unitFactorsOf (const juce::RangedAudioParameter& parameter)
{
    juce::StringPairArray factors;
    const auto unit = unitOf (parameter);

    if (unit.isNotEmpty())
        factors.set (unit.toLowerCase(), "1");

    if (unit == "Hz")
        factors.set ("khz", "1000");

    return factors;
}

std::optional<float> parseSwitch (const juce::String& text)
{
    const auto word = text.toLowerCase();

    if (word == "on" || word == "1" || word == "true" || word == "yes")
        return 1.0f;

    if (word == "off" || word == "0" || word == "false" || word == "no")
        return 0.0f;

    return std::nullopt;
}

std::optional<float> parseChoice (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto choices = parameter.getAllValueStrings();

    if (const auto index = RenderOptions::parseWholeNumber (text); index && *index < choices.size())
        return (float) *index;

    const auto squeezed = [] (const juce::String& s) { return s.removeCharacters (" \t").toLowerCase(); };

    for (int i = 0; i < choices.size(); ++i)
        if (squeezed (choices[i]) == squeezed (text))
            return (float) i;

    return std::nullopt;
}

std::optional<float> parseNumber (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto number = parseNumberWithUnit (text, unitFactorsOf (parameter));
    const auto& range = parameter.getNormalisableRange();

    if (! number || *number < range.start || *number > range.end)
        return std::nullopt;

    return range.snapToLegalValue ((float) *number);
}

juce::String acceptedValues (const juce::RangedAudioParameter& parameter)
{
    if (dynamic_cast<const talven::SnappedBool*> (&parameter) != nullptr)
        return "On or Off";

    if (dynamic_cast<const talven::SnappedChoice*> (&parameter) != nullptr)
        return "0 to " + juce::String (parameter.getAllValueStrings().size() - 1) + " or one of \""
               + parameter.getAllValueStrings().joinIntoString ("\", \"") + "\"";

    const auto& range = parameter.getNormalisableRange();
    return "a number from " + juce::String (range.start) + " to " + juce::String (range.end)
           + (unitOf (parameter).isNotEmpty() ? " " + unitOf (parameter) : juce::String());
}

juce::String factoryPresetNames()
{
    juce::StringArray names;

    for (const auto& preset : getFactoryPresets())
        names.add ("\"" + preset.name + "\"");

    return names.joinIntoString (", ");
}

std::optional<int> findFactoryProgram (const juce::String& nameOrNumber)
{
    const auto& presets = getFactoryPresets();

    if (const auto index = RenderOptions::parseWholeNumber (nameOrNumber))
        return *index < (int) presets.size() ? index : std::nullopt;

    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == nameOrNumber)
            return (int) i;

    return std::nullopt;
}
} // namespace

std::optional<float> parseValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto trimmed = text.trim();

    if (dynamic_cast<const talven::SnappedBool*> (&parameter) != nullptr)
        return parseSwitch (trimmed);

    if (dynamic_cast<const talven::SnappedChoice*> (&parameter) != nullptr)
        return parseChoice (parameter, trimmed);

    return parseNumber (parameter, trimmed);
}

juce::Result applyPreset (TalvenEQAudioProcessor& processor, const juce::String& nameOrNumber, juce::String& description)
{
    if (const auto program = findFactoryProgram (nameOrNumber))
    {
        processor.setCurrentProgram (*program);
        description = "factory preset " + juce::String (*program) + " \"" + processor.getProgramName (*program) + "\"";
        return juce::Result::ok();
    }

    if (processor.loadUserPreset (nameOrNumber))
    {
        description = "user preset \"" + nameOrNumber + "\"";
        return juce::Result::ok();
    }

    return juce::Result::fail ("unknown preset \"" + nameOrNumber + "\": not a program number 0-"
                               + juce::String (processor.getNumPrograms() - 1) + ", a factory preset ("
                               + factoryPresetNames() + ") or a user preset");
}

juce::Result applyParameter (TalvenEQAudioProcessor& processor, const juce::String& id, const juce::String& text,
                             juce::String& description)
{
    auto* parameter = processor.valueTreeState.getParameter (id);

    if (parameter == nullptr)
        return juce::Result::fail ("unknown parameter id \"" + id + "\" (known: "
                                   + juce::StringArray (talven::parameterIds().data(), talven::numParameters).joinIntoString (", ")
                                   + ")");

    const auto value = parseValue (*parameter, text);

    if (! value)
        return juce::Result::fail ("cannot set " + id + " to \"" + text + "\": expected " + acceptedValues (*parameter));

    talven::setValueIfChanged (*parameter, *value);
    description = id + " = " + parameter->getCurrentValueAsText();
    return juce::Result::ok();
}
} // namespace RenderSetup
