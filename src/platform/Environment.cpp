#include "platform/Environment.h"

namespace talven
{
#if JUCE_WINDOWS
#    include <windows.h>
#else
#    include <cstdlib>
#endif

namespace platform
{
std::optional<juce::String> environmentVariable (const juce::String& name)
{
#if JUCE_WINDOWS
    const auto wideName = name.toWideCharPointer();

    // With no buffer the call reports the size needed including the terminator, so a variable set to
    // nothing reports 1 and only a missing one reports 0.
    const auto needed = GetEnvironmentVariableW (wideName, nullptr, 0);

    if (needed == 0)
        return std::nullopt;

    juce::HeapBlock<wchar_t> buffer (needed, true);
    const auto length = GetEnvironmentVariableW (wideName, buffer.get(), needed);

    if (length >= needed) // changed by another thread between the two calls
        return std::nullopt;

    return juce::String (buffer.get(), (size_t) length);
#else
    if (const auto* value = std::getenv (name.toRawUTF8()))
        return juce::String::fromUTF8 (value);

    return std::nullopt;
#endif
}
} // namespace platform
} // namespace talven
