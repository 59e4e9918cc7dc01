#include "platform/FolderLock.h"

namespace talven
{
#if ! JUCE_WINDOWS
#    include <cerrno>
#    include <fcntl.h>
#    include <unistd.h>
#endif

namespace platform
{
#if JUCE_WINDOWS
namespace
{
/** Windows paths compare without case; the mutex name may not hold a backslash. */
juce::String mutexName (const juce::File& folder)
{
    return "TalvenEQFree-" + juce::String::toHexString (folder.getFullPathName().toLowerCase().hashCode64());
}
} // namespace

FolderLock::FolderLock (const juce::File& folder, int timeoutMilliseconds)
    : mutex (mutexName (folder))
{
    held = mutex.enter (timeoutMilliseconds);
    busy = ! held;
}

FolderLock::~FolderLock()
{
    if (held)
        mutex.exit();
}

#else
namespace
{
// Two one-byte records of the lock file: the lock itself, and a turnstile that a waiting process
// holds while it waits, so that the holder cannot release and at once take the lock again.
constexpr off_t lockRecord = 0;
constexpr off_t turnstileRecord = 1;
constexpr int pollIntervalMs = 1;

bool setRecordLock (int descriptor, off_t record, short type)
{
    struct flock request
    {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = record;
    request.l_len = 1;
    return fcntl (descriptor, F_SETLK, &request) == 0;
}

/** Polls, because a blocking request cannot be given a time limit. */
bool lockRecordBefore (int descriptor, off_t record, double deadline)
{
    while (! setRecordLock (descriptor, record, F_WRLCK))
    {
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR)
            || juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;

        juce::Thread::sleep (pollIntervalMs);
    }

    return true;
}
} // namespace

FolderLock::FolderLock (const juce::File& folder, int timeoutMilliseconds)
{
    const auto path = folder.getChildFile ("UserPresets.lock").getFullPathName();
    descriptor = open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

    if (descriptor < 0)
        return;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, timeoutMilliseconds);
    held =
        lockRecordBefore (descriptor, turnstileRecord, deadline) && lockRecordBefore (descriptor, lockRecord, deadline);
    busy = ! held;
    setRecordLock (descriptor, turnstileRecord, F_UNLCK);
}

FolderLock::~FolderLock()
{
    // Closing releases both records.
    if (descriptor >= 0)
        close (descriptor);
}
#endif
} // namespace platform
} // namespace talven
