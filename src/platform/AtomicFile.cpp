#include "platform/AtomicFile.h"

#include "platform/RegularFile.h"

#include <optional>

#if ! JUCE_WINDOWS
#    include <sys/stat.h>
#    include <unistd.h>
#endif

namespace talven::platform
{
namespace
{
/** As many links as the system itself follows before it reports a loop. */
constexpr int maxLinksFollowed = 40;

/** The file a chain of symbolic links ends in (the file itself when it is none); nothing for a loop. */
std::optional<juce::File> finalTarget (juce::File file)
{
    for (int i = 0; i < maxLinksFollowed; ++i)
    {
        if (! file.isSymbolicLink())
            return file;

        file = file.getLinkedTarget();
    }

    return std::nullopt;
}

/** The name pattern of the framework's temporary files for a target: "name_temp<hex>.ext". */
juce::String temporaryFilePattern (const juce::File& target)
{
    return target.getFileNameWithoutExtension() + "_temp*" + target.getFileExtension();
}

/** The new content takes the old file's permissions (a user may have made it private). */
void keepPermissions (const juce::File& temporary, const juce::File& target)
{
#if JUCE_WINDOWS
    juce::ignoreUnused (temporary, target);
#else
    struct stat info
    {};

    if (stat (target.getFullPathName().toRawUTF8(), &info) == 0)
        chmod (temporary.getFullPathName().toRawUTF8(), info.st_mode & 07777);
#endif
}

WriteFailure reasonForFailedWrite (const juce::File& target, size_t bytesNeeded)
{
    const auto folder = target.getParentDirectory();

#if ! JUCE_WINDOWS
    if (access (folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        return WriteFailure::notPermitted;
#endif

    if (folder.getBytesFreeOnVolume() < (juce::int64) bytesNeeded + 4096)
        return WriteFailure::noSpace;

    return folder.hasWriteAccess() ? WriteFailure::other : WriteFailure::notPermitted;
}

bool writeThroughTemporary (const juce::File& target, const juce::MemoryBlock& content)
{
    juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream out (temporary.getFile());

        // An empty block may have no address at all.
        if (! out.openedOk() || (content.getSize() > 0 && ! out.write (content.getData(), content.getSize())))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    keepPermissions (temporary.getFile(), target);

    // The framework's stream does not report a short write (a full disk): the size shows it.
    return temporary.getFile().getSize() == (juce::int64) content.getSize()
           && temporary.overwriteTargetFileWithTemporary();
}

bool fail (WriteFailure* failure, WriteFailure reason)
{
    if (failure != nullptr)
        *failure = reason;

    return false;
}
} // namespace

bool replaceFileContent (const juce::File& file, const juce::MemoryBlock& content, WriteFailure* failure)
{
    const auto target = finalTarget (file);

    if (! target.has_value() || ! isRegularFileOrMissing (*target))
        return fail (failure, WriteFailure::other);

    if (! writeThroughTemporary (*target, content))
        return fail (failure, reasonForFailedWrite (*target, content.getSize()));

    return true;
}

bool replaceFileWithXml (const juce::File& file, const juce::XmlElement& xml, WriteFailure* failure)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text);
    return replaceFileContent (file, text.getMemoryBlock(), failure);
}

void removeStaleTemporaryFiles (const juce::File& file, juce::RelativeTime age)
{
    const auto target = finalTarget (file);

    if (! target.has_value())
        return;

    const auto cutOff = juce::Time::getCurrentTime() - age;

    for (const auto& leftOver :
         target->getParentDirectory().findChildFiles (juce::File::findFiles, false, temporaryFilePattern (*target)))
        if (leftOver.getLastModificationTime() < cutOff)
            leftOver.deleteFile();
}
} // namespace talven::platform
