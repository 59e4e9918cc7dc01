/*
 * Runs the whole editor against processors that share one temporary user folder, checking what it
 * shows when the preset file changes outside it. One test has a second processor edit the presets
 * while the first one's editor is on screen and expects its preset box to follow; another makes
 * saves fail and expects the unsaved preset to be dropped once the editor closes; a third reads
 * the window size file in three encodings. Fixture members are built in order, so the folder and
 * the environment variable are in place before either processor exists. Changes from the other
 * instance arrive asynchronously, so tests pump the message loop.
 */
#include "plugin/TalvenEQAudioProcessor.h"
#include "editor/TalvenEQAudioProcessorEditor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetSelection.h"
#include "support/ComponentSearch.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScopedUserDataFolder.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace talven
{
namespace
{
using talven::test::findById;
using talven::test::pumpMessagesUntil;

/** A button by its text or a card by its preset name. */
template <typename ComponentType>
ComponentType* findByText (juce::Component& root, const juce::String& text)
{
    // if constexpr keeps each branch compiled only for the component type that has its member:
    // cards are matched by preset name, everything else by button text.
    return talven::test::findFirst<ComponentType> (root, [&text] (ComponentType& match) {
        if constexpr (std::is_same_v<ComponentType, PresetCard>)
            return match.getPresetName() == text;
        else
            return match.getButtonText() == text;
    });
}

// Collects only user entries: their ids start at firstUserId, above every factory id; separators
// are not items and are never visited.
juce::StringArray userItems (const juce::ComboBox& box)
{
    juce::StringArray names;

    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemId (i) >= PresetComboBox::firstUserId)
            names.add (box.getItemText (i));

    return names;
}

/** Two instances sharing one preset file, the first with its editor on the screen (under Xvfb). */
struct PresetListLiveTest : ::testing::Test
{
    talven::test::ScopedUserDataFolder userData;
    talven::test::ScopedEnvironmentVariable testVersion { "TALVEN_UPDATE_TEST", JucePlugin_VersionString };
    TalvenEQAudioProcessor processor;
    // Built after userData, so it reads and writes the same preset file as processor.
    TalvenEQAudioProcessor otherInstance;
    std::unique_ptr<TalvenEQAudioProcessorEditor> editor;

    void openEditor()
    {
        // The link callback does nothing, so no URL is opened during tests.
        editor = std::make_unique<TalvenEQAudioProcessorEditor> (processor, [] (const juce::URL&) {});
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->isShowing(); }));
    }

    void TearDown() override
    {
        // A test that already closed the editor has reset it to null, so the processor is not told
        // a second time.
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());

        editor.reset();
    }

    juce::ComboBox& presetBox() { return *findById<juce::ComboBox> (*editor, "presetBox"); }
};
} // namespace

TEST_F (PresetListLiveTest, presetsChangedByAnotherInstanceAppearAndTheSelectionStays)
{
    ASSERT_TRUE (processor.getUserPresets().savePreset ("Alpha"));
    ASSERT_TRUE (processor.getUserPresets().savePreset ("Mine"));
    // Loading "Mine" makes it the selection that the box must keep once the list changes.
    ASSERT_TRUE (processor.loadUserPreset ("Mine"));
    openEditor();
    ASSERT_EQ (userItems (presetBox()), juce::StringArray ("Alpha", "Mine"));

    // The other instance removes the preset before the selected one and adds one after it.
    ASSERT_TRUE (otherInstance.getUserPresets().deletePreset ("Alpha"));
    ASSERT_TRUE (otherInstance.getUserPresets().savePreset ("From elsewhere"));

    // The items are streamed on failure so the last list the box held is visible in the report.
    EXPECT_TRUE (pumpMessagesUntil (
        [this] { return userItems (presetBox()) == juce::StringArray ("Mine", "From elsewhere"); }, 10000))
        << userItems (presetBox()).joinIntoString (", ");
    EXPECT_EQ (presetBox().getText(), "Mine") << "the shown selection is kept";

    // Next steps from "Mine" to the item after it in the refreshed list, which exists only because
    // the change from the other instance was picked up.
    findById<juce::Button> (*editor, "next")->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil (
        [this] { return readPresetSelection (processor.getParameterState().state).user == "From elsewhere"; }));
}

TEST_F (PresetListLiveTest, aClosedEditorDropsAPresetWhoseSaveFailed)
{
    openEditor();
    // A file where the folder should be: every save fails.
    ASSERT_TRUE (userData.configHome().createDirectory());
    // A plain file stands where the data folder's parent would be, so creating the folder fails.
    ASSERT_TRUE (userData.configHome().getChildFile ("Orvex").replaceWithText ("not a folder"));
    // The save fails, yet the store keeps the name in this instance's list, which is what the card
    // below shows.
    EXPECT_FALSE (processor.getUserPresets().savePreset ("Unsaved"));

    auto* panel = dynamic_cast<PresetPanel*> (editor->getOverlayComponent());
    ASSERT_NE (panel, nullptr);
    panel->showPanel();
    findByText<juce::TextButton> (*panel, PresetPanel::userCategoryName)->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([panel] { return findByText<PresetCard> (*panel, "Unsaved") != nullptr; }));
    EXPECT_TRUE (findByText<PresetCard> (*panel, "Unsaved")->isNotOnDisk()) << "shown as not saved";

    // Telling the processor its editor is going is what drops the unsaved preset from the store.
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    EXPECT_FALSE (processor.getUserPresets().getPresetNames().contains ("Unsaved"));
}

TEST_F (PresetListLiveTest, theWindowFileAsWrittenAndAsTextEditorsSaveItGivesItsSize)
{
    // Written out by hand in the format the editor writes when it closes after a resize.
    const juce::String pinned = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TalvenWindow scale=\"0.75\"/>\r\n";
    const auto file = userData.dataFolder().getChildFile ("Window.xml");
    ASSERT_TRUE (userData.dataFolder().createDirectory());

    // UTF-8 byte order mark followed by the same text.
    juce::MemoryBlock withMark ("\xef\xbb\xbf", 3);
    withMark.append (pinned.toRawUTF8(), pinned.getNumBytesAsUTF8());

    juce::MemoryOutputStream utf16;
    // writeShort writes little-endian, so this is a UTF-16 byte order mark followed by each code
    // unit of the text.
    utf16.writeShort ((short) 0xfeff);
    for (auto p = pinned.toUTF16(); ! p.isEmpty(); ++p)
        utf16.writeShort ((short) *p.getAddress());

    const std::pair<const char*, juce::MemoryBlock> files[] {
        { "as written", juce::MemoryBlock (pinned.toRawUTF8(), pinned.getNumBytesAsUTF8()) },
        { "with a UTF-8 mark", withMark },
        { "as UTF-16", utf16.getMemoryBlock() },
    };

    // Each variant replaces the file before a new editor is built, which reads it while being
    // constructed; scale 0.75 gives 810 x 450, unlike the 972 x 540 default, so a file that was
    // not read fails the check.
    for (const auto& [name, bytes] : files)
    {
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        TalvenEQAudioProcessorEditor sized (processor, [] (const juce::URL&) {});
        EXPECT_EQ (sized.getBounds(), juce::Rectangle<int> (0, 0, 810, 450)) << name;
        // Each editor lives on the stack for one round, so the processor is told before it goes
        // out of scope.
        processor.editorBeingDeleted (&sized);
    }
}
} // namespace talven
