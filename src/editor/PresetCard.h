#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace talven
{
/** One card of the preset browser's grid: a factory or user preset with its accent strip and dot, or
    the "+ Save Current" card. A deletable card has a delete cross in its top-right corner; the card of the
    current preset a thin outline in the band-1 accent. The name is drawn in a typeface that has its glyphs.

    Message thread only.
*/
class PresetCard : public juce::Component
{
public:
    /** Side of the square delete zone in the top-right corner of a deletable card. */
    static constexpr int deleteZoneSize = 34;

    PresetCard (const juce::String& name, juce::Colour accentColour, bool deletable, bool addCardType);
    ~PresetCard() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Whether a point (card coordinates) lies in the delete zone of a deletable card. */
    bool isInDeleteZone (juce::Point<int> point) const;

    /** Marks the card of the preset that is current. */
    void setCurrent (bool shouldBeCurrent);
    bool isCurrent() const noexcept { return current; }

    /** Text a user card shows when its preset could not be written to the preset file. */
    static const juce::String notOnDiskText;

    /** Marks a user card whose preset is listed but not in the preset file (its save failed). */
    void setNotOnDisk (bool shouldShowNotOnDisk);
    bool isNotOnDisk() const noexcept { return notOnDisk; }

    const juce::String& getPresetName() const noexcept { return name; }
    bool isDeletable() const noexcept { return deletable; }
    bool isAddCard() const noexcept { return addCard; }

    /** Mouse released on the card outside the delete zone (any button); a release off the card calls nothing. */
    std::function<void (const juce::MouseEvent&)> onClick;

    /** Mouse released on the delete zone. */
    std::function<void (const juce::MouseEvent&)> onDelete;

private:
    void setHoverState (bool newHovered, bool newOverDelete);
    /** The rounded body inside the card's 4-pixel margin. */
    juce::Rectangle<float> getBodyArea() const;
    void outlineBody (juce::Graphics&, juce::Colour) const;
    void paintDeleteCross (juce::Graphics&) const;

    const juce::String name;
    const juce::Colour accentColour;
    const bool deletable;
    const bool addCard;
    bool hovered = false;
    bool overDelete = false;
    bool notOnDisk = false;
    bool current = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCard)
};
} // namespace talven
