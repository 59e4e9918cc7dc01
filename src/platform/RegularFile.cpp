#include "platform/RegularFile.h"

#include <limits>

#if ! JUCE_WINDOWS
#    include <cerrno>
#    include <fcntl.h>
#    include <sys/stat.h>
#    include <unistd.h>
#endif

namespace talven::platform
{
using Status = RegularFileContent::Status;

#if JUCE_WINDOWS
bool isRegularFileOrMissing (const juce::File& file)
{
    return ! file.exists() || file.existsAsFile();
}

RegularFileContent readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    if (! file.exists())
        return {};

    if (! file.existsAsFile())
        return { Status::notRegular, {} };

    if (file.getSize() > maxBytes)
        return { Status::tooLarge, {} };

    RegularFileContent content { Status::read, {} };

    if (! file.loadFileAsData (content.bytes))
        content.status = Status::failed;

    return content;
}
#else
namespace
{
/** What the path names, links followed; nothing when it names nothing. */
Status statusOf (const juce::File& file, juce::int64 maxBytes)
{
    struct stat info
    {};

    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Status::missing : Status::failed;

    if (! S_ISREG (info.st_mode))
        return Status::notRegular;

    return info.st_size > maxBytes ? Status::tooLarge : Status::read;
}

/** Reads up to maxBytes + 1 bytes, so that a file that grew since it was checked shows as too large. */
RegularFileContent readDescriptor (int descriptor, juce::int64 maxBytes)
{
    struct stat info
    {};

    // Checked again on what was opened: the path may have been replaced since it was looked at.
    if (fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
        return { Status::notRegular, {} };

    juce::MemoryOutputStream bytes;
    char chunk[65536];

    for (;;)
    {
        const auto numRead = read (descriptor, chunk, sizeof (chunk));

        if (numRead == 0)
            break;

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead < 0)
            return { Status::failed, {} };

        bytes.write (chunk, (size_t) numRead);

        if ((juce::int64) bytes.getDataSize() > maxBytes)
            return { Status::tooLarge, {} };
    }

    return { Status::read, bytes.getMemoryBlock() };
}
} // namespace

bool isRegularFileOrMissing (const juce::File& file)
{
    const auto status = statusOf (file, std::numeric_limits<juce::int64>::max());
    return status == Status::missing || status == Status::read;
}

RegularFileContent readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    if (const auto status = statusOf (file, maxBytes); status != Status::read)
        return { status, {} };

    // Non-blocking, so that a FIFO put in the file's place meanwhile cannot hold the caller.
    const auto descriptor = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return { errno == ENOENT ? Status::missing : Status::failed, {} };

    auto content = readDescriptor (descriptor, maxBytes);
    close (descriptor);
    return content;
}
#endif
} // namespace talven::platform
