#include "platform/AtomicFile.h"

#include <optional>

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
} // namespace

bool replaceFileContent (const juce::File& file, const juce::MemoryBlock& content)
{
    const auto target = finalTarget (file);

    if (! target.has_value())
        return false;

    juce::TemporaryFile temporary (*target);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.write (content.getData(), content.getSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // The framework's stream does not report a short write (a full disk): the size shows it.
    return temporary.getFile().getSize() == (juce::int64) content.getSize()
        && temporary.overwriteTargetFileWithTemporary();
}

bool replaceFileWithXml (const juce::File& file, const juce::XmlElement& xml)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text);
    return replaceFileContent (file, text.getMemoryBlock());
}
} // namespace talven::platform
