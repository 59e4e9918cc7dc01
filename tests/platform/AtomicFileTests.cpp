/*
 * Checks talven::platform::replaceFileContent in a scratch folder: it swaps a file's bytes without
 * leaving a temporary file behind, a write through a chain of symbolic links lands in the final
 * target while both links stay links, and a link loop or a missing parent folder is reported as a
 * failed write.
 */
#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "support/ScopedUserDataFolder.h"

namespace talven
{
namespace
{
// Copies the text without its terminating zero, so the file read back compares equal to the plain
// string.
juce::MemoryBlock bytes (const char* text)
{
    return { text, std::strlen (text) };
}

class AtomicFileTest : public ::testing::Test
{
protected:
    AtomicFileTest() { folder.createDirectory(); }

    // Declared before folder, so folder is initialised from this scratch folder's config home only
    // after scratch exists.
    talven::test::ScopedUserDataFolder scratch;
    juce::File folder = scratch.configHome();
};
} // namespace

TEST_F (AtomicFileTest, replacesTheContentAndLeavesNoTemporaryFile)
{
    const auto file = folder.getChildFile ("Window.xml");
    ASSERT_TRUE (file.replaceWithText ("old"));

    ASSERT_TRUE (talven::platform::replaceFileContent (file, bytes ("new content")));
    EXPECT_EQ (file.loadFileAsString(), "new content");
    // Counts files only: the replaced file alone, so a temporary file left beside it would make
    // this 2.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (AtomicFileTest, writesThroughAChainOfLinksIntoTheFinalTarget)
{
    const auto synced = folder.getChildFile ("synced");
    ASSERT_TRUE (synced.createDirectory());
    const auto target = synced.getChildFile ("UserPresets.xml");
    ASSERT_TRUE (target.replaceWithText ("old"));

    // A relative link to a link to the target.
    const auto middle = folder.getChildFile ("middle.xml");
    const auto link = folder.getChildFile ("UserPresets.xml");
    ASSERT_TRUE (target.createSymbolicLink (middle, false));
    // The link holds the relative text "middle.xml", which resolves against the link's own folder,
    // so the write must follow relative links as well as absolute ones.
    ASSERT_TRUE (juce::File::createSymbolicLink (link, "middle.xml", false));

    ASSERT_TRUE (talven::platform::replaceFileContent (link, bytes ("through")));

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (middle.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "through");
    // The synced folder holds only the target, so a temporary file written beside the resolved
    // target and not renamed over it would show up here.
    EXPECT_EQ (synced.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file beside the target";
}

TEST_F (AtomicFileTest, aLinkLoopOrAMissingFolderIsAFailedWrite)
{
    const auto first = folder.getChildFile ("first.xml");
    const auto second = folder.getChildFile ("second.xml");
    ASSERT_TRUE (juce::File::createSymbolicLink (first, second.getFullPathName(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (second, first.getFullPathName(), false));

    EXPECT_FALSE (talven::platform::replaceFileContent (first, bytes ("x")));
    EXPECT_FALSE (talven::platform::replaceFileContent (folder.getChildFile ("no such folder/file.xml"), bytes ("x")));
}
} // namespace talven
