#pragma once

#include <juce_core/juce_core.h>

namespace talven::platform
{
/** Replaces a file's whole content in one step: the bytes go to a temporary file beside the file that
    is really written, which then takes its place, so a reader never sees half a file and a failed
    write leaves the old content. A symbolic link (as to a synced folder) is written through, not
    replaced: the new content lands in its final target. False when the file cannot be written
    completely (a full disk included) or the links do not end in a writable place. Any thread. */
bool replaceFileContent (const juce::File& file, const juce::MemoryBlock& content);

/** The XML in the framework's default text format, written as replaceFileContent writes. */
bool replaceFileWithXml (const juce::File& file, const juce::XmlElement& xml);
} // namespace talven::platform
