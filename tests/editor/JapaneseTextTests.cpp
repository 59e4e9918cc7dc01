// Every Japanese text of the product must draw real glyphs. JUCE 7 has no per-glyph fallback: in a
// typeface without them, each character is drawn as that typeface's missing-glyph box.
#include "plugin/TalvenEQAudioProcessor.h"
#include "editor/GlyphTextEditor.h"
#include "editor/Palette.h"
#include "editor/PresetCard.h"
#include "editor/UpdateMenu.h"
#include "platform/JapaneseFont.h"
#include "support/ComponentSearch.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScopedUserDataFolder.h"
#include "update/TalvenUpdateDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace talven
{
namespace
{
// Wide enough that a menu item's text area, right of its tick column, is not squeezed.
constexpr int imageWidth = 320, imageHeight = 40;

/** A private-use code point that no typeface has a glyph for. */
constexpr juce::juce_wchar missingEverywhere = 0x10fffd;

/** Draws one character the way the product draws a text of one kind. */
using CharacterPainter = std::function<void (juce::Graphics&, const juce::String& character)>;

// Renders one character with the given painter into a new, cleared, transparent ARGB image of
// imageWidth × imageHeight, so every image compared below has the same size and shows that
// character alone.
juce::Image draw (const CharacterPainter& paint, juce::juce_wchar character)
{
    juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    paint (g, juce::String::charToString (character));
    return image;
}

// Walks the pixels of a only and stops at the first colour that differs; b must be at least as
// large, as every image from draw is.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                return false;

    return true;
}

// Formats a code point for failure messages as "U+" and uppercase hex without padding, so 0x41
// becomes "U+41".
std::string codePoint (juce::juce_wchar c)
{
    std::ostringstream text;
    text << "U+" << std::hex << std::uppercase << (unsigned) c;
    return text.str();
}

/** Fails for every character of the text that draws as the missing-glyph box, or as nothing at all. */
void expectEveryGlyphDrawn (const juce::String& text, const CharacterPainter& paint, const std::string& kind)
{
    // The box comes from a code point no typeface covers and the blank from a space; if both
    // images are equal, this painter cannot tell a box from an empty drawing, and the assertion
    // returns from this function before any character is checked.
    const auto box = draw (paint, missingEverywhere);
    const auto nothing = draw (paint, ' ');
    ASSERT_FALSE (samePixels (box, nothing)) << kind << ": the missing-glyph box must show to compare against";

    // Iterating a juce::String yields whole code points, so each character is drawn alone and a
    // failure names it; whitespace is skipped because it rightly draws the same as the blank.
    for (auto c : text)
    {
        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        const auto drawn = draw (paint, c);
        EXPECT_FALSE (samePixels (drawn, box))
            << kind << ": " << codePoint (c) << " draws as a box in \"" << text << "\"";
        EXPECT_FALSE (samePixels (drawn, nothing))
            << kind << ": " << codePoint (c) << " draws nothing in \"" << text << "\"";
    }
}

// Counts any code point at or above 0x3000 as Japanese, so kana, kanji and fullwidth punctuation
// pass while plain Latin text does not; an empty text gives false.
bool hasJapanese (const juce::String& text)
{
    for (auto c : text)
        if (c >= 0x3000)
            return true;

    return false;
}

/** A user's own preset name, as saved from a Japanese session. */
const juce::String userPresetName = juce::String::fromUTF8 (u8"ボーカル 2");

// Members are built in order: the user data folder and the environment variable exist before the
// processor, and the editor is created from that processor, so its look-and-feel and tooltips are
// the ones users see.
struct JapaneseText : ::testing::Test
{
    talven::test::ScopedUserDataFolder userData;
    talven::test::ScopedEnvironmentVariable testVersion { "TALVEN_UPDATE_TEST", JucePlugin_VersionString };
    TalvenEQAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };

    // The destructor body runs before the members are destroyed, so the processor is told while
    // the editor still exists; the unique_ptr deletes it afterwards.
    ~JapaneseText() override { processor.editorBeingDeleted (editor.get()); }

    juce::LookAndFeel& lookAndFeel() { return editor->getLookAndFeel(); }

    CharacterPainter tooltip()
    {
        // Captures the fixture, so the painter is valid only while the fixture lives; the tooltip
        // fills the whole image.
        return [this] (juce::Graphics& g, const juce::String& c) {
            lookAndFeel().drawTooltip (g, c, imageWidth, imageHeight);
        };
    }

    /** Every tooltip of the editor: the product's own Japanese texts. */
    juce::StringArray tooltips()
    {
        juce::StringArray texts;

        // Searches the editor's component tree for tooltip clients and keeps only non-empty
        // tooltips.
        for (auto* client : talven::test::findAll<juce::SettableTooltipClient> (*editor))
            if (client->getTooltip().isNotEmpty())
                texts.add (client->getTooltip());

        return texts;
    }

    /** The user's preset name and the product's Japanese texts: what a user may type or see. */
    juce::StringArray userAndProductTexts()
    {
        auto texts = tooltips();
        // The same list feeds the tooltip, preset card and name field tests.
        texts.insert (0, userPresetName);
        return texts;
    }

    CharacterPainter menuItem()
    {
        return [this] (juce::Graphics& g, const juce::String& c) {
            // Drawn as an active item that is no separator, not highlighted, not ticked and no
            // submenu, with no shortcut text, icon or colour.
            lookAndFeel().drawPopupMenuItem (g, { 0, 0, imageWidth, imageHeight }, false, true, false, false, false, c,
                                             {}, nullptr, nullptr);
        };
    }
};
} // namespace

TEST_F (JapaneseText, TooltipsOfTheEditor)
{
    EXPECT_EQ (tooltips().size(), 5) << tooltips().joinIntoString (" | ");

    // Each character of the user's name and of every tooltip must draw as a real glyph in a
    // tooltip.
    for (const auto& text : userAndProductTexts())
        expectEveryGlyphDrawn (text, tooltip(), "tooltip");
}

TEST_F (JapaneseText, PresetCardsShowEveryName)
{
    for (const auto& text : userAndProductTexts())
    {
        expectEveryGlyphDrawn (
            text,
            [] (juce::Graphics& g, const juce::String& c) {
                // A new card per character, named by that character alone and sized to the image;
                // paintEntireComponent also draws the card's children.
                PresetCard card (c, Palette::userCardAccent, true, false);
                card.setBounds (0, 0, imageWidth, imageHeight);
                card.paintEntireComponent (g, true);
            },
            "preset card");
    }
}

// Typed key by key as an input method commits it, and drawn before any message turn.
TEST_F (JapaneseText, NameFieldShowsWhatIsTypedWhileItIsTyped)
{
    for (const auto& text : userAndProductTexts())
    {
        expectEveryGlyphDrawn (
            text,
            [] (juce::Graphics& g, const juce::String& c) {
                // A new field per character; the text is inserted and painted at once, with no
                // message loop between, so the field must pick its font while the text goes in.
                GlyphTextEditor field;
                field.setBounds (0, 0, imageWidth, imageHeight);
                field.insertTextAtCaret (c);
                field.paintEntireComponent (g, true);
            },
            "name field");
    }

    GlyphTextEditor field;
    field.insertTextAtCaret ("Vocal ");
    const auto latinFont = field.getFont();
    field.insertTextAtCaret (userPresetName);
    EXPECT_EQ (field.getText(), "Vocal " + userPresetName);
    // Once Japanese is added, the field's font becomes the Japanese typeface for all its text, the
    // Latin prefix included; before that it matched a default juce::TextEditor.
    EXPECT_EQ (field.getFont().getTypefaceName(), talven::platform::japaneseTypefaceName())
        << "the whole text in one typeface";
    EXPECT_EQ (latinFont.getTypefaceName(), juce::TextEditor().getFont().getTypefaceName())
        << "Latin keeps the default";
}

TEST_F (JapaneseText, RightClickMenuItems)
{
    // The menu is built from the processor's state tree; ASSERT_TRUE inside the loop ends the test
    // at the first item without Japanese.
    const auto menu = UpdateMenu::create (processor.getParameterState().state);
    int items = 0;

    for (juce::PopupMenu::MenuItemIterator item (menu); item.next(); ++items)
    {
        ASSERT_TRUE (hasJapanese (item.getItem().text));
        expectEveryGlyphDrawn (item.getItem().text, menuItem(), "menu item");
    }

    EXPECT_EQ (items, 2);
}

TEST_F (JapaneseText, EveryTextOfTheUpdateNotice)
{
    // The dialog gets the editor's look-and-feel and the editor's size of 972 × 540 before its
    // children are read.
    TalvenUpdateDialog dialog { talven::Palette::updateDialog };
    dialog.setVersionInfo (processor.getName(), "1.0.4", "1.0.5", {});
    dialog.setLookAndFeel (&lookAndFeel());
    dialog.setBounds (0, 0, 972, 540);
    int japaneseTexts = 0;

    // Only direct children are examined, each drawn the way its kind draws text; each bool from
    // hasJapanese adds 0 or 1 to the count.
    for (auto* child : dialog.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            japaneseTexts += hasJapanese (label->getText());
            expectEveryGlyphDrawn (
                label->getText(),
                [this, label] (juce::Graphics& g, const juce::String& c) {
                    // A one-character copy of the label with the original's font, drawn by the
                    // look-and-feel's drawLabel.
                    juce::Label single ({}, c);
                    single.setFont (label->getFont());
                    single.setBounds (0, 0, imageWidth, imageHeight);
                    lookAndFeel().drawLabel (g, single);
                },
                "notice label");
        }
        else if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            // A button can add two: one for its text, one for its tooltip.
            japaneseTexts += hasJapanese (button->getButtonText()) + hasJapanese (button->getTooltip());
            expectEveryGlyphDrawn (
                button->getButtonText(),
                [this] (juce::Graphics& g, const juce::String& c) {
                    juce::TextButton single (c);
                    single.setBounds (0, 0, imageWidth, imageHeight);
                    lookAndFeel().drawButtonText (g, single, false, false);
                },
                "notice button");
            expectEveryGlyphDrawn (button->getTooltip(), tooltip(), "notice button tooltip");
        }
        else if (auto* notes = dynamic_cast<juce::TextEditor*> (child))
        {
            japaneseTexts += hasJapanese (notes->getText());
            expectEveryGlyphDrawn (
                notes->getText(),
                [notes] (juce::Graphics& g, const juce::String& c) {
                    // The notes are drawn in white with the text editor's font through
                    // Graphics::drawText, not by painting the text editor.
                    g.setColour (juce::Colours::white);
                    g.setFont (notes->getFont());
                    g.drawText (c, 0, 0, imageWidth, imageHeight, juce::Justification::centredLeft);
                },
                "notice notes");
        }
    }

    // Title, caption, the three buttons, two button tooltips and the text shown without a change log.
    EXPECT_EQ (japaneseTexts, 8);
    // Detaches the editor's look-and-feel before the dialog goes out of scope.
    dialog.setLookAndFeel (nullptr);
}

// fontWithGlyphsFor returns the given typeface for Latin text; for text with Japanese it switches
// to the Japanese typeface at the same height, which needs such a typeface installed.
TEST (JapaneseFont, LatinTextKeepsTheDefaultTypeface)
{
    const juce::Font font (13.0f, juce::Font::bold);
    EXPECT_EQ (talven::platform::fontWithGlyphsFor (font, "Check for updates").getTypefaceName(),
               font.getTypefaceName());

    const auto japanese = talven::platform::fontWithGlyphsFor (font, juce::String::fromUTF8 (u8"更新"));
    EXPECT_FALSE (talven::platform::japaneseTypefaceName().isEmpty()) << "a font with Japanese glyphs is installed";
    EXPECT_EQ (japanese.getTypefaceName(), talven::platform::japaneseTypefaceName());
    EXPECT_EQ (japanese.getHeight(), font.getHeight());
}
} // namespace talven
