/*
 * Tests talven::platform::FolderLock, a lock on a folder that is given a wait time in milliseconds
 * and is released when the object is destroyed. The first test takes, releases and retakes it in
 * one process and fails on a missing folder. The cross-process test starts this same binary as a
 * child, filtered to the holding test, which takes the lock, creates a "held" marker and waits for
 * a "release" marker. The markers set the order: the parent tries the lock only after "held"
 * exists, and expects it free only after the child has exited.
 */
#include <gtest/gtest.h>

#include "platform/FolderLock.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScopedUserDataFolder.h"
#include "support/WaitUntil.h"

#include <cstdlib>

namespace talven
{
namespace
{
/** Waits for a marker file another process creates; false if it never comes. */
bool waitForFile (const juce::File& marker)
{
    // The 60 s limit turns a child that never starts or never writes its marker into a failed test
    // instead of a hung one.
    return talven::test::waitUntil ([&] { return marker.exists(); }, 60000);
}
} // namespace

TEST (FolderLock, isTakenOnlyOnAnExistingFolderAndReleasedAtItsEnd)
{
    const talven::test::ScopedUserDataFolder scratch;
    const auto folder = scratch.configHome();
    ASSERT_TRUE (folder.createDirectory());

    {
        const talven::platform::FolderLock lock (folder, 0);
        EXPECT_TRUE (lock.isHeld());
    }

    // Succeeds only because the first lock's scope has ended, which released it.
    const talven::platform::FolderLock again (folder, 0);
    EXPECT_TRUE (again.isHeld());

    const talven::platform::FolderLock missing (folder.getChildFile ("missing"), 0);
    EXPECT_FALSE (missing.isHeld());
}

// The test binary runs itself with a filter that selects only this, which does nothing unless the
// variable names the folder to lock.
TEST (FolderLockHoldingProcess, holdsTheLockUntilReleased)
{
    const auto* path = std::getenv ("TALVEN_LOCK_HOLDER_FOLDER");

    if (path == nullptr)
        GTEST_SKIP() << "runs only as a child of anotherProcessWaitsABoundedTimeForTheLock";

    const juce::File folder (path);
    const talven::platform::FolderLock lock (folder, 10000);
    ASSERT_TRUE (lock.isHeld());
    ASSERT_TRUE (folder.getChildFile ("held").create());
    ASSERT_TRUE (waitForFile (folder.getChildFile ("release")));
}

TEST (FolderLock, anotherProcessWaitsABoundedTimeForTheLock)
{
    const talven::test::ScopedUserDataFolder scratch;
    const auto folder = scratch.configHome();
    ASSERT_TRUE (folder.createDirectory());

    juce::ChildProcess holder;
    {
        // The variable is set only while the child starts, so the child inherits it and sees its
        // role, and the scope ends right after start.
        const talven::test::ScopedEnvironmentVariable role ("TALVEN_LOCK_HOLDER_FOLDER",
                                                            folder.getFullPathName().toRawUTF8());
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        ASSERT_TRUE (holder.start (juce::StringArray { self, "--gtest_filter=FolderLockHoldingProcess.*" }));
    }

    ASSERT_TRUE (waitForFile (folder.getChildFile ("held")));
    // With a wait of 0 or 50 ms, the attempt must come back not held while the child keeps the
    // lock, so waiting is bounded rather than endless.
    EXPECT_FALSE (talven::platform::FolderLock (folder, 0).isHeld());
    EXPECT_FALSE (talven::platform::FolderLock (folder, 50).isHeld()) << "gives up after its time";

    ASSERT_TRUE (folder.getChildFile ("release").create());
    // Reads until the child's output ends, so the exit code checked next is the one the child
    // finished with.
    const auto output = holder.readAllProcessOutput();
    EXPECT_EQ (holder.getExitCode(), 0u) << output;
    EXPECT_TRUE (talven::platform::FolderLock (folder, 0).isHeld()) << "free once the holder ended";
}
} // namespace talven
