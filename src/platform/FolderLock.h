#pragma once

#include <juce_core/juce_core.h>

namespace talven::platform
{
/** An exclusive lock that every process of the user takes on one folder while it reads, changes and
    rewrites a file there, so that two hosts saving at the same moment cannot undo each other's change.

    Taking it waits at most the given time. Waiting is fair between processes: one that is waiting gets
    the lock before the holder can take it again. A process that dies releases its lock. On Linux and
    macOS it is a record lock on "UserPresets.lock" in the folder; on Windows a named mutex.

    Within one process the lock does not exclude threads: take it from one thread (the message thread),
    never from the audio thread. */
class FolderLock
{
public:
    /** Takes the lock on an existing folder, waiting at most timeoutMilliseconds. */
    FolderLock (const juce::File& folder, int timeoutMilliseconds);
    ~FolderLock();

    bool isHeld() const noexcept { return held; }

    /** True when the lock was not had because another process held it for the whole wait (rather than
        because the folder's lock file could not be opened). */
    bool wasBusy() const noexcept { return busy; }

private:
#if JUCE_WINDOWS
    juce::InterProcessLock mutex;
#else
    int descriptor = -1;
#endif
    bool held = false;
    bool busy = false;

    JUCE_DECLARE_NON_COPYABLE (FolderLock)
};
} // namespace talven::platform
