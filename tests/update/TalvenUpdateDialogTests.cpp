/*
 * Tests TalvenUpdateDialog the way a user meets it. DialogParts finds the labels, the notes editor
 * and the buttons by kind and text. The tests then check fixed texts, fonts and
 * Palette::updateDialog colours, the trimming of notes, and the layout at four window sizes. They
 * also check pixels painted in a snapshot, button and Escape callbacks, and which download
 * addresses makeOpenDownloadAction opens. Button clicks arrive through the message loop, so they
 * are awaited with the MessagePump helpers.
 */
#include "editor/Palette.h"
#include "support/ComponentSearch.h"
#include "support/MessagePump.h"
#include "update/TalvenUpdateDialog.h"

#include <gtest/gtest.h>

namespace talven
{
namespace
{
/** The dialog's parts, found the way a user sees them: by kind and text. */
struct DialogParts
{
    // Assumes findAll returns labels in child order: title, version line, caption. at throws if
    // there are fewer.
    explicit DialogParts (TalvenUpdateDialog& dialog)
    {
        const auto labels = talven::test::findAll<juce::Label> (dialog);
        const auto buttons = talven::test::findAll<juce::TextButton> (dialog);
        title = labels.at (0);
        versionLine = labels.at (1);
        caption = labels.at (2);
        notes = talven::test::findAll<juce::TextEditor> (dialog).at (0);

        // Buttons are told apart by their text prefix; any button that matches neither "Update"
        // nor "Skip" is taken as Later.
        for (auto* button : buttons)
        {
            const auto text = button->getButtonText();
            (text.startsWith ("Update") ? update : text.startsWith ("Skip") ? skip : later) = button;
        }
    }

    juce::Label* title = nullptr;
    juce::Label* versionLine = nullptr;
    juce::Label* caption = nullptr;
    juce::TextEditor* notes = nullptr;
    juce::TextButton* update = nullptr;
    juce::TextButton* skip = nullptr;
    juce::TextButton* later = nullptr;
};

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Every test builds the dialog with these colours and compares the drawn and assigned colours
// against them.
const TalvenUpdateDialog::Colours& colours = talven::Palette::updateDialog;

TEST (UpdateDialog, showsTheFixedBilingualTextsAndStyles)
{
    TalvenUpdateDialog dialog { colours };
    const DialogParts parts (dialog);

    // The seven children are three labels, the notes editor and three buttons.
    EXPECT_EQ (dialog.getNumChildComponents(), 7);
    EXPECT_EQ (parts.title->getText(), utf8 (u8"A New Version Is Available（新しい版があります）"));
    EXPECT_EQ (parts.caption->getText(), utf8 (u8"Change Log（変更点）"));
    EXPECT_EQ (parts.update->getButtonText(), utf8 (u8"Update（更新する）"));
    EXPECT_EQ (parts.skip->getButtonText(), utf8 (u8"Skip This Version（この版は飛ばす）"));
    EXPECT_EQ (parts.later->getButtonText(), utf8 (u8"Later（あとで）"));
    EXPECT_EQ (parts.update->getTooltip(), "");
    EXPECT_EQ (parts.skip->getTooltip(), utf8 (u8"この版の知らせを二度と出しません（次の新しい版では また出ます）"));
    EXPECT_EQ (parts.later->getTooltip(), utf8 (u8"いまは閉じます。次に画面を開いたとき また出ます"));

    EXPECT_FLOAT_EQ (parts.title->getFont().getHeight(), 17.0f);
    EXPECT_TRUE (parts.title->getFont().isBold());
    EXPECT_FALSE (parts.versionLine->getFont().isBold());
    EXPECT_TRUE (parts.caption->getFont().isBold());
    EXPECT_EQ (parts.title->findColour (juce::Label::textColourId), colours.text);
    EXPECT_EQ (parts.versionLine->findColour (juce::Label::textColourId), colours.secondaryText);
    // Labels take no clicks, so clicks on their area reach the dialog beneath.
    for (auto* label : { parts.title, parts.versionLine, parts.caption })
    {
        bool clicks = true, childClicks = true;
        label->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks || childClicks);
    }

    EXPECT_TRUE (parts.notes->isReadOnly());
    EXPECT_TRUE (parts.notes->isMultiLine());
    EXPECT_FALSE (parts.notes->isCaretVisible());
    EXPECT_EQ (parts.skip->findColour (juce::TextButton::buttonColourId), colours.otherButton);
    EXPECT_EQ (parts.update->findColour (juce::TextButton::textColourOffId), colours.buttonText);
    // Keyboard focus is what lets the dialog receive Escape through keyPressed.
    EXPECT_TRUE (dialog.getWantsKeyboardFocus());
}

TEST (UpdateDialog, versionLineAndNotes)
{
    TalvenUpdateDialog dialog { colours };
    const DialogParts parts (dialog);

    // The notes are trimmed at both ends: " \n  " in front and " \n\n" behind go away, and the
    // inner newline stays.
    dialog.setVersionInfo ("TALVEN EQ Free", "1.0.4", "1.0.5", " \n  First line\nSecond line \n\n");
    EXPECT_EQ (parts.versionLine->getText(), utf8 (u8"TALVEN EQ Free   v1.0.4 → v1.0.5"));
    EXPECT_EQ (parts.notes->getText(), "First line\nSecond line");

    // Whitespace-only notes count as empty and are replaced by the fixed bilingual text.
    for (const char* empty : { "", " \t\r\n " })
    {
        dialog.setVersionInfo ("TALVEN EQ Free", "1.0.4", "1.0.5", empty);
        EXPECT_EQ (parts.notes->getText(), utf8 (u8"No change log was provided.／変更点の記載はありません"));
    }
}

TEST (UpdateDialog, longNotesScrollInsideTheFieldFromTheirFirstLine)
{
    TalvenUpdateDialog dialog { colours };
    // At this size the notes field is 102 pixels high, per the first layout case, so forty lines
    // overflow it.
    dialog.setSize (972, 540);
    const DialogParts parts (dialog);

    juce::StringArray lines;
    for (int i = 1; i <= 40; ++i)
        lines.add ("Change " + juce::String (i));

    dialog.setVersionInfo ("TALVEN EQ Free", "1.0.4", "1.0.5", lines.joinIntoString ("\n"));
    EXPECT_GT (parts.notes->getTextHeight(), parts.notes->getHeight());
    // A caret at 0, together with index 0 under the field's top-left corner, shows the view starts
    // at the first line rather than scrolled down.
    EXPECT_EQ (parts.notes->getCaretPosition(), 0);
    EXPECT_EQ (parts.notes->getTextIndexAt (4, 4), 0);
}

struct LayoutCase
{
    int width, height;
    juce::Rectangle<int> card, title, version, caption, notes, later, skip, update;
};

class UpdateDialogLayout : public testing::TestWithParam<LayoutCase>
{};

TEST_P (UpdateDialogLayout, placesTheCardAndItsParts)
{
    const auto& expected = GetParam();
    TalvenUpdateDialog dialog { colours };
    dialog.setSize (expected.width, expected.height);
    const DialogParts parts (dialog);

    // cardBounds is static, so the layout can be checked without a dialog, and it must match what
    // the dialog lays out.
    EXPECT_EQ (TalvenUpdateDialog::cardBounds (expected.width, expected.height), expected.card);
    EXPECT_EQ (parts.title->getBounds(), expected.title);
    EXPECT_EQ (parts.versionLine->getBounds(), expected.version);
    EXPECT_EQ (parts.caption->getBounds(), expected.caption);
    EXPECT_EQ (parts.notes->getBounds(), expected.notes);
    EXPECT_EQ (parts.later->getBounds(), expected.later);
    EXPECT_EQ (parts.skip->getBounds(), expected.skip);
    EXPECT_EQ (parts.update->getBounds(), expected.update);
}

using R = juce::Rectangle<int>;

// At 972 × 540 the 460 × 300 card is centred: x = (972 − 460) / 2 = 256 and y = (540 − 300) / 2 =
// 120. Parts are inset 20, giving x 276 and width 420. At 540 high the card shrinks to 258 so that
// 21 pixels stay above and below. At 300 × 200 it is 280 wide and 210 high, so y = −5. The notes
// field takes the height left over: 102, 60, 12.
INSTANTIATE_TEST_SUITE_P (
    WindowSizes, UpdateDialogLayout,
    testing::Values (LayoutCase { 972, 540, R (256, 120, 460, 300), R (276, 140, 420, 24), R (276, 164, 420, 18),
                                  R (276, 196, 420, 16), R (276, 216, 420, 102), R (276, 330, 157, 30),
                                  R (441, 330, 255, 30), R (276, 368, 420, 32) },
                     LayoutCase { 540, 300, R (40, 21, 460, 258), R (60, 41, 420, 24), R (60, 65, 420, 18),
                                  R (60, 97, 420, 16), R (60, 117, 420, 60), R (60, 189, 157, 30),
                                  R (225, 189, 255, 30), R (60, 227, 420, 32) },
                     LayoutCase { 1404, 780, R (472, 240, 460, 300), R (492, 260, 420, 24), R (492, 284, 420, 18),
                                  R (492, 316, 420, 16), R (492, 336, 420, 102), R (492, 450, 157, 30),
                                  R (657, 450, 255, 30), R (492, 488, 420, 32) },
                     LayoutCase { 300, 200, R (10, -5, 280, 210), R (30, 15, 240, 24), R (30, 39, 240, 18),
                                  R (30, 71, 240, 16), R (30, 91, 240, 12), R (30, 115, 88, 30), R (126, 115, 144, 30),
                                  R (30, 153, 240, 32) }));

// Each channel, alpha included, may differ by at most the tolerance.
void expectColourNear (juce::Colour actual, juce::Colour expected, int tolerance, const char* where)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    EXPECT_TRUE (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
                 && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        << where << ": " << actual.toDisplayString (true) << " instead of " << expected.toDisplayString (true);
}

TEST (UpdateDialog, paintsTheDimmedWindowCardSeparatorAndFields)
{
    TalvenUpdateDialog dialog { colours };
    dialog.setSize (972, 540);
    dialog.setVersionInfo ("TALVEN EQ Free", "1.0.4", "1.0.5", "x");
    const DialogParts parts (dialog);
    const auto card = TalvenUpdateDialog::cardBounds (dialog.getWidth(), dialog.getHeight());
    // The separator row lies 66 pixels below the card's top; the row above it must still be plain
    // card colour.
    const auto separatorY = card.getY() + 66;

    const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds());

    // The point (10, 10) lies outside the card at every tested size, so only the dim overlay
    // covers it.
    expectColourNear (image.getPixelAt (10, 10), colours.dim, 0, "dimmed window");
    // Left of the card, the shadow adds to the dim overlay, so the pixel comes out more opaque
    // than dim alone.
    EXPECT_GT (image.getPixelAt (card.getX() - 6, card.getY() + 150).getAlpha(), colours.dim.getAlpha())
        << "the card's shadow";
    expectColourNear (image.getPixelAt (card.getX() + 10, card.getY() + 130), colours.card, 0, "card");
    expectColourNear (image.getPixelAt (card.getX(), card.getY() + 150), colours.outline, 1, "card outline");
    expectColourNear (image.getPixelAt (500, separatorY), colours.outline, 0, "separator");
    expectColourNear (image.getPixelAt (500, separatorY - 1), colours.card, 0, "above the separator");
    expectColourNear (image.getPixelAt (parts.notes->getBounds().getCentreX(), parts.notes->getBounds().getCentreY()),
                      colours.notesBackground, 0, "notes field");
    // The V4 look-and-feel draws a button's fill at 0.9 of its saturation.
    const auto updateButton = parts.update->getBounds();
    // Sampling 14 pixels in from the left edge keeps the point off the button's centred text.
    expectColourNear (image.getPixelAt (updateButton.getX() + 14, updateButton.getCentreY()),
                      colours.updateButton.withMultipliedSaturation (0.9f), 2, "Update button");
}

TEST (UpdateDialog, buttonsAndEscapeCallTheirCallbacksOnlyWhenSet)
{
    TalvenUpdateDialog dialog { colours };
    const DialogParts parts (dialog);

    // Unset callbacks: nothing happens and nothing breaks.
    for (auto* button : { parts.update, parts.skip, parts.later })
        button->triggerClick();
    // Pending messages are delivered so that any queued click handling runs here, with no
    // callbacks set.
    talven::test::dispatchPendingMessages();
    // Plain Escape is reported as handled even when onLater is unset.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    juce::StringArray calls;
    dialog.onUpdate = [&] { calls.add ("update"); };
    dialog.onSkip = [&] { calls.add ("skip"); };
    dialog.onLater = [&] { calls.add ("later"); };

    for (auto* button : { parts.update, parts.skip, parts.later })
    {
        const auto callsBefore = calls.size();
        button->triggerClick();
        // Each click is delivered by message and awaited before the next, which keeps the recorded
        // order fixed.
        talven::test::pumpMessagesUntil ([&] { return calls.size() > callsBefore; });
    }
    EXPECT_EQ (calls, juce::StringArray ({ "update", "skip", "later" }));

    calls.clear();
    using K = juce::ModifierKeys;
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Escape with Ctrl, Shift or Alt, and Return, are not handled, so only the plain Escape adds
    // "later".
    for (const int modifier : { K::ctrlModifier, K::shiftModifier, K::altModifier })
        EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, K (modifier), 0)));
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (calls, juce::StringArray ({ "later" }));
}

TEST (UpdateDialog, updateOpensOnlyHttpsAddressesWithAHost)
{
    // Judging by these cases, the scheme must be https in any case, and a host must follow.
    // Leading spaces, spaces, quotes, "$(" and backticks all stop the address from opening.
    const std::pair<const char*, bool> cases[] = {
        { "https://www.orvex.audio/orvexaudio/download/1.0.5", true },
        { "HTTPS://example.com/a?b=c&d=e#f", true },
        { "https://example.com", true },
        { "", false },
        { "http://example.com/dl", false },
        { "ftp://example.com/dl", false },
        { "file:///usr/bin/xterm", false },
        { "/usr/bin/xterm", false },
        { "C:\\Windows\\System32\\calc.exe", false },
        { "javascript:alert(1)", false },
        { "https://", false },
        { "https:///etc/passwd", false },
        { "https://user@:443/dl", false },
        { "https://user@example.com:443/dl", true },
        { " https://example.com", false },
        { "https://example.com/a b", false },
        { "https://example.com/\"; touch /tmp/talven-owned; \"", false },
        { "https://example.com/$(touch /tmp/talven-owned)", false },
        { "https://example.com/`id`", false },
    };

    for (const auto& [address, opens] : cases)
    {
        juce::Array<juce::URL> opened;
        // The action is built and called at once; the opener runs only for accepted addresses.
        TalvenUpdateDialog::makeOpenDownloadAction (address, [&] (const juce::URL& url) { opened.add (url); })();
        ASSERT_EQ (opened.size(), opens ? 1 : 0) << address;

        if (opens)
        {
            // An accepted address reaches the opener unchanged, down to its query and fragment.
            EXPECT_EQ (opened[0].toString (true), juce::String (address)) << address;
        }
    }
}

TEST (UpdateDialog, updateButtonOpensThroughTheAction)
{
    TalvenUpdateDialog dialog { colours };
    const DialogParts parts (dialog);
    juce::StringArray opened;
    // The action made by makeOpenDownloadAction is used as onUpdate, so a click takes the same
    // path as the direct calls above.
    dialog.onUpdate = TalvenUpdateDialog::makeOpenDownloadAction (
        "https://www.orvex.audio/dl", [&] (const juce::URL& url) { opened.add (url.toString (true)); });

    parts.update->triggerClick();
    EXPECT_TRUE (talven::test::pumpMessagesUntil ([&] { return opened.size() == 1; }));
    EXPECT_EQ (opened[0], "https://www.orvex.audio/dl");
}
} // namespace
} // namespace talven
