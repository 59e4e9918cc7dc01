#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
/** JUCE only prints its assertions and carries on: here every one fails the running test. */
class AssertionFailingLogger : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;

        if (message.contains ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};

juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Lets the first real window under Xvfb install JUCE's X error handlers without an application.
    juce::JUCEApplicationBase::createInstance = &noApplication;

    AssertionFailingLogger logger;
    juce::Logger::setCurrentLogger (&logger);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
