#pragma once

#include <juce_core/juce_core.h>

namespace talven::platform
{
/** Why this process cannot open a window, as a sentence for the user; empty when it can. On Linux the
    window needs the X11 client library, which JUCE loads at run time, and an X display, named by DISPLAY,
    that accepts a connection; JUCE itself crashes without either. Elsewhere always empty. Any thread,
    but not while another thread changes the environment. */
juce::String windowSystemProblem();
} // namespace talven::platform
