#pragma once

#include "editor/GraphScale.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace talven
{
/** The round, numbered handle of one band on the response graph. Dragging sets the band's frequency (from
    the pointer's x) and gain (by the vertical distance dragged), each drag being one host gesture per
    parameter; the wheel scales Q; a double-click switches the band; a right-click opens the band's menu.
    The graph places and shows or hides it.

    Message thread only.
*/
class BandNode : public juce::Component
{
public:
    /** Menu item IDs. */
    enum MenuItem
    {
        toggleItem = 1,
        resetItem = 2
    };

    /** graph is the component the node sits on, scale its mapping of positions to values. */
    BandNode (juce::AudioProcessorValueTreeState& tree, juce::Component& graph, const GraphScale& scale, int bandNumber,
              juce::Colour colour);

    /** Ends the gestures of a drag still open, so a host never sees one left hanging when the editor closes. */
    ~BandNode() override;

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** The right-click menu as it reads now: "Disable band" or "Enable band", then "Reset band". */
    juce::PopupMenu createMenu() const;

    /** Carries out a chosen menu item; 0 (dismissed) does nothing. */
    void menuItemChosen (int itemId);

    bool isBandEnabled() const;
    bool isDragging() const noexcept { return dragging; }

private:
    static float plainValue (const juce::RangedAudioParameter&);
    /** The value clamped to the parameter's own range: a drag or the wheel stops at its ends. */
    static float withinRange (const juce::RangedAudioParameter&, float value);
    static void setToDefault (juce::RangedAudioParameter&);
    void endDrag();
    void toggleBand();
    void resetBand();

    juce::Component& graph;
    const GraphScale& scale;
    const int bandNumber;
    const juce::Colour colour;
    juce::RangedAudioParameter& frequencyParam;
    juce::RangedAudioParameter& gainParam;
    juce::RangedAudioParameter& qParam;
    juce::RangedAudioParameter& enableParam;
    bool dragging = false;
    float dragStartGainDb = 0.0f;
    float dragStartY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandNode)
};
} // namespace talven
