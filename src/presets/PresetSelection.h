#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace talven
{
/** Which preset is current: program 0 to 9 is a factory preset, -1 a user preset (named by user), -2 none known. */
struct PresetSelection
{
    static constexpr int userPreset = -1;
    static constexpr int noneKnown = -2;

    int program = noneKnown;
    juce::String user;

    bool operator== (const PresetSelection& other) const { return program == other.program && user == other.user; }
    bool operator!= (const PresetSelection& other) const { return ! operator== (other); }
};

/** Reads "presetProgram" and "presetUser"; a tree without "presetProgram", or with a program that is
    neither a factory preset nor -1, reads as {-2, ""}. */
PresetSelection readPresetSelection (const juce::ValueTree& state);

/** Whether the tree holds a selection at all ("presetProgram" present). */
bool hasPresetSelection (const juce::ValueTree& state);

/** Whether a tree property is one of the two that make up the selection. */
bool isPresetSelectionProperty (const juce::Identifier& property);

/** Writes "presetUser" then "presetProgram" through the undo manager (null means no undo). */
void writePresetSelection (const PresetSelection& selection, juce::ValueTree& state, juce::UndoManager* undoManager);
} // namespace talven
