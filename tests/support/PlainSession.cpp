/*
 * Runs the cases directly: suites without JUCE's GUI modules need no session.
 */
#include "support/JuceSession.h"

int talven::test::runInJuceSession (int (*runCases)())
{
    return runCases();
}
