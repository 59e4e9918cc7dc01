#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/SessionKeys.h"

namespace talven
{
/** The "PARAM" child for the parameter ID (exact match), or an invalid tree. */
juce::ValueTree findParamChild (const juce::ValueTree& parametersTree, const juce::String& id);

/** True when a and b differ by at most the smallest normal float, or by at most one float epsilon
    relative to the larger magnitude; values that are not finite compare exactly. */
bool approximatelyEqual (float a, float b) noexcept;

/** The parameter's default in its own units. */
float defaultValue (const juce::RangedAudioParameter& parameter);

/** The parameter's current value in its own units, snapped to a legal value. */
float currentValue (const juce::RangedAudioParameter& parameter);

/** A stored value made safe for the parameter: numbers are clamped and snapped into its range;
    values that are not finite give its default. Stored files and host blobs may hold anything. */
float legalValue (const juce::RangedAudioParameter& parameter, const juce::var& stored);

/** Moves the parameter to a value in its own units, telling its listeners and the host, unless it
    already holds (approximately) that value. */
void setValueIfChanged (juce::RangedAudioParameter& parameter, float value);

/** Sets the parameter to a plain value (Hz, dB, a choice's index, 0 or 1) as a host would, notifying it. */
void setPlainValue (juce::RangedAudioParameter& parameter, float value);

/** Makes the "value" of every "PARAM" child of a known parameter legal (without undo), so that
    handing the tree to the value-tree state cannot feed out-of-range values to the parameters. */
void legaliseParameterValues (juce::ValueTree& parametersTree, const juce::AudioProcessorValueTreeState& state);
} // namespace talven
