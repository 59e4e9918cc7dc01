#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace talven
{
/** Remembers the size the user gave the editor window, as its scale of the design size, in "Window.xml"
    in the per-user data folder: one element whose "scale" attribute is all that is read. Where that folder
    cannot be determined, nothing is read or written. Any thread: it keeps nothing but the file's place. */
class WindowSizeStore
{
public:
    WindowSizeStore();

    /** "Window.xml" in the per-user data folder; an empty file when that folder cannot be determined. */
    const juce::File& getFile() const noexcept { return file; }

    /** The saved scale when it lies within minimum..maximum; nothing for a missing, oversized or malformed
        file, or one without a usable "scale". */
    std::optional<double> readScale (double minimum, double maximum) const;

    /** Writes the file anew, in one step, with the scale; creates its folders. A failure is ignored. */
    void writeScale (double scale) const;

private:
    const juce::File file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowSizeStore)
};
} // namespace talven
