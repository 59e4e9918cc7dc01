/*
 * Formats number values as text in their unit and reads typed text back as plain values for
 * numbers, switches and choices. Numbers and choices both go through splitLeadingNumber, which
 * splits off a leading decimal and lower-cases what follows; for numbers, unitFactor then turns
 * that suffix into a multiplier. plainValueFromText hands text to the parameter's own
 * ParameterTextReader, and normalisedValueFromText clamps and normalises the result, keeping the
 * current value when the text names none.
 */
#include "core/ParameterText.h"

#include "core/ParameterTextReader.h"

#include <cmath>

namespace talven
{
namespace
{
/** The leading decimal number of the text (sign, digits, at most one point) and what follows it. */
std::optional<std::pair<double, juce::String>> splitLeadingNumber (const juce::String& text)
{
    // A typographic minus (U+2212) is what many fonts and documents show for "-".
    const auto trimmed = text.trim().replaceCharacter ((juce::juce_wchar) 0x2212, '-');
    auto p = trimmed.getCharPointer();
    // The start is kept so the numeric prefix can be cut out later as String (start, p).
    const auto start = p;

    // Only one sign is allowed, and only at the front.
    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;
    bool point = false;

    // Scanning stops at the first character that is not a digit or the first point: in "1.2.3" the
    // second point starts the suffix ".3", which no unit accepts.
    for (;; ++p)
    {
        if (juce::CharacterFunctions::isDigit (*p))
            ++digits;
        else if (*p == '.' && ! point)
            point = true;
        else
            break;
    }

    // A lone sign or point such as "-" or "." has no digits and is rejected; ".5" has one digit
    // and is read as 0.5.
    if (digits == 0)
        return std::nullopt;

    // JUCE's reader ignores the C locale, which a host may have set to use a decimal comma.
    const auto number = juce::String (start, p).getDoubleValue();
    // The suffix is trimmed and lower-cased, so "1.2 KHz" compares as "khz".
    return std::pair { number, juce::String (p).trim().toLowerCase() };
}

std::optional<double> unitFactor (const juce::String& suffix, ParameterUnit unit)
{
    // No suffix means the plain unit: "1200" on a hertz parameter is 1200 Hz.
    if (suffix.isEmpty())
        return 1.0;

    switch (unit)
    {
        case ParameterUnit::hertz:
            if (suffix == "hz")
                return 1.0;
            // "1.2k" gives 1.2 × 1000 = 1200.
            if (suffix == "khz" || suffix == "k")
                return 1000.0;
            break;
        case ParameterUnit::decibels:
            if (suffix == "db")
                return 1.0;
            break;
        case ParameterUnit::none:
            break;
    }

    // Any other suffix, and any suffix at all on a unitless number, rejects the text.
    return std::nullopt;
}

juce::String squeezed (const juce::String& text)
{
    return text.removeCharacters (" \t").toLowerCase();
}
} // namespace

juce::String unitSymbol (ParameterUnit unit)
{
    switch (unit)
    {
        case ParameterUnit::hertz:
            return "Hz";
        case ParameterUnit::decibels:
            return "dB";
        case ParameterUnit::none:
            break;
    }

    return {};
}

juce::String frequencyText (float hertz)
{
    // The test is made on the unrounded value, so 999.6 rounds to "1000 Hz" rather than "1.0 kHz",
    // while 1500 gives "1.5 kHz".
    if (hertz >= 1000.0f)
        return juce::String (hertz / 1000.0f, 1) + " kHz";

    // nearbyint rounds halves to even in the default rounding mode.
    return juce::String ((int) std::nearbyint (hertz)) + " Hz";
}

juce::String gainText (float decibels)
{
    return juce::String (decibels, 1) + " dB";
}

juce::String qText (float q)
{
    return juce::String (q, 2);
}

juce::String numberText (float value, ParameterUnit unit)
{
    switch (unit)
    {
        case ParameterUnit::hertz:
            return frequencyText (value);
        case ParameterUnit::decibels:
            return gainText (value);
        case ParameterUnit::none:
            break;
    }

    // Unitless numbers take the two-decimal Q format.
    return qText (value);
}

std::optional<double> parseNumberText (const juce::String& text, ParameterUnit unit)
{
    const auto number = splitLeadingNumber (text);

    if (! number)
        return std::nullopt;

    const auto factor = unitFactor (number->second, unit);
    // "-3 dB" gives -3 × 1; "2 kHz" on a decibel parameter finds no factor and gives nullopt.
    return factor ? std::optional (number->first * *factor) : std::nullopt;
}

std::optional<bool> parseSwitchText (const juce::String& text)
{
    const auto word = text.trim().toLowerCase();

    // Words are compared after trimming and lower-casing, so " ON " reads as true.
    if (word == "on" || word == "1" || word == "true" || word == "yes")
        return true;

    if (word == "off" || word == "0" || word == "false" || word == "no")
        return false;

    return std::nullopt;
}

std::optional<int> parseChoiceText (const juce::StringArray& choices, const juce::String& text)
{
    // First pass: an exact name match, ignoring spaces, tabs and case, wins over any numeric
    // reading.
    for (int i = 0; i < choices.size(); ++i)
        if (squeezed (choices[i]) == squeezed (text))
            return i;

    const auto number = splitLeadingNumber (text);

    if (! number)
        return std::nullopt;

    const auto& [value, rest] = *number;

    // Second pass: the typed number must equal a choice's leading number, and any typed suffix
    // must be a prefix of that choice's squeezed suffix.
    for (int i = 0; i < choices.size(); ++i)
    {
        const auto choice = splitLeadingNumber (choices[i]);

        // "24", "24 dB" and "24 dB/oct" all name "24 dB/oct".
        if (choice && choice->first == value
            && (rest.isEmpty() || squeezed (choice->second).startsWith (squeezed (rest))))
            return i;
    }

    // Last resort: a bare whole number is read as an index. With choices {"6 dB/oct", "12
    // dB/oct"}, "6" has already matched index 0 in the second pass, while "1" reaches here and
    // gives 1.
    const auto index = (int) value;

    // index == value rejects fractions such as "1.5"; the bounds reject negative indices and
    // indices past the end.
    if (rest.isEmpty() && index == value && index >= 0 && index < choices.size())
        return index;

    return std::nullopt;
}

std::optional<float> plainValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    // Only parameters that implement ParameterTextReader can read text; any other parameter gives
    // nullopt.
    if (const auto* reader = dynamic_cast<const ParameterTextReader*> (&parameter))
        return reader->plainValueFromText (text);

    return std::nullopt;
}

float normalisedValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    if (const auto value = plainValueFromText (parameter, text))
        return parameter.convertTo0to1 (parameter.getNormalisableRange().snapToLegalValue (*value));

    // Unreadable text answers the current normalised value, so the control stays where it is.
    return parameter.getValue();
}
} // namespace talven
