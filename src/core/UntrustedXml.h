#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace talven
{
/** Parses XML from bytes that may hold anything (a host's blob, a hand-edited file).

    Reads what a text editor writes and the framework's file reader reads: UTF-8, with or without a
    byte-order mark, or UTF-16 of either byte order with its mark; a document type declaration is
    ignored unless it defines entities. The text ends at the first zero character; it must be valid,
    use only names XML allows, nest elements at most maxXmlDepth deep (the framework's parser
    recurses once per level), hold at most maxXmlElements elements and give none more than
    maxXmlAttributesPerElement attributes (the framework finds an attribute by walking a list, so
    these bounds keep reading linear in the text's size). Returns nullptr otherwise or when the text
    is not well-formed XML. Any thread.
*/
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* data, size_t numBytes);

/** Unwraps the framework's binary state container: the magic number, a positive length and the
    text, taking at most the bytes actually present, and at most maxStateTextBytes of them. Returns
    nullptr for anything else. */
std::unique_ptr<juce::XmlElement> xmlFromStateBlob (const void* data, int sizeInBytes);

/** Converts parsed XML to a value tree like the framework's ValueTree::fromXml, but without its
    assertions on input it does not expect: text content is skipped and attribute values stay text. */
juce::ValueTree treeFromUntrustedXml (const juce::XmlElement& xml);

constexpr int maxXmlDepth = 64;

// Limits far above anything the plug-in writes (a session has some fifty elements of at most ten
// attributes; a preset file some twenty elements per preset), so that only hostile or broken
// documents meet them.
constexpr int maxXmlAttributesPerElement = 32;
constexpr int maxXmlElements = 500000;
constexpr int maxStateTextBytes = 64 * 1024;
} // namespace talven
