#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talven
{
/** A text editor that draws whatever is typed into it (key by key, through an input method or pasted) in a
    typeface that has its glyphs: its own default font while the text is Latin, the same font in the Japanese
    typeface once the text needs it. The font changes before the new text goes in, so no frame shows boxes.

    Message thread only. */
class GlyphTextEditor : public juce::TextEditor
{
public:
    GlyphTextEditor();

    void insertTextAtCaret (const juce::String& textToInsert) override;

private:
    const juce::Font defaultFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlyphTextEditor)
};
} // namespace talven
