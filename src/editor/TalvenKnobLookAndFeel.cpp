/*
 * Draws the plug-in's knobs, power switches, labels and tooltips, and picks fonts that hold the
 * glyphs of the text being shown. Most font hooks pass their text to platform::fontWithGlyphsFor
 * directly. The popup-menu font hook gets no text, so the two menu-item methods put the item's
 * text in popupItemText for the length of the base call, and getPopupMenuFont reads it from there.
 * Tooltips go through one layout helper both when sized and when drawn, so the box and the text
 * inside it agree.
 */
#include "editor/TalvenKnobLookAndFeel.h"

#include "editor/Palette.h"
#include "editor/TextWrap.h"
#include "platform/JapaneseFont.h"

namespace talven
{
namespace
{
constexpr float tooltipFontHeight = 13.0f;
constexpr float maximumTooltipWidth = 400.0f;
// The gap between the tooltip's edge and its text on every side; added twice to each dimension in
// getTooltipBounds and taken off the box again in drawTooltip.
constexpr int tooltipPadding = Palette::textPadding;
/** Wider than any line of a tooltip, so that the layout breaks none of them again. */
constexpr float stackingWidth = 2.0f * maximumTooltipWidth;

/** The tooltip's text as the V4 look sets it (bold, centred lines of even length), in a typeface with its
    glyphs, broken as its language wraps: JUCE's own layout breaks only at spaces, which leaves a Japanese
    sentence in one piece. */
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    // The typeface is chosen from the whole tooltip text, so a mixed-language tip gets one font
    // that can draw all of it.
    const auto font = platform::fontWithGlyphsFor (juce::Font (tooltipFontHeight, juce::Font::bold), text);
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    // Joining with newlines makes each balanced line a hard break in the layout below.
    attributed.append (textWrap::balancedLines (text, font, maximumTooltipWidth).joinIntoString ("\n"), font, colour);

    // The lines are broken already: the layout only stacks them, each centred on the longest.
    juce::TextLayout layout;
    layout.createLayout (attributed, stackingWidth);
    return layout;
}

constexpr float labelFontFloor = 9.0f;
constexpr float labelFontStep = 0.5f;
constexpr float knobStrokeWidth = 3.0f;
} // namespace

// Only value boxes, combo boxes and popup menus are recoloured here; everything else keeps the V4
// colours.
TalvenKnobLookAndFeel::TalvenKnobLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxOutlineColourId, Palette::valueBoxOutline);
    setColour (juce::ComboBox::backgroundColourId, Palette::comboFill);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::outlineColourId, Palette::comboOutline);
    setColour (juce::PopupMenu::backgroundColourId, Palette::menu);
}

// Draws a power symbol: an open ring plus a vertical stem, sized from the button's smaller side
// and centred in it.
void TalvenKnobLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto s = juce::jmin (w, h);
    // A 1.5 px margin on each side keeps the stroke inside the bounds; jmax stops tiny buttons
    // from giving a negative diameter.
    const auto d = juce::jmax (0.0f, s - 3.0f);
    const auto left = w / 2.0f - s / 2.0f + 1.5f;
    const auto top = h / 2.0f - s / 2.0f + 1.5f;
    const auto cx = left + d / 2.0f;
    const auto cy = top + d / 2.0f;
    // Stroke thickness is 9% of the size, never under 1.4 px; for a 20 × 20 button s = 20, d = 17,
    // cx = cy = 10, t = 1.8 and the ring radius is 6.7.
    const auto t = juce::jmax (1.4f, s * 0.09f);

    // An on switch takes the button's tick colour, so each section's accent shows; off is one
    // shared colour.
    g.setColour (button.getToggleState() ? button.findColour (juce::ToggleButton::tickColourId) : Palette::switchOff);

    // The ring's gap is centred on twelve o'clock, where the stem stands.
    juce::Path ring;
    const auto radius = d / 2.0f - t;
    // The arc runs clockwise from about 0.88 rad to 5.40 rad, leaving a gap of about 1.76 rad.
    ring.addCentredArc (cx, cy, radius, radius, 0.0f, 0.8796459f, 5.40354f, true);
    g.strokePath (ring, juce::PathStrokeType (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The stem is t wide with fully rounded ends, starts 0.4·t below the top and is 0.4·d long:
    // 6.8 px for the 20 px example.
    g.fillRoundedRectangle (cx - t / 2.0f, top + 0.4f * t, t, 0.4f * d, t / 2.0f);
}

// The bounding box includes trailing and leading spaces, so a padded caption measures at its full
// width.
float TalvenKnobLookAndFeel::textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

// Shrinks the font half a point at a time until the text fits or the height is 9 or lower; empty
// text or a non-positive width returns the font unchanged. A 12-point caption measuring 60 px in a
// 50 px label steps through 11.5, 11, … and stops at the first size that fits.
juce::Font TalvenKnobLookAndFeel::fitFontToWidth (juce::Font font, const juce::String& text, float width)
{
    if (text.isEmpty() || width <= 0.0f)
        return font;

    while (font.getHeight() > labelFontFloor && textWidth (font, text) > width)
        font.setHeight (font.getHeight() - labelFontStep);

    return font;
}

void TalvenKnobLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label's editor is open, V2's drawing is used so the editor state is shown as JUCE
    // does it.
    if (label.isBeingEdited())
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    // A disabled label keeps its colours but at half their alpha, for both text and outline.
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
    const auto text = label.getText();

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (fitFontToWidth (platform::fontWithGlyphsFor (label.getFont(), text), text, area.getWidth()));
    // Ellipses are off, so text still too wide at the floor size runs past the area instead of
    // being cut short.
    g.drawText (text, area, label.getJustificationType(), false);

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds().toFloat(), 1.0f);
}

// Draws a grey track arc, a value arc in the slider's fill colour, a shaded body and a pointer
// bar; a 60 × 60 slider gives r = 27, arcs at radius 25 and a body of radius 21.
void TalvenKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto wIn = (float) juce::jmax (0, width - 6);
    const auto hIn = (float) juce::jmax (0, height - 6);
    const auto r = juce::jmin (wIn, hIn) / 2.0f;
    const auto cx = (float) x + 3.0f + wIn / 2.0f;
    const auto cy = (float) y + 3.0f + hIn / 2.0f;
    // sliderPos is the proportion from 0 to 1, so 0.5 points halfway between the start and end
    // angles.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const juce::PathStrokeType stroke (knobStrokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    const auto arc = [&] (float toAngle) {
        juce::Path path;
        path.addCentredArc (cx, cy, r - 2.0f, r - 2.0f, 0.0f, rotaryStartAngle, toAngle, true);
        return path;
    };

    g.setColour (Palette::knobTrack);
    g.strokePath (arc (rotaryEndAngle), stroke);
    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    g.strokePath (arc (angle), stroke);

    const auto rb = r - 6.0f;
    g.setGradientFill (
        juce::ColourGradient (Palette::knobBodyTop, cx, cy - rb, Palette::knobBodyBottom, cx, cy + rb, false));
    g.fillEllipse (cx - rb, cy - rb, 2.0f * rb, 2.0f * rb);

    // The rim is shrunk by one pixel and shifted half a pixel so its 1 px line sits just inside
    // the body.
    const auto rimSize = juce::jmax (0.0f, 2.0f * rb - 1.0f);
    g.setColour (Palette::knobRim);
    g.drawEllipse (cx - rb + 0.5f, cy - rb + 0.5f, rimSize, rimSize, 1.0f);

    // The bar's outer end stays 3 px inside the rim.
    juce::Path pointer;
    pointer.addRoundedRectangle (-1.2f, 3.0f - rb, 2.4f, 0.55f * rb, 1.2f);
    // The bar is built pointing straight up from the origin, then turned by the value angle and
    // moved to the knob's centre.
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (Palette::text);
    g.fillPath (pointer);
}

//==============================================================================
juce::Rectangle<int> TalvenKnobLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                              juce::Point<int> screenPosition,
                                                              juce::Rectangle<int> parentArea)
{
    // Only the size is wanted here, so the colour is irrelevant.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    const auto width = (int) std::ceil (layout.getWidth()) + 2 * tooltipPadding;
    const auto height = (int) std::ceil (layout.getHeight()) + 2 * tooltipPadding;

    // Beside the mouse, on the side of the screen with more room.
    return juce::Rectangle<int> (
               screenPosition.x > parentArea.getCentreX() ? screenPosition.x - (width + 12) : screenPosition.x + 24,
               screenPosition.y > parentArea.getCentreY() ? screenPosition.y - (height + 6) : screenPosition.y + 6,
               width, height)
        .constrainedWithin (parentArea);
}

void TalvenKnobLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    constexpr float cornerSize = 5.0f;

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f, 0.5f), cornerSize, 1.0f);

    // The text is laid out again with the window's text colour, inside the padding
    // getTooltipBounds added.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, bounds.reduced ((float) tooltipPadding));
}

juce::Font TalvenKnobLookAndFeel::getPopupMenuFont()
{
    // Outside the two menu-item methods popupItemText holds whatever it held before, so the font
    // then matches that text.
    return platform::fontWithGlyphsFor (LookAndFeel_V4::getPopupMenuFont(), popupItemText);
}

void TalvenKnobLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                               bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                               const juce::String& text, const juce::String& shortcutKeyText,
                                               const juce::Drawable* icon, const juce::Colour* textColour)
{
    // ScopedValueSetter puts the previous text back when this method returns, so nested or later
    // font lookups do not see a stale item.
    const juce::ScopedValueSetter<juce::String> itemText (popupItemText, text);
    LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                       shortcutKeyText, icon, textColour);
}

void TalvenKnobLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                       int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    const juce::ScopedValueSetter<juce::String> itemText (popupItemText, text);
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

juce::Font TalvenKnobLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    return platform::fontWithGlyphsFor (LookAndFeel_V4::getTextButtonFont (button, buttonHeight),
                                        button.getButtonText());
}

juce::Font TalvenKnobLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return platform::fontWithGlyphsFor (LookAndFeel_V4::getComboBoxFont (box), box.getText());
}
} // namespace talven
