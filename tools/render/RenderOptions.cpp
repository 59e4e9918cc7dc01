/*
 * Reads talven-render's command line into RenderOptions. parse walks the arguments once. Plain
 * words, and anything after "--", are collected as files; help and version end parsing at once;
 * each value-taking option consumes the next argument through applyOption. checkFiles then checks
 * the collected files against the mode, so a file-count error is reported only after every option
 * has been read. parseWholeNumber and parseSetting are also used by the preset lookup and by the
 * response-plot tool.
 */
#include "RenderOptions.h"

#include "core/ParameterLayout.h"

namespace talven
{
namespace
{
/** One line per parameter: its ID and the values --set takes for it. */
juce::String parameterHelp()
{
    juce::String lines;

    // IDs are padded to 22 characters so the accepted-value texts line up in a column; an ID of 22
    // or more characters gets no padding and pushes its text to the right.
    for (const auto& spec : talven::parameterSpecs())
        lines << "  " << spec.id.paddedRight (' ', 22) << spec.acceptedValuesText() << "\n";

    return lines;
}

juce::File fileFromArgument (const juce::String& path)
{
    // An absolute path is kept as given, because getChildFile ignores the working directory for
    // it; "out.wav" resolves inside the working directory.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool parseBlockSize (const juce::String& text, int& blockSize)
{
    const auto value = RenderOptions::parseWholeNumber (text);

    // Zero, signs and more than nine digits all fail here, so "0", "-1" and "+512" are rejected;
    // 65536 passes and 65537 does not.
    if (! value || *value < 1 || *value > RenderOptions::maximumBlockSize)
        return false;

    blockSize = *value;
    return true;
}

juce::Result applyOption (const juce::String& name, const juce::String& value, RenderOptions& options)
{
    if (name == "--preset")
    {
        if (options.preset.isNotEmpty())
            return juce::Result::fail ("--preset is given more than once");

        if (value.trim().isEmpty())
            return juce::Result::fail ("--preset needs a preset name or number");

        options.preset = value;
        return juce::Result::ok();
    }

    if (name == "--set")
    {
        const auto setting = RenderOptions::parseSetting (value);

        if (! setting)
            return juce::Result::fail ("--set needs id=value, got \"" + value + "\"");

        // Overrides are kept in command-line order, duplicates included.
        options.overrides.push_back (*setting);
        return juce::Result::ok();
    }

    if (name == "--block-size")
        return parseBlockSize (value, options.blockSize)
                   ? juce::Result::ok()
                   : juce::Result::fail ("--block-size must be a whole number from 1 to "
                                         + juce::String (RenderOptions::maximumBlockSize) + ", got \"" + value + "\"");

    // Only names that takesValue accepts reach applyOption, so the one name left after the three
    // checks above is --generate-test-signal.
    jassert (name == "--generate-test-signal");
    options.mode = RenderOptions::Mode::generateTestSignal;
    options.output = fileFromArgument (value);
    return juce::Result::ok();
}

// Must list the same names that applyOption handles; a name handled there but missing here is
// rejected by parse as an unknown option.
bool takesValue (const juce::String& name)
{
    return name == "--preset" || name == "--set" || name == "--block-size" || name == "--generate-test-signal";
}

juce::Result checkFiles (const juce::StringArray& files, RenderOptions& options)
{
    if (options.mode == RenderOptions::Mode::generateTestSignal)
    {
        // The output path came with the option itself, so any loose file, a preset or a --set
        // makes this command line fail.
        const auto onlyOutput = files.isEmpty() && options.preset.isEmpty() && options.overrides.empty();
        return onlyOutput ? juce::Result::ok()
                          : juce::Result::fail ("--generate-test-signal takes only the file to write");
    }

    // Render mode needs exactly INPUT and then OUTPUT, in that order.
    if (files.size() != 2)
        return juce::Result::fail ("expected an input and an output file (try --help)");

    // An empty argument such as "" from the shell would otherwise resolve to the working directory
    // itself.
    for (const auto& file : files)
        if (file.isEmpty())
            return juce::Result::fail ("a file name is empty");

    options.input = fileFromArgument (files[0]);
    options.output = fileFromArgument (files[1]);
    return juce::Result::ok();
}
} // namespace

juce::Result RenderOptions::parse (const juce::StringArray& arguments, RenderOptions& options)
{
    juce::StringArray files;
    auto onlyFilesFollow = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A lone "-" counts as a file name, and so does every argument after "--", even "--help".
        if (onlyFilesFollow || ! argument.startsWith ("-") || argument == "-")
        {
            files.add (argument);
            continue;
        }

        if (argument == "--")
        {
            onlyFilesFollow = true;
            continue;
        }

        // Help and version return before checkFiles runs, so a wrong file count does not stop
        // them; an unknown option before them still fails first.
        if (argument == "-h" || argument == "--help")
        {
            options.mode = Mode::help;
            return juce::Result::ok();
        }

        if (argument == "-V" || argument == "--version")
        {
            options.mode = Mode::version;
            return juce::Result::ok();
        }

        if (! takesValue (argument))
            return juce::Result::fail ("unknown option " + argument + " (try --help)");

        // The value is the next argument whatever it looks like, so "--preset --help" names a
        // preset called "--help".
        if (i + 1 >= arguments.size())
            return juce::Result::fail (argument + " needs a value");

        // The ++i makes the loop skip the value it has just consumed.
        if (const auto result = applyOption (argument, arguments[++i], options); result.failed())
            return result;
    }

    return checkFiles (files, options);
}

std::optional<int> RenderOptions::parseWholeNumber (const juce::String& text)
{
    // Nine digits cannot overflow an int.
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
        return std::nullopt;

    // Only digits can reach getIntValue here, so "007" gives 7.
    return text.getIntValue();
}

std::optional<std::pair<juce::String, juce::String>> RenderOptions::parseSetting (const juce::String& argument)
{
    // The id stops at the first "=" and the value is everything after it, so "a=b=c" gives the id
    // "a" and the value "b=c".
    const auto id = argument.upToFirstOccurrenceOf ("=", false, false).trim();

    // containsChar is needed because upToFirstOccurrenceOf returns the whole text when there is no
    // "=".
    if (! argument.containsChar ('=') || id.isEmpty())
        return std::nullopt;

    return std::pair { id, argument.fromFirstOccurrenceOf ("=", false, false).trim() };
}

juce::String RenderOptions::usage()
{
    // The parameter list comes from parameterSpecs, so it follows the parameter layout without
    // edits here.
    return "Usage: talven-render [--preset NAME|NUMBER] [--set id=value ...] [--block-size N] INPUT OUTPUT\n"
           "  or:  talven-render --generate-test-signal OUTPUT\n"
           "  or:  talven-render --help|--version\n"
           "\n"
           "Runs INPUT (WAV, AIFF, FLAC or Ogg Vorbis; mono or stereo) through TALVEN EQ Free and writes\n"
           "OUTPUT as WAV, AIFF or FLAC, chosen by its extension, at the input's sample rate and bit depth.\n"
           "\n"
           "  --preset NAME|NUMBER  a factory preset by name or program number (0-9), or a user preset by name\n"
           "  --set id=value        a parameter in its own units, after the preset: band2_gain=12,\n"
           "                        band1_freq=250, hpf_slope=\"24 dB/oct\" (or 2), hpf_enable=On\n"
           "  --block-size N        samples per processing block, 1 to "
           + juce::String (maximumBlockSize)
           + " (default 512)\n"
             "  --generate-test-signal OUTPUT\n"
             "                        writes a 48 kHz stereo 24-bit test signal: a log sweep, then pink noise,\n"
             "                        both peaking at -12 dBFS\n"
             "  -h, --help            prints this text\n"
             "  -V, --version         prints the version\n"
             "\n"
             "Parameters for --set, in the plug-in's host order:\n"
           + parameterHelp()
           + "\n"
             "Exit status: 0 when done; 1 when the render failed, also for a preset, parameter or value the\n"
             "plug-in does not have (the output is then left as it was); 2 for a command line it cannot read\n"
             "(an unknown option, a missing value, a file too many or too few); 130 when interrupted.\n";
}

juce::String RenderOptions::versionLine()
{
    return juce::String ("talven-render (") + JucePlugin_Name + ") " + JucePlugin_VersionString + "\n";
}
} // namespace talven
