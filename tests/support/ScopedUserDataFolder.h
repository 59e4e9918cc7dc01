/*
 * Redirects per-user configuration to a throwaway folder for one scope. It saves copies of the
 * current XDG_CONFIG_HOME and HOME, creates a uniquely named folder under TALVEN_TEST_TMP or the
 * system temp folder, and points the two variables at its config and home children. The destructor
 * restores each variable, unsetting it if it was not set before, and then deletes the folder.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace talven::test
{
/** Points XDG_CONFIG_HOME and HOME at a fresh temporary folder for its lifetime, so per-user files
    are written there and never into the real user's folders. */
class ScopedUserDataFolder
{
public:
    ScopedUserDataFolder()
        : savedConfigHome (read ("XDG_CONFIG_HOME")),
          savedHome (read ("HOME"))
    {
        root.createDirectory();
        setenv ("XDG_CONFIG_HOME", configHome().getFullPathName().toRawUTF8(), 1);
        // Only the root is created here; config and home are set as paths and left for the code
        // under test to create.
        setenv ("HOME", root.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedUserDataFolder()
    {
        restore ("XDG_CONFIG_HOME", savedConfigHome);
        restore ("HOME", savedHome);
        root.deleteRecursively();
    }

    juce::File configHome() const { return root.getChildFile ("config"); }
    // These accessors only compute paths inside the config folder; nothing here creates them.
    juce::File dataFolder() const { return configHome().getChildFile ("Orvex").getChildFile ("TALVEN EQ Free"); }
    juce::File presetFile() const { return dataFolder().getChildFile ("UserPresets.xml"); }
    juce::File backupFile() const { return dataFolder().getChildFile ("UserPresets.xml.bak"); }

private:
    static juce::File temporaryRoot()
    {
        const auto* base = std::getenv ("TALVEN_TEST_TMP");
        const auto parent =
            base != nullptr ? juce::File (base) : juce::File::getSpecialLocation (juce::File::tempDirectory);
        parent.createDirectory();
        return parent.getNonexistentChildFile ("user-data", {}, false);
    }

    static std::optional<std::string> read (const char* name)
    {
        const auto* value = std::getenv (name);
        return value != nullptr ? std::optional<std::string> (value) : std::nullopt;
    }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value.has_value())
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    std::optional<std::string> savedConfigHome, savedHome;
    juce::File root { temporaryRoot() };
};
} // namespace talven::test
