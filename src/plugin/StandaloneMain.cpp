// The Standalone application's entry point: JUCE's own, after a check that its window can be opened at
// all, so that a session without a display gets a message and a failed exit instead of JUCE's crash.
#include "platform/WindowSystem.h"

#include <juce_events/juce_events.h>

#include <iostream>

juce::JUCEApplicationBase* juce_CreateApplication();

int main (int argc, char* argv[])
{
    if (const auto problem = talven::platform::windowSystemProblem(); problem.isNotEmpty())
    {
        std::cerr << juce::String::fromUTF8 (argv[0]).fromLastOccurrenceOf ("/", false, false)
                  << ": cannot open its window: " << problem << std::endl;
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
