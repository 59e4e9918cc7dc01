/*
 * Tests for the scaled editor base: a test subclass builds its controls the way the main editor
 * does, and each test drives it through construction, showing, resizing, right-clicks and the
 * update notice. The tests show that its controls end up on a canvas that keeps the 1080x600
 * design size and is scaled by a transform, and that the chosen scale is kept as a scale attribute
 * in Window.xml in the user data folder. Each fixture gets a private data folder and sets
 * TALVEN_UPDATE_TEST to the running version; tests that need a notice override it with a later
 * version. The static sizing helpers are checked directly without an editor.
 */
#include "plugin/TalvenEQAudioProcessor.h"
#include "editor/EditorTestSupport.h"
#include "editor/TalvenScaledEditor.h"
#include "editor/UpdateMenu.h"
#include "support/ComponentSearch.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScopedUserDataFolder.h"

#include <optional>
#include <vector>

#include <sys/stat.h>

namespace talven
{
namespace
{
using talven::test::dispatchPendingMessages;
using talven::test::pumpMessages;
using talven::test::pumpMessagesUntil;
using talven::test::ScopedEnvironmentVariable;

// Property names on the settings tree that the update menu and notice read and write; the tests
// inspect them directly.
const juce::Identifier updateCheckOff { "updateCheckOff" };
const juce::Identifier updateDismissed { "updateDismissed" };
const juce::Identifier analogMatchedProperty { "analogMatched" };

/** A derived editor as the main editor is one: controls added to itself, then initialiseScaling. */
class TestEditor : public TalvenScaledEditor
{
public:
    // With withSettings false the settings tree is invalid, which the tests show turns off both
    // the right-click menu and the update notice.
    explicit TestEditor (TalvenEQAudioProcessor& p, bool withSettings = true)
        : TalvenScaledEditor (p),
          eqProcessor (p),
          hasSettings (withSettings)
    {
        // Marks the handle as handling its own right-clicks; the menu then opens neither on it nor
        // on its child handlePart.
        handle.getProperties().set ("talvenHandlesRightClick", true);
        handle.addAndMakeVisible (handlePart);
        // Added hidden and to the editor itself; the first test shows that after initialiseScaling
        // both sit visible on the canvas.
        addChildComponent (control);
        addChildComponent (handle);
        // 0.9 is the default scale: 1080x600 times 0.9 gives the 972x540 that a first open
        // expects.
        initialiseScaling (0.9);
        applyCanvasScale();
    }

    juce::ValueTree getSettingsTree() override
    {
        return hasSettings ? eqProcessor.getParameterState().state : juce::ValueTree();
    }

    void layoutCanvas() override
    {
        // Counted so the first test can require exactly one layout during construction.
        ++layoutCalls;
        // Bounds are in canvas design units; the scaling test maps the origin (100, 100) through
        // the canvas transform.
        control.setBounds (100, 100, 200, 50);
        handle.setBounds (400, 300, 40, 40);
        handlePart.setBounds (5, 5, 10, 10);
    }

    void paintCanvas (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgreen); }
    // The tests wait on this count to know that the editor's timer is running.
    void editorTimerTick() override { ++ticks; }

    /** Puts the editor in a window of its own and shows it, as a host does when it attaches the view. */
    void show()
    {
        // Adding only when not yet on the desktop lets show be called again on an editor already
        // in a window.
        if (! isOnDesktop())
            addToDesktop (0);

        setVisible (true);
    }

    // Null while no notice is up, since it returns the first dialog found among the editor's
    // descendants.
    TalvenUpdateDialog* dialog() { return talven::test::findFirst<TalvenUpdateDialog> (*this); }

    TalvenEQAudioProcessor& eqProcessor;
    const bool hasSettings;
    juce::TextButton control { "control" };
    juce::Component handle, handlePart;
    int layoutCalls = 0;
    int ticks = 0;
};

struct ScaledEditorTest : ::testing::Test
{
    // Members initialise in declaration order, so the data folder and the environment variable are
    // in place before the processor is built.
    talven::test::ScopedUserDataFolder userData;
    // Test mode at the running version: the check answers "no update" without any network access.
    ScopedEnvironmentVariable testVersion { "TALVEN_UPDATE_TEST", JucePlugin_VersionString };
    TalvenEQAudioProcessor processor;

    // The same path the editor reports from getWindowSettingsFile, as the first test checks.
    juce::File windowFile() const { return userData.dataFolder().getChildFile ("Window.xml"); }

    void saveWindowFile (const juce::String& text) const
    {
        // The data folder may not exist yet in a fresh test folder, and writing the file would
        // fail without it.
        windowFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (windowFile().replaceWithText (text));
    }

    static juce::Rectangle<int> sizeOf (juce::Component& c) { return c.getLocalBounds(); }
};

TEST_F (ScaledEditorTest, firstOpenUsesTheDefaultScaleAndMovesEveryControlOntoTheCanvas)
{
    TestEditor editor (processor);

    // 1080x600 at the default 0.9.
    EXPECT_EQ (sizeOf (editor), juce::Rectangle<int> (972, 540));
    auto* canvas = editor.control.getParentComponent();
    ASSERT_NE (canvas, nullptr);
    EXPECT_EQ (canvas->getParentComponent(), &editor);
    EXPECT_EQ (editor.handle.getParentComponent(), canvas);
    EXPECT_TRUE (editor.control.isVisible() && editor.handle.isVisible());
    EXPECT_EQ (canvas->getBounds(), juce::Rectangle<int> (0, 0, 1080, 600));
    EXPECT_EQ (canvas->getTransform(), juce::AffineTransform::scale (0.9f));
    EXPECT_EQ (editor.layoutCalls, 1);
    EXPECT_EQ (editor.getWindowSettingsFile(), windowFile());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits are half the design size (540x300) and 1.3 times it (1404x780); the fixed ratio
    // is 1080/600 = 1.8.
    EXPECT_EQ (constrainer->getMinimumWidth(), 540);
    EXPECT_EQ (constrainer->getMinimumHeight(), 300);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1404);
    EXPECT_EQ (constrainer->getMaximumHeight(), 780);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.8);
    EXPECT_TRUE (editor.isResizable());
    EXPECT_TRUE (editor.getWantsKeyboardFocus());

    editor.show();
    // Ticks only start once the editor is shown, so this waits for at least three.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor.ticks >= 3; }));
}

// Hosts build the editor, may wait, then attach it to their window: JUCE's Linux VST3 client puts the
// editor into a wrapper that gets a window first and becomes visible after. Until then, no tick may
// size the window or show the notice (the messages would come from the plug-in's own thread).
TEST_F (ScaledEditorTest, nothingTicksUntilTheEditorIsOnTheScreen)
{
    // A later version means any tick that ran would show the notice, so no dialog also proves no
    // tick.
    ScopedEnvironmentVariable newer ("TALVEN_UPDATE_TEST", "1.0.5");
    juce::Component hostWrapper;
    hostWrapper.setSize (400, 300);
    TestEditor editor (processor);
    const auto builtSize = sizeOf (editor);

    pumpMessages (300); // a fixed time: proves nothing ticks meanwhile
    hostWrapper.addAndMakeVisible (editor);
    hostWrapper.addToDesktop (0);
    pumpMessages (300); // a fixed time: proves nothing ticks meanwhile
    EXPECT_EQ (editor.ticks, 0);
    EXPECT_EQ (editor.dialog(), nullptr);
    EXPECT_EQ (sizeOf (editor), builtSize);

    // Only now is the editor showing on screen; ticks and the notice must follow.
    hostWrapper.setVisible (true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor.ticks >= 1 && editor.dialog() != nullptr; }));
}

TEST_F (ScaledEditorTest, savedScaleIsUsedOnlyWhenValid)
{
    // Scales from 0.5 to 1.3 inclusive are used; out-of-range, non-numeric, missing or malformed
    // values and an empty file fall back to the default 972x540.
    const std::pair<const char*, juce::Rectangle<int>> cases[] = {
        { R"(<TalvenWindow scale="0.5"/>)", { 540, 300 } },
        { R"(<TalvenWindow scale="1.3"/>)", { 1404, 780 } },
        { R"(<OtherName scale="1"/>)", { 1080, 600 } },
        { R"(<TalvenWindow scale="0.49"/>)", { 972, 540 } },
        { R"(<TalvenWindow scale="1.31"/>)", { 972, 540 } },
        { R"(<TalvenWindow scale="large"/>)", { 972, 540 } },
        { R"(<TalvenWindow scale="nan"/>)", { 972, 540 } },
        { R"(<TalvenWindow width="540"/>)", { 972, 540 } },
        { R"(scale="0.5")", { 972, 540 } },
        { "", { 972, 540 } },
    };

    for (const auto& [xml, expected] : cases)
    {
        // Each case overwrites the file and builds a fresh editor, which reads it during
        // construction.
        saveWindowFile (xml);
        TestEditor editor (processor);
        EXPECT_EQ (sizeOf (editor), expected) << xml;
    }

    // A valid but oversized file, and bytes that are not UTF-8: neither is read, and nothing asserts.
    const auto oversized =
        R"(<TalvenWindow scale="0.5">)" + juce::String::repeatedString (" ", 100000) + "</TalvenWindow>";
    const unsigned char notUtf8[] = {
        '<', 'T', ' ', 's', 'c', 'a', 'l', 'e', '=', '"', 0xff, 0xfe, 0xc0, '"', '/', '>'
    };

    for (const auto& bytes : { juce::MemoryBlock (oversized.toRawUTF8(), oversized.getNumBytesAsUTF8()),
                               juce::MemoryBlock (notUtf8, sizeof (notUtf8)) })
    {
        // Raw bytes, so the invalid UTF-8 reaches the file unchanged.
        ASSERT_TRUE (windowFile().replaceWithData (bytes.getData(), bytes.getSize()));
        TestEditor editor (processor);
        EXPECT_EQ (sizeOf (editor), juce::Rectangle<int> (972, 540));
    }

    // A FIFO (whose size reads as 0, and whose reading would wait for a writer) and a link to a device
    // that never ends: refused at once.
    ASSERT_TRUE (windowFile().deleteFile());
    // A named pipe in the file's place; opening it for reading would block until a writer appears.
    ASSERT_EQ (mkfifo (windowFile().getFullPathName().toRawUTF8(), 0644), 0);
    {
        TestEditor editor (processor);
        EXPECT_EQ (sizeOf (editor), juce::Rectangle<int> (972, 540));
    }

    ASSERT_TRUE (windowFile().deleteFile());
    // A symbolic link to /dev/zero, a source that never reaches its end.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (windowFile(), false));
    TestEditor editor (processor);
    EXPECT_EQ (sizeOf (editor), juce::Rectangle<int> (972, 540));
    // Removed so the link does not stay in the data folder.
    ASSERT_TRUE (windowFile().deleteFile());
}

// initialWindowSize takes the scale, whether it was restored from the file, and the display's user
// area.
TEST (ScaledEditorSizing, initialSizeIsCappedToTheScreen)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        double scale;
        bool restored;
        std::optional<R> userArea;
        R expected;
    };

    // Case two: 1.3 gives 1404x780; the 1366x728 display caps width to 1311 and then height to
    // 655, and 655 times 1.8 gives 1179. Case three shrinks the default in a 1024x600 area to
    // 702x390, still at the 1.8 ratio.
    const Case cases[] = {
        { 0.9, false, R (1920, 1040), R (972, 540) },
        { 1.3, true, R (1366, 728), R (1179, 655) }, // capped by width to 1311, then by height 655
        { 0.9, false, R (1024, 600), R (702, 390) },
        { 0.9, false, R (640, 360), R (540, 300) }, // never below half the design size
        { 1.3, false, std::nullopt, R (1404, 780) }, // no display: uncapped
        { 1.3, true, R (3840, 2160), R (1404, 780) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TalvenScaledEditor::initialWindowSize (c.scale, c.restored, c.userArea), c.expected)
            << c.scale << (c.restored ? " restored" : "");
}

// fittedWindowSize shrinks a size to the display only when it does not fit; generous allows a
// larger share of the display than the default.
TEST (ScaledEditorSizing, fittingShrinksOnlyWhatDoesNotFitTheDisplay)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        R size;
        double hostRatio;
        bool generous;
        std::optional<R> userArea;
        R expected;
    };

    // 1404x780 on 1366x728 becomes 852x473 without generous and 1179x655 with it. With a host
    // ratio of 2, 1920x1080 gives only 875x486, since the host doubles the window. The 400x300
    // case stops at the 540x300 floor.
    const Case cases[] = {
        { R (972, 540), 1.0, false, R (1920, 1040), R (972, 540) },
        { R (1404, 780), 1.0, false, R (1366, 728), R (852, 473) },
        { R (1404, 780), 1.0, true, R (1366, 728), R (1179, 655) },
        { R (1404, 780), 2.0, true, R (1920, 1080), R (875, 486) }, // the host doubles the window
        { R (1404, 780), 1.0, false, std::nullopt, R (1404, 780) },
        { R (972, 540), 1.0, false, R (400, 300), R (540, 300) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TalvenScaledEditor::fittedWindowSize (c.size, c.hostRatio, c.generous, c.userArea), c.expected)
            << c.size.toString() << " ratio " << c.hostRatio;
}

TEST_F (ScaledEditorTest, canvasScalesUniformlyFromTheTopLeft)
{
    TestEditor editor (processor);
    // 1000x556 gives k = min(556/600, 1000/1080) = min(0.9267, 0.9259) = 0.9259, set by width.
    editor.setSize (1000, 556);

    auto* canvas = editor.control.getParentComponent();
    EXPECT_EQ (canvas->getTransform(), juce::AffineTransform::scale (juce::jmin (556.0f / 600.0f, 1000.0f / 1080.0f)));
    // The canvas keeps its design bounds; only the transform changes.
    EXPECT_EQ (canvas->getBounds(), juce::Rectangle<int> (0, 0, 1080, 600));
    // At size zero the scale would be zero, so the previous transform is kept.
    editor.setSize (0, 0); // hosts do this while they attach the window: no singular transform
    EXPECT_EQ (canvas->getTransform(), juce::AffineTransform::scale (juce::jmin (556.0f / 600.0f, 1000.0f / 1080.0f)));
    editor.setSize (1000, 556);

    // The control's design position maps through the canvas transform into editor coordinates.
    const auto controlOrigin = editor.getLocalPoint (&editor.control, juce::Point<float>());
    EXPECT_NEAR (controlOrigin.x, 100.0f * 1000.0f / 1080.0f, 0.01f); // design (100, 100) at k = 0.9259
    EXPECT_NEAR (controlOrigin.y, 100.0f * 1000.0f / 1080.0f, 0.01f);
}

TEST_F (ScaledEditorTest, closingWithoutResizingLeavesTheWindowFileAlone)
{
    {
        TestEditor editor (processor);
        editor.show();
        // Six ticks on screen without a resize must not write the file.
        pumpMessagesUntil ([&] { return editor.ticks >= 6; });
    }
    EXPECT_FALSE (windowFile().exists());

    saveWindowFile (R"(<TalvenWindow scale="0.75"/>)");
    {
        TestEditor editor (processor);
        // The saved 0.75 gives 810x450.
        EXPECT_EQ (sizeOf (editor), juce::Rectangle<int> (810, 450));
        // A resize while the editor is not on the desktop is not saved.
        editor.setSize (972, 540); // resized, but not on screen: not the user's doing
    }
    EXPECT_EQ (windowFile().loadFileAsString(), R"(<TalvenWindow scale="0.75"/>)");
}

TEST_F (ScaledEditorTest, userResizeIsRememberedAndRestored)
{
    {
        TestEditor editor (processor);
        editor.show();
        // A resize while shown is saved: 540 / 1080 gives a scale of 0.5.
        editor.setSize (540, 300); // as the resize corner or the host would
    }

    // The whole file, including the XML declaration and line endings, is checked.
    EXPECT_EQ (windowFile().loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TalvenWindow scale=\"0.5\"/>\r\n");

    TestEditor reopened (processor);
    // The saved 0.5 is read back as 540x300.
    EXPECT_EQ (sizeOf (reopened), juce::Rectangle<int> (540, 300));
}

struct RightClickTest : ScaledEditorTest
{
    // A popup menu opens its own desktop window, so this count rises by one while a menu is up.
    static int desktopWindows() { return juce::Desktop::getInstance().getNumComponents(); }

    /** Right-clicks a component inside the editor as the editor's nested mouse listener sees it;
        true when a menu window opened. */
    static bool menuOpensFor (TestEditor& editor, juce::Component& clicked,
                              juce::ModifierKeys button = juce::ModifierKeys::rightButtonModifier)
    {
        const auto before = desktopWindows();
        editor.mouseDown (talven::test::mouseEvent (clicked, { 2.0f, 2.0f }, button));
        // Checked at once: without a window manager the menu closes itself when its process is not in front.
        EXPECT_LE (desktopWindows() - before, 1) << "one click, one menu";
        // Returns whether a menu was open, which is what this helper reports.
        const auto opened = juce::PopupMenu::dismissAllActiveMenus();
        // Lets the closed menu's window be removed before the next count.
        dispatchPendingMessages(); // the dismissed menu's window goes
        return opened;
    }
};

TEST_F (RightClickTest, menuOpensOnControlsButNotOnComponentsWithTheirOwnMenu)
{
    TestEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);

    EXPECT_TRUE (menuOpensFor (editor, editor.control));
    // A click on the editor's own surface opens the menu too.
    EXPECT_TRUE (menuOpensFor (editor, editor));
    EXPECT_FALSE (menuOpensFor (editor, editor.handle));
    EXPECT_FALSE (menuOpensFor (editor, editor.handlePart));
    // A left click opens no menu.
    EXPECT_FALSE (menuOpensFor (editor, editor.control, juce::ModifierKeys::leftButtonModifier));

    TestEditor withoutSettings (processor, false);
    withoutSettings.addToDesktop (0);
    // Without a settings tree the menu has nothing to show, so it does not open.
    EXPECT_FALSE (menuOpensFor (withoutSettings, withoutSettings.control));
}

TEST_F (RightClickTest, clickReachingTheEditorTwiceOpensOneMenu)
{
    TestEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);

    const auto before = desktopWindows();
    const auto event = talven::test::mouseEvent (editor, { 2.0f, 2.0f }, juce::ModifierKeys::rightButtonModifier);
    // The same event delivered twice, as when a click reaches the editor twice, must still open
    // only one menu.
    editor.mouseDown (event);
    editor.mouseDown (event);
    EXPECT_EQ (desktopWindows() - before, 1);
    // Closes the menu so its window does not outlive the test.
    juce::PopupMenu::dismissAllActiveMenus();
    dispatchPendingMessages();
}

TEST_F (ScaledEditorTest, rightClickMenuItemsShowAndToggleTheirChoices)
{
    auto settings = processor.getParameterState().state;

    const auto itemsOf = [] (const juce::PopupMenu& menu) {
        std::vector<juce::PopupMenu::Item> items;

        // Collects the top-level items in menu order.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back (it.getItem());

        EXPECT_EQ (items.size(), 2u);
        // Forces two entries so the indexing below stays valid even when the count check has
        // failed.
        items.resize (2);
        return items;
    };

    const auto first = itemsOf (UpdateMenu::create (settings));
    EXPECT_EQ (first[0].itemID, 1);
    EXPECT_EQ (first[0].text, juce::String::fromUTF8 (u8"Check for updates（更新を確認する）"));
    EXPECT_TRUE (first[0].isEnabled);
    EXPECT_TRUE (first[0].isTicked);
    EXPECT_EQ (first[1].itemID, 2);
    EXPECT_EQ (first[1].text, juce::String::fromUTF8 (u8"Analogue-matched response（アナログ特性に合わせる）"));
    EXPECT_TRUE (first[1].isEnabled);
    EXPECT_FALSE (first[1].isTicked) << "off until chosen";

    // Result 0 means the menu was dismissed: neither property is even created.
    UpdateMenu::applyResult (settings, 0);
    EXPECT_FALSE (settings.hasProperty (updateCheckOff));
    EXPECT_FALSE (settings.hasProperty (analogMatchedProperty));
    // Item 1 toggles updateCheckOff; the next menu shows it unticked.
    UpdateMenu::applyResult (settings, 1);
    EXPECT_TRUE ((bool) settings.getProperty (updateCheckOff));
    EXPECT_FALSE (itemsOf (UpdateMenu::create (settings))[0].isTicked);
    UpdateMenu::applyResult (settings, 1);
    EXPECT_FALSE ((bool) settings.getProperty (updateCheckOff));

    // The response changes at once, in the audio path's settings too.
    UpdateMenu::applyResult (settings, 2);
    EXPECT_TRUE (itemsOf (UpdateMenu::create (settings))[1].isTicked);
    EXPECT_TRUE (processor.readSettings().analogMatched);
    UpdateMenu::applyResult (settings, 2);
    EXPECT_FALSE (itemsOf (UpdateMenu::create (settings))[1].isTicked);
    EXPECT_FALSE (processor.readSettings().analogMatched);
    // Toggling the menu items leaves the processor with nothing to undo.
    EXPECT_FALSE (processor.canUndo());
}

struct UpdateNoticeTest : ScaledEditorTest
{
    static bool dialogAppears (TestEditor& editor)
    {
        editor.show();
        return pumpMessagesUntil ([&] { return editor.dialog() != nullptr; });
    }

    /** No dialog over several timer ticks. */
    static bool dialogStaysAway (TestEditor& editor)
    {
        editor.show();
        const auto ticks = editor.ticks;
        // Waits until a dialog appears or four more ticks pass, whichever is first.
        pumpMessagesUntil ([&] { return editor.dialog() != nullptr || editor.ticks >= ticks + 4; });
        return editor.dialog() == nullptr;
    }

    static juce::TextButton& button (TalvenUpdateDialog& dialog, const juce::String& textStart)
    {
        // Matches the first button whose text starts with the given prefix.
        if (auto* b = talven::test::findFirst<juce::TextButton> (
                dialog, [&] (juce::TextButton& candidate) { return candidate.getButtonText().startsWith (textStart); }))
            return *b;

        // Throwing makes a missing button fail the test instead of dereferencing null.
        throw std::runtime_error ("no such button");
    }
};

TEST_F (UpdateNoticeTest, dueAnswerShowsTheDialogOverTheWholeWindow)
{
    ScopedEnvironmentVariable newer ("TALVEN_UPDATE_TEST", "1.0.5");
    TestEditor editor (processor);

    ASSERT_TRUE (dialogAppears (editor));
    auto* dialog = editor.dialog();
    // The notice covers the whole editor.
    EXPECT_EQ (dialog->getBounds(), editor.getLocalBounds());
    // A higher child index means the dialog is drawn above the canvas.
    EXPECT_GT (editor.getIndexOfChildComponent (dialog),
               editor.getIndexOfChildComponent (editor.control.getParentComponent()))
        << "above the canvas";

    bool foundVersionLine = false;
    for (auto* child : dialog->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            foundVersionLine |= label->getText() == juce::String::fromUTF8 (u8"TALVEN EQ Free   v1.0.4 → v1.0.5");
    EXPECT_TRUE (foundVersionLine);

    // The dialog follows the editor's size.
    editor.setSize (1404, 780);
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (1404, 780));
}

TEST_F (UpdateNoticeTest, laterHidesTheNoticeUntilTheEditorOpensAgain)
{
    ScopedEnvironmentVariable newer ("TALVEN_UPDATE_TEST", "1.0.5");
    {
        TestEditor editor (processor);
        ASSERT_TRUE (dialogAppears (editor));
        // Escape is handled and closes the notice at once.
        EXPECT_TRUE (editor.dialog()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (editor.dialog(), nullptr);
        // Within the same editor the notice stays closed; the next block shows a new editor brings
        // it back.
        EXPECT_TRUE (dialogStaysAway (editor));
    }
    {
        TestEditor editor (processor);
        ASSERT_TRUE (dialogAppears (editor));
        button (*editor.dialog(), "Later").triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return editor.dialog() == nullptr; }));
        EXPECT_TRUE (dialogStaysAway (editor));
    }
    // Later and Escape store nothing in the settings.
    EXPECT_FALSE (processor.getParameterState().state.hasProperty (updateDismissed));
}

TEST_F (UpdateNoticeTest, skipHidesThatVersionForThisInstanceButNotALaterOne)
{
    {
        ScopedEnvironmentVariable newer ("TALVEN_UPDATE_TEST", "1.0.5");
        TestEditor editor (processor);
        ASSERT_TRUE (dialogAppears (editor));
        button (*editor.dialog(), "Skip").triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return editor.dialog() == nullptr; }));
        // Skip stores the skipped version in the settings, and the change cannot be undone.
        EXPECT_EQ (processor.getParameterState().state.getProperty (updateDismissed).toString(), "1.0.5");
        EXPECT_FALSE (processor.canUndo());

        TestEditor reopened (processor);
        // A second editor on the same processor reads the stored version and shows no notice.
        EXPECT_TRUE (dialogStaysAway (reopened));
    }

    // A version newer than the skipped one shows the notice again.
    ScopedEnvironmentVariable evenNewer ("TALVEN_UPDATE_TEST", "1.0.6");
    TestEditor editor (processor);
    EXPECT_TRUE (dialogAppears (editor));
}

TEST_F (UpdateNoticeTest, noNoticeWhenTheCheckIsOffOrThereAreNoSettings)
{
    ScopedEnvironmentVariable newer ("TALVEN_UPDATE_TEST", "1.0.5");

    TestEditor withoutSettings (processor, false);
    EXPECT_TRUE (dialogStaysAway (withoutSettings));

    // Set with no undo manager, as a direct change to the settings tree.
    processor.getParameterState().state.setProperty (updateCheckOff, true, nullptr);
    TestEditor checkOff (processor);
    EXPECT_TRUE (dialogStaysAway (checkOff));
}
} // namespace
} // namespace talven
