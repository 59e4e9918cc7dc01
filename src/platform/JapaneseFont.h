#pragma once

#include <juce_graphics/juce_graphics.h>

namespace talven::platform
{
/** The name of an installed typeface that has Japanese glyphs as well as Latin ones, as JUCE knows it;
    empty when none is installed. On Linux it is fontconfig's first choice for the language "ja"; on
    Windows the first of the system's Japanese UI fonts that is present. Looked up once. Message thread. */
juce::String japaneseTypefaceName();

/** The font to draw this text with: the given font when the default typeface has its glyphs (Latin
    text), otherwise the same font in the Japanese typeface, when one is installed. JUCE 7 has no
    per-glyph fallback, so a text is drawn in one typeface that has all of its glyphs. Message thread. */
juce::Font fontWithGlyphsFor (const juce::Font& font, const juce::String& text);
} // namespace talven::platform
