/*
 * Tests the preset browser overlay on its own: a PresetPanel inside a plain 972 x 540 window,
 * built on the user preset store of a real processor whose data sits in a temporary folder. The
 * fixture records every callback the panel fires and drives it through real mouse and key events
 * sent to the window's peer, then pumps the message loop wherever the panel defers work, such as
 * committing a name, deleting a card or showing an alert. Tests check layout numbers, painted
 * colours, choosing, saving and deleting, the error boxes shown when the folder cannot be written,
 * and changes made by another processor on the same file. The destructor closes any open alert and
 * flushes messages before the panel is destroyed.
 */
#include "plugin/TalvenEQAudioProcessor.h"
#include "core/ParameterValues.h"
#include "editor/EditorTestSupport.h"
#include "editor/Palette.h"
#include "editor/PresetCard.h"
#include "editor/PresetPanel.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetSelection.h"
#include "support/ComponentSearch.h"
#include "support/MessagePump.h"
#include "support/ScopedUserDataFolder.h"

#include <memory>
#include <vector>

namespace talven
{
namespace
{
using talven::Palette;
using talven::test::findAll;
using talven::test::pixelIs;
using talven::test::dispatchPendingMessages;
using talven::test::pumpMessagesUntil;

juce::AlertWindow* shownAlert()
{
    // Null both when nothing is modal and when the modal component is something other than an
    // alert box.
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

/** The editor's stand-in: a 972 x 540 window (the editor at its default scale) holding the panel, as the
    editor holds it over the canvas. The user data folder is a temporary one, set before the processor reads it. */
struct PresetPanelTest : ::testing::Test
{
    // Declared first so the folder exists before the processor reads its presets; the panel comes
    // last because it is built from the processor's store.
    talven::test::ScopedUserDataFolder userData;
    std::unique_ptr<TalvenEQAudioProcessor> processor = std::make_unique<TalvenEQAudioProcessor>();
    juce::Component window;
    std::unique_ptr<PresetPanel> panel = std::make_unique<PresetPanel> (processor->getUserPresets());

    // Shared timestamp for synthetic clicks; click() advances it so consecutive clicks never fall
    // within the double-click interval.
    juce::int64 eventTime = juce::Time::currentTimeMillis();
    int presetsChanged = 0;
    std::vector<int> factoryChosen;
    juce::StringArray userChosen, saved;

    PresetPanelTest()
    {
        window.setBounds (0, 0, 972, 540);
        // addChildComponent leaves the panel hidden, which is why it starts invisible until
        // showPanel.
        window.addChildComponent (*panel);
        panel->setBounds (window.getLocalBounds());
        // The window needs a desktop peer for the mouse and key events the tests send.
        window.addToDesktop (0);
        window.setVisible (true);

        panel->onPresetsChanged = [this] { ++presetsChanged; };
        panel->onFactoryPresetChosen = [this] (int index) { factoryChosen.push_back (index); };
        panel->onUserPresetChosen = [this] (const juce::String& name) { userChosen.add (name); };
        panel->onUserPresetSaved = [this] (const juce::String& name) { saved.add (name); };
    }

    ~PresetPanelTest() override
    {
        // Closes every alert still open, so no modal box is left over the panel when it is
        // destroyed.
        while (auto* alert = shownAlert())
            alert->exitModalState (0);

        // Deferred panel work is flushed while the panel still exists, before it is reset.
        dispatchPendingMessages();
        panel.reset();
    }

    /** A real click: move, press and release through the window's peer, at a point of the component. */
    void click (juce::Component& target, juce::Point<int> position)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        // Peer events are in window coordinates, so the point in the target is converted first.
        const auto at = window.getLocalPoint (&target, position).toFloat();
        const auto send = [&] (juce::ModifierKeys mods) {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    eventTime);
        };
        // Move, press, release: the move sets the hover state that some components need before the
        // press.
        send ({});
        send (juce::ModifierKeys::leftButtonModifier);
        send ({});
        // Keeps two clicks of a test apart, so the second is not a double-click.
        eventTime += 1000;
    }

    void click (juce::Component& target) { click (target, target.getLocalBounds().getCentre()); }

    std::vector<PresetCard*> cards() { return findAll<PresetCard> (*panel); }

    juce::StringArray cardNames()
    {
        juce::StringArray names;

        for (auto* card : cards())
            names.add (card->getPresetName());

        return names;
    }

    PresetCard* card (const juce::String& name)
    {
        for (auto* c : cards())
            if (c->getPresetName() == name)
                return c;

        return nullptr;
    }

    juce::TextButton* button (const juce::String& text)
    {
        for (auto* b : findAll<juce::TextButton> (*panel))
            if (b->getButtonText() == text && b->isVisible())
                return b;

        return nullptr;
    }

    juce::TextEditor& nameField() { return *findAll<juce::TextEditor> (*panel).front(); }
    juce::Viewport& viewport() { return *findAll<juce::Viewport> (*panel).front(); }

    // Opening starts on the factory category, so the user category button is clicked; index 1 is
    // that category.
    void openUserCategory()
    {
        panel->showPanel();
        ASSERT_NE (button (PresetPanel::userCategoryName), nullptr);
        click (*button (PresetPanel::userCategoryName));
        ASSERT_EQ (panel->getCurrentCategory(), 1);
    }

    /** Types into the name field and presses Return, which the field reports on the next message turn. */
    void typeNameAndReturn (const juce::String& text)
    {
        ASSERT_TRUE (panel->isNaming());
        nameField().insertTextAtCaret (text);
        ASSERT_TRUE (nameField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        // The commit arrives on a later message turn, so the loop is pumped until naming ends.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! panel->isNaming(); }));
    }

    void saveThroughPanel (const juce::String& text)
    {
        ASSERT_NE (card (PresetPanel::addCardText), nullptr);
        // Clicking the add card is what starts naming.
        click (*card (PresetPanel::addCardText));
        typeNameAndReturn (text);
    }

    juce::StringArray storedNames() const { return processor->getUserPresets().getPresetNames(); }

    /** The preset file's names as another instance would read them. */
    static juce::StringArray namesOnDisk() { return TalvenEQAudioProcessor().getUserPresets().getPresetNames(); }

    /** The per-user folder cannot be created: a file stands where its first folder would be. */
    void makeUserFolderUnwritable() const
    {
        // The data folder's parent is removed and a file put in the place of a folder above it, so
        // every attempt to create the folder, and so to save, fails.
        userData.dataFolder().getParentDirectory().deleteRecursively();
        ASSERT_TRUE (userData.configHome().createDirectory());
        ASSERT_TRUE (userData.configHome().getChildFile ("Orvex").replaceWithText ("a file, not a folder"));
    }

    void expectErrorBoxAndDismiss()
    {
        ASSERT_TRUE (pumpMessagesUntil ([] { return shownAlert() != nullptr; }));
        auto* alert = shownAlert();
        EXPECT_EQ (alert->getName(), PresetPanel::errorTitle);
        // The alert's description joins title and message with ". " and must match that form
        // exactly.
        EXPECT_EQ (alert->getDescription(), PresetPanel::errorTitle + ". " + PresetPanel::errorMessage);
        ASSERT_EQ (alert->getNumButtons(), 1);

        const auto buttons = findAll<juce::TextButton> (*alert);
        ASSERT_EQ (buttons.size(), 1u);
        EXPECT_EQ (buttons.front()->getButtonText(), "OK");
        // The single OK button closes the box; the wait below confirms it really left the modal
        // stack.
        buttons.front()->triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([] { return shownAlert() == nullptr; }));
    }
};

TEST_F (PresetPanelTest, StartsHiddenAndOpensOnTheFactoryCategoryWithFocus)
{
    EXPECT_FALSE (panel->isVisible());

    panel->showPanel();

    EXPECT_TRUE (panel->isVisible());
    // Two categories: the factory presets, then the user's own.
    EXPECT_EQ (panel->getCategories(), juce::StringArray ("Presets", "My Presets"));
    EXPECT_EQ (panel->getCurrentCategory(), 0);
    EXPECT_TRUE (button ("Presets")->getToggleState());
    EXPECT_FALSE (button ("My Presets")->getToggleState());

    juce::StringArray factoryNames;
    for (const auto& preset : getFactoryPresets())
        factoryNames.add (preset.name);
    EXPECT_EQ (cardNames(), factoryNames);

    // Factory presets can never be deleted, so none of their cards offers the delete corner.
    for (auto* c : cards())
        EXPECT_FALSE (c->isDeletable());

    // The panel takes the focus when shown, so keys reach it without a click.
    EXPECT_TRUE (panel->hasKeyboardFocus (false));
}

TEST_F (PresetPanelTest, GeometryAtTheDefaultWindowSize)
{
    panel->showPanel();

    // The panel card is inset 30 on every side of the window: 972 - 60 = 912 wide and 540 - 60 =
    // 480 tall.
    EXPECT_EQ (panel->getPanelCardBounds(), juce::Rectangle<int> (30, 30, 912, 480));
    // The close button sits 12 inside the card's top right: 942 - 12 - 28 = 902, and 30 + 12 = 42.
    EXPECT_EQ (button ("X")->getBounds(), juce::Rectangle<int> (902, 42, 28, 28));
    EXPECT_EQ (viewport().getBounds(), juce::Rectangle<int> (213, 94, 709, 396));
    EXPECT_EQ (button ("Presets")->getBounds(), juce::Rectangle<int> (50, 94, 150, 30));
    EXPECT_EQ (button ("My Presets")->getBounds(), juce::Rectangle<int> (50, 128, 150, 30));

    const auto grid = cards();
    ASSERT_EQ (grid.size(), 10u);
    // Cards are 225 x 86 with 10 between them, three per row: x steps 0, 235, 470 and y steps by
    // 96, so card 9 starts the fourth row at y 3 * 96 = 288.
    EXPECT_EQ (grid[0]->getBounds(), juce::Rectangle<int> (0, 0, 225, 86));
    EXPECT_EQ (grid[1]->getBounds(), juce::Rectangle<int> (235, 0, 225, 86));
    EXPECT_EQ (grid[2]->getBounds(), juce::Rectangle<int> (470, 0, 225, 86));
    EXPECT_EQ (grid[3]->getBounds(), juce::Rectangle<int> (0, 96, 225, 86));
    EXPECT_EQ (grid[9]->getBounds(), juce::Rectangle<int> (0, 288, 225, 86));
    EXPECT_EQ (viewport().getViewedComponent()->getBounds(), juce::Rectangle<int> (0, 0, 697, 396));

    click (*button ("X"));
    EXPECT_FALSE (panel->isVisible());
}

TEST_F (PresetPanelTest, PaintsTheScrimCardSeparatorAndCardsWhereTheyBelong)
{
    panel->showPanel();
    const auto image = talven::test::paintToImage (*panel);

    EXPECT_TRUE (pixelIs (image, 5, 5, Palette::presetScrim)); // dark area outside the card
    EXPECT_TRUE (pixelIs (image, 35, 300, Palette::presetBrowserCard)); // panel card
    EXPECT_TRUE (pixelIs (image, 30, 300, Palette::frame)); // its outline
    EXPECT_TRUE (pixelIs (image, 206, 300, Palette::presetSeparator)); // separator at x + 176
    // The first card sits at the viewport origin, 213, 94, so this pixel is 10, 5 inside the card,
    // on its accent strip.
    EXPECT_TRUE (pixelIs (image, 223, 99, Palette::neutralAccent)); // first card's strip, a factory card
    EXPECT_TRUE (pixelIs (image, 233, 120, Palette::neutralAccent)); // and its dot
    // Card-local 100, 40, the same body point the hover test checks.
    EXPECT_TRUE (pixelIs (image, 313, 134, Palette::presetCard)); // its body

    // Counts bright pixels in the title area instead of testing exact glyph pixels, which depend
    // on font rendering.
    int whiteTitlePixels = 0;
    for (int y = 44; y < 70; ++y)
        for (int x = 50; x < 120; ++x)
            whiteTitlePixels += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (whiteTitlePixels, 20);
}

TEST_F (PresetPanelTest, CardShowsHoverAndTheDeleteZone)
{
    ASSERT_TRUE (processor->getUserPresets().savePreset ("Mine"));
    openUserCategory();

    auto* mine = card ("Mine");
    ASSERT_NE (mine, nullptr);
    EXPECT_TRUE (mine->isDeletable());
    EXPECT_TRUE (pixelIs (talven::test::paintToImage (*mine), 100, 40, Palette::presetCard));

    const auto inWindow = window.getLocalPoint (mine, juce::Point<int> (100, 40)).toFloat();
    // A move over the body makes the card hovered, which brightens the whole card, its top right
    // corner included.
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, {}, 1.0f, 0.0f,
                                        juce::Time::currentTimeMillis());
    auto image = talven::test::paintToImage (*mine);
    const auto hovered = Palette::presetCard.brighter (0.1f);
    EXPECT_TRUE (pixelIs (image, 100, 40, hovered));
    EXPECT_TRUE (pixelIs (image, 208, 8, hovered));

    // 208, 17 is width - 17, 17 on a 225 wide card, the delete cross; hovering it turns the corner
    // to the alert colour and draws the cross in the text colour.
    const auto overCross = window.getLocalPoint (mine, juce::Point<int> (208, 17)).toFloat();
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, overCross, {}, 1.0f, 0.0f,
                                        juce::Time::currentTimeMillis());
    image = talven::test::paintToImage (*mine);
    EXPECT_TRUE (pixelIs (image, 208, 8, Palette::alert));
    EXPECT_TRUE (pixelIs (image, 208, 17, Palette::text, 40));

    // The add card has its own fill and a caption-coloured left edge.
    const auto addCardImage = talven::test::paintToImage (*card (PresetPanel::addCardText));
    EXPECT_TRUE (pixelIs (addCardImage, 100, 40, Palette::addCard));
    EXPECT_TRUE (pixelIs (addCardImage, 4, 40, Palette::caption, 60));
}

TEST_F (PresetPanelTest, ChoosingACardReportsItAndCloses)
{
    panel->showPanel();
    // "Warm" is factory index 2, so the chosen index reported is 2.
    click (*card ("Warm"));

    EXPECT_EQ (factoryChosen, std::vector<int> { 2 });
    EXPECT_FALSE (panel->isVisible());

    ASSERT_TRUE (processor->getUserPresets().savePreset ("Mine"));
    openUserCategory();
    click (*card ("Mine"));

    EXPECT_EQ (userChosen, juce::StringArray ("Mine"));
    EXPECT_FALSE (panel->isVisible());
}

TEST_F (PresetPanelTest, ClickOutsideThePanelCardClosesAndOnItsBackgroundDoesNot)
{
    panel->showPanel();

    // 35, 300 lies inside the panel card, whose background does not close the browser; 10, 10 lies
    // in the scrim outside it, which does.
    click (*panel, { 35, 300 });
    EXPECT_TRUE (panel->isVisible());

    click (*panel, { 10, 10 });
    EXPECT_FALSE (panel->isVisible());
}

TEST_F (PresetPanelTest, ReopeningKeepsTheCategoryAndLeavesNaming)
{
    openUserCategory();
    click (*card (PresetPanel::addCardText));
    ASSERT_TRUE (panel->isNaming());

    // Closing while naming and reopening must return to the list, still in the user category.
    click (*panel, { 10, 10 });
    panel->showPanel();

    EXPECT_FALSE (panel->isNaming());
    EXPECT_EQ (panel->getCurrentCategory(), 1);
    EXPECT_FALSE (nameField().isVisible());
    EXPECT_TRUE (viewport().isVisible());
}

TEST_F (PresetPanelTest, MyPresetsWithoutPresetsShowsOnlyTheAddCard)
{
    openUserCategory();

    // With no saved presets the user category holds only the add card, which cannot be deleted.
    EXPECT_EQ (cardNames(), juce::StringArray (PresetPanel::addCardText));
    EXPECT_TRUE (card (PresetPanel::addCardText)->isAddCard());
    EXPECT_FALSE (card (PresetPanel::addCardText)->isDeletable());
}

TEST_F (PresetPanelTest, NamingShowsTheFieldAndCoversTheList)
{
    openUserCategory();
    click (*card (PresetPanel::addCardText));

    ASSERT_TRUE (panel->isNaming());
    EXPECT_FALSE (viewport().isVisible());
    // button() returns only visible buttons, so a null result means the category buttons are
    // hidden while naming.
    EXPECT_FALSE (button ("Presets") != nullptr);
    EXPECT_TRUE (nameField().isVisible());
    // Field and button share one row whose vertical centre is 252 + 36 / 2 = 270, half of the 540
    // high window.
    EXPECT_EQ (nameField().getBounds(), juce::Rectangle<int> (268, 252, 330, 36));
    EXPECT_EQ (button ("Save")->getBounds(), juce::Rectangle<int> (602, 252, 62, 36));
    EXPECT_EQ (nameField().getTextToShowWhenEmpty(), PresetPanel::namePromptText);
    EXPECT_TRUE (nameField().hasKeyboardFocus (false));

    const auto image = talven::test::paintToImage (*panel);
    // The name entry is drawn over the separator, so that point shows the panel card colour.
    EXPECT_TRUE (pixelIs (image, 206, 300, Palette::presetBrowserCard)); // separator covered
    EXPECT_TRUE (pixelIs (image, 5, 5, Palette::presetScrim));

    // Cancel: the list returns, nothing is saved.
    ASSERT_TRUE (nameField().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! panel->isNaming(); }));
    EXPECT_TRUE (viewport().isVisible());
    EXPECT_TRUE (storedNames().isEmpty());
    EXPECT_EQ (presetsChanged, 0);
}

TEST_F (PresetPanelTest, SavingANameStoresItWritesTheFileAndReportsIt)
{
    openUserCategory();
    // Surrounding spaces are trimmed before saving, so "  Lead Vox  " is stored as "Lead Vox".
    saveThroughPanel ("  Lead Vox  ");

    EXPECT_EQ (storedNames(), juce::StringArray ("Lead Vox"));
    EXPECT_EQ (namesOnDisk(), juce::StringArray ("Lead Vox"));
    EXPECT_EQ (saved, juce::StringArray ("Lead Vox"));
    EXPECT_EQ (presetsChanged, 1);
    EXPECT_EQ (cardNames(), juce::StringArray ("Lead Vox", PresetPanel::addCardText));
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (shownAlert(), nullptr);
}

TEST_F (PresetPanelTest, SaveButtonCommitsLikeReturn)
{
    openUserCategory();
    click (*card (PresetPanel::addCardText));
    nameField().insertTextAtCaret ("Clicked");
    // The Save click commits at once; unlike Return, no message turn is pumped before checking.
    click (*button ("Save"));

    EXPECT_FALSE (panel->isNaming());
    EXPECT_EQ (storedNames(), juce::StringArray ("Clicked"));
}

TEST_F (PresetPanelTest, SavingOverAnExistingNameLeavesOneCardWithTheNewSettings)
{
    openUserCategory();
    saveThroughPanel ("Mix");
    saveThroughPanel ("Other");

    auto& gain = *processor->getParameterState().getParameter ("output_gain");
    setPlainValue (gain, 6.0f);
    // Saving an existing name again replaces its settings and moves it to the end of the list,
    // after "Other".
    saveThroughPanel ("Mix");

    EXPECT_EQ (cardNames(), juce::StringArray ("Other", "Mix", PresetPanel::addCardText));
    EXPECT_EQ (namesOnDisk(), juce::StringArray ("Other", "Mix"));

    setPlainValue (gain, 0.0f);
    // Loading "Mix" with the gain first reset to 0 dB proves the stored settings are the later 6
    // dB ones.
    ASSERT_TRUE (processor->loadUserPreset ("Mix"));
    EXPECT_FLOAT_EQ (gain.convertFrom0to1 (gain.getValue()), 6.0f);
}

TEST_F (PresetPanelTest, NameOfSpacesSavesAndReportsNothing)
{
    openUserCategory();
    // A name of spaces trims to nothing: no preset, no file, no callback and no alert.
    saveThroughPanel ("    ");

    EXPECT_TRUE (storedNames().isEmpty());
    EXPECT_FALSE (userData.presetFile().exists());
    EXPECT_EQ (presetsChanged, 0);
    EXPECT_TRUE (saved.isEmpty());
    dispatchPendingMessages();
    EXPECT_EQ (shownAlert(), nullptr);
    EXPECT_TRUE (viewport().isVisible());
    EXPECT_EQ (cardNames(), juce::StringArray (PresetPanel::addCardText));
}

TEST_F (PresetPanelTest, UnwritableFolderShowsTheErrorBoxAndKeepsThePanelOpen)
{
    makeUserFolderUnwritable();
    openUserCategory();
    saveThroughPanel ("Lost");

    expectErrorBoxAndDismiss();
    EXPECT_TRUE (saved.isEmpty());
    // The list did change in this instance, so presetsChanged fires even though the write failed
    // and onUserPresetSaved did not.
    EXPECT_EQ (presetsChanged, 1);
    EXPECT_TRUE (panel->isVisible());
    // The store keeps the preset in this instance's list although the file was not written.
    EXPECT_EQ (cardNames(), juce::StringArray ("Lost", PresetPanel::addCardText));
}

TEST_F (PresetPanelTest, DeleteIsDeferredThenRemovesThePresetFromListAndFile)
{
    ASSERT_TRUE (processor->getUserPresets().savePreset ("A"));
    ASSERT_TRUE (processor->getUserPresets().savePreset ("B"));
    openUserCategory();

    auto* a = card ("A");
    ASSERT_NE (a, nullptr);
    // width - 17, 17 is the delete cross; the delete is deferred because the clicked card is
    // rebuilt when the list changes.
    click (*a, { a->getWidth() - 17, 17 });

    EXPECT_EQ (storedNames(), juce::StringArray ("A", "B")); // not yet: the clicked card still exists
    EXPECT_TRUE (userChosen.isEmpty());

    ASSERT_TRUE (pumpMessagesUntil ([this] { return presetsChanged == 1; }));
    EXPECT_EQ (storedNames(), juce::StringArray ("B"));
    EXPECT_EQ (namesOnDisk(), juce::StringArray ("B"));
    EXPECT_EQ (cardNames(), juce::StringArray ("B", PresetPanel::addCardText));
    EXPECT_TRUE (panel->isVisible());

    // Deleting the last user preset leaves only the add card and raises no alert.
    click (*card ("B"), { card ("B")->getWidth() - 17, 17 });
    ASSERT_TRUE (pumpMessagesUntil ([this] { return presetsChanged == 2; }));
    EXPECT_EQ (cardNames(), juce::StringArray (PresetPanel::addCardText));
    dispatchPendingMessages();
    EXPECT_EQ (shownAlert(), nullptr);
}

TEST_F (PresetPanelTest, DeleteDoesNothingWhenThePanelIsGoneBeforeItsTurn)
{
    ASSERT_TRUE (processor->getUserPresets().savePreset ("A"));
    openUserCategory();

    click (*card ("A"), { card ("A")->getWidth() - 17, 17 });
    // The panel is destroyed before the deferred delete runs; that delete must then do nothing.
    panel.reset();
    dispatchPendingMessages();

    EXPECT_EQ (storedNames(), juce::StringArray ("A"));
    EXPECT_EQ (presetsChanged, 0);
}

TEST_F (PresetPanelTest, ADamagedPresetFileSetAsideIsReportedOnce)
{
    // One bare "&" from a hand edit: the file does not read; the save keeps it as the backup first.
    ASSERT_TRUE (userData.dataFolder().createDirectory());
    ASSERT_TRUE (userData.presetFile().replaceWithText (R"(<UserPresets><Preset name="Bass & Drums"/></UserPresets>)"));
    // The save succeeds and keeps the unreadable file as the backup.
    ASSERT_TRUE (processor->getUserPresets().savePreset ("Fresh"));
    ASSERT_TRUE (userData.backupFile().existsAsFile());

    // Showing the panel reports the set-aside file through an alert.
    panel->showPanel();
    ASSERT_TRUE (pumpMessagesUntil ([] { return shownAlert() != nullptr; }));
    EXPECT_EQ (shownAlert()->getName(), PresetPanel::damagedFileTitle);
    EXPECT_EQ (shownAlert()->getDescription(), PresetPanel::damagedFileTitle + ". " + PresetPanel::damagedFileMessage);
    shownAlert()->exitModalState (0);
    ASSERT_TRUE (pumpMessagesUntil ([] { return shownAlert() == nullptr; }));

    // Hidden and shown again, the panel does not report the same damaged file a second time.
    panel->setVisible (false);
    panel->showPanel();
    dispatchPendingMessages();
    EXPECT_EQ (shownAlert(), nullptr) << "told once";
}

TEST_F (PresetPanelTest, DeleteThatCannotBeWrittenShowsTheErrorBox)
{
    ASSERT_TRUE (processor->getUserPresets().savePreset ("A"));
    openUserCategory();
    // The folder is made unwritable only after the panel opened, so the card to delete is still
    // listed.
    makeUserFolderUnwritable();

    click (*card ("A"), { card ("A")->getWidth() - 17, 17 });

    expectErrorBoxAndDismiss();
    // The card is removed from this instance's list even though the file could not be written.
    EXPECT_EQ (presetsChanged, 1);
    EXPECT_EQ (cardNames(), juce::StringArray (PresetPanel::addCardText));
}

TEST_F (PresetPanelTest, DeletingAPresetAnotherInstanceRemovedIsNoError)
{
    ASSERT_TRUE (processor->getUserPresets().savePreset ("A"));
    ASSERT_TRUE (processor->getUserPresets().savePreset ("B"));
    openUserCategory();

    TalvenEQAudioProcessor other;
    // Another processor deletes "A" from the file while this panel still shows its card.
    ASSERT_TRUE (other.getUserPresets().deletePreset ("A"));

    // Deleting a preset that is already gone from the file raises no alert, and the list follows
    // the file.
    click (*card ("A"), { card ("A")->getWidth() - 17, 17 });
    ASSERT_TRUE (pumpMessagesUntil ([this] { return presetsChanged == 1; }));
    dispatchPendingMessages();

    EXPECT_EQ (shownAlert(), nullptr);
    EXPECT_EQ (cardNames(), juce::StringArray ("B", PresetPanel::addCardText));
}

TEST_F (PresetPanelTest, ReleaseOffTheCardChoosesNothing)
{
    ASSERT_TRUE (processor->getUserPresets().savePreset ("A"));
    openUserCategory();
    auto* a = card ("A");

    // Released above the card's delete corner, and to the left of it: neither deletes nor chooses.
    a->mouseUp (talven::test::mouseEvent (*a, { (float) a->getWidth() - 10.0f, -5.0f }));
    a->mouseUp (talven::test::mouseEvent (*a, { -5.0f, 40.0f }));
    dispatchPendingMessages();

    EXPECT_EQ (storedNames(), juce::StringArray ("A"));
    EXPECT_TRUE (userChosen.isEmpty());
    EXPECT_TRUE (panel->isVisible());
}

TEST_F (PresetPanelTest, OpeningShowsPresetsSavedMeanwhileByAnotherInstance)
{
    openUserCategory();
    // Closes the browser by clicking the scrim, so the next showPanel is a real reopen.
    click (*panel, { 10, 10 });

    TalvenEQAudioProcessor other;
    ASSERT_TRUE (other.getUserPresets().savePreset ("From elsewhere"));

    // Reopening re-reads the file and picks up the other instance's preset.
    panel->showPanel();

    EXPECT_EQ (cardNames(), juce::StringArray ("From elsewhere", PresetPanel::addCardText));
    EXPECT_EQ (presetsChanged, 1); // the owner's preset box must follow the new list

    panel->showPanel();
    EXPECT_EQ (presetsChanged, 1); // nothing new on disk: no rebuild asked for
}
TEST_F (PresetPanelTest, RepeatedReturnSavesAndReportsOnce)
{
    // With an unwritable folder each commit would raise an alert, so one alert proves the name is
    // committed once.
    makeUserFolderUnwritable();
    openUserCategory();
    click (*card (PresetPanel::addCardText));
    nameField().insertTextAtCaret ("Twice");

    // Three Returns before any message turn; only the first commits.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (nameField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    expectErrorBoxAndDismiss();
    dispatchPendingMessages();
    EXPECT_EQ (shownAlert(), nullptr);
    EXPECT_EQ (presetsChanged, 1);
}

TEST_F (PresetPanelTest, ManyPresetsMakeTheGridScroll)
{
    // Thirteen presets plus the add card make fourteen cards.
    for (int i = 0; i < 13; ++i)
        ASSERT_TRUE (processor->getUserPresets().savePreset ("P" + juce::String (i)));

    openUserCategory();

    const auto grid = cards();
    ASSERT_EQ (grid.size(), 14u);
    // Card 13 is in row 13 / 3 = 4, column 13 % 3 = 1: x 235 and y 4 * 96 = 384.
    EXPECT_EQ (grid[13]->getBounds(), juce::Rectangle<int> (235, 384, 225, 86));
    // The content is now 480 tall, more than the 396 high viewport, so the vertical scroll bar
    // appears.
    EXPECT_EQ (viewport().getViewedComponent()->getBounds(), juce::Rectangle<int> (0, 0, 697, 480));
    EXPECT_TRUE (viewport().isVerticalScrollBarShown());
    EXPECT_EQ (viewport().getScrollBarThickness(), 10);

    // Switching categories and back resets the scroll position to the top.
    viewport().setViewPosition (0, 84);
    click (*button ("Presets"));
    click (*button ("My Presets"));
    EXPECT_EQ (viewport().getViewPositionY(), 0);
}

// Keys go through the window right after the panel took the focus: no message turn may hand it elsewhere.
TEST_F (PresetPanelTest, EscapeLeavesNamingFirstThenClosesTheBrowser)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    panel->showPanel();
    // Unused keys are not consumed, so the host editor can handle them.
    EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress ('a'))) << "other keys go on to the editor";
    EXPECT_TRUE (peer->handleKeyPress (escape));
    EXPECT_FALSE (panel->isVisible());

    openUserCategory();
    click (*card (PresetPanel::addCardText));
    nameField().insertTextAtCaret ("Half typed");
    // Sent to the panel directly, with the hidden field still focused from naming.
    EXPECT_TRUE (panel->keyPressed (escape));
    EXPECT_FALSE (panel->isNaming());
    EXPECT_TRUE (panel->isVisible()) << "the first Escape only leaves the name entry";
    EXPECT_TRUE (panel->hasKeyboardFocus (false)) << "the panel takes the focus back from the hidden field";
    EXPECT_TRUE (storedNames().isEmpty());

    EXPECT_TRUE (peer->handleKeyPress (escape));
    EXPECT_FALSE (panel->isVisible());
}

TEST_F (PresetPanelTest, CurrentPresetsCardIsOutlinedInTheBandOneAccent)
{
    ASSERT_TRUE (processor->getUserPresets().savePreset ("Mine"));
    const auto outlined = [this] (const juce::String& name, juce::Colour colour) {
        return pixelIs (talven::test::paintToImage (*card (name)), 4, 43, colour);
    };
    const auto currentCards = [this] {
        juce::StringArray names;

        for (auto* c : cards())
            if (c->isCurrent())
                names.add (c->getPresetName());

        return names;
    };

    const auto& factory = getFactoryPresets();
    // Factory program 2 is marked current before the panel opens.
    panel->setCurrentPreset ({ 2, {} });
    panel->showPanel();
    EXPECT_EQ (currentCards(), juce::StringArray (factory[2].name));
    EXPECT_TRUE (outlined (factory[2].name, Palette::bandColour (0)));
    // A card that is not current shows only its body colour at the outline point.
    EXPECT_TRUE (outlined (factory[3].name, Palette::presetCard)) << "the body's own edge";

    // The mark follows what the owner tells while the browser is open.
    panel->setCurrentPreset ({ PresetSelection::userPreset, "Mine" });
    // The factory category is still shown, so the current user preset has no card to mark yet.
    EXPECT_TRUE (currentCards().isEmpty());
    click (*button (PresetPanel::userCategoryName));
    EXPECT_EQ (currentCards(), juce::StringArray ("Mine"));
    EXPECT_TRUE (outlined ("Mine", Palette::bandColour (0)));

    panel->setCurrentPreset ({});
    EXPECT_TRUE (currentCards().isEmpty()) << "nothing marked while no preset is known";
}
} // namespace
} // namespace talven
