#include "support/JuceSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}
} // namespace

int talven::test::runInJuceSession (int (*runCases)())
{
    // Lets the first real window under Xvfb install JUCE's X error handlers without an application.
    juce::JUCEApplicationBase::createInstance = &noApplication;

    const juce::ScopedJuceInitialiser_GUI juce;
    return runCases();
}
