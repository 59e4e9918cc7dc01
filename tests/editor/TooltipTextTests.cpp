// Tooltips wrap as their language does and keep the editor's text padding.
#include "editor/Palette.h"
#include "editor/TalvenKnobLookAndFeel.h"
#include "editor/TextWrap.h"
#include "platform/JapaneseFont.h"

#include <gtest/gtest.h>

namespace talven
{
namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** The product's tooltips, as the editor and its shell set them. */
const juce::StringArray productTooltips {
    utf8 (u8"TALVEN のほかのプラグインを見る（公式サイトが開きます。無料版がそろっています）"),
    utf8 (u8"TALVEN EQ Pro：8バンド・Dynamic EQ・Mid/Side・Linear Phase 等を解放"),
    utf8 (u8"A の設定に切り替える（2つの設定を聴き比べる）"),
    utf8 (u8"B の設定に切り替える（2つの設定を聴き比べる）"),
    utf8 (u8"いまの設定を反対側へ写す（反対側は上書きされます。UNDO で戻せます）"),
};

const juce::String closingPunctuation = utf8 (u8"、。）」』");
const juce::String openingPunctuation = utf8 (u8"（「『");

juce::Font tooltipFont (const juce::String& text)
{
    return platform::fontWithGlyphsFor (juce::Font (13.0f, juce::Font::bold), text);
}

juce::StringArray latinWords (const juce::String& text)
{
    juce::StringArray words;

    for (const auto& token : juce::StringArray::fromTokens (text, false))
    {
        juce::String word;

        for (const auto c : token + utf8 (u8"・"))
        {
            if (c < 0x2e80)
                word += juce::String::charToString (c);
            else if (word.isNotEmpty())
                words.add (std::exchange (word, {}));
        }
    }

    return words;
}

/** Every line break of the lines obeys the rules, and the lines hold the text's characters in order. */
void expectWrappedAsItsLanguage (const juce::String& text, const juce::StringArray& lines)
{
    EXPECT_EQ (lines.joinIntoString ("").removeCharacters (" "), text.removeCharacters (" "))
        << "nothing lost or added";

    for (int i = 1; i < lines.size(); ++i)
    {
        EXPECT_FALSE (closingPunctuation.containsChar (lines[i][0]))
            << "line starts with closing punctuation: " << lines[i];
        EXPECT_FALSE (openingPunctuation.containsChar (lines[i - 1].getLastCharacter()))
            << "line ends with opening punctuation: " << lines[i - 1];
    }

    for (const auto& word : latinWords (text))
    {
        auto whole = false;

        for (const auto& line : lines)
            whole = whole || line.contains (word);

        EXPECT_TRUE (whole) << "\"" << word << "\" is broken in " << lines.joinIntoString (" | ");
    }
}

TEST (TextWrap, BreaksEveryTooltipAsItsLanguageWrapsAtAnyWidth)
{
    for (const auto& text : productTooltips)
    {
        for (const auto width : { 40.0f, 90.0f, 150.0f, 250.0f, 400.0f })
        {
            SCOPED_TRACE (text + " at " + juce::String (width));
            expectWrappedAsItsLanguage (text, textWrap::lines (text, tooltipFont (text), width));
        }
    }
}

TEST (TextWrap, JapaneseBreaksBetweenCharactersLatinOnlyAtSpaces)
{
    const auto font = tooltipFont (utf8 (u8"の"));

    // Each text at the width of the prefix given (plus half a pixel), and the first line that gives.
    const struct
    {
        const char* text;
        const char* widthOf;
        const char* firstLine;
    } cases[] = {
        { u8"のほかの", u8"のほ", u8"のほ" },
        { u8"見る（公式", u8"見る（", u8"見る" }, // an opening bracket goes with what follows
        { u8"開きます。無料", u8"開きます", u8"開きま" }, // a full stop with what precedes
        { u8"8バンド", u8"8バ", u8"8バ" }, // between Latin and Japanese
        { u8"Mid/Side Linear", u8"Mid/Side Lin", u8"Mid/Side" },
        { u8"UNDO で戻せます）", u8"UN", u8"UNDO" }, // a Latin word too wide stays whole
    };

    for (const auto& row : cases)
    {
        const auto lines =
            textWrap::lines (utf8 (row.text), font, font.getStringWidthFloat (utf8 (row.widthOf)) + 0.5f);
        ASSERT_GE (lines.size(), 2) << row.text;
        EXPECT_EQ (lines[0], utf8 (row.firstLine)) << row.text << " gives " << lines.joinIntoString (" | ");
    }
}

TEST (TextWrap, BalancedLinesKeepTheCountAndLeaveNoWordAlone)
{
    const auto& text = productTooltips[0];
    const auto font = tooltipFont (text);
    const auto greedy = textWrap::lines (text, font, 400.0f);
    const auto balanced = textWrap::balancedLines (text, font, 400.0f);

    ASSERT_EQ (balanced.size(), greedy.size());
    ASSERT_EQ (balanced.size(), 2);
    EXPECT_NE (balanced[0], "TALVEN") << "the maker's name does not stand alone";
    EXPECT_GT (font.getStringWidthFloat (balanced[1]), 0.6f * font.getStringWidthFloat (balanced[0]));
    expectWrappedAsItsLanguage (text, balanced);

    EXPECT_EQ (textWrap::balancedLines ("A>B", font, 400.0f), juce::StringArray ("A>B"));
    EXPECT_TRUE (textWrap::balancedLines ({}, font, 400.0f).isEmpty());
}

/** The rows and columns of a tooltip's picture that hold text, inside its outline and rounded corners. */
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background)
{
    constexpr int outline = 3;
    juce::Rectangle<int> ink;

    for (int y = outline; y < image.getHeight() - outline; ++y)
        for (int x = outline; x < image.getWidth() - outline; ++x)
            if (image.getPixelAt (x, y) != background)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    return ink;
}

TEST (TooltipBox, HasTheEditorsTextPaddingAroundItsLines)
{
    TalvenKnobLookAndFeel lookAndFeel;
    const auto background = lookAndFeel.findColour (juce::TooltipWindow::backgroundColourId);

    for (const auto& text : productTooltips)
    {
        SCOPED_TRACE (text);
        const auto box = lookAndFeel.getTooltipBounds (text, { 10, 10 }, { 0, 0, 1920, 1080 });
        juce::Image image (juce::Image::RGB, box.getWidth(), box.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (background);
            lookAndFeel.drawTooltip (g, text, box.getWidth(), box.getHeight());
        }

        const auto ink = inkBounds (image, background);
        ASSERT_FALSE (ink.isEmpty());
        // The glyphs sit inside their lines' ascent and descent: at least the padding less those few pixels.
        EXPECT_GE (ink.getY(), Palette::textPadding - 2);
        EXPECT_GE (box.getHeight() - ink.getBottom(), Palette::textPadding - 2);
        EXPECT_GE (ink.getX(), Palette::textPadding - 1);
        EXPECT_GE (box.getWidth() - ink.getRight(), Palette::textPadding - 1);
        EXPECT_LE (box.getWidth(), 400 + 2 * Palette::textPadding);
    }
}
} // namespace
} // namespace talven
