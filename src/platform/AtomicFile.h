#pragma once

#include <juce_core/juce_core.h>

namespace talven::platform
{
/** Why a write failed, as far as the system tells: the volume is full, the place may not be written,
    or something else (a name that is not a regular file, a link loop, a write error). */
enum class WriteFailure
{
    none,
    noSpace,
    notPermitted,
    other
};

/** Replaces a file's whole content in one step: the bytes go to a temporary file beside the file that
    is really written, which then takes its place, so a reader never sees half a file and a failed
    write leaves the old content. A symbolic link (as to a synced folder) is written through, not
    replaced: the new content lands in its final target, which keeps its permissions. A final target
    that is not a regular file (a FIFO, a device) is never written. False when the file cannot be
    written completely (a full disk included) or the links do not end in a writable place; the
    reason then goes to failure when given. Any thread. */
bool replaceFileContent (const juce::File& file, const juce::MemoryBlock& content, WriteFailure* failure = nullptr);

/** The XML in the framework's default text format, written as replaceFileContent writes. */
bool replaceFileWithXml (const juce::File& file, const juce::XmlElement& xml, WriteFailure* failure = nullptr);

/** Deletes the temporary files that writes of this file left behind (a process killed while writing)
    and that are older than the given age, so that none still being written is touched. */
void removeStaleTemporaryFiles (const juce::File& file, juce::RelativeTime age);
} // namespace talven::platform
