#pragma once

#include <functional>

namespace talven::test
{
/** Dispatches pending messages on the calling (message) thread for the given time. */
void pumpMessages (int milliseconds);

/** Dispatches messages until the condition holds or the time runs out; returns the condition. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);
} // namespace talven::test
