#pragma once

#include "plugin/TalvenEQAudioProcessor.h"

#include <optional>

namespace talven
{
/** Settings for an offline render, given as command-line text. Message thread. */
namespace RenderSetup
{
/** Loads a factory preset by program number (0-9) or exact name, or else a user preset by exact name.
    On success, description tells what was loaded ("factory preset 1 \"Vocal\""). */
juce::Result applyPreset (TalvenEQAudioProcessor& processor, const juce::String& nameOrNumber,
                          juce::String& description);

/** Sets one parameter from text in its own units. On success, description is "id = value as the
    parameter shows it". */
juce::Result applyParameter (TalvenEQAudioProcessor& processor, const juce::String& id, const juce::String& text,
                             juce::String& description);

/** A parameter's value read from text in its own units, as the plug-in reads typed values (on/off words,
    a slope's text, number or index, a number with "Hz", "kHz", "k" or "dB"), or nothing when the text
    names no value or one outside the parameter's range. */
std::optional<float> parseValue (const juce::RangedAudioParameter& parameter, const juce::String& text);
} // namespace RenderSetup
} // namespace talven
