#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace talven
{
/** What one run of talven-render was asked to do, read from its command line.

    Only the shape of the command line is checked here; whether a preset, a parameter id or a value
    exists is for the renderer to say, since only the processor knows.
*/
struct RenderOptions
{
    enum class Mode
    {
        render,
        generateTestSignal,
        help,
        version
    };

    Mode mode = Mode::render;
    juce::File input;
    juce::File output;
    juce::String preset;
    std::vector<std::pair<juce::String, juce::String>> overrides;
    int blockSize = 512;

    static constexpr int maximumBlockSize = 65536;

    /** Reads the arguments (without the program name); relative paths are taken from the working folder.
        Fails with a one-line reason when the command line cannot be understood. */
    static juce::Result parse (const juce::StringArray& arguments, RenderOptions& options);

    /** A whole number written with digits only (no sign, at most nine digits), or nothing. */
    static std::optional<int> parseWholeNumber (const juce::String& text);

    /** A parameter setting given as "id=value" (as --set takes it, here and in the other tools): the id and
        the value text, both trimmed, or nothing when there is no "=" or no id. */
    static std::optional<std::pair<juce::String, juce::String>> parseSetting (const juce::String& argument);

    /** The usage text printed by --help. */
    static juce::String usage();

    /** The line printed by --version: the program, the product it belongs to and their version. */
    static juce::String versionLine();
};
} // namespace talven
