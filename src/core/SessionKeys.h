#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace talven
{
/** Every name the saved session holds: the tags and properties of what a host stores for an instance,
    which sessions already saved depend on. The settings tree is the value-tree state's own; a parameter
    is a "PARAM" child of it with "id" and "value", as the value-tree state keeps it. */
namespace sessionKeys
{
// The session's root and what it holds beside the settings.
inline const juce::Identifier sessionType { "TalvenState" };
inline const juce::Identifier currentProgram { "currentProgram" };
inline const juce::Identifier activeSlot { "abSlot" };
inline const juce::Identifier storedSlotType { "ABInactive" };

// The settings tree and its parameters.
inline const juce::Identifier settingsType { "PARAMETERS" };
inline const juce::Identifier paramType { "PARAM" };
inline const juce::Identifier idProperty { "id" };
inline const juce::Identifier valueProperty { "value" };

// The settings tree's own properties.
inline const juce::Identifier presetProgram { "presetProgram" };
inline const juce::Identifier presetUser { "presetUser" };
inline const juce::Identifier analyserPost { "analyzerPost" };
inline const juce::Identifier analyserResolution { "analyzerRes" };
inline const juce::Identifier analyserSpeed { "analyzerSpeed" };
inline const juce::Identifier analyserPeak { "analyzerPeak" };
inline const juce::Identifier analogMatchedChoice { "analogMatched" };
inline const juce::Identifier updateCheckOff { "updateCheckOff" };
inline const juce::Identifier updateDismissed { "updateDismissed" };
} // namespace sessionKeys
} // namespace talven
