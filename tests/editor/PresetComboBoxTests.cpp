/*
 * Tests the preset combo box helpers against a real processor whose user presets live in a
 * temporary folder. The helpers fill the box from the factory table and the user preset names,
 * show a PresetSelection without notifying, and load whatever the box's chosen id stands for. The
 * fixture's output_gain helpers let a test tell which preset's settings were loaded, and
 * selection() reads back what the parameter state records as current. The popup tests put the box
 * on the desktop and drive it through its peer and the message loop, so menu results arrive
 * asynchronously and must be pumped for.
 */
#include <gtest/gtest.h>

#include "plugin/TalvenEQAudioProcessor.h"
#include "core/ParameterValues.h"
#include "editor/PresetComboBox.h"
#include "presets/FactoryPresets.h"
#include "support/MessagePump.h"
#include "support/ScopedUserDataFolder.h"

#include <memory>

namespace talven
{
namespace
{
using talven::test::dispatchPendingMessages;
using talven::test::pumpMessagesUntil;

// Placeholder for an empty selection; tests compare against it to prove that showing no known
// preset clears the text but leaves the placeholder as set.
const juce::String nothingSelected = juce::String::fromUTF8 ("\xe2\x80\x94");

// Walks the top level of the popup menu the box builds from its items; separators carry no id, so
// getNumItems does not count them and they have to be counted here.
int countSeparators (juce::ComboBox& box)
{
    int separators = 0;

    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        separators += it.getItem().isSeparator ? 1 : 0;

    return separators;
}

/** A processor with a temporary user folder, and a preset box as the editor's header holds it. */
struct PresetComboBoxTest : ::testing::Test
{
    // Declared first, so the temporary folder is in place before the processor reads its user
    // presets, and it is destroyed last.
    talven::test::ScopedUserDataFolder userData;
    TalvenEQAudioProcessor processor;
    PresetComboBox box;

    PresetComboBoxTest()
    {
        box.setTextWhenNothingSelected (nothingSelected);
        box.setSize (228, 28);
    }

    // Rebuilds the box from the store's current names, so a test that saves presets must call it
    // afterwards to see them.
    void fill() { talven::fillPresetBox (box, processor.getUserPresets().getPresetNames()); }
    void show (const PresetSelection& selection) { talven::showPresetSelection (box, selection); }
    // The selection as recorded in the parameter state tree, which loadPresetBoxChoice is expected
    // to update.
    PresetSelection selection() const { return readPresetSelection (processor.getParameterState().state); }

    float outputGain() const
    {
        auto& p = *processor.getParameterState().getParameter ("output_gain");
        // convertFrom0to1 turns the normalised value back into dB, so tests compare in plain
        // decibels.
        return p.convertFrom0to1 (p.getValue());
    }

    void setOutputGain (float db) const
    {
        auto& p = *processor.getParameterState().getParameter ("output_gain");
        setPlainValue (p, db);
    }
};

TEST_F (PresetComboBoxTest, ItemsAreFactoryPresetsThenASeparatorAndUserPresetsByPosition)
{
    fill();
    // The temporary folder starts with no user presets, so only the ten factory entries appear and
    // no separator.
    EXPECT_EQ (box.getNumItems(), 10);
    EXPECT_EQ (countSeparators (box), 0);

    for (int i = 0; i < 10; ++i)
    {
        // Factory ids are the table index plus one: index 0 has id 1, index 9 has id 10.
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), getFactoryPresets()[(size_t) i].name);
    }

    // Three names, one of them empty: two user items are added, after one separator, giving 10 + 2
    // items.
    talven::fillPresetBox (box, juce::StringArray ("Mine", "", "Yours"));
    EXPECT_EQ (box.getNumItems(), 12);
    EXPECT_EQ (countSeparators (box), 1);
    EXPECT_EQ (box.getItemId (10), 1000);
    EXPECT_EQ (box.getItemText (10), "Mine");
    EXPECT_EQ (box.getItemId (11), 1002); // the empty name is left out but keeps its position
    EXPECT_EQ (box.getItemText (11), "Yours");

    // An empty list drops the separator again, so refilling clears the previous user items rather
    // than appending to them.
    talven::fillPresetBox (box, {});
    EXPECT_EQ (countSeparators (box), 0);
}

TEST_F (PresetComboBoxTest, DisplayShowsFactoryUserAndNothing)
{
    ASSERT_TRUE (processor.getUserPresets().savePreset ("Mine"));
    fill();
    int changes = 0;
    // Counts onChange calls to prove that showing a selection never notifies.
    box.onChange = [&] { ++changes; };

    // Factory program 2 maps to id 2 + 1 = 3, the "Warm" entry.
    show ({ 2, "" });
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (box.getText(), "Warm");

    // A listed user name selects its id; "Mine" is at position 0, so 1000.
    show ({ PresetSelection::userPreset, "Mine" });
    EXPECT_EQ (box.getSelectedId(), 1000);
    EXPECT_EQ (box.getText(), "Mine");

    show ({ PresetSelection::noneKnown, "" });
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (box.getTextWhenNothingSelected(), nothingSelected);

    // A program outside the table never lands on a user preset's id.
    show ({ 999, "" });
    EXPECT_EQ (box.getSelectedId(), 0);

    // Pending async messages are dispatched first, so a deferred onChange would be counted too.
    dispatchPendingMessages();
    EXPECT_EQ (changes, 0);
}

TEST_F (PresetComboBoxTest, UnlistedUserPresetShowsItsNameWithNothingSelected)
{
    fill();

    // A user name missing from the list selects nothing but still shows the name as the box text.
    show ({ PresetSelection::userPreset, "Gone" });
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getText(), "Gone");

    // Even when a factory preset carries the same name, that factory entry is not selected.
    show ({ PresetSelection::userPreset, "Warm" });
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getText(), "Warm");
}

TEST_F (PresetComboBoxTest, ChoiceLoadsFactoryAndUserPresets)
{
    // The user preset is saved at 6 dB so its load can be told apart from the factory preset's 0
    // dB.
    setOutputGain (6.0f);
    ASSERT_TRUE (processor.getUserPresets().savePreset ("Loud"));
    fill();

    // Sent without notification so only loadPresetBoxChoice acts; id 5 is factory index 4.
    box.setSelectedId (5, juce::dontSendNotification);
    talven::loadPresetBoxChoice (processor, box);
    EXPECT_EQ (selection(), (PresetSelection { 4, "" }));
    EXPECT_FLOAT_EQ (outputGain(), 0.0f);

    box.setSelectedId (1000, juce::dontSendNotification);
    talven::loadPresetBoxChoice (processor, box);
    EXPECT_EQ (selection(), (PresetSelection { PresetSelection::userPreset, "Loud" }));
    EXPECT_FLOAT_EQ (outputGain(), 6.0f);
}

TEST_F (PresetComboBoxTest, ChoiceFromAStaleBoxLoadsThePresetItShowsOrNothing)
{
    setOutputGain (3.0f);
    ASSERT_TRUE (processor.getUserPresets().savePreset ("A"));
    setOutputGain (-3.0f);
    ASSERT_TRUE (processor.getUserPresets().savePreset ("B"));
    fill();

    // Another instance removes "A": after the store re-reads the file, "B" is at position 0.
    {
        // A second processor on the same folder; it is destroyed at the end of the block, before
        // this processor re-reads the file.
        TalvenEQAudioProcessor other;
        ASSERT_TRUE (other.getUserPresets().deletePreset ("A"));
    }
    // The store now holds only "B", at position 0, but the box is not refilled and still lists "A"
    // at 1000 and "B" at 1001.
    processor.getUserPresets().refreshFromDisk();
    setOutputGain (0.0f);

    // Id 1001 is position 1 in the stale box; the load goes by the name that item shows, "B", so
    // the gain becomes B's -3 dB.
    box.setSelectedId (1001, juce::dontSendNotification);
    talven::loadPresetBoxChoice (processor, box);
    EXPECT_EQ (selection().user, "B");
    EXPECT_FLOAT_EQ (outputGain(), -3.0f);

    // Id 1000 shows "A", which no longer exists, so neither the selection nor the gain may change.
    const auto before = selection();
    box.setSelectedId (1000, juce::dontSendNotification);
    talven::loadPresetBoxChoice (processor, box);
    EXPECT_EQ (selection(), before);
    EXPECT_FLOAT_EQ (outputGain(), -3.0f);
}

/** The popup under a real window: picking the current entry reports onReselect, another entry onChange. */
TEST_F (PresetComboBoxTest, PopupReportsReselectOrChange)
{
    fill();
    // The desktop window gives the box a peer, which the mouse events below are sent through.
    box.addToDesktop (0);
    box.setVisible (true);
    // An open menu closes itself as soon as no window of the process has the keyboard focus.
    box.grabKeyboardFocus();
    // Id 3 is made current so that Return on the highlighted entry picks the same item again.
    box.setSelectedId (3, juce::dontSendNotification);

    int reselects = 0, changes = 0;
    box.onReselect = [&] { ++reselects; };
    box.onChange = [&] { ++changes; };

    // Opens the popup with a real move, press and release at a point inside the 228 x 28 box,
    // presses the given keys on the menu, then waits for the popup to close.
    const auto pick = [&] (const std::vector<juce::KeyPress>& keys) {
        // A real click on the box opens its popup, as the user does.
        for (const auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::ModifierKeys() })
            box.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 100.0f, 14.0f }, mods,
                                             1.0f, 0.0f, juce::Time::currentTimeMillis());

        // The open popup is the modal component; waiting for it also lets the box's asynchronous
        // menu launch run.
        ASSERT_TRUE (pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
        auto* menu = juce::Component::getCurrentlyModalComponent();

        // Each entry is as tall as the box.
        ASSERT_GT (menu->getNumChildComponents(), 0);
        EXPECT_EQ (menu->getChildComponent (0)->getHeight(), box.getHeight());

        for (const auto& key : keys)
            menu->keyPressed (key);

        // Reselect and change callbacks arrive after the menu closes, so the loop is pumped until
        // it has.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! box.isPopupActive(); }));
    };

    // Return on the entry that is already selected fires onReselect and not onChange.
    pick ({ juce::KeyPress (juce::KeyPress::returnKey) });
    EXPECT_EQ (reselects, 1);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (box.getSelectedId(), 3);

    // Down moves the highlight from id 3 to id 4; Return then picks it and fires onChange.
    pick ({ juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress (juce::KeyPress::returnKey) });
    EXPECT_EQ (reselects, 1);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (box.getSelectedId(), 4);

    // Escape dismisses the menu, so neither callback fires.
    pick ({ juce::KeyPress (juce::KeyPress::escapeKey) });
    EXPECT_EQ (reselects, 1);
    EXPECT_EQ (changes, 1);
}

TEST_F (PresetComboBoxTest, PopupClosingAfterTheBoxIsGoneDoesNothing)
{
    // The box is owned separately so the test can destroy it while its popup is still open.
    auto owned = std::make_unique<PresetComboBox>();
    talven::fillPresetBox (*owned, {});
    owned->setSize (228, 28);
    owned->addToDesktop (0);
    owned->setVisible (true);
    int reselects = 0;
    owned->onReselect = [&] { ++reselects; };

    owned->showPopup();
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    // The box is destroyed while its menu is modal; dismissing the menu afterwards runs its
    // completion, which must not reach the destroyed box or call onReselect.
    owned.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    dispatchPendingMessages();

    EXPECT_EQ (reselects, 0);
}
} // namespace
} // namespace talven
