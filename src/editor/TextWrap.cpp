#include "editor/TextWrap.h"

#include <vector>

namespace talven::textWrap
{
namespace
{
const juce::String closingPunctuation = juce::String::fromUTF8 (u8"、。）」』");
const juce::String openingPunctuation = juce::String::fromUTF8 (u8"（「『");

/** Kana, kanji, full-width forms and the CJK punctuation: from the CJK radicals (U+2E80) on. */
bool breaksAnywhere (juce::juce_wchar c)
{
    return c >= 0x2e80;
}

bool mayBreakBetween (juce::juce_wchar before, juce::juce_wchar after)
{
    return (breaksAnywhere (before) || breaksAnywhere (after)) && ! closingPunctuation.containsChar (after)
           && ! openingPunctuation.containsChar (before);
}

/** A piece of text that no line break may split, and whether a space stood before it. */
struct Piece
{
    juce::String text;
    bool afterSpace = false;
};

std::vector<Piece> splitIntoPieces (const juce::String& text)
{
    std::vector<Piece> pieces;
    auto spaceBefore = false;
    juce::juce_wchar previous = 0;

    for (const auto c : text)
    {
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            spaceBefore = ! pieces.empty();
            previous = 0;
            continue;
        }

        if (pieces.empty() || spaceBefore || mayBreakBetween (previous, c))
            pieces.push_back ({ {}, spaceBefore });

        pieces.back().text += juce::String::charToString (c);
        spaceBefore = false;
        previous = c;
    }

    return pieces;
}

juce::StringArray fill (const std::vector<Piece>& pieces, const juce::Font& font, float maxWidth)
{
    juce::StringArray result;

    for (const auto& piece : pieces)
    {
        if (result.isEmpty())
        {
            result.add (piece.text);
            continue;
        }

        const auto extended = result[result.size() - 1] + (piece.afterSpace ? " " : "") + piece.text;

        if (font.getStringWidthFloat (extended) <= maxWidth)
            result.set (result.size() - 1, extended);
        else
            result.add (piece.text);
    }

    return result;
}
} // namespace

juce::StringArray lines (const juce::String& text, const juce::Font& font, float maxWidth)
{
    return fill (splitIntoPieces (text), font, maxWidth);
}

juce::StringArray balancedLines (const juce::String& text, const juce::Font& font, float maxWidth)
{
    const auto pieces = splitIntoPieces (text);
    const auto count = fill (pieces, font, maxWidth).size();

    // Fewer lines never come from a narrower width: the narrowest width with this many is found by halving.
    auto narrow = 0.0f, wide = maxWidth;

    while (wide - narrow > 1.0f)
    {
        const auto middle = (narrow + wide) / 2.0f;
        (fill (pieces, font, middle).size() > count ? narrow : wide) = middle;
    }

    return fill (pieces, font, wide);
}
} // namespace talven::textWrap
