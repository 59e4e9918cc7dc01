#include "editor/OnScreenTimer.h"

namespace talven
{
OnScreenTimer::OnScreenTimer (juce::Component& component, int intervalMilliseconds, std::function<void()> onTick)
    : owner (component),
      interval ((double) intervalMilliseconds),
      tick (std::move (onTick)),
      frames (&component, [this] { onFrame(); })
{}

void OnScreenTimer::onFrame()
{
    // A window may exist (and have frames) a while before it is shown; ticks start once it is.
    if (! started && ! owner.isShowing())
        return;

    started = true;
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto framePeriod = juce::jlimit (1.0, interval, now - lastFrame);
    lastFrame = now;

    // The first frame, or one after a pause (no frames while the window was gone), starts the count afresh.
    if (nextTickDue == 0.0 || now > nextTickDue + interval)
        nextTickDue = now;

    if (now < nextTickDue - framePeriod / 2.0)
        return;

    nextTickDue += interval;
    tick();
}
} // namespace talven
