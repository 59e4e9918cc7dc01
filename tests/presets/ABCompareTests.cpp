/*
 * Checks the A/B compare feature of the processor: it keeps two parameter slots, swaps the live
 * settings with the stored slot on a toggle, copies the live settings into the other slot, and
 * records each toggle or copy as one undo step. The fixture gets a fresh processor in a temporary
 * user folder from PresetTestProcessor and registers a listener that counts the host notifications
 * that are not about a parameter. Helpers read the slots, flip the active slot, reach the
 * parameter state's undo manager and capture the live state as a value tree. The later tests pump
 * the message loop so that the value-tree state catches up with an edit before its undo steps are
 * checked.
 */
#include <gtest/gtest.h>

#include "PresetTestProcessor.h"
#include "core/ParameterValues.h"
#include "support/MessagePump.h"

namespace talven
{
namespace
{
/** Counts the host's "something other than a parameter changed" notifications. */
struct HostNotifications : juce::AudioProcessorListener
{
    // Parameter notifications are ignored on purpose, so that the counter only sees changes the
    // host would take as a change of the whole state.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Only changes flagged as non-parameter state count, which is what a toggle or an undone
        // copy must send.
        if (details.nonParameterStateChanged)
            ++nonParameterChanges;
    }

    int nonParameterChanges = 0;
};

class ABCompareTest : public ::testing::Test, protected talven::test::PresetTestProcessor
{
protected:
    // Registered in the constructor and removed in the destructor, so the listener is attached
    // exactly while the processor exists within the test.
    ABCompareTest() { processor->addListener (&host); }
    ~ABCompareTest() override { processor->removeListener (&host); }

    const talven::ABCompare& ab() { return processor->getSlots(); }
    // The slots are numbered 0 and 1, so one minus the active slot flips between them: 0 becomes 1
    // and 1 becomes 0.
    void toggle() { processor->selectSlot (1 - processor->getActiveSlot()); }
    juce::UndoManager& undo() { return *processor->getParameterState().undoManager; }

    // The capture is what would go into a slot now, so comparing captures compares whole parameter
    // states.
    juce::ValueTree live() { return ab().captureCurrentState(); }

    HostNotifications host;
};
} // namespace

TEST_F (ABCompareTest, aFreshInstanceSwapsInTheDefaultsAndTellsTheHost)
{
    EXPECT_EQ (ab().getActiveSlot(), 0);
    // Nothing has been edited yet, so this capture holds the defaults that the untouched inactive
    // slot is expected to hold as well.
    const auto defaults = live();

    toggle();

    EXPECT_EQ (ab().getActiveSlot(), 1);
    EXPECT_TRUE (live().isEquivalentTo (defaults));
    // At least one notification, not exactly one, so that an extra notification during the swap
    // does not fail the test.
    EXPECT_GE (host.nonParameterChanges, 1);
}

TEST_F (ABCompareTest, eachSlotKeepsItsOwnSettings)
{
    // Slot 0 gets +6 dB. After the toggle, slot 1 is live and gets -6 dB, so each toggle back must
    // bring back the other slot's value.
    edit ("band1_gain", 6.0f);
    toggle();
    edit ("band1_gain", -6.0f);

    toggle();
    EXPECT_FLOAT_EQ (value ("band1_gain"), 6.0f);
    EXPECT_EQ (ab().getActiveSlot(), 0);

    toggle();
    EXPECT_FLOAT_EQ (value ("band1_gain"), -6.0f);
}

TEST_F (ABCompareTest, theStoredSlotBringsBackItsPresetSelection)
{
    // Choosing program 2 in slot 0 and then toggling shows that the selection travels with the
    // slot: the fresh slot 1 reports program 0 with no user preset name.
    processor->setCurrentProgram (2);
    toggle();

    EXPECT_EQ (selection(), (PresetSelection { 0, {} }));
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    toggle();
    EXPECT_EQ (selection(), (PresetSelection { 2, {} }));
    EXPECT_EQ (processor->getCurrentProgram(), 2);
}

TEST_F (ABCompareTest, aToggleIsOneUndoStep)
{
    // Slot 0 holds +4 dB and slot 1 is live with -2 dB and program 5. The undo must restore that
    // state, slot 1 and program 5 together, and the redo must bring back slot 0 with +4 dB and
    // program 0.
    edit ("band2_gain", 4.0f);
    toggle();
    edit ("band2_gain", -2.0f);
    processor->setCurrentProgram (5);
    const auto beforeToggle = live();

    toggle();
    EXPECT_EQ (undo().getUndoDescription(), "A/B");

    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (ab().getActiveSlot(), 1);
    EXPECT_TRUE (live().isEquivalentTo (beforeToggle));
    EXPECT_EQ (processor->getCurrentProgram(), 5);

    ASSERT_TRUE (undo().redo());
    EXPECT_EQ (ab().getActiveSlot(), 0);
    EXPECT_FLOAT_EQ (value ("band2_gain"), 4.0f);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

TEST_F (ABCompareTest, aCopyIsOneUndoStepThatLeavesTheLiveSettingsAlone)
{
    // Taken before any edit, so after the copy is undone the stored slot must again hold this
    // earlier content.
    const auto storedBefore = ab().getInactiveState();
    edit ("lpf_freq", 9000.0f);
    const auto liveBefore = live();

    processor->copyToOtherSlot();
    // The copy is named "A>B"; the test that follows expects the same name when slot 1 is live.
    EXPECT_EQ (undo().getUndoDescription(), "A>B");
    EXPECT_TRUE (ab().getInactiveState().isEquivalentTo (liveBefore));

    // Undoing a copy changes the stored slot without touching a parameter, so the host must get a
    // further non-parameter notification.
    const auto notificationsBeforeUndo = host.nonParameterChanges;
    ASSERT_TRUE (undo().undo());
    EXPECT_TRUE (ab().getInactiveState().isEquivalentTo (storedBefore));
    EXPECT_TRUE (live().isEquivalentTo (liveBefore));
    EXPECT_GT (host.nonParameterChanges, notificationsBeforeUndo);

    ASSERT_TRUE (undo().redo());
    EXPECT_TRUE (ab().getInactiveState().isEquivalentTo (liveBefore));
}

TEST_F (ABCompareTest, theCopyTransactionHasOneNameWhicheverSlotIsLive)
{
    toggle();
    processor->copyToOtherSlot();
    EXPECT_EQ (undo().getUndoDescription(), "A>B");
    EXPECT_EQ (ab().getActiveSlot(), 1);
}

TEST_F (ABCompareTest, aCaptureHoldsValuesTheTreeHasNotCaughtUpWith)
{
    auto& gain = parameter ("output_gain");
    // The plain value is set without a change gesture, so no undo transaction is opened.
    setPlainValue (gain, 7.5f); // the tree follows only on the state's timer

    const auto capture = live();
    // The capture is searched for the PARAM child whose id matches, and its "value" property is
    // read as a float.
    const auto param = capture.getChildWithProperty ("id", "output_gain");
    EXPECT_NEAR ((float) param["value"], 7.5f, 1.0e-4f);
}

TEST_F (ABCompareTest, aStoredSlotWithStrangeEntriesOnlyChangesKnownParameters)
{
    // Builds a slot by hand from a capture: one value far out of range, one parameter removed and
    // one id the processor does not know.
    auto slot = live();
    slot.getChildWithProperty ("id", "band1_gain").setProperty ("value", 1.0e9, nullptr);
    slot.removeChild (slot.getChildWithProperty ("id", "band3_q"), nullptr);
    slot.appendChild (
        juce::ValueTree ("PARAM").setProperty ("id", "unknown", nullptr).setProperty ("value", 3, nullptr), nullptr);
    edit ("band3_q", 4.0f);

    // A separate ABCompare on the same parameter state applies the slot directly, without a
    // toggle.
    talven::ABCompare (processor->getParameterState()).applySlotState (slot);

    // The value 1e9 is clamped to the parameter's upper end, 18 dB.
    EXPECT_FLOAT_EQ (value ("band1_gain"), 18.0f);
    EXPECT_FLOAT_EQ (value ("band3_q"), 4.0f) << "a missing parameter keeps its live value";
    // The unknown entry must not be copied into the live state tree.
    EXPECT_FALSE (processor->getParameterState().state.getChildWithProperty ("id", "unknown").isValid());
}

TEST_F (ABCompareTest, anEditJustBeforeACopyKeepsItsOwnUndoStep)
{
    edit ("band1_gain", 5.0f);
    processor->copyToOtherSlot();

    // The message loop runs, as it does after a click: the value-tree state catches up with the edit.
    const auto treeGain = [this] {
        // Reads the value-tree state rather than the parameter, to see whether the tree has caught
        // up with the edit yet.
        return (float) talven::findParamChild (processor->getParameterState().state, "band1_gain")["value"];
    };
    // Waits until the tree holds 5 dB, so that the catch-up lands after the copy and can be
    // checked for not merging into the copy's undo step.
    ASSERT_TRUE (talven::test::pumpMessagesUntil ([&] { return treeGain() == 5.0f; }));

    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (value ("band1_gain"), 5.0f) << "undoing the copy keeps the edit";
    // The stored slot held the default 0 dB before the copy, so undoing the copy restores that
    // value and leaves the live +5 dB alone.
    EXPECT_FLOAT_EQ ((float) talven::findParamChild (ab().getInactiveState(), "band1_gain")["value"], 0.0f);

    ASSERT_TRUE (undo().undo());
    // The second undo takes back the edit itself, which shows that it stayed a separate step.
    EXPECT_FLOAT_EQ (value ("band1_gain"), 0.0f);
}

TEST_F (ABCompareTest, anEditJustBeforeASwapKeepsItsOwnUndoStep)
{
    edit ("band1_gain", 5.0f);
    toggle();
    // A fixed time: proves the value-tree state's catch-up then adds nothing to either step.
    talven::test::pumpMessages (talven::test::valueTreeStateTimerTurnMs);

    ASSERT_TRUE (undo().undo());
    // The first undo reverses only the toggle, back to slot 0 with the edit still applied.
    EXPECT_EQ (ab().getActiveSlot(), 0);
    EXPECT_FLOAT_EQ (value ("band1_gain"), 5.0f);

    ASSERT_TRUE (undo().undo()) << "the edit is a step of its own";
    EXPECT_FLOAT_EQ (value ("band1_gain"), 0.0f);
}
} // namespace talven
