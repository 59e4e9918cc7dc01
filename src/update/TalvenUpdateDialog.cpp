/*
 * Draws an update notice as a centred card over a dimmed backdrop, holding a title, a version
 * line, a read-only change log and three buttons. The constructor styles and adds the children,
 * setVersionInfo fills the version line and notes, resized lays them out inside cardBounds, and
 * paint draws the backdrop, card and separator around them. The Update, Skip and Later buttons and
 * the Escape key reach the owner only through the onUpdate, onSkip and onLater callbacks. Download
 * addresses go through isOpenableDownloadAddress before any opener sees them.
 */
#include "update/TalvenUpdateDialog.h"

#include "platform/JapaneseFont.h"

namespace talven
{
namespace
{
constexpr int cardCorner = 10;
constexpr int cardPadding = 20;
constexpr int separatorOffset = 66;

// Reads the bytes explicitly as UTF-8, so the non-ASCII u8 literals below become the intended
// characters.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Shared by the constructor and setVersionInfo, so the notes start from the same base font before
// glyph fallback is applied.
juce::Font notesFont()
{
    return juce::Font (12.5f, juce::Font::plain);
}

void styleLabel (juce::Label& label, const juce::String& text, float fontHeight, int fontStyle, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    // The font is picked to hold every glyph of this text, so mixed English and Japanese labels
    // render in one font.
    label.setFont (platform::fontWithGlyphsFor (juce::Font (fontHeight, fontStyle), text));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (juce::Justification::centredLeft);
    // Clicks on labels pass through to the dialog behind them.
    label.setInterceptsMouseClicks (false, false);
}

void styleButton (juce::TextButton& button, const juce::String& text, juce::Colour colour, juce::Colour textColour,
                  const juce::String& tooltip, const std::function<void()>& onClick)
{
    button.setButtonText (text);
    button.setColour (juce::TextButton::buttonColourId, colour);
    button.setColour (juce::TextButton::textColourOffId, textColour);
    // The same text colour for both states, so a toggled look never changes the label's colour.
    button.setColour (juce::TextButton::textColourOnId, textColour);
    button.setTooltip (tooltip);
    button.onClick = onClick;
}

/** Calls a callback member only when it is set, reading it at click time. */
std::function<void()> callIfSet (const std::function<void()>& callback)
{
    // Captures the member by reference, so the callback may be assigned after construction; it
    // must not outlive the dialog that owns it.
    return [&callback] {
        if (callback)
            callback();
    };
}

// RFC 3986's unreserved and reserved characters and "%", without "$": inside the double quotes that the
// platform's opener puts around the address, "$" would still expand.
constexpr const char* quotingSafeUrlCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                 "-._~:/?#[]@!&'()*+,;=%";
} // namespace

TalvenUpdateDialog::TalvenUpdateDialog (const Colours& dialogColours)
    : colours (dialogColours)
{
    styleLabel (title, makeBilingualText ("A New Version Is Available", utf8 (u8"新しい版があります")), 17.0f,
                juce::Font::bold, colours.text);
    styleLabel (versionLine, {}, 13.0f, juce::Font::plain, colours.secondaryText);
    styleLabel (changeLogCaption, makeBilingualText ("Change Log", utf8 (u8"変更点")), 12.0f, juce::Font::bold,
                colours.secondaryText);

    notes.setMultiLine (true, true);
    notes.setReadOnly (true);
    notes.setScrollbarsShown (true);
    notes.setCaretVisible (false);
    notes.setPopupMenuEnabled (false);
    notes.setFont (notesFont());
    notes.setColour (juce::TextEditor::backgroundColourId, colours.notesBackground);
    notes.setColour (juce::TextEditor::outlineColourId, colours.outline);
    notes.setColour (juce::TextEditor::focusedOutlineColourId, colours.outline);
    notes.setColour (juce::TextEditor::textColourId, colours.text);

    styleButton (updateButton, makeBilingualText ("Update", utf8 (u8"更新する")), colours.updateButton,
                 colours.buttonText, {}, callIfSet (onUpdate));
    styleButton (skipButton, makeBilingualText ("Skip This Version", utf8 (u8"この版は飛ばす")), colours.otherButton,
                 colours.buttonText, utf8 (u8"この版の知らせを二度と出しません（次の新しい版では また出ます）"),
                 callIfSet (onSkip));
    styleButton (laterButton, makeBilingualText ("Later", utf8 (u8"あとで")), colours.otherButton, colours.buttonText,
                 utf8 (u8"いまは閉じます。次に画面を開いたとき また出ます"), callIfSet (onLater));

    for (auto* child : std::initializer_list<juce::Component*> { &title, &versionLine, &changeLogCaption, &notes,
                                                                 &updateButton, &skipButton, &laterButton })
        addAndMakeVisible (child);

    // Needed so the Escape key reaches keyPressed.
    setWantsKeyboardFocus (true);
}

TalvenUpdateDialog::~TalvenUpdateDialog() = default;

juce::String TalvenUpdateDialog::makeBilingualText (const juce::String& english, const juce::String& japanese)
{
    // For example "Later" and its Japanese label become one string, the latter inside full-width
    // parentheses.
    return english + utf8 (u8"（") + japanese + utf8 (u8"）");
}

juce::Rectangle<int> TalvenUpdateDialog::cardBounds (int width, int height)
{
    // 86% of each side, clamped: a 600 px wide component gives 516, limited to 460; a 300 px one
    // gives 258, raised to 280.
    const auto cardWidth = juce::jlimit (280, 460, juce::roundToInt (width * 0.86));
    const auto cardHeight = juce::jlimit (210, 300, juce::roundToInt (height * 0.86));
    return { width / 2 - cardWidth / 2, height / 2 - cardHeight / 2, cardWidth, cardHeight };
}

void TalvenUpdateDialog::setVersionInfo (const juce::String& productName, const juce::String& runningVersion,
                                         const juce::String& newVersion, const juce::String& notesText)
{
    versionLine.setText (productName + "   v" + runningVersion + utf8 (u8" → v") + newVersion,
                         juce::dontSendNotification);

    const auto trimmed = notesText.trim();
    const auto shown =
        trimmed.isNotEmpty() ? trimmed : utf8 (u8"No change log was provided.／変更点の記載はありません");
    notes.setFont (platform::fontWithGlyphsFor (notesFont(), shown));
    notes.setText (shown, false);
    notes.moveCaretToTop (false);
}

void TalvenUpdateDialog::paint (juce::Graphics& g)
{
    g.fillAll (colours.dim);

    const auto card = cardBounds (getWidth(), getHeight());
    // Drawn before the card so the card covers the shadow's inner part.
    juce::DropShadow (colours.shadow, 18, {}).drawForRectangle (g, card);

    g.setColour (colours.card);
    g.fillRoundedRectangle (card.toFloat(), (float) cardCorner);
    g.setColour (colours.outline);
    // Inset by half the stroke so the 1 px outline covers the card's edge pixels instead of straddling them.
    g.drawRoundedRectangle (card.toFloat().reduced (0.5f), (float) cardCorner, 1.0f);

    g.fillRect (card.getX() + cardPadding, card.getY() + separatorOffset,
                juce::jmax (card.getWidth() - 2 * cardPadding, 0), 1);
}

bool TalvenUpdateDialog::keyPressed (const juce::KeyPress& key)
{
    // Escape with Shift, Ctrl or Alt held is left unhandled (false), so such shortcuts pass on.
    const auto blocking =
        juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;

    if (key.getKeyCode() != juce::KeyPress::escapeKey || (key.getModifiers().getRawFlags() & blocking) != 0)
        return false;

    // A plain Escape acts like the Later button; it is consumed even when no callback is set.
    if (onLater)
        onLater();

    return true;
}

void TalvenUpdateDialog::resized()
{
    const auto card = cardBounds (getWidth(), getHeight());
    auto inner = card.reduced (cardPadding); // clamps its size at 0

    title.setBounds (inner.removeFromTop (24));
    versionLine.setBounds (inner.removeFromTop (18));
    inner.removeFromTop (14);

    // Laid out from the bottom: the full-width Update button, then the row holding Later and Skip
    // above it.
    updateButton.setBounds (inner.removeFromBottom (32));
    inner.removeFromBottom (8);
    auto buttonRow = inner.removeFromBottom (30);
    inner.removeFromBottom (12);

    const auto rowWidth = buttonRow.getWidth();
    // With a 420 px row, Later gets roundToInt(412 * 0.38) = 157 px, the gap 8 and Skip the
    // remaining 255; the jmin calls keep a very narrow row from going negative.
    const auto laterWidth = juce::jmin (rowWidth, juce::roundToInt ((rowWidth - 8) * 0.38));
    laterButton.setBounds (buttonRow.removeFromLeft (laterWidth));
    buttonRow.removeFromLeft (juce::jmin (8, rowWidth - laterWidth));
    skipButton.setBounds (buttonRow);

    changeLogCaption.setBounds (inner.removeFromTop (16));
    inner.removeFromTop (4);
    // The notes take whatever height is left between the caption and the button rows.
    notes.setBounds (inner);
}

bool TalvenUpdateDialog::isOpenableDownloadAddress (const juce::String& address)
{
    const juce::String scheme ("https://");

    // Anything outside the allowed set, such as spaces, quotes, "$" or non-ASCII, rejects the
    // address outright.
    if (! address.startsWithIgnoreCase (scheme) || ! address.containsOnly (quotingSafeUrlCharacters))
        return false;

    // The host is what lies between the scheme and the path, query or fragment, without user and port.
    const auto authority = address.substring (scheme.length()).initialSectionNotContaining ("/?#");
    return authority.fromLastOccurrenceOf ("@", false, false).upToFirstOccurrenceOf (":", false, false).isNotEmpty();
}

std::function<void()> TalvenUpdateDialog::makeOpenDownloadAction (const juce::String& address, AddressOpener opener)
{
    // The check runs again at each call, and an address that fails it is ignored without opening
    // anything.
    return [address, opener = std::move (opener)] {
        if (isOpenableDownloadAddress (address))
            opener (juce::URL (address));
    };
}

void TalvenUpdateDialog::openInDefaultBrowser (const juce::URL& address)
{
    address.launchInDefaultBrowser();
}
} // namespace talven
