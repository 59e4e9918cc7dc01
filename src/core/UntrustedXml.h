#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace talven
{
/** Parses XML from bytes that may hold anything (a host's blob, a hand-edited file).

    Reads what a text editor writes and the framework's file reader reads: UTF-8, with or without a
    byte-order mark, or UTF-16 of either byte order with its mark; a document type declaration is
    ignored unless it defines entities. The text ends at the first zero character; it must be valid,
    use only names XML allows and nest elements at most maxXmlDepth deep (the framework's parser
    recurses once per level). Returns nullptr otherwise or when the text is not well-formed XML.
    Any thread.
*/
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* data, size_t numBytes);

/** Unwraps the framework's binary state container: the magic number, a positive length and the
    text, taking at most the bytes actually present. Returns nullptr for anything else. */
std::unique_ptr<juce::XmlElement> xmlFromStateBlob (const void* data, int sizeInBytes);

/** Converts parsed XML to a value tree like the framework's ValueTree::fromXml, but without its
    assertions on input it does not expect: text content is skipped and attribute values stay text. */
juce::ValueTree treeFromUntrustedXml (const juce::XmlElement& xml);

constexpr int maxXmlDepth = 64;
} // namespace talven
