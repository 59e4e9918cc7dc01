/*
 * Draws one equaliser band as a round handle on the response graph and turns mouse input into
 * changes of that band's parameters. A press starts a drag that holds the frequency and gain
 * gestures open until release or destruction; the drag sets frequency from the pointer's x and
 * moves gain by the vertical distance dragged. The wheel scales Q, a double-click toggles the
 * band, and a right-click opens an asynchronous menu to toggle or reset it. Painting reads the
 * enable parameter on each call.
 */
#include "editor/BandNode.h"

#include "core/ParameterLayout.h"
#include "core/ParameterValues.h"
#include "editor/OwnRightClick.h"
#include "editor/Palette.h"

namespace talven
{
namespace
{
// With a wheel deltaY of 0.2, Q is multiplied by 1 + 0.2 × 0.5 = 1.1; with -0.2, by 0.9.
constexpr float wheelQFactor = 0.5f;

juce::RangedAudioParameter& bandParameter (juce::AudioProcessorValueTreeState& tree, int bandNumber, const char* suffix)
{
    auto* parameter = tree.getParameter (bandParameterId (bandNumber, suffix));
    jassert (parameter != nullptr); // every band has all four parameters
    return *parameter;
}

/** Runs a change as one host gesture, which also makes it one undo step. */
template <typename Change>
void asGesture (juce::RangedAudioParameter& parameter, Change&& change)
{
    parameter.beginChangeGesture();
    change();
    parameter.endChangeGesture();
}
} // namespace

BandNode::BandNode (juce::AudioProcessorValueTreeState& tree, juce::Component& owner, const GraphScale& ownerScale,
                    int band, juce::Colour bandColour)
    : graph (owner),
      scale (ownerScale),
      bandNumber (band),
      colour (bandColour),
      frequencyParam (bandParameter (tree, band, BandSuffix::frequency)),
      gainParam (bandParameter (tree, band, BandSuffix::gain)),
      qParam (bandParameter (tree, band, BandSuffix::q)),
      enableParam (bandParameter (tree, band, BandSuffix::enable))
{
    // Keeps the editor shell's own right-click menu away from the node's.
    OwnRightClick::mark (*this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

BandNode::~BandNode()
{
    // Ends the drag's gestures if the node is destroyed while a drag is under way; otherwise their
    // begin calls would be left without matching end calls.
    endDrag();
}

float BandNode::plainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

float BandNode::withinRange (const juce::RangedAudioParameter& parameter, float value)
{
    return parameter.getNormalisableRange().getRange().clipValue (value);
}

void BandNode::setToDefault (juce::RangedAudioParameter& parameter)
{
    parameter.setValueNotifyingHost (parameter.getDefaultValue());
}

bool BandNode::isBandEnabled() const
{
    // The normalised value is compared against the midpoint, so any value above 0.5 counts as on.
    return enableParam.getValue() > 0.5f;
}

bool BandNode::hitTest (int x, int y)
{
    // Only points inside the circle inscribed in the component's width count as hits, so clicks in
    // the corners of its bounds reach the component beneath.
    const auto dx = (float) (x - getWidth() / 2);
    const auto dy = (float) (y - getHeight() / 2);
    const auto radius = (float) getWidth() * 0.5f;
    return dx * dx + dy * dy <= radius * radius;
}

void BandNode::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                    [safeThis = juce::Component::SafePointer<BandNode> (this)] (int result) {
                                        if (safeThis != nullptr)
                                            safeThis->menuItemChosen (result);
                                    });
        return;
    }

    // A second press during a drag must not begin the two gestures again.
    if (dragging)
        return;

    dragging = true;
    dragStartGainDb = plainValue (gainParam);
    // The start is taken in the graph's coordinates, the space the scale converts, so it stays
    // comparable with the positions of later drag events.
    dragStartY = e.getEventRelativeTo (&graph).position.y;
    frequencyParam.beginChangeGesture();
    gainParam.beginChangeGesture();
}

void BandNode::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto position = e.getEventRelativeTo (&graph).position;
    // The frequency follows the pointer's x directly, clipped to the parameter's range.
    setPlainValue (frequencyParam, withinRange (frequencyParam, scale.xToFrequency (position.x)));

    // The gain moves by the distance dragged on the graph's scale, from where it was at the press.
    const auto gain = dragStartGainDb + scale.yToResponseDb (position.y) - scale.yToResponseDb (dragStartY);
    setPlainValue (gainParam, withinRange (gainParam, gain));
}

void BandNode::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void BandNode::endDrag()
{
    if (! dragging)
        return;

    dragging = false;
    frequencyParam.endChangeGesture();
    gainParam.endChangeGesture();
}

void BandNode::mouseDoubleClick (const juce::MouseEvent&)
{
    toggleBand();
}

void BandNode::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Q 2.0 with deltaY 0.2 becomes 2.2, then is clipped to the parameter's range.
    const auto q = withinRange (qParam, plainValue (qParam) * (1.0f + wheel.deltaY * wheelQFactor));
    asGesture (qParam, [&] { setPlainValue (qParam, q); });
}

juce::PopupMenu BandNode::createMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (toggleItem, isBandEnabled() ? "Disable band" : "Enable band");
    menu.addItem (resetItem, "Reset band");
    return menu;
}

void BandNode::menuItemChosen (int itemId)
{
    if (itemId == toggleItem)
        toggleBand();
    else if (itemId == resetItem)
        resetBand();
}

void BandNode::toggleBand()
{
    const auto newValue = isBandEnabled() ? 0.0f : 1.0f;
    // The change is wrapped in a gesture, so it forms a single undo step.
    asGesture (enableParam, [&] { setPlainValue (enableParam, newValue); });
    // The node repaints at once because its fill, ring and number colours depend on the enable
    // state.
    repaint();
}

void BandNode::resetBand()
{
    // Only frequency, gain and Q return to their defaults; the enable state is kept.
    for (auto* parameter : { &frequencyParam, &gainParam, &qParam })
        setToDefault (*parameter);
}

void BandNode::paint (juce::Graphics& g)
{
    const auto enabled = isBandEnabled();
    // The ellipses are inset by 2 pixels on each side, leaving room for the shadow drawn 1 pixel
    // lower and for the ring's stroke; jmax keeps the sizes non-negative in a very small
    // component.
    const auto w = (float) juce::jmax (getWidth() - 4, 0);
    const auto h = (float) juce::jmax (getHeight() - 4, 0);

    g.setColour (Palette::handleShadow);
    g.fillEllipse (2.0f, 3.0f, w, h);

    // A disabled band keeps its hue at an alpha of 89 out of 255.
    g.setColour (enabled ? colour : colour.withAlpha ((juce::uint8) 89));
    g.fillEllipse (2.0f, 2.0f, w, h);

    g.setColour (enabled ? Palette::handleRing : Palette::handleRingOff);
    g.drawEllipse (2.0f, 2.0f, w, h, 1.5f);

    g.setColour (enabled ? Palette::text : Palette::handleNumberOff);
    g.setFont (juce::Font ((float) getHeight() * 0.5f, juce::Font::bold));
    g.drawText (juce::String (bandNumber), getLocalBounds(), juce::Justification::centred, true);
}
} // namespace talven
