#pragma once

namespace talven::test
{
/** Runs the cases with JUCE set up as the suite's floor needs it, and returns their result. Suites of
    floors with JUCE's GUI modules get a whole GUI session (GuiSession.cpp); the others need none
    (PlainSession.cpp). */
int runInJuceSession (int (*runCases)());
} // namespace talven::test
