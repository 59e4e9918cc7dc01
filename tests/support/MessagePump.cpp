#include "support/MessagePump.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own Linux message-queue step; runDispatchLoopUntil needs modal loops, which plug-ins keep off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace talven::test
{
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    return waitUntil (condition, timeoutMilliseconds, [] {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    });
}

void pumpMessages (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}

void dispatchPendingMessages()
{
    EXPECT_TRUE (waitUntil ([] { return ! juce::dispatchNextMessageOnSystemQueue (true); }, 10000, [] {}))
        << "the message queue never emptied";
}
} // namespace talven::test
