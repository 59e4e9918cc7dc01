#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/GlyphTextEditor.h"
#include "editor/OnScreenTimer.h"
#include "editor/PresetCard.h"
#include "presets/PresetSelection.h"

#include <functional>
#include <memory>

namespace talven
{
class UserPresetStore;

/** The preset browser: a full-window overlay (window pixels, not scaled with the design canvas) with
    one button per category on the left and the category's presets as a grid of cards. In "My Presets"
    the user saves the current settings under a new name and deletes presets.

    The card of the current preset (as the owner tells it) is marked. Escape leaves the name entry when it
    is open, and otherwise closes the browser.

    The browser only shows and asks: loading is the owner's (through the on… callbacks), saving and
    deleting the store's. Each opening reads the preset file again, and while its owner (the editor) is
    on the screen the panel looks at the file's modification time twice a second: when another instance
    changed the list, the panel re-reads it and reports onPresetsChanged, so the preset box and the
    stepping follow. A preset whose save failed is shown as not saved until the panel is destroyed (the
    editor closes), which drops it from the list. A failed save or delete says why, as far as the store
    knows (another instance busy with the file, a full disk, a folder that may not be written); a
    damaged preset file the store set aside as its backup is reported once, when the panel opens or
    after a save or delete.

    Message thread only.
*/
class PresetPanel : public juce::Component
{
public:
    /** Texts shown by the panel. */
    static const juce::String titleText;
    static const juce::String userCategoryName;
    static const juce::String addCardText;
    static const juce::String namePromptText;
    static const juce::String saveButtonText;
    static const juce::String errorTitle;
    static const juce::String errorMessage;
    static const juce::String folderBusyMessage;
    static const juce::String diskFullMessage;
    static const juce::String notPermittedMessage;
    static const juce::String damagedFileTitle;
    static const juce::String damagedFileMessage;

    /** Builds the panel hidden; showPanel opens it. */
    explicit PresetPanel (UserPresetStore& store);
    ~PresetPanel() override;

    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    /** Opens the list view on the category shown last, with the preset file's current list, in front
        of everything else in its parent and with keyboard focus. */
    void showPanel();

    /** Which preset is current: its card is marked, now and whenever the cards are rebuilt. */
    void setCurrentPreset (const PresetSelection& selection);

    /** The rounded card the panel draws its content on, in panel coordinates. */
    juce::Rectangle<int> getPanelCardBounds() const;

    int getCurrentCategory() const noexcept { return currentCategory; }
    const juce::StringArray& getCategories() const noexcept { return categories; }
    bool isNaming() const noexcept { return namingMode; }

    /** A user preset was saved or deleted, or the preset file's list changed: rebuild the preset box. */
    std::function<void()> onPresetsChanged;

    /** A factory card was clicked; the argument is the preset's index in the factory table. */
    std::function<void (int)> onFactoryPresetChosen;

    /** A user card was clicked; the argument is the preset's name. */
    std::function<void (const juce::String&)> onUserPresetChosen;

    /** The current settings were saved under this name. */
    std::function<void (const juce::String&)> onUserPresetSaved;

private:
    void rebuildCategories();
    void showCategory (int index);
    void addCard (std::unique_ptr<PresetCard> card);
    void markCurrentCard();
    void addUserCards();
    void addFactoryCards (int categoryIndex);
    void layoutCards();
    void layoutCategoryButtons (juce::Rectangle<int> listArea);
    void chooseAndClose (const std::function<void()>& choose);
    void deleteUserPreset (const juce::String& name);
    void beginNaming();
    void commitNaming();
    void cancelNaming();
    void leaveNaming();
    void setListVisible (bool shouldBeVisible);
    void notifyPresetsChanged();
    void checkPresetFile();
    void showSaveError() const;
    void tellIfAFileWasSetAside() const;

    /** Where resized puts the list area (category buttons and viewport) for the panel's size. */
    struct Layout
    {
        juce::Rectangle<int> card, inner, listArea;
    };
    Layout computeLayout() const;

    UserPresetStore& store;
    juce::StringArray categories;
    int currentCategory = 0;
    juce::OwnedArray<juce::TextButton> categoryButtons;
    juce::Viewport viewport;
    juce::Component cardContainer;
    juce::OwnedArray<PresetCard> cards;
    juce::TextButton closeButton { "X" };
    GlyphTextEditor nameField;
    juce::TextButton saveButton;
    juce::TextButton cancelButton { "X" };
    bool namingMode = false;
    PresetSelection currentPreset;
    SafePointer<juce::Component> fileWatchOwner;
    std::unique_ptr<OnScreenTimer> fileWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
};
} // namespace talven
