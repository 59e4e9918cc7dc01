#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace talven::test
{
/** Checks the condition, running the step between checks, until it holds or the time runs out; returns
    whether it holds. The limit only bounds a failing test: a test that passes never waits for it, so it is
    generous for a busy machine. The step defaults to a short sleep, for a condition another thread or
    process brings about. */
inline bool waitUntil (
    const std::function<bool()>& condition, int timeoutMilliseconds = 10000,
    const std::function<void()>& step = [] { juce::Thread::sleep (1); })
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        step();
    }

    return true;
}
} // namespace talven::test
