/*
 * Gives the header's preset box a popup that ticks the current entry and reports a pick of that
 * same entry through onReselect. It also supplies free functions that fill the box, show a
 * PresetSelection in it and load its chosen entry. Item ids fall into two ranges, factory preset i
 * at firstFactoryId + i and user preset p at firstUserId + p, and fillPresetBox,
 * showPresetSelection and loadPresetBoxChoice all depend on those offsets. The box is filled
 * first. Showing a selection then looks up ids among the filled items, and loading reads the
 * selected id back.
 */
#include "editor/PresetComboBox.h"

#include "presets/FactoryPresets.h"

namespace talven
{
PresetComboBox::~PresetComboBox() = default;

void PresetComboBox::showPopup()
{
    // A copy of the box's menu, so the ticks set below change only this showing and not the stored
    // items.
    auto menu = *getRootMenu();
    const auto selectedId = getSelectedId();

    // Walks submenus too (the true argument) and ticks only the item whose id equals the selected
    // one. Items with id 0, such as the separator, are skipped. With nothing selected (id 0), no
    // item is ticked.
    for (juce::PopupMenu::MenuItemIterator iterator (menu, true); iterator.next();)
        if (auto& item = iterator.getItem(); item.itemID != 0)
            item.isTicked = item.itemID == selectedId;

    // The options take their item height from a label: one as tall as the whole box.
    juce::Label sizeReference;
    sizeReference.setBounds (getLocalBounds());

    auto& boxLookAndFeel = getLookAndFeel();
    menu.setLookAndFeel (&boxLookAndFeel);
    // showMenuAsync returns at once. The options come from the box's own look-and-feel, and the
    // callback runs later on the message thread.
    menu.showMenuAsync (boxLookAndFeel.getOptionsForComboBoxPopupMenu (*this, sizeReference),
                        [box = SafePointer<PresetComboBox> (this)] (int result) {
                            // The SafePointer is null if the box was deleted while the menu was
                            // open; nothing is touched then.
                            if (box == nullptr)
                                return;

                            box->hidePopup();

                            // A result of 0 means the menu closed without a pick.
                            if (result == 0)
                                return;

                            // A new id is selected with a synchronous notification, so onChange
                            // has run before this callback returns. Selecting the current id again
                            // would change nothing, so onReselect is called instead.
                            if (result != box->getSelectedId())
                                box->setSelectedId (result, juce::sendNotificationSync);
                            else if (box->onReselect)
                                box->onReselect();
                        });
}

namespace
{
/** The box's own text label: the only way to show a text that is not an item's without ComboBox::setText
    selecting an item (a factory preset) that happens to carry the same text. */
juce::Label* findTextLabel (juce::ComboBox& box)
{
    // Returns the first Label child, or null when the box has none.
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

int findUserItemId (const juce::ComboBox& box, const juce::String& name)
{
    // Only ids at or above firstUserId are searched, so a factory preset with the same text never
    // matches. Returns 0, which no item uses, when the name is not listed.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemId (i) >= PresetComboBox::firstUserId && box.getItemText (i) == name)
            return box.getItemId (i);

    return 0;
}

void showUnlistedName (juce::ComboBox& box, const juce::String& name)
{
    // Clearing the selection first sets the nothing-selected text; the name then overwrites it in
    // the label.
    box.setSelectedId (0, juce::dontSendNotification);

    if (auto* label = findTextLabel (box))
        label->setText (name, juce::dontSendNotification);
}
} // namespace

void fillPresetBox (juce::ComboBox& box, const juce::StringArray& userPresetNames)
{
    box.clear (juce::dontSendNotification);

    const auto& factory = getFactoryPresets();

    // A factory entry with an empty name is skipped, but its index still sets the id, so ids keep
    // matching table indices. For example, index 3 gets id 4 even when index 2 is skipped.
    for (size_t i = 0; i < factory.size(); ++i)
        if (factory[i].name.isNotEmpty())
            box.addItem (factory[i].name, PresetComboBox::firstFactoryId + (int) i);

    if (! userPresetNames.isEmpty())
        box.addSeparator();

    // Ids follow the position in userPresetNames, so p = 2 gets id 1002. Factory ids stay below
    // 1000 while the table has fewer than 999 entries.
    for (int p = 0; p < userPresetNames.size(); ++p)
        if (userPresetNames[p].isNotEmpty())
            box.addItem (userPresetNames[p], PresetComboBox::firstUserId + p);
}

void showPresetSelection (juce::ComboBox& box, const PresetSelection& selection)
{
    // A program outside the table (from a damaged session) must not land on a user preset's id.
    if (selection.program >= 0 && selection.program < (int) getFactoryPresets().size())
        box.setSelectedId (PresetComboBox::firstFactoryId + selection.program, juce::dontSendNotification);
    else if (selection.program != PresetSelection::userPreset)
        box.setSelectedId (0, juce::dontSendNotification);
    else if (const auto id = findUserItemId (box, selection.user); id != 0)
        box.setSelectedId (id, juce::dontSendNotification);
    else
        showUnlistedName (box, selection.user);
}

void loadPresetBoxChoice (EditorModel& model, const juce::ComboBox& box)
{
    const auto id = box.getSelectedId();

    // Id 0 (nothing selected) is below both ranges and loads nothing. For example, id 1002 loads
    // the name shown by that item, and id 4 loads factory preset 3.
    if (id >= PresetComboBox::firstUserId)
        model.loadUserPreset (box.getItemText (box.indexOfItemId (id)));
    else if (id >= PresetComboBox::firstFactoryId)
        model.loadFactoryPreset (id - PresetComboBox::firstFactoryId);
}
} // namespace talven
