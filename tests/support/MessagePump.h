#pragma once

#include <functional>

namespace talven::test
{
/** Dispatches pending messages on the calling (message) thread for the given time. Only for proving that
    something does not happen meanwhile: to await something, pump until it holds. */
void pumpMessages (int milliseconds);

/** Longer than the slowest period (500 ms) of the timer on which JUCE's value-tree state writes parameter
    values into its tree: pumping this long gives that timer a turn, for proving it then records nothing. */
constexpr int valueTreeStateTimerTurnMs = 600;

/** Dispatches messages until the condition holds or the time runs out; returns the condition. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 10000);

/** Dispatches the messages already posted, and those they post in turn, until none is left: whatever the
    code under test deferred to the message loop has then run. Fails the running test if the queue never
    empties. */
void dispatchPendingMessages();
} // namespace talven::test
