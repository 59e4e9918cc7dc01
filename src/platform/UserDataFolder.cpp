#include "platform/UserDataFolder.h"

#include <cstdlib>
#include <limits>

namespace talven::platform
{
namespace
{
#if ! JUCE_WINDOWS
/** An environment variable naming an absolute folder, or an empty file (unset, empty or relative). */
juce::File absoluteFolderFromEnvironment (const char* name)
{
    const auto* value = std::getenv (name);

    if (value == nullptr || ! juce::CharPointer_UTF8::isValidString (value, std::numeric_limits<int>::max()))
        return {};

    const auto path = juce::String::fromUTF8 (value);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
#endif

juce::File baseFolder()
{
#if JUCE_WINDOWS
    // JUCE asks SHGetSpecialFolderPathW for CSIDL_APPDATA, the roaming folder; empty when the shell fails.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#else
    // JUCE's userApplicationDataDirectory ignores XDG_CONFIG_HOME, so the XDG rule is applied here.
    if (const auto configHome = absoluteFolderFromEnvironment ("XDG_CONFIG_HOME"); configHome != juce::File())
        return configHome;

    if (const auto home = absoluteFolderFromEnvironment ("HOME"); home != juce::File())
        return home.getChildFile (".config");

    return {};
#endif
}
} // namespace

juce::File userDataFolder()
{
    const auto base = baseFolder();

    if (base == juce::File())
        return {};

    return base.getChildFile (JucePlugin_Manufacturer).getChildFile (JucePlugin_Name);
}
} // namespace talven::platform
