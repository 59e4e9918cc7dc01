#include "editor/OnScreenTimer.h"

namespace talven
{
OnScreenTimer::OnScreenTimer (juce::Component& component, int interval, std::function<void()> onTick)
    : juce::ComponentMovementWatcher (&component),
      owner (component),
      intervalMilliseconds (interval),
      tick (std::move (onTick))
{
    startOnceShowing();
}

OnScreenTimer::~OnScreenTimer()
{
    stopTimer();
}

void OnScreenTimer::startOnceShowing()
{
    // isShowing() also requires the top-level component to have a window (a peer).
    if (! isTimerRunning() && owner.isShowing())
        startTimer (intervalMilliseconds);
}
} // namespace talven
