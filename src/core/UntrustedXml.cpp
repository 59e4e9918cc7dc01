#include "core/UntrustedXml.h"

#include <cstring>

namespace talven
{
namespace
{
constexpr juce::uint32 stateBlobMagic = 0x21324356; // "VC2!", as the framework's copyXmlToBinary writes it
constexpr int stateBlobHeaderSize = 8;

bool startsElementTag (char c)
{
    return c == '/' || c == '_' || c == ':' || juce::CharacterFunctions::isLetter (c) || (unsigned char) c >= 0x80;
}

/** Counts element nesting, skipping quoted attribute text. It may count more levels than the parser
    would (tags inside comments), never fewer for text the parser accepts. */
bool nestsDeeperThan (const char* text, size_t length, int limit)
{
    int depth = 0;
    bool inTag = false, closingTag = false;
    char quote = 0, lastInTag = 0;

    for (size_t i = 0; i < length; ++i)
    {
        const auto c = text[i];

        if (! inTag)
        {
            if (c == '<' && i + 1 < length && startsElementTag (text[i + 1]))
            {
                inTag = true;
                closingTag = text[i + 1] == '/';
                lastInTag = 0;
            }

            continue;
        }

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            inTag = false;

            if (closingTag)
                --depth;
            else if (lastInTag != '/' && ++depth > limit)
                return true;
        }
        else if (! juce::CharacterFunctions::isWhitespace (c))
        {
            lastInTag = c;
        }
    }

    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* data, size_t numBytes)
{
    const auto* text = static_cast<const char*> (data);

    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = (size_t) (zero - text);

    if (numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (text, (int) numBytes)
        || nestsDeeperThan (text, numBytes, maxXmlDepth))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text, (int) numBytes));
}

std::unique_ptr<juce::XmlElement> xmlFromStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateBlobHeaderSize
        || juce::ByteOrder::littleEndianInt (data) != stateBlobMagic)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return nullptr;

    return parseUntrustedXml (juce::addBytesToPointer (data, stateBlobHeaderSize),
                              (size_t) juce::jmin (length, sizeInBytes - stateBlobHeaderSize));
}
} // namespace talven
