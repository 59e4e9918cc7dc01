#include "core/UntrustedXml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace talven
{
namespace
{
constexpr juce::uint32 stateBlobMagic = 0x21324356; // "VC2!", as the framework's copyXmlToBinary writes it
constexpr int stateBlobHeaderSize = 8;

bool endsName (char c)
{
    return juce::CharacterFunctions::isWhitespace (c) || c == '=' || c == '/' || c == '>' || c == '"' || c == '\'';
}

/** Our documents only use plain ASCII names; the framework's parser and writer disagree about some others. */
bool isValidName (const char* start, size_t length)
{
    return length > 0 && std::all_of (start, start + length, [] (char c) { return (unsigned char) c < 0x80; })
           && juce::XmlElement::isValidXmlName (juce::String (start, length));
}

/** Where the text continues after the given terminator, or at its end when the terminator is missing. */
size_t skipPast (const char* text, size_t length, size_t from, const char* terminator)
{
    const std::string_view rest (text + from, length - from);
    const auto found = rest.find (terminator);
    return found == std::string_view::npos ? length : from + found + std::strlen (terminator);
}

/** Where a document type declaration starting just after "<!DOCTYPE" ends, found as the framework's
    parser finds it (by counting angle brackets, quotes not considered); nothing when the text ends
    first or the declaration defines entities, which that parser would expand. */
std::optional<size_t> endOfDoctype (const char* text, size_t length, size_t from)
{
    auto end = from;

    for (int open = 1; end < length; ++end)
    {
        if (text[end] == '<')
            ++open;
        else if (text[end] == '>' && --open == 0)
            break;
    }

    if (end >= length)
        return std::nullopt;

    const auto declaration = juce::String::fromUTF8 (text + from, (int) (end - from));
    return declaration.containsIgnoreCase ("<!ENTITY") ? std::nullopt : std::optional<size_t> (end + 1);
}

/** Checks markup before the framework's parser sees it. That parser recurses once per nesting level,
    asserts on tag and attribute names that XML does not allow, and after a malformed tag goes on
    reading the rest of the tag as text, where it may find more tags. So this accepts only strict tag
    syntax (quoted values, valid ASCII names, bounded depth), no declarations other than comments,
    CDATA and one document type without entity definitions (only where the parser takes it: before
    any element or text), and processing instructions only before the first element; it skips those
    as the parser does. It may refuse a document the parser would read, never the other way round. */
bool isAcceptableMarkup (const char* text, size_t length)
{
    size_t i = 0;
    int depth = 0, elements = 0;
    bool seenElement = false;
    bool seenTextOrDoctype = false;

    const auto at = [&] (const char* s) {
        return std::string_view (text + i, length - i).substr (0, std::strlen (s)) == s;
    };
    const auto skipSpace = [&] {
        while (i < length && juce::CharacterFunctions::isWhitespace (text[i]))
            ++i;
    };
    const auto readName = [&] {
        const auto start = i;
        while (i < length && ! endsName (text[i]))
            ++i;
        return isValidName (text + start, i - start);
    };

    while (i < length)
    {
        if (text[i] != '<')
        {
            seenTextOrDoctype = seenTextOrDoctype || ! juce::CharacterFunctions::isWhitespace (text[i]);
            ++i;
        }
        else if (at ("<!--"))
            i = skipPast (text, length, i + 4, "-->");
        else if (at ("<![CDATA["))
            i = skipPast (text, length, i + 9, "]]>");
        else if (at ("<?") && ! seenElement)
            i = skipPast (text, length, i + 2, "?>");
        else if (at ("<?"))
            return false; // inside elements the parser loops forever on one followed by text
        else if (at ("<!DOCTYPE") && ! seenElement && ! seenTextOrDoctype)
        {
            const auto end = endOfDoctype (text, length, i + 9);

            if (! end.has_value())
                return false;

            seenTextOrDoctype = true;
            i = *end;
        }
        else if (at ("<!"))
            return false;
        else if (at ("</"))
        {
            i += 2;

            if (! readName())
                return false;

            skipSpace();

            if (i < length && text[i] != '>')
                return false;

            --depth;
            ++i;
        }
        else
        {
            ++i;
            seenElement = true;

            if (! readName() || ++elements > maxXmlElements)
                return false;

            for (int attributes = 0;; ++attributes)
            {
                skipSpace();

                if (i >= length)
                    return true; // the parser runs out of text here

                if (text[i] == '>')
                {
                    if (++depth > maxXmlDepth)
                        return false;

                    ++i;
                    break;
                }

                if (text[i] == '/')
                {
                    if (i + 1 < length && text[i + 1] != '>')
                        return false;

                    i += 2;
                    break;
                }

                if (attributes == maxXmlAttributesPerElement || ! readName())
                    return false;

                skipSpace();

                if (i < length && text[i] != '=')
                    return false;

                ++i;
                skipSpace();

                if (i >= length)
                    return true;

                const auto quote = text[i];

                if (quote != '"' && quote != '\'')
                    return false;

                i = skipPast (text, length, i + 1, quote == '"' ? "\"" : "'");
            }
        }
    }

    return true;
}

/** UTF-16 text after its byte-order mark, as UTF-8; it ends at the first zero unit, as the framework's
    reader ends it, and a lone odd byte at the end is dropped, as that reader drops it. Nothing when a
    surrogate is not part of a pair. */
std::optional<std::string> utf8FromUtf16 (const char* bytes, size_t numBytes)
{
    const auto bigEndian = juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes);
    const auto unitAt = [&] (size_t index) {
        const auto* unit = bytes + 2 + 2 * index;
        return (juce::uint32) (bigEndian ? juce::ByteOrder::bigEndianShort (unit)
                                         : juce::ByteOrder::littleEndianShort (unit));
    };

    const auto numUnits = numBytes / 2 - 1;
    std::basic_string<juce::juce_wchar> text;

    for (size_t i = 0; i < numUnits && unitAt (i) != 0; ++i)
    {
        auto c = unitAt (i);

        if (c >= 0xdc00 && c <= 0xdfff)
            return std::nullopt;

        if (c >= 0xd800 && c <= 0xdbff)
        {
            const auto low = i + 1 < numUnits ? unitAt (++i) : 0;

            if (low < 0xdc00 || low > 0xdfff)
                return std::nullopt;

            c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
        }

        text += (juce::juce_wchar) c;
    }

    const juce::String decoded (juce::CharPointer_UTF32 (text.c_str()));
    return std::string (decoded.toRawUTF8(), decoded.getNumBytesAsUTF8());
}

/** UTF-8 text up to its first zero byte, checked and then parsed. */
std::unique_ptr<juce::XmlElement> parseUtf8 (const char* text, size_t numBytes)
{
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = (size_t) (zero - text);

    if (numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (text, (int) numBytes) || ! isAcceptableMarkup (text, numBytes))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text, (int) numBytes));
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return nullptr; // an empty file's bytes may have no address at all

    const auto* bytes = static_cast<const char*> (data);

    if (numBytes >= 2
        && (juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)
            || juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)))
    {
        const auto utf8 = utf8FromUtf16 (bytes, numBytes);
        return utf8.has_value() ? parseUtf8 (utf8->data(), utf8->size()) : nullptr;
    }

    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
        return parseUtf8 (bytes + 3, numBytes - 3);

    return parseUtf8 (bytes, numBytes);
}

std::unique_ptr<juce::XmlElement> xmlFromStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateBlobHeaderSize
        || juce::ByteOrder::littleEndianInt (data) != stateBlobMagic)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    const auto textBytes = juce::jmin (length, sizeInBytes - stateBlobHeaderSize);

    if (length <= 0 || textBytes > maxStateTextBytes)
        return nullptr;

    return parseUntrustedXml (juce::addBytesToPointer (data, stateBlobHeaderSize), (size_t) textBytes);
}

juce::ValueTree treeFromUntrustedXml (const juce::XmlElement& xml)
{
    // Text content has no tag name and is dropped; the markup check has bounded this recursion's depth.
    if (xml.getTagName().isEmpty())
        return {};

    juce::ValueTree tree (xml.getTagName());

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        if (xml.getAttributeName (i).isNotEmpty())
            tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

    for (const auto* child : xml.getChildIterator())
        if (const auto childTree = treeFromUntrustedXml (*child); childTree.isValid())
            tree.appendChild (childTree, nullptr);

    return tree;
}
} // namespace talven
