#pragma once

#include <juce_core/juce_core.h>

namespace talven::test
{
/** Lets one known JUCE assertion ("file.cpp:line") pass without failing the test run; every
    other "JUCE Assertion failure" fails the running test. Use only for assertions inside JUCE
    itself whose cause is understood and outside our code.
*/
void tolerateAssertion (const juce::String& location);
} // namespace talven::test
