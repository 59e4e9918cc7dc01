#include "editor/WindowSizeStore.h"

#include "core/UntrustedXml.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "platform/UserDataFolder.h"

namespace talven
{
namespace
{
const juce::Identifier scaleAttribute { "scale" };

/** "Window.xml" holds one short element; anything much larger is not ours and is not read. */
constexpr juce::int64 maxFileBytes = 4096;

juce::File windowFileIn (const juce::File& folder)
{
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Window.xml");
}
} // namespace

WindowSizeStore::WindowSizeStore()
    : file (windowFileIn (platform::userDataFolder()))
{}

std::optional<double> WindowSizeStore::readScale (double minimum, double maximum) const
{
    if (file == juce::File())
        return std::nullopt;

    // Not read unless it is a small regular file: a FIFO or a device there must not hold the editor.
    const auto content = platform::readRegularFile (file, maxFileBytes);

    if (content.status != platform::RegularFileContent::Status::read)
        return std::nullopt;

    // The file may have been edited by hand: parsed with the depth and encoding checks.
    const auto root = parseUntrustedXml (content.bytes.getData(), content.bytes.getSize());

    if (root == nullptr || ! root->hasAttribute (scaleAttribute))
        return std::nullopt;

    const auto scale = root->getDoubleAttribute (scaleAttribute);

    // Written so that a "nan" read from the file fails the range check too.
    if (! (scale >= minimum && scale <= maximum))
        return std::nullopt;

    return scale;
}

void WindowSizeStore::writeScale (double scale) const
{
    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return;

    juce::XmlElement root ("TalvenWindow");
    root.setAttribute (scaleAttribute, scale);
    platform::replaceFileWithXml (file, root);
}
} // namespace talven
