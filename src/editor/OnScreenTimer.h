#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace talven
{
/** Calls a function at a fixed interval, starting the first time a component is on the screen (showing,
    inside a window that exists) and never before.

    A host may build an editor well before it attaches it to a window. Until that attach, JUCE's Linux
    VST3 client delivers timer messages on a thread of its own, which stops being the message thread as
    soon as the host's run loop takes over; a tick that resized or repainted from there would reach the
    host's window from the wrong thread. Once the component has been on the screen, the host's thread
    delivers every tick, so the timer keeps running (also while the window is hidden or minimised) until
    it is destroyed.

    Message thread only. */
class OnScreenTimer : private juce::ComponentMovementWatcher,
                      private juce::Timer
{
public:
    OnScreenTimer (juce::Component& owner, int intervalMilliseconds, std::function<void()> onTick);
    ~OnScreenTimer() override;

    /** Whether ticks are being delivered: the component has been on the screen. */
    bool isTicking() const noexcept { return isTimerRunning(); }

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { startOnceShowing(); }
    void componentVisibilityChanged() override { startOnceShowing(); }
    void timerCallback() override { tick(); }
    void startOnceShowing();

    juce::Component& owner;
    const int intervalMilliseconds;
    const std::function<void()> tick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnScreenTimer)
};
} // namespace talven
