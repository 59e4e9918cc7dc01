#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

namespace talven::test
{
/** Paints a component and its children into an ARGB image of its own size (scale 1). */
juce::Image paintToImage (juce::Component& component);

/** Passes when the pixel lies within the tolerance of the expected colour in every channel. */
::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3);

/** A mouse event on the component at a position in its own coordinates, as the real mouse would send it. */
juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                             juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier, int clicks = 1,
                             juce::Point<float> downPosition = {}, bool dragged = false);

/** Stands in as a component's cached image to count what the component is asked to repaint (itself, or a
    child within it) and how often it is painted inside its parent; it paints the component just as it is
    painted without one. The component owns it once installed. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    static RepaintCounter& installOn (juce::Component& component);

    /** Every area asked for since the last reset, in the component's coordinates. */
    juce::RectangleList<int> requestedAreas;
    int requests = 0;
    int paints = 0;

    void reset();

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

private:
    explicit RepaintCounter (juce::Component& owner)
        : component (owner)
    {}

    juce::Component& component;
};

/** Records the change gestures a host would see, as (parameter ID, starting) pairs, for the given parameters. */
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    GestureRecorder (juce::AudioProcessorValueTreeState& state, const juce::StringArray& parameterIds);
    ~GestureRecorder() override;

    std::vector<std::pair<juce::String, bool>> events;

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    juce::Array<juce::RangedAudioParameter*> parameters;
};
} // namespace talven::test
