/*
 * Test program entry. It installs a JUCE logger that turns every JUCE assertion message into a
 * failure of the running test, unless the message ends with a location registered through
 * tolerateAssertion. It then runs all GoogleTest cases inside the JUCE session that the suite
 * links. Other log messages only go to standard error.
 */
#include <gtest/gtest.h>
#include "support/AssertionPolicy.h"
#include "support/JuceSession.h"

#include <iostream>
#include <mutex>

namespace
{
std::mutex toleratedMutex;
juce::StringArray toleratedLocations;

// The mutex guards the list so that registrations and checks made on different threads do not
// overlap.
bool isTolerated (const juce::String& message)
{
    const std::lock_guard<std::mutex> lock (toleratedMutex);

    for (const auto& location : toleratedLocations)
        if (message.endsWith (location))
            return true;

    return false;
}

/** JUCE only prints its assertions and carries on: here every one fails the running test. */
class AssertionFailingLogger : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (! message.contains ("JUCE Assertion failure"))
        {
            std::cerr << message << std::endl;
            return;
        }

        if (isTolerated (message))
        {
            std::cerr << "Tolerated known JUCE assertion: " << message.fromFirstOccurrenceOf (" in ", false, false)
                      << std::endl;
            return;
        }

        std::cerr << message << std::endl;
        ADD_FAILURE() << message;
    }
};
} // namespace

void talven::test::tolerateAssertion (const juce::String& location)
{
    const std::lock_guard<std::mutex> lock (toleratedMutex);
    toleratedLocations.addIfNotAlreadyThere (location);
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    AssertionFailingLogger logger;
    juce::Logger::setCurrentLogger (&logger);

    const auto result = talven::test::runInJuceSession ([] { return RUN_ALL_TESTS(); });
    // The logger is a local of main, so it must be unregistered before it is destroyed.
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
