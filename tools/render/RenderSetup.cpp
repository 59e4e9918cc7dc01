/*
 * Turns command-line text into processor state. applyPreset tries a factory program, by number or
 * exact name, before trying a user preset. applyParameter looks the id up both in the parameter
 * specs and in the processor's state, parses the text with parseValue, and writes the value. Both
 * report what they did through description, read back from the processor.
 */
#include "RenderSetup.h"

#include "RenderOptions.h"

#include "core/ParameterLayout.h"
#include "core/ParameterValues.h"
#include "presets/FactoryPresets.h"

namespace talven
{
namespace RenderSetup
{
namespace
{
juce::String factoryPresetNames()
{
    juce::StringArray names;

    for (const auto& preset : getFactoryPresets())
        names.add ("\"" + preset.name + "\"");

    // Each name is quoted and the names are comma-joined, for the unknown-preset message.
    return names.joinIntoString (", ");
}

std::optional<int> findFactoryProgram (const juce::String& nameOrNumber)
{
    const auto& presets = getFactoryPresets();

    // Digit-only text is taken as a program number and never compared with names; an out-of-range
    // number gives nothing here, so applyPreset goes on to try it as a user preset.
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
    const auto value = talven::plainValueFromText (parameter, text);
    const auto& range = parameter.getNormalisableRange();

    // Compared as the float the parameter holds: its range ends are floats, and 0.3f lies above 0.3.
    if (! value || *value < range.start || *value > range.end)
        return std::nullopt;

    // snapToLegalValue puts the value onto the range's interval where the range has one.
    return range.snapToLegalValue (*value);
}

juce::Result applyPreset (TalvenEQAudioProcessor& processor, const juce::String& nameOrNumber,
                          juce::String& description)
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
    // Both lookups must succeed: the spec supplies the accepted-values text for errors, and the
    // parameter holds the value.
    const auto* spec = talven::findParameterSpec (id);
    auto* parameter = processor.getParameterState().getParameter (id);

    if (spec == nullptr || parameter == nullptr)
        return juce::Result::fail (
            "unknown parameter id \"" + id + "\" (known: "
            + juce::StringArray (talven::parameterIds().data(), talven::numParameters).joinIntoString (", ") + ")");

    const auto value = parseValue (*parameter, text);

    if (! value)
        return juce::Result::fail ("cannot set " + id + " to \"" + text + "\": expected " + spec->acceptedValuesText());

    // The description reads the value back as the parameter shows it, so any snapping is visible
    // to the user.
    talven::setValueIfChanged (*parameter, *value);
    description = id + " = " + parameter->getCurrentValueAsText();
    return juce::Result::ok();
}
} // namespace RenderSetup
} // namespace talven
