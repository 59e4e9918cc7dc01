/*
 * Drives the whole editor of a real processor, opened fresh for each test and closed after it,
 * along the paths a user and a host take. Clicks and key presses enter at the window's peer, so
 * hit testing, focus and key bubbling decide what they reach. Parameter changes go in as gestures
 * and are flushed into the state tree so that the undo history records them. Tests call
 * editorTimerTick directly where a result must show on the next tick. They wait with waitForTick
 * where a change made elsewhere (an undo, another thread) must reach the controls through the
 * editor's own timer.
 */
#include "core/ProductLinks.h"
#include "core/ParameterValues.h"
#include "plugin/TalvenEQAudioProcessor.h"
#include "editor/EditorTestSupport.h"
#include "editor/Palette.h"
#include "editor/TalvenEQAudioProcessorEditor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetSelection.h"
#include "support/ComponentSearch.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScopedUserDataFolder.h"

#include <functional>
#include <thread>

namespace talven
{
namespace
{
using talven::Palette;
using talven::test::findById;
using talven::test::findFirst;
using talven::test::pixelIs;
using talven::test::pumpMessagesUntil;

// index must lie within the factory list; the cast to size_t checks nothing.
juce::String factoryName (int index)
{
    return getFactoryPresets()[(size_t) index].name;
}

/** The whole editor of a real processor, on the desktop (under Xvfb) so that mouse and key events take
    JUCE's real path from the window's peer: hit testing through the scaled canvas, focus, bubbling. */
struct MainEditorTest : ::testing::Test
{
    talven::test::ScopedUserDataFolder userData;
    // Test mode at the running version: the update check answers "no update" without any network access.
    talven::test::ScopedEnvironmentVariable testVersion { "TALVEN_UPDATE_TEST", JucePlugin_VersionString };
    TalvenEQAudioProcessor processor;
    // The editor's link callback appends each URL here, without its parameters, instead of opening
    // it.
    juce::StringArray openedLinks;
    std::unique_ptr<TalvenEQAudioProcessorEditor> editor;

    void SetUp() override { openEditor(); }
    void TearDown() override { closeEditor(); }

    // Opens at the desktop's top left and waits until the editor shows, so it has a peer for click
    // and press; the wait's result is not checked.
    void openEditor()
    {
        editor = std::make_unique<TalvenEQAudioProcessorEditor> (
            processor, [this] (const juce::URL& url) { openedLinks.add (url.toString (false)); });
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessagesUntil ([this] { return editor->isShowing(); });
    }

    // Does nothing when no editor is open, so TearDown is harmless after a test closed the editor
    // itself; the processor is told before the editor is deleted.
    void closeEditor()
    {
        if (editor == nullptr)
            return;

        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    // A missing id is recorded as a failure and the editor itself is returned, so callers get no
    // null reference; casting that to a Button or Label reference then throws std::bad_cast.
    juce::Component& control (const juce::String& id)
    {
        auto* found = findById (*editor, id);
        EXPECT_NE (found, nullptr) << id;
        return found != nullptr ? *found : *editor;
    }

    juce::Button& button (const juce::String& id) { return dynamic_cast<juce::Button&> (control (id)); }
    PresetComboBox& presetBox() { return dynamic_cast<PresetComboBox&> (control ("presetBox")); }

    // findFirst's result is dereferenced unchecked: the editor must contain a canvas.
    TalvenScaledEditor::Canvas& canvas() { return *findFirst<TalvenScaledEditor::Canvas> (*editor); }

    /** Presses and releases the left button over the middle of a control, through the window's peer. */
    void click (juce::Component& target, juce::ModifierKeys extraModifiers = {})
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        // The target's centre goes from its own coordinates to the screen and then to the peer's,
        // so the event reaches whatever component is topmost there.
        const auto centre = target.localPointToGlobal (target.getLocalBounds().getCentre().toFloat());
        const auto position = peer->globalToLocal (centre);
        const auto down = extraModifiers.withFlags (juce::ModifierKeys::leftButtonModifier);

        // Three events at one point: a move with no button, the press, then the release, each
        // stamped with the current time.
        for (const auto& modifiers : { extraModifiers, down, extraModifiers })
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        }
    }

    void click (const juce::String& id) { click (control (id)); }

    /** A key press as the window delivers it: to the focused component, bubbling up to the editor. */
    bool press (int keyCode, juce::ModifierKeys modifiers)
    {
        // Returns whether some component consumed the key; false means it bubbled to the top
        // unhandled.
        return editor->getPeer()->handleKeyPress (juce::KeyPress (keyCode, modifiers, 0));
    }

    /** Waits for the shell's next timer ticks. */
    bool waitForTick (const std::function<bool()>& condition) { return pumpMessagesUntil (condition); }

    float plainValue (const juce::String& id)
    {
        // Reads the parameter's raw value, in its own units rather than 0 to 1.
        return processor.getParameterState().getRawParameterValue (id)->load();
    }

    void setPlainValue (const juce::String& id, float value)
    {
        auto* parameter = processor.getParameterState().getParameter (id);
        // The gesture frames the change as one edit, and the flush puts it in the tree now, so an
        // undo right after reverses exactly this change.
        parameter->beginChangeGesture();
        talven::setPlainValue (*parameter, value);
        parameter->endChangeGesture();
        flushToTree();
    }

    /** The value-tree state writes parameter values into its tree (and so into the undo history) on a
        timer; this does it now, as the next timer round would. */
    void flushToTree() { processor.getParameterState().copyState(); }

    void selectNothing()
    {
        // Clears the stored selection, then ticks so the box shows it; the assertion ends the test
        // if the box still selects an item.
        writePresetSelection ({}, processor.getParameterState().state, nullptr);
        editor->editorTimerTick();
        ASSERT_EQ (presetBox().getSelectedId(), 0);
    }
};

// Each control is checked against its design position in the canvas's unscaled coordinates, as a
// direct, visible child of the canvas.
TEST_F (MainEditorTest, controlsSitAtTheirDesignPositions)
{
    const struct
    {
        const char* id;
        juce::Rectangle<int> bounds;
    } table[] = {
        { "undo", { 216, 9, 52, 28 } },
        { "redo", { 272, 9, 52, 28 } },
        { "site", { 332, 9, 72, 28 } },
        { "prev", { 414, 9, 30, 28 } },
        { "presetBox", { 450, 9, 228, 28 } },
        { "next", { 684, 9, 30, 28 } },
        { "presets", { 720, 9, 28, 28 } },
        { "getPro", { 756, 9, 80, 28 } },
        { "A", { 870, 9, 30, 28 } },
        { "B", { 900, 9, 30, 28 } },
        { "copy", { 936, 9, 48, 28 } },
        { "init", { 996, 9, 66, 28 } },
        { "graph", { 12, 58, 938, 362 } },
        { "meter", { 958, 58, 110, 362 } },
        { "band1_enable", { 148, 450, 24, 22 } },
        { "band1_name", { 172, 450, 188, 22 } },
        { "band1_freq", { 148, 472, 70, 110 } },
        { "band1_gain", { 218, 472, 70, 110 } },
        { "band1_q", { 288, 472, 72, 110 } },
        { "band2_enable", { 376, 450, 24, 22 } },
        { "band2_name", { 400, 450, 188, 22 } },
        { "band2_freq", { 376, 472, 70, 110 } },
        { "band2_gain", { 446, 472, 70, 110 } },
        { "band2_q", { 516, 472, 72, 110 } },
        { "band3_enable", { 604, 450, 24, 22 } },
        { "band3_name", { 628, 450, 188, 22 } },
        { "band3_freq", { 604, 472, 70, 110 } },
        { "band3_gain", { 674, 472, 70, 110 } },
        { "band3_q", { 744, 472, 72, 110 } },
        { "hpf_enable", { 20, 450, 24, 22 } },
        { "hpf_caption", { 44, 450, 88, 22 } },
        { "hpf_freq", { 20, 472, 112, 86 } },
        { "hpf_slope", { 20, 558, 112, 24 } },
        { "lpf_enable", { 832, 450, 24, 22 } },
        { "lpf_caption", { 856, 450, 88, 22 } },
        { "lpf_freq", { 832, 472, 112, 86 } },
        { "lpf_slope", { 832, 558, 112, 24 } },
        { "output_label", { 960, 450, 100, 22 } },
        { "output_gain", { 960, 472, 100, 110 } },
    };

    for (const auto& row : table)
    {
        auto& c = control (row.id);
        EXPECT_EQ (c.getBounds(), row.bounds) << row.id;
        EXPECT_EQ (c.getParentComponent(), &canvas()) << row.id;
        EXPECT_TRUE (c.isVisible()) << row.id;
    }

    // The browser lies over the whole window, unscaled and hidden; the editor opens at 0.9 of the design.
    auto* panel = findFirst<PresetPanel> (*editor);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParentComponent(), editor.get());
    EXPECT_FALSE (panel->isVisible());
    // At 0.9 scale the 1080 × 600 design opens at 972 × 540, and the browser panel covers the
    // editor's whole area.
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (972, 540));
    EXPECT_EQ (panel->getBounds(), editor->getLocalBounds());

    // Concatenating the labels checks the three band names and the three captions in one
    // comparison each.
    const auto labelText = [this] (const char* id) { return dynamic_cast<juce::Label&> (control (id)).getText(); };
    EXPECT_EQ (labelText ("band1_name") + labelText ("band2_name") + labelText ("band3_name"), "LOWMIDHIGH");
    EXPECT_EQ (labelText ("hpf_caption") + labelText ("lpf_caption") + labelText ("output_label"), "HPFLPFOUTPUT");
    EXPECT_EQ (button ("site").getButtonText(), "TALVEN");
    EXPECT_EQ (button ("getPro").getButtonText(), "Get PRO");

    const struct
    {
        const char* id;
        const char* tooltip;
    } tooltips[] = {
        { "site", u8"TALVEN のほかのプラグインを見る（公式サイトが開きます。無料版がそろっています）" },
        { "getPro", u8"TALVEN EQ Pro：8バンド・Dynamic EQ・Mid/Side・Linear Phase 等を解放" },
        { "A", u8"A の設定に切り替える（2つの設定を聴き比べる）" },
        { "B", u8"B の設定に切り替える（2つの設定を聴き比べる）" },
        { "copy", u8"いまの設定を反対側へ写す（反対側は上書きされます。UNDO で戻せます）" },
        { "undo", "" },
        { "redo", "" },
        { "prev", "" },
        { "next", "" },
        { "init", "" },
        { "presets", "" },
    };

    // Rows with empty text expect no tooltip on that button.
    for (const auto& row : tooltips)
        EXPECT_EQ (button (row.id).getTooltip(), juce::String::fromUTF8 (row.tooltip)) << row.id;
}

TEST_F (MainEditorTest, canvasShowsTitlePanelsAndAccentStripes)
{
    // A snapshot at scale 1 gives the canvas in design coordinates, converted to ARGB so pixels
    // read as full colours.
    const auto image =
        canvas().createComponentSnapshot (canvas().getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
    const auto background = Palette::canvasBackground;
    const auto panel = Palette::panel;

    EXPECT_TRUE (pixelIs (image, 5, 50, background));
    EXPECT_TRUE (pixelIs (image, 141, 520, background)); // between the high-pass and band 1 panels

    // The 205 × 46 title region must hold over 300 near-white pixels, enough to show that the
    // title was drawn.
    int titlePixels = 0;
    for (int y = 0; y < 46; ++y)
        for (int x = 16; x < 221; ++x)
            titlePixels += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (titlePixels, 300);

    // The browser button (720, 9, 28 × 28): a plate inset by 3 with a 2 × 2 grid of 4-pixel squares, 7 apart.
    const auto plate = Palette::gridButton;
    // x 721 lies inside the button but outside its plate, which starts 3 pixels in, at 723.
    EXPECT_TRUE (pixelIs (image, 721, 10, background));
    // Squares start 7 apart, at 730 and 737 across and 19 and 26 down; 734, 23 falls between them
    // on the bare plate.
    EXPECT_TRUE (pixelIs (image, 730, 19, plate.overlaidWith (Palette::softWhite), 4));
    EXPECT_TRUE (pixelIs (image, 737, 26, plate.overlaidWith (Palette::softWhite), 4));
    EXPECT_TRUE (pixelIs (image, 734, 23, plate));

    const struct
    {
        int x;
        juce::Colour stripe;
    } panels[] = {
        { 60, Palette::highPassAccent },  { 250, Palette::bandColour (0) }, { 480, Palette::bandColour (1) },
        { 700, Palette::bandColour (2) }, { 880, Palette::lowPassAccent },  { 1010, panel },
    };

    // Each panel shows its stripe on row 446 and plain panel on row 586; the output panel at x
    // 1010 has no stripe of its own, so both rows show panel.
    for (const auto& p : panels)
    {
        EXPECT_TRUE (pixelIs (image, p.x, 446, p.stripe)) << p.x;
        EXPECT_TRUE (pixelIs (image, p.x, 586, panel)) << p.x;
    }
}

TEST_F (MainEditorTest, presetBoxShowsFactoryUserAndUnknownSelections)
{
    auto& box = presetBox();
    EXPECT_EQ (box.getText(), "Default");
    EXPECT_EQ (box.getTextWhenNothingSelected(), juce::String::fromUTF8 (u8"—"));

    // A program set on the processor shows in the box only after the editor's tick.
    processor.setCurrentProgram (3);
    editor->editorTimerTick();
    EXPECT_EQ (box.getText(), factoryName (3));

    // Saving and loading go straight to the processor, not through the editor.
    ASSERT_TRUE (processor.getUserPresets().savePreset ("My Vocal"));
    ASSERT_TRUE (processor.loadUserPreset ("My Vocal"));
    editor->editorTimerTick();
    EXPECT_EQ (box.getText(), "My Vocal");
    EXPECT_EQ (box.getSelectedId(), 0); // saved outside the browser: not listed until the list is rebuilt

    // A new editor lists it after a separator, and selects it.
    closeEditor();
    openEditor();
    // Eleven items: ten factory presets and the one user preset, listed with id 1000; the
    // separator counts as no item.
    EXPECT_EQ (presetBox().getNumItems(), 11);
    EXPECT_EQ (presetBox().getSelectedId(), 1000);
    EXPECT_EQ (presetBox().getText(), "My Vocal");

    selectNothing();
    EXPECT_EQ (presetBox().getText(), "");
}

TEST_F (MainEditorTest, stepButtonsWrapAndStartFromTheFirstItemWhenNothingIsSelected)
{
    // The first click on next goes from Default, program 0, to program 1.
    click ("next");
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (presetBox().getText(), factoryName (1));

    processor.setCurrentProgram (9);
    editor->editorTimerTick();
    click ("next");
    // From the last factory program, 9, next wraps to 0 and prev wraps back to 9.
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    click ("prev");
    EXPECT_EQ (processor.getCurrentProgram(), 9);
    EXPECT_EQ (presetBox().getText(), factoryName (9));

    selectNothing();
    // With nothing selected, stepping starts from item id 1: next gives id 2 and prev wraps to id
    // 10.
    click ("next");
    EXPECT_EQ (presetBox().getSelectedId(), 2);

    selectNothing();
    click ("prev");
    EXPECT_EQ (presetBox().getSelectedId(), 10);
}

TEST_F (MainEditorTest, reselectingTheCurrentPresetInThePopupLoadsItAgain)
{
    processor.setCurrentProgram (2);
    editor->editorTimerTick();
    const auto presetGain = plainValue ("band1_gain");
    // The gain is moved off the preset's value, so reloading the same preset shows as that gain
    // coming back.
    setPlainValue ("band1_gain", presetGain + 5.0f);

    click ("presetBox");

    // The popup is a window of its own; its items offer JUCE's accessibility "press" action.
    juce::AccessibilityHandler* item = nullptr;
    // Scans the direct children of every desktop window for a popup item whose accessible title is
    // the preset's name, and keeps its handler.
    const auto findItem = [&item] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* window = juce::Desktop::getInstance().getComponent (i))
                for (auto* child : window->getChildren())
                    if (auto* handler = child->getAccessibilityHandler();
                        handler != nullptr && handler->getTitle() == factoryName (2))
                        item = handler;

        return item != nullptr;
    };

    ASSERT_TRUE (pumpMessagesUntil (findItem));
    // Pressing it reselects the preset that is already selected; the gain must still return and
    // the program stay at 2.
    EXPECT_TRUE (item->getActions().invoke (juce::AccessibilityActionType::press));
    ASSERT_TRUE (pumpMessagesUntil ([this, presetGain] { return plainValue ("band1_gain") == presetGain; }));
    EXPECT_EQ (processor.getCurrentProgram(), 2);
}

TEST_F (MainEditorTest, initLoadsDefaultAndUndoReturnsTheEarlierSettings)
{
    // The gain changes after the program, so the state to return to is program 4 with a band 2
    // gain of 7.
    processor.setCurrentProgram (4);
    setPlainValue ("band2_gain", 7.0f);
    editor->editorTimerTick();

    click ("init");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (presetBox().getText(), "Default");
    EXPECT_EQ (plainValue ("band2_gain"), 0.0f);

    // The tick updates the undo button's enabled state that the assertion reads.
    editor->editorTimerTick();
    ASSERT_TRUE (button ("undo").isEnabled());
    click ("undo");
    EXPECT_EQ (plainValue ("band2_gain"), 7.0f);
    // The box follows the undo only on the editor's timer, so the test waits for it.
    ASSERT_TRUE (waitForTick ([this] { return presetBox().getText() == factoryName (4); }));
    EXPECT_TRUE (button ("redo").isEnabled());
}

TEST_F (MainEditorTest, abButtonsSwapSlotsAndCopyFlashesTheOverwrittenSlot)
{
    const auto live = Palette::neutralAccent;
    const auto idle = Palette::panel;
    // Reads the colour a slot button is painted with.
    const auto colourOf = [this] (const char* id) { return button (id).findColour (juce::TextButton::buttonColourId); };

    setPlainValue ("band1_gain", 6.0f);
    click ("A");
    EXPECT_EQ (processor.getActiveSlot(), 0);
    // Clicking the slot already active adds no undo step named "A/B".
    EXPECT_FALSE (processor.getParameterState().undoManager->getUndoDescriptions().contains ("A/B"));

    click ("B");
    EXPECT_EQ (processor.getActiveSlot(), 1);
    // Slot B was never edited, so switching loads its gain of 0; the copy text names the
    // direction, from the active slot to the other.
    EXPECT_EQ (plainValue ("band1_gain"), 0.0f);
    EXPECT_EQ (colourOf ("B"), live);
    EXPECT_EQ (colourOf ("A"), idle);
    EXPECT_EQ (button ("copy").getButtonText(), "B>A");

    setPlainValue ("band1_gain", -6.0f);
    click ("copy");
    // A copy starts a nine-tick flash, at first showing the overwritten slot 0.8 of the way from
    // idle to live.
    EXPECT_EQ (editor->getFlashTicks(), 9);
    EXPECT_EQ (colourOf ("A"), idle.interpolatedWith (live, 0.8f));

    // Nine ticks end the flash and slot A returns to idle.
    for (int tick = 0; tick < 9; ++tick)
        editor->editorTimerTick();

    EXPECT_EQ (colourOf ("A"), idle);
    EXPECT_EQ (colourOf ("B"), live);

    click ("A");
    EXPECT_EQ (plainValue ("band1_gain"), -6.0f); // the copy made A equal to B
    EXPECT_EQ (button ("copy").getButtonText(), "A>B");

    // An undo made elsewhere (the host, a shortcut) shows on the buttons within one tick.
    // No tick ran since the click, so the tick must know that the buttons already show slot A.
    processor.getParameterState().undoManager->undo();
    // The undo reverses the switch to A, so the copy text turns back to "B>A".
    ASSERT_TRUE (waitForTick ([this] { return button ("copy").getButtonText() == "B>A"; }));
    EXPECT_EQ (colourOf ("B"), live);
}

TEST_F (MainEditorTest, ctrlShortcutsUndoAndRedoAndOtherKeysAreNotConsumed)
{
    setPlainValue ("band3_gain", 4.0f);
    // The editor takes focus so the keys reach it through the peer.
    editor->grabKeyboardFocus();
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    // Ctrl+Z undoes the gain change; Ctrl+Shift+Z and Ctrl+Y both redo it.
    EXPECT_TRUE (press ('Z', ctrl));
    EXPECT_EQ (plainValue ("band3_gain"), 0.0f);
    EXPECT_TRUE (press ('Z', ctrl | shift));
    EXPECT_EQ (plainValue ("band3_gain"), 4.0f);
    EXPECT_TRUE (press ('Z', ctrl));
    EXPECT_TRUE (press ('Y', ctrl));
    EXPECT_EQ (plainValue ("band3_gain"), 4.0f);
    EXPECT_TRUE (press ('Y', ctrl)); // nothing left to redo: still handled

    // Keys without Ctrl, or other letters with Ctrl, are not consumed and change nothing.
    EXPECT_FALSE (press ('Z', {}));
    EXPECT_FALSE (press ('Y', shift));
    EXPECT_FALSE (press ('X', ctrl));
    EXPECT_EQ (plainValue ("band3_gain"), 4.0f);
}

TEST_F (MainEditorTest, bandSwitchChangesItsParameterUndoably)
{
    auto& toggle = button ("band2_enable");
    ASSERT_TRUE (toggle.getToggleState());
    // The switch ticks in its band's colour; band 2 uses bandColour (1).
    EXPECT_EQ (toggle.findColour (juce::ToggleButton::tickColourId), Palette::bandColour (1));

    click (toggle);
    EXPECT_EQ (plainValue ("band2_enable"), 0.0f);
    EXPECT_FALSE (toggle.getToggleState());
    // The click changed the parameter; the flush puts that change into the undo history before the
    // undo.
    flushToTree();

    processor.getParameterState().undoManager->undo();
    EXPECT_EQ (plainValue ("band2_enable"), 1.0f);
    EXPECT_TRUE (toggle.getToggleState());

    auto& slope = dynamic_cast<juce::ComboBox&> (control ("lpf_slope"));
    EXPECT_EQ (slope.getNumItems(), 4);
    EXPECT_EQ (slope.getItemText (3), "48 dB/oct");
}

TEST_F (MainEditorTest, hostProgramChangeFromAnotherThreadShowsWithinATick)
{
    // The program changes on another thread, joined before the wait; the box must follow on a
    // later tick of the editor's timer.
    std::thread host ([this] { processor.setCurrentProgram (6); });
    host.join();

    ASSERT_TRUE (waitForTick ([this] { return presetBox().getText() == factoryName (6); }));
}

TEST_F (MainEditorTest, linkButtonsOpenTheFixedPagesOnly)
{
    click ("site");
    click ("getPro");
    // Each click records one fixed link, in click order.
    EXPECT_EQ (openedLinks, juce::StringArray (talven::links::makerSite, talven::links::fullEditionPage));
    EXPECT_TRUE (openedLinks[0].startsWith ("https://"));
}

TEST_F (MainEditorTest, browserCardsLoadPresetsIntoTheHeader)
{
    // The preset is saved with a band 1 gain of 9, and the editor is reopened so the browser lists
    // it.
    setPlainValue ("band1_gain", 9.0f);
    ASSERT_TRUE (processor.getUserPresets().savePreset ("Mine"));
    closeEditor();
    openEditor();

    auto* panel = findFirst<PresetPanel> (*editor);
    // Finds the first card in the panel showing the given name, or null.
    const auto card = [panel] (const juce::String& name) {
        return findFirst<PresetCard> (*panel, [&name] (PresetCard& c) { return c.getPresetName() == name; });
    };

    click ("presets");
    ASSERT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), editor->getLocalBounds());
    ASSERT_NE (card (factoryName (5)), nullptr);
    // Clicking a factory card loads it, hides the browser and shows its name in the header box.
    click (*card (factoryName (5)));
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_EQ (presetBox().getText(), factoryName (5));

    click ("presets");
    // Opens the user category by clicking the button that carries its name.
    click (*findFirst<juce::TextButton> (
        *panel, [] (juce::TextButton& b) { return b.getButtonText() == PresetPanel::userCategoryName; }));
    ASSERT_NE (card ("Mine"), nullptr);
    click (*card ("Mine"));
    EXPECT_EQ (plainValue ("band1_gain"), 9.0f);
    EXPECT_EQ (presetBox().getSelectedId(), 1000);
    EXPECT_EQ (presetBox().getText(), "Mine");

    // One undo step returns to the factory preset, in the box too.
    processor.getParameterState().undoManager->undo();
    ASSERT_TRUE (waitForTick ([this] { return presetBox().getText() == factoryName (5); }));
}

TEST_F (MainEditorTest, browserMarksTheCurrentPreset)
{
    auto* panel = findFirst<PresetPanel> (*editor);
    // Lists the names of the cards marked current; exactly one is expected each time.
    const auto current = [panel] {
        juce::StringArray names;

        for (auto* card : talven::test::findAll<PresetCard> (*panel, [] (PresetCard& c) { return c.isCurrent(); }))
            names.add (card->getPresetName());

        return names;
    };

    click ("init");
    click ("presets");
    ASSERT_TRUE (panel->isVisible());
    // After init only the first factory card is marked.
    EXPECT_EQ (current(), juce::StringArray (factoryName (0)));

    // A program the host changes shows in the open browser within a tick, as in the header.
    processor.setCurrentProgram (5);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return current() == juce::StringArray (factoryName (5)); }));
}
} // namespace
} // namespace talven
