#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Colours and font heights of the editor's own drawing, shared by every editor component. */
namespace talven::palette
{
inline const juce::Colour canvasBackground { 0xff0c0f16 };
inline const juce::Colour panel { 0xff161b26 };
inline const juce::Colour text { 0xffffffff };
inline const juce::Colour caption { 0xff7f8a9c };
inline const juce::Colour neutralAccent { 0xff9aa6b8 };
inline const juce::Colour linkBlue { 0xff5aa0ff };
inline const juce::Colour comboFill { 0xff2a2e36 };
inline const juce::Colour comboOutline { 0xff3a3f49 };
inline const juce::Colour menu { 0xff23262d };
inline const juce::Colour knobTrack { 0xff31363f };
inline const juce::Colour knobBodyTop { 0xff3c424c };
inline const juce::Colour knobBodyBottom { 0xff23272e };
inline const juce::Colour knobRim { 0x30ffffff };
inline const juce::Colour switchOff { 0xff5a626e };
inline const juce::Colour gridButton { 0xff222a37 };
inline const juce::Colour gridButtonOver { 0xff2a3140 };
inline const juce::Colour gridIcon { 0xd9ffffff };
inline const juce::Colour highPassAccent { 0xff8b7bf0 };
inline const juce::Colour lowPassAccent { 0xffe9608e };

constexpr int numBandColours = 8;

/** The accent of a band by index (band 1 is index 0); indices outside 0..7 give the neutral accent. */
juce::Colour bandColour (int index);

constexpr float titleFontHeight = 22.0f;
constexpr float sectionFontHeight = 13.0f;
constexpr float outputCaptionFontHeight = 12.0f;
constexpr float knobCaptionFontHeight = 11.0f;
} // namespace talven::palette

/** The editor's look-and-feel: the V4 dark scheme with the editor's combo, popup and value-box colours,
    and its own knobs, power-symbol toggles and self-shrinking labels.

    Message thread only, like all drawing.
*/
class TalvenKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TalvenKnobLookAndFeel();

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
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
