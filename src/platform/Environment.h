#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace talven::platform
{
/** The value of one of this process's environment variables; nothing when the variable is not set, an empty
    text when it is set to nothing (callers give the two different meanings). Any thread, but not while
    another thread changes the environment. */
std::optional<juce::String> environmentVariable (const juce::String& name);
} // namespace talven::platform
