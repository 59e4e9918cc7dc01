/*
 * Draws one preset card and turns mouse releases on it into onClick or onDelete calls. Its look
 * depends on four flags: hovered and overDelete, set by the mouse handlers through setHoverState,
 * and current and notOnDisk, set by the card's owner; each change repaints. paint layers the body,
 * then the accent strip and dot or the add card's outline, the current outline, the "Not saved"
 * line, the name and the delete cross.
 */
#include "editor/PresetCard.h"

#include "editor/Palette.h"
#include "platform/JapaneseFont.h"

namespace talven
{
namespace
{
constexpr float nameFontHeight = 13.0f;
constexpr float notOnDiskFontHeight = 11.0f;
constexpr float bodyCorner = 8.0f;
} // namespace

PresetCard::PresetCard (const juce::String& presetName, juce::Colour accent, bool canDelete, bool isAdd)
    : name (presetName),
      accentColour (accent),
      deletable (canDelete),
      addCard (isAdd)
{}

PresetCard::~PresetCard() = default;

const juce::String PresetCard::notOnDiskText { "Not saved" };

void PresetCard::setCurrent (bool shouldBeCurrent)
{
    if (shouldBeCurrent == current)
        return;

    current = shouldBeCurrent;
    repaint();
}

void PresetCard::setNotOnDisk (bool shouldShowNotOnDisk)
{
    notOnDisk = shouldShowNotOnDisk;
    repaint();
}

bool PresetCard::isInDeleteZone (juce::Point<int> point) const
{
    // Example: on a card 150 wide the zone is x above 116 and y below 34; a card that cannot be
    // deleted has no zone.
    return deletable && point.x > getWidth() - deleteZoneSize && point.y < deleteZoneSize;
}

void PresetCard::setHoverState (bool newHovered, bool newOverDelete)
{
    if (newHovered == hovered && newOverDelete == overDelete)
        return;

    hovered = newHovered;
    overDelete = newOverDelete;
    repaint();
}

void PresetCard::mouseMove (const juce::MouseEvent& event)
{
    // A move only updates whether the pointer is over the delete zone; hovering itself is set by
    // enter and exit.
    setHoverState (hovered, isInDeleteZone (event.getPosition()));
}

void PresetCard::mouseEnter (const juce::MouseEvent&)
{
    setHoverState (true, overDelete);
}

void PresetCard::mouseExit (const juce::MouseEvent&)
{
    setHoverState (false, false);
}

void PresetCard::mouseUp (const juce::MouseEvent& event)
{
    // A press dragged off the card and released elsewhere chooses nothing (above the card would
    // otherwise count as the delete zone).
    if (! getLocalBounds().contains (event.getPosition()))
        return;

    // The callback may rebuild the grid and so delete this card: nothing is touched after it.
    if (isInDeleteZone (event.getPosition()))
    {
        if (onDelete)
            onDelete (event);
    }
    else if (onClick)
    {
        onClick (event);
    }
}

void PresetCard::paint (juce::Graphics& g)
{
    const auto body = getBodyArea();
    const auto fill = addCard ? Palette::addCard : Palette::presetCard;

    g.setColour (hovered ? fill.brighter (0.1f) : fill);
    g.fillRoundedRectangle (body, bodyCorner);

    if (addCard)
    {
        outlineBody (g, Palette::caption);
    }
    else
    {
        g.setColour (accentColour);
        g.fillRoundedRectangle (body.withHeight (4.0f), 2.0f);
        g.fillEllipse (14.0f, 20.0f, 12.0f, 12.0f);
    }

    if (current)
        outlineBody (g, Palette::currentPresetOutline);

    if (notOnDisk)
    {
        g.setColour (Palette::alert);
        g.setFont (juce::Font (notOnDiskFontHeight, juce::Font::bold));
        // The text starts right of the accent dot and stops before the delete zone: 150 − 32 − 34
        // = 84 pixels on a card 150 wide, and never less than 0 on a narrow card.
        g.drawText (notOnDiskText, juce::Rectangle<int> (32, 18, juce::jmax (getWidth() - 32 - deleteZoneSize, 0), 16),
                    juce::Justification::centredLeft, true);
    }

    g.setColour (addCard ? Palette::softWhite : Palette::text);
    g.setFont (platform::fontWithGlyphsFor (juce::Font (nameFontHeight, juce::Font::bold), name));
    g.drawText (name, juce::Rectangle<int> (10, 8, juce::jmax (getWidth() - 20, 0), juce::jmax (getHeight() - 16, 0)),
                juce::Justification::centredBottom, true);

    if (deletable)
        paintDeleteCross (g);
}

juce::Rectangle<float> PresetCard::getBodyArea() const
{
    return { 4.0f, 4.0f, (float) juce::jmax (getWidth() - 8, 0), (float) juce::jmax (getHeight() - 8, 0) };
}

void PresetCard::outlineBody (juce::Graphics& g, juce::Colour colour) const
{
    const auto body = getBodyArea();
    g.setColour (colour);
    // Drawn half a pixel inside the body and one pixel smaller, so the 1-pixel stroke covers whole
    // pixel rows along the body's edge.
    g.drawRoundedRectangle (4.5f, 4.5f, juce::jmax (body.getWidth() - 1.0f, 0.0f),
                            juce::jmax (body.getHeight() - 1.0f, 0.0f), bodyCorner, 1.0f);
}

void PresetCard::paintDeleteCross (juce::Graphics& g) const
{
    // Example for a 150 × 100 card: s and t are 34 and v is 116; the circle spans 122–144 across
    // and 6–28 down, the cross 128–138 by 12–22, both centred on (133, 17).
    const auto s = (float) juce::jmin (getWidth(), deleteZoneSize);
    const auto t = (float) juce::jmin (getHeight(), deleteZoneSize);
    const auto v = (float) getWidth() - s;

    if (overDelete)
    {
        g.setColour (Palette::alert);
        g.fillEllipse (v + 6.0f, 6.0f, juce::jmax (s - 12.0f, 0.0f), juce::jmax (t - 12.0f, 0.0f));
    }

    const auto left = v + 12.0f;
    const auto right = left + juce::jmax (s - 24.0f, 0.0f);
    const auto bottom = 12.0f + juce::jmax (t - 24.0f, 0.0f);

    g.setColour (overDelete ? Palette::text : Palette::deleteCross);
    g.drawLine (left, 12.0f, right, bottom, 2.0f);
    g.drawLine (left, bottom, right, 12.0f, 2.0f);
}
} // namespace talven
