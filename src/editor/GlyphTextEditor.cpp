#include "editor/GlyphTextEditor.h"

#include "platform/JapaneseFont.h"

namespace talven
{
GlyphTextEditor::GlyphTextEditor()
    : defaultFont (getFont())
{}

void GlyphTextEditor::insertTextAtCaret (const juce::String& textToInsert)
{
    // The text the insertion leaves, or more of it (a selection it replaces): either way, the typeface has
    // every glyph of the result.
    const auto font = platform::fontWithGlyphsFor (defaultFont, getText() + textToInsert);

    if (font != getFont())
        applyFontToAllText (font);

    juce::TextEditor::insertTextAtCaret (textToInsert);
}
} // namespace talven
