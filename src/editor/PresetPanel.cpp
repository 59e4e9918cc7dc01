/*
 * Implements the preset browser overlay: a column of category buttons, a scrolling grid of cards,
 * and a name-entry mode that replaces the list while the user saves. showPanel re-reads the store,
 * rebuilds the category buttons and shows the last category. showCategory rebuilds the cards for
 * one category, marks the current one and lays them out. After rebuildCategories the last entry of
 * categories is the user category, and the code tests for it as categories.size() - 1. Card clicks
 * pass the choice to the owner's callbacks and close the panel, saves and deletes go through the
 * UserPresetStore, and onPresetsChanged then lets the owner refill its preset box.
 */
#include "editor/PresetPanel.h"

#include "editor/Palette.h"
#include "presets/FactoryPresets.h"
#include "presets/UserPresetStore.h"

namespace talven
{
const juce::String PresetPanel::titleText { "Presets" };
const juce::String PresetPanel::userCategoryName { "My Presets" };
const juce::String PresetPanel::addCardText { "+ Save Current" };
const juce::String PresetPanel::namePromptText { "Enter preset name" };
const juce::String PresetPanel::saveButtonText { "Save" };
const juce::String PresetPanel::errorTitle { "Could not save presets" };
const juce::String PresetPanel::errorMessage {
    "Writing to the file failed. Please check the free disk space and the write permission for the folder."
};
const juce::String PresetPanel::folderBusyMessage {
    "Another instance of the plug-in is writing the preset file. Please try again in a moment."
};
const juce::String PresetPanel::diskFullMessage {
    "Writing to the file failed because the disk is full. Please free some disk space and try again."
};
const juce::String PresetPanel::notPermittedMessage {
    "Writing to the file failed because the folder may not be written. Please check the write permission for the folder."
};
const juce::String PresetPanel::damagedFileTitle { "Preset file damaged" };
const juce::String PresetPanel::damagedFileMessage {
    "The preset file could not be read; it was kept as UserPresets.xml.bak"
};

namespace
{
// Sizes in panel pixels. The panel covers the window and is not scaled with the canvas.
constexpr int maxCardWidth = 940;
constexpr int maxCardHeight = 600;
constexpr int margin = 60;
constexpr int cardCorner = 12;
constexpr int innerInset = 20;
constexpr int headerHeight = 44;
constexpr int categoryListWidth = 150;
constexpr int categoryGap = 13;
constexpr int categoryButtonGap = 4;
constexpr int scrollBarThickness = 10;
constexpr int gridColumns = 3;
constexpr int gridGap = 10;
// Rows are 96 pixels apart and cards are 86 tall, which leaves a 10-pixel gap between rows, the
// same as gridGap between columns.
constexpr int gridPitchY = 96;
constexpr int gridCardHeight = 86;
constexpr int fileCheckIntervalMs = 500;

// Shows a non-modal warning with one OK button. The null callback means nothing runs when it is
// dismissed, so the caller continues at once.
void showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK"),
                                  static_cast<juce::ModalComponentManager::Callback*> (nullptr));
}

// Category names in the order they first appear in the factory table, each listed once.
// rebuildCategories appends the user category after them.
juce::StringArray factoryCategories()
{
    juce::StringArray names;

    for (const auto& preset : getFactoryPresets())
        names.addIfNotAlreadyThere (preset.category);

    return names;
}
} // namespace

PresetPanel::PresetPanel (UserPresetStore& presetStore)
    : store (presetStore)
{
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    // The viewport does not own cardContainer, which is a member that lives as long as the panel.
    viewport.setViewedComponent (&cardContainer, false);

    // Closing only hides the panel; its cards and category stay as they are for the next opening.
    closeButton.onClick = [this] { setVisible (false); };

    nameField.setColour (juce::TextEditor::backgroundColourId, Palette::nameField);
    nameField.setColour (juce::TextEditor::textColourId, Palette::text);
    nameField.setColour (juce::TextEditor::outlineColourId, Palette::frame);
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, Palette::nameFieldFocused);
    nameField.setJustification (juce::Justification::centredLeft);
    // Return and the Save button both commit, and Escape and the X button both cancel. The
    // namingMode checks make repeated calls harmless.
    nameField.onReturnKey = [this] { commitNaming(); };
    nameField.onEscapeKey = [this] { cancelNaming(); };

    saveButton.onClick = [this] { commitNaming(); };
    cancelButton.onClick = [this] { cancelNaming(); };

    addAndMakeVisible (closeButton);
    addAndMakeVisible (viewport);
    // The naming controls start hidden; beginNaming shows them.
    addChildComponent (nameField);
    addChildComponent (saveButton);
    addChildComponent (cancelButton);

    // Takes the focus itself when opened, so no button of the panel is left to catch Return or Space.
    setWantsKeyboardFocus (true);
    // The panel stays hidden until showPanel.
    setVisible (false);
}

PresetPanel::~PresetPanel()
{
    // The user was told of each failed save while the editor was open; closed, only the file counts.
    store.forgetUnsavedPresets();
}

// Runs for any change in the parent chain. The early return keeps the running timer when the
// direct parent is unchanged.
void PresetPanel::parentHierarchyChanged()
{
    auto* owner = getParentComponent();

    if (owner == fileWatchOwner)
        return;

    fileWatchOwner = owner;
    // The old timer is destroyed before a new one is made for the new parent. With no parent,
    // there is no file watch.
    fileWatch.reset();

    if (owner != nullptr)
        fileWatch = std::make_unique<OnScreenTimer> (*owner, fileCheckIntervalMs, [this] { checkPresetFile(); });
}

void PresetPanel::checkPresetFile()
{
    // A look at the file's time and size only, and none while the editor is off the screen.
    if (fileWatchOwner == nullptr || ! fileWatchOwner->isShowing() || ! store.refreshIfFileChanged())
        return;

    notifyPresetsChanged();

    // The cards are rebuilt only while the panel is open, the name entry is closed and the user
    // category is shown. Factory categories hold no user presets.
    if (isVisible() && ! namingMode && currentCategory == categories.size() - 1)
        showCategory (currentCategory);
}

void PresetPanel::showPanel()
{
    // Any open name entry is closed first, so the panel always opens on the list.
    leaveNaming();

    const auto namesBefore = store.getPresetNames();
    store.refreshFromDisk();

    // The owner's preset box was filled from the old list: its user entries would no longer match.
    if (store.getPresetNames() != namesBefore)
        notifyPresetsChanged();

    rebuildCategories();

    // An index outside the rebuilt list falls back to the first category.
    if (! juce::isPositiveAndBelow (currentCategory, categories.size()))
        currentCategory = 0;

    setListVisible (true);
    showCategory (currentCategory);
    setVisible (true);
    // With true, toFront also takes the keyboard focus, so Escape reaches keyPressed.
    toFront (true);
    // Places the category buttons, which rebuildCategories created without bounds.
    resized();
    // A damaged-file notice raised by the refresh above is shown here.
    tellIfAFileWasSetAside();
}

//==============================================================================
void PresetPanel::rebuildCategories()
{
    // Destroys the old buttons; their click lambdas go with them.
    categoryButtons.clear();
    categories = factoryCategories();
    categories.add (userCategoryName);

    for (int i = 0; i < categories.size(); ++i)
    {
        auto* button = categoryButtons.add (std::make_unique<juce::TextButton> (categories[i]));
        button->setColour (juce::TextButton::buttonColourId, Palette::categoryButton);
        button->setColour (juce::TextButton::buttonOnColourId, Palette::categoryButtonOn);
        button->setColour (juce::TextButton::textColourOffId, Palette::caption);
        button->setColour (juce::TextButton::textColourOnId, Palette::text);
        // Each button captures its own index and checks it against the current list before showing
        // that category.
        button->onClick = [this, i] {
            if (juce::isPositiveAndBelow (i, categories.size()))
                showCategory (i);

            repaint();
        };
        addAndMakeVisible (button);
    }
}

void PresetPanel::showCategory (int index)
{
    currentCategory = index;
    // OwnedArray deletes the old cards, which also takes them out of cardContainer.
    cards.clear();

    // The last index is the user category. Any other index is matched by name against the factory
    // presets' categories.
    if (index == categories.size() - 1)
        addUserCards();
    else
        addFactoryCards (index);

    for (int i = 0; i < categoryButtons.size(); ++i)
        categoryButtons[i]->setToggleState (i == index, juce::dontSendNotification);

    markCurrentCard();
    // Each category opens scrolled to the top.
    viewport.setViewPosition (0, 0);
    layoutCards();
}

void PresetPanel::setCurrentPreset (const PresetSelection& selection)
{
    currentPreset = selection;
    markCurrentCard();
}

void PresetPanel::markCurrentCard()
{
    // Cards carry no table index, so a factory card is marked when its name equals the name of the
    // table entry at currentPreset.program. A user card is marked only when the selection is a
    // user preset with the same name. The add card is never marked.
    const auto showsUserPresets = currentCategory == categories.size() - 1;
    const auto& factory = getFactoryPresets();
    const auto isCurrentFactory = [&] (const juce::String& name) {
        return juce::isPositiveAndBelow (currentPreset.program, (int) factory.size())
               && factory[(size_t) currentPreset.program].name == name;
    };

    for (auto* card : cards)
    {
        const auto& name = card->getPresetName();
        card->setCurrent (! card->isAddCard()
                          && (showsUserPresets
                                  ? currentPreset.program == PresetSelection::userPreset && currentPreset.user == name
                                  : isCurrentFactory (name)));
    }
}

void PresetPanel::addCard (std::unique_ptr<PresetCard> card)
{
    // cards owns the card, and cardContainer only displays it.
    cardContainer.addAndMakeVisible (cards.add (std::move (card)));
}

void PresetPanel::addUserCards()
{
    for (const auto& name : store.getPresetNames())
    {
        auto card = std::make_unique<PresetCard> (name, Palette::userCardAccent, true, false);
        // A name the store holds but has not written to the file (see the header) is flagged on
        // its card.
        card->setNotOnDisk (! store.isOnDisk (name));
        // Loading is left to the owner through onUserPresetChosen, and the panel then closes.
        card->onClick = [this, name] (const juce::MouseEvent&) {
            chooseAndClose ([this, name] {
                if (onUserPresetChosen)
                    onUserPresetChosen (name);
            });
        };
        card->onDelete = [this, name] (const juce::MouseEvent&) {
            // The rebuild after a delete destroys the clicked card, so the work waits for the next turn.
            juce::MessageManager::callAsync ([panel = SafePointer<PresetPanel> (this), name] {
                // If the panel was destroyed before this deferred call runs, the SafePointer is
                // null and nothing is deleted.
                if (panel != nullptr)
                    panel->deleteUserPreset (name);
            });
        };
        addCard (std::move (card));
    }

    // The add card always comes after every user preset, and isAddCard keeps it out of the
    // marking.
    auto addCardComponent = std::make_unique<PresetCard> (addCardText, juce::Colour(), false, true);
    addCardComponent->onClick = [this] (const juce::MouseEvent&) { beginNaming(); };
    addCard (std::move (addCardComponent));
}

void PresetPanel::addFactoryCards (int categoryIndex)
{
    const auto& factory = getFactoryPresets();

    for (size_t i = 0; i < factory.size(); ++i)
    {
        // Scans the whole table and keeps the entries of this category. The card keeps the table
        // index i, which is what onFactoryPresetChosen receives.
        if (factory[i].category != categories[categoryIndex])
            continue;

        auto card = std::make_unique<PresetCard> (factory[i].name, Palette::neutralAccent, false, false);
        card->onClick = [this, index = (int) i] (const juce::MouseEvent&) {
            chooseAndClose ([this, index] {
                if (onFactoryPresetChosen)
                    onFactoryPresetChosen (index);
            });
        };
        addCard (std::move (card));
    }
}

void PresetPanel::chooseAndClose (const std::function<void()>& choose)
{
    // The choice runs before the panel hides, so the owner loads while the panel is still visible.
    choose();
    setVisible (false);
}

//==============================================================================
void PresetPanel::deleteUserPreset (const juce::String& name)
{
    // A preset another instance already removed is gone as asked: only a failed write is an error.
    store.refreshFromDisk();

    // deletePreset runs only if the fresh list still holds the name. A false return is reported
    // with the store's last failure.
    if (store.getPresetNames().contains (name) && ! store.deletePreset (name))
        showSaveError();

    tellIfAFileWasSetAside();

    // The owner and the cards are refreshed even when nothing was deleted, because refreshFromDisk
    // may have changed the list.
    notifyPresetsChanged();
    showCategory (currentCategory);
}

void PresetPanel::beginNaming()
{
    namingMode = true;
    setListVisible (false);
    nameField.clear();
    nameField.setTextToShowWhenEmpty (namePromptText, Palette::caption);
    saveButton.setButtonText (saveButtonText);
    nameField.setVisible (true);
    saveButton.setVisible (true);
    cancelButton.setVisible (true);
    resized();
    // With true, toFront gives the field the keyboard focus, so typing goes into it.
    nameField.toFront (true);
    // paint draws the naming cover and prompt only while namingMode is set.
    repaint();
}

void PresetPanel::commitNaming()
{
    // The field reports Return on a later message turn: a repeated key must not save (or fail) twice.
    if (! namingMode)
        return;

    // A name that is empty after trimming saves nothing and only returns to the list.
    const auto name = nameField.getText().trim();
    // Naming ends before the save, so a second Return that arrives while a warning is up fails the
    // check above.
    leaveNaming();

    if (name.isNotEmpty())
    {
        // On success the owner marks the name as current through onUserPresetSaved. On failure the
        // store's reason is shown.
        if (store.savePreset (name))
        {
            if (onUserPresetSaved)
                onUserPresetSaved (name);
        }
        else
        {
            showSaveError();
        }

        // These run after a failure too, because a failed save still leaves the name in the
        // store's list, marked as not on disk.
        tellIfAFileWasSetAside();
        notifyPresetsChanged();
    }

    setListVisible (true);
    // Rebuilding shows the new preset card and marks the current one.
    showCategory (currentCategory);
    resized();
    repaint();
}

void PresetPanel::cancelNaming()
{
    // Returns to the list without saving. The cards are not rebuilt because the store was not
    // touched.
    if (! namingMode)
        return;

    leaveNaming();
    setListVisible (true);
    repaint();
}

void PresetPanel::leaveNaming()
{
    // The panel takes the focus back from the field it hides, so that Escape still reaches it.
    if (nameField.hasKeyboardFocus (false))
        grabKeyboardFocus();

    namingMode = false;
    nameField.setVisible (false);
    saveButton.setVisible (false);
    cancelButton.setVisible (false);
}

// Shows or hides the viewport and the category buttons together. The naming controls are handled
// apart by beginNaming and leaveNaming.
void PresetPanel::setListVisible (bool shouldBeVisible)
{
    viewport.setVisible (shouldBeVisible);

    for (auto* button : categoryButtons)
        button->setVisible (shouldBeVisible);
}

void PresetPanel::notifyPresetsChanged()
{
    if (onPresetsChanged)
        onPresetsChanged();
}

void PresetPanel::showSaveError() const
{
    using Failure = UserPresetStore::Failure;

    // The message is chosen from the store's last failure. Both none and other fall through to the
    // general message below.
    switch (store.getLastFailure())
    {
        case Failure::folderBusy:
            showWarning (errorTitle, folderBusyMessage);
            return;
        case Failure::diskFull:
            showWarning (errorTitle, diskFullMessage);
            return;
        case Failure::notPermitted:
            showWarning (errorTitle, notPermittedMessage);
            return;
        case Failure::none:
        case Failure::other:
            break;
    }

    showWarning (errorTitle, errorMessage);
}

void PresetPanel::tellIfAFileWasSetAside() const
{
    // The notice is taken from the store, so each set-aside file is reported once.
    if (store.takeDamagedFileNotice())
        showWarning (damagedFileTitle, damagedFileMessage);
}

//==============================================================================
void PresetPanel::mouseUp (const juce::MouseEvent& event)
{
    // Both ends outside: a press on the card dragged out to the dark area does not close the browser.
    const auto card = getPanelCardBounds();

    // For example, a press inside the card that is released outside keeps the panel open, while a
    // click with both points on the scrim closes it.
    if (! card.contains (event.getMouseDownPosition()) && ! card.contains (event.getPosition()))
        setVisible (false);
}

bool PresetPanel::keyPressed (const juce::KeyPress& key)
{
    // Only Escape is handled; other keys return false and go on to other components.
    if (key != juce::KeyPress::escapeKey)
        return false;

    // One Escape leaves the name entry, and a second one closes the browser.
    if (namingMode)
        cancelNaming();
    else
        setVisible (false);

    return true;
}

juce::Rectangle<int> PresetPanel::getPanelCardBounds() const
{
    // Uses the same layout that paint and resized use, so clicks are tested against the drawn
    // card.
    return computeLayout().card;
}

PresetPanel::Layout PresetPanel::computeLayout() const
{
    // The card is centred, at most 940 by 600 and 60 pixels smaller than the panel in each
    // direction. For example, a 1000 by 700 panel gives a card of 940 by 600 at (30, 50) and an
    // inner area of 900 by 560 at (50, 70). The list area is the inner area without the 44-pixel
    // header: 900 by 516 at (50, 114).
    const auto cw = juce::jmin (getWidth() - margin, maxCardWidth);
    const auto ch = juce::jmin (getHeight() - margin, maxCardHeight);
    const juce::Rectangle<int> card (getWidth() / 2 - cw / 2, getHeight() / 2 - ch / 2, cw, ch);

    const juce::Rectangle<int> inner (card.getX() + innerInset, card.getY() + innerInset,
                                      juce::jmax (cw - 2 * innerInset, 0), juce::jmax (ch - 2 * innerInset, 0));
    const auto hh = juce::jmin (headerHeight, inner.getHeight());

    return { card, inner, inner.withTrimmedTop (hh) };
}

void PresetPanel::paint (juce::Graphics& g)
{
    const auto layout = computeLayout();
    const auto card = layout.card;

    // The scrim covers the whole window behind the card.
    g.fillAll (Palette::presetScrim);

    g.setColour (Palette::presetBrowserCard);
    g.fillRoundedRectangle (card.toFloat(), (float) cardCorner);
    g.setColour (Palette::frame);
    // The half-pixel offset puts the 1-pixel outline on whole pixels inside the filled card.
    g.drawRoundedRectangle ((float) card.getX() + 0.5f, (float) card.getY() + 0.5f,
                            (float) juce::jmax (card.getWidth() - 1, 0), (float) juce::jmax (card.getHeight() - 1, 0),
                            (float) cardCorner, 1.0f);

    g.setColour (Palette::text);
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText (titleText, card.getX() + 20, card.getY() + 14, 300, 26, juce::Justification::centredLeft, true);

    // In list mode a divider is drawn down the list area. In naming mode a cover hides the card
    // below the title instead, and the prompt is drawn on it.
    if (! namingMode)
    {
        g.setColour (Palette::presetSeparator);
        g.fillRect (card.getX() + 176, layout.listArea.getY(), 1, layout.listArea.getHeight());
        return;
    }

    g.setColour (Palette::presetNamingCover);
    g.fillRect (card.getX() + 2, card.getY() + 50, juce::jmax (card.getWidth() - 4, 0),
                juce::jmax (juce::jmax (card.getHeight() - 48, 0) - 4, 0));

    g.setColour (Palette::text);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // The prompt starts 48 pixels above the centre and ends 4 pixels above the name field, which
    // resized places at the centre minus 18.
    g.drawText (namePromptText, getWidth() / 2 - 220, getHeight() / 2 - 48, 440, 22, juce::Justification::centredLeft,
                true);
}

void PresetPanel::resized()
{
    const auto layout = computeLayout();
    const auto card = layout.card;
    const auto listArea = layout.listArea;

    closeButton.setBounds (card.getRight() - 40, card.getY() + 12, 28, 28);

    // The category column is at most 150 wide and the gap at most 13, and both shrink to fit a
    // narrow list area. The viewport takes the rest. For example, a 900-wide list area gives 150
    // for the buttons, 13 for the gap and 737 for the viewport.
    const auto lw = juce::jmin (categoryListWidth, listArea.getWidth());
    const auto gap = juce::jmin (categoryGap, listArea.getWidth() - lw);
    viewport.setBounds (listArea.withTrimmedLeft (lw + gap));

    layoutCategoryButtons (listArea.withWidth (lw));
    layoutCards();

    // The three naming controls form one row from 218 left of the centre to 218 right of it: the
    // field is 330 wide, then save and cancel follow, each 4 pixels after the one before.
    if (namingMode)
    {
        const auto cx = getWidth() / 2;
        const auto cy = getHeight() / 2;
        nameField.setBounds (cx - 218, cy - 18, 330, 36);
        saveButton.setBounds (cx + 116, cy - 18, 62, 36);
        cancelButton.setBounds (cx + 182, cy - 18, 36, 36);
    }
}

void PresetPanel::layoutCategoryButtons (juce::Rectangle<int> listArea)
{
    const auto n = categoryButtons.size();
    // The height shares the area among n buttons with n - 1 gaps and is clamped to 18..30. For
    // example, 516 high with 9 buttons gives (516 - 36 + 4) / 9 = 53, which is clamped to 30. The
    // n == 0 case avoids dividing by zero.
    const auto r =
        n == 0 ? 30 : juce::jlimit (18, 30, (listArea.getHeight() - categoryButtonGap * n + categoryButtonGap) / n);

    for (int i = 0; i < n; ++i)
        categoryButtons[i]->setBounds (listArea.getX(), listArea.getY() + i * (r + categoryButtonGap),
                                       listArea.getWidth(), r);
}

void PresetPanel::layoutCards()
{
    // The container width leaves room for the scroll bar plus 2 pixels, with a minimum of 120. For
    // example, a 737-wide viewport gives a = 725 and a card width of (725 - 20) / 3 = 235. Card i
    // sits in column i % 3 and row i / 3.
    const auto a = juce::jmax (120, viewport.getWidth() - scrollBarThickness - 2);
    const auto cw = (a - 2 * gridGap) / gridColumns;

    for (int i = 0; i < cards.size(); ++i)
        cards[i]->setBounds (i % gridColumns * (cw + gridGap), i / gridColumns * gridPitchY, cw, gridCardHeight);

    const auto rows = (cards.size() + gridColumns - 1) / gridColumns;
    // The container is at least as tall as the viewport. For example, 7 cards make (7 + 2) / 3 = 3
    // rows, 288 pixels.
    cardContainer.setSize (a, juce::jmax (viewport.getHeight(), rows * gridPitchY));
}
} // namespace talven
