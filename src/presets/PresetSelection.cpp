#include "presets/PresetSelection.h"

#include "core/SessionKeys.h"
#include "presets/FactoryPresets.h"

namespace talven
{
namespace
{
const auto& presetProgramId = sessionKeys::presetProgram;
const auto& presetUserId = sessionKeys::presetUser;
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

    // A damaged session, or one saved by a version with more presets, may name a program we do not have:
    // taken as one, the host could load another preset over the restored settings.
    const auto program = (int) state.getProperty (presetProgramId);

    if (program != PresetSelection::userPreset
        && ! juce::isPositiveAndBelow (program, (int) getFactoryPresets().size()))
        return {};

    return { program, state.getProperty (presetUserId).toString() };
}

void writePresetSelection (const PresetSelection& selection, juce::ValueTree& state, juce::UndoManager* undoManager)
{
    state.setProperty (presetUserId, selection.user, undoManager);
    state.setProperty (presetProgramId, selection.program, undoManager);
}
} // namespace talven
