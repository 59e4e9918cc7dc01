#include "presets/PresetSelection.h"

namespace
{
const juce::Identifier presetProgramId { "presetProgram" };
const juce::Identifier presetUserId { "presetUser" };
} // namespace

bool hasPresetSelection (const juce::ValueTree& state)
{
    return state.hasProperty (presetProgramId);
}

bool isPresetSelectionProperty (const juce::Identifier& property)
{
    return property == presetProgramId || property == presetUserId;
}

PresetSelection readPresetSelection (const juce::ValueTree& state)
{
    if (! hasPresetSelection (state))
        return {};

    return { (int) state.getProperty (presetProgramId), state.getProperty (presetUserId).toString() };
}

void writePresetSelection (const PresetSelection& selection, juce::ValueTree& state, juce::UndoManager* undoManager)
{
    state.setProperty (presetUserId, selection.user, undoManager);
    state.setProperty (presetProgramId, selection.program, undoManager);
}
