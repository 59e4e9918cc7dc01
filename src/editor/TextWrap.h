#pragma once

#include <juce_graphics/juce_graphics.h>

namespace talven
{
/** Breaks a text into lines the way its language wraps. Latin words stay whole and lines break at spaces;
    Japanese (and any text of the CJK ranges) may break between any two characters, except before closing
    punctuation (、。）」』) and after opening punctuation (（「『). A space at a break is dropped.

    Any thread; it only measures text in the given font. */
namespace textWrap
{
/** The lines, each as wide as the width allows; a piece that cannot be broken stands on a line of its own,
    wider than the width. */
juce::StringArray lines (const juce::String& text, const juce::Font& font, float maxWidth);

/** As many lines as at the width, made as even as they can be: broken at the narrowest width that keeps
    their number, so a last word does not stand alone. */
juce::StringArray balancedLines (const juce::String& text, const juce::Font& font, float maxWidth);
} // namespace textWrap
} // namespace talven
