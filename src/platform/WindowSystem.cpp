/*
 * On Linux and BSD, probes each step a window needs: a non-empty DISPLAY, a loadable libX11.so.6
 * exporting XOpenDisplay and XCloseDisplay, then a connection to that display. The first step that
 * fails becomes the user's sentence; empty means all passed, and other platforms always return
 * empty.
 */
#include "platform/WindowSystem.h"

#include "platform/Environment.h"

namespace talven::platform
{
#if JUCE_LINUX || JUCE_BSD
juce::String windowSystemProblem()
{
    // Unset and set-to-nothing are treated alike, as no display.
    const auto display = environmentVariable ("DISPLAY").value_or ("");

    if (display.isEmpty())
        return "no X display: DISPLAY is not set (the window needs an X server, or Xwayland under Wayland)";

    // The same library JUCE loads for its windows.
    juce::DynamicLibrary x11;

    if (! x11.open ("libX11.so.6"))
        return "the X11 client library libX11.so.6 is not installed (Debian: the package libx11-6)";

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (x11.getFunction ("XCloseDisplay"));

    if (openDisplay == nullptr || closeDisplay == nullptr)
        return "libX11.so.6 does not provide XOpenDisplay";

    // Only a probe: a successful connection is closed at once.
    auto* connection = openDisplay (display.toRawUTF8());

    if (connection == nullptr)
        return "cannot open the X display \"" + display + "\"";

    closeDisplay (connection);
    return {};
}
#else
juce::String windowSystemProblem()
{
    return {};
}
#endif
} // namespace talven::platform
