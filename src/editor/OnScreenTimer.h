#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace talven
{
/** Calls a function about every intervalMilliseconds while a component is on the screen (showing, inside a
    window that exists), and never before.

    The ticks ride on the display's frames (JUCE's vertical-blank callbacks of the component's window): the
    window is woken for every frame anyway, so an editor that has nothing to show costs no wake-up of its own.
    A tick comes on the frame nearest its due time, and the due times keep to the interval, so the ticks come
    at the interval on average whatever the display's rate.

    A host may build an editor well before it attaches it to a window, and JUCE's Linux VST3 client gives the
    window frames before the host shows it; until then, JUCE delivers messages on a thread of its own, which
    stops being the message thread as soon as the host's run loop takes over, so a tick that resized or
    repainted from there would reach the host's window from the wrong thread. Ticks start the first time the
    component is showing, and then go on (also while the window is hidden or minimised) as long as it has
    frames.

    Message thread only. */
class OnScreenTimer
{
public:
    OnScreenTimer (juce::Component& owner, int intervalMilliseconds, std::function<void()> onTick);

private:
    void onFrame();

    juce::Component& owner;
    const double interval;
    const std::function<void()> tick;
    bool started = false;
    double nextTickDue = 0.0, lastFrame = 0.0;
    juce::VBlankAttachment frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnScreenTimer)
};
} // namespace talven
