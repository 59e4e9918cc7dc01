#pragma once

#include <juce_core/juce_core.h>

namespace talven::platform
{
/** What reading a file that may be anything (a FIFO, a device, a link to one, a huge file) gave. */
struct RegularFileContent
{
    enum class Status
    {
        read,
        missing,
        notRegular,
        tooLarge,
        failed
    };

    Status status = Status::missing;
    juce::MemoryBlock bytes;
};

/** Reads a whole file, but only a regular one of at most maxBytes: anything else is refused at once,
    without opening it where that could block (a FIFO without a writer) or reading without end (a
    device). Links are followed to what they name. Any thread. */
RegularFileContent readRegularFile (const juce::File& file, juce::int64 maxBytes);

/** True when the path names nothing, or (through any links) a regular file. */
bool isRegularFileOrMissing (const juce::File& file);
} // namespace talven::platform
