#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EditorModel.h"
#include "presets/PresetSelection.h"

#include <functional>

namespace talven
{
/** The header's preset box: factory presets, then (after a separator) the user's presets. Its popup
    lets the user pick the entry that is already current, which reports onReselect instead of a change,
    so the editor can load that preset again and discard edits.

    Message thread only.
*/
class PresetComboBox : public juce::ComboBox
{
public:
    /** Item ids: factory preset i is firstFactoryId + i; user preset p of the store's list is firstUserId + p. */
    static constexpr int firstFactoryId = 1;
    static constexpr int firstUserId = 1000;

    ~PresetComboBox() override;

    void showPopup() override;

    /** Called when the user picks the entry that is already selected. */
    std::function<void()> onReselect;
};

/** Replaces the box's items, without notification: the factory presets, a separator when there are user
    presets, then the user presets by their position in that list. Entries with empty names are left out. */
void fillPresetBox (juce::ComboBox& box, const juce::StringArray& userPresetNames);

/** Shows the selection without notification: a factory preset or a listed user preset is selected; a user
    preset that is not listed shows its name with nothing selected; anything else selects nothing. */
void showPresetSelection (juce::ComboBox& box, const PresetSelection& selection);

/** Loads the preset of the box's selected entry. A user entry is loaded by the name it shows, so a list
    that changed since the box was filled never loads a different preset; a name that is gone loads nothing. */
void loadPresetBoxChoice (EditorModel& model, const juce::ComboBox& box);
} // namespace talven
