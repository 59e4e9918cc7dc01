/*
 * Helpers for the editor tests: they paint a component into an ARGB image, compare one pixel
 * against a colour with a per-channel tolerance, and build mouse events aimed at a component.
 * RepaintCounter sits in a component's cached-image slot, so the component's repaint requests and
 * paints pass through it and get counted. GestureRecorder listens to the chosen parameters from
 * construction until destruction and records each gesture start and end in order.
 */
#include "editor/EditorTestSupport.h"

#include <cstdlib>

namespace talven::test
{
juce::Image paintToImage (juce::Component& component)
{
    // The snapshot includes child components at scale 1, and converting to ARGB keeps an alpha
    // channel for pixelIs and the corner checks to read.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f)
        .convertedToFormat (juce::Image::ARGB);
}

::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    const auto actual = image.getPixelAt (x, y);
    // The tolerance is inclusive and applies to each channel on its own: with the default of 3, a
    // channel of 100 matches 103 but not 104.
    const auto close = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (close (actual.getAlpha(), expected.getAlpha()) && close (actual.getRed(), expected.getRed())
        && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    // The failure message shows both colours with their alpha, so a miss reads directly in the
    // test output.
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers,
                             int clicks, juce::Point<float> downPosition, bool dragged)
{
    // One timestamp serves as both the event time and the mouse-down time.
    const auto now = juce::Time::getCurrentTime();
    // The target is both the event component and the originator, so the positions are taken in its
    // own coordinates.
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &target,
             &target,
             now,
             downPosition,
             now,
             clicks,
             dragged };
}

RepaintCounter& RepaintCounter::installOn (juce::Component& component)
{
    auto* counter = new RepaintCounter (component);
    // The component takes ownership here, so the returned reference lives only as long as this
    // cached image stays installed.
    component.setCachedComponentImage (counter);
    return *counter;
}

void RepaintCounter::reset()
{
    requestedAreas.clear();
    // Only the counts are cleared; the counter stays installed on the component.
    requests = paints = 0;
}

void RepaintCounter::paint (juce::Graphics& g)
{
    ++paints;
    // Painting goes through the component's own full paint, so an image painted through the
    // counter matches one painted without it.
    component.paintEntireComponent (g, false);
}

bool RepaintCounter::invalidateAll()
{
    return invalidate (component.getLocalBounds());
}

bool RepaintCounter::invalidate (const juce::Rectangle<int>& area)
{
    // RectangleList::add merges overlapping areas, so use requests, not the list's size, for the
    // number of calls.
    ++requests;
    requestedAreas.add (area);
    return true;
}

GestureRecorder::GestureRecorder (juce::AudioProcessorValueTreeState& state, const juce::StringArray& parameterIds)
{
    for (const auto& id : parameterIds)
    {
        auto* parameter = state.getParameter (id);
        // An ID the state lacks trips this assertion only in debug builds.
        jassert (parameter != nullptr);
        parameter->addListener (this);
        parameters.add (parameter);
    }
}

GestureRecorder::~GestureRecorder()
{
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

void GestureRecorder::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    for (auto* parameter : parameters)
        if (parameter->getParameterIndex() == parameterIndex)
            events.emplace_back (parameter->getParameterID(), gestureIsStarting);
}
} // namespace talven::test
