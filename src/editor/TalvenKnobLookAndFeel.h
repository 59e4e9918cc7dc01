#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talven
{
/** The look-and-feel of the whole editor, installed on the editor window so that every component in it
    draws through it: the V4 dark scheme with the palette's combo, popup and value-box colours, and its own
    knobs, power-symbol toggles and self-shrinking labels; tooltips, menus, buttons and combo boxes in a
    typeface that has their glyphs.

    Message thread only, like all drawing.
*/
class TalvenKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TalvenKnobLookAndFeel();

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** Tooltips, popup-menu items, button, combo-box and label texts are drawn in a typeface that has
        their glyphs: Japanese texts (also users' preset names) in the installed Japanese typeface, Latin
        ones in the default. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPosition,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    /** Shrinks the font in half-pixel steps until the text fits the width on one line, stopping at the
        first height at or below 9 px. An empty text or a width of 0 or less keeps the font. */
    static juce::Font fitFontToWidth (juce::Font font, const juce::String& text, float width);

    /** The single-line width of the text in the font, as its glyph arrangement measures it. */
    static float textWidth (const juce::Font& font, const juce::String& text);

private:
    // The framework asks for the menu font without the item's text; it is the text of the item being
    // measured or drawn while it does.
    juce::String popupItemText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvenKnobLookAndFeel)
};
} // namespace talven
