#pragma once

#include "core/TalvenEQAudioProcessor.h"

#include <optional>

/** Settings for an offline render, given as command-line text. Message thread. */
namespace RenderSetup
{
/** Loads a factory preset by program number (0-9) or exact name, or else a user preset by exact name.
    On success, description tells what was loaded ("factory preset 1 \"Vocal\""). */
juce::Result applyPreset (TalvenEQAudioProcessor& processor, const juce::String& nameOrNumber, juce::String& description);

/** Sets one parameter from text in its own units. On success, description is "id = value as the
    parameter shows it". */
juce::Result applyParameter (TalvenEQAudioProcessor& processor, const juce::String& id, const juce::String& text,
                             juce::String& description);

/** A parameter's value read from text in its own units, or nothing when the text is not one of its values:
    - on/off: "On", "Off", "1", "0", "true", "false", "yes", "no" (any case);
    - slope: the index 0-3 or the slope text ("24 dB/oct", any case and spacing);
    - others: a decimal number, optionally followed by "Hz" or "kHz" for frequencies and "dB" for gains,
      within the parameter's range. */
std::optional<float> parseValue (const juce::RangedAudioParameter& parameter, const juce::String& text);
} // namespace RenderSetup
