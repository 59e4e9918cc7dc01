/*
 * Checks, case by case, which folder userDataFolder returns for combinations of XDG_CONFIG_HOME
 * and HOME. An absolute XDG_CONFIG_HOME is used as the base. An unset, empty or relative one falls
 * back to HOME/.config. With no absolute base at all, the result is a default-constructed
 * juce::File. Both variables are written before each call, and a ScopedUserDataFolder is held
 * across the whole loop.
 */
#include <gtest/gtest.h>

#include "platform/UserDataFolder.h"
#include "support/ScopedUserDataFolder.h"

namespace talven
{
namespace
{
struct FolderCase
{
    const char* name;
    const char* configHome; // nullptr: unset
    const char* home; // nullptr: unset
    const char* expected; // nullptr: no folder
};

// A null value unsets the variable rather than setting it to an empty string, so the table can
// tell "unset" apart from "empty". The 1 makes setenv overwrite any value already there.
void setOrUnset (const char* variable, const char* value)
{
    if (value != nullptr)
        setenv (variable, value, 1);
    else
        unsetenv (variable);
}
} // namespace

TEST (UserDataFolder, followsXdgRulesAndGivesNoFolderWithoutAnAbsoluteBase)
{
    const FolderCase cases[] {
        { "absolute XDG_CONFIG_HOME wins", "/tmp/cfg", "/home/u", "/tmp/cfg/Orvex/TALVEN EQ Free" },
        { "unset XDG_CONFIG_HOME", nullptr, "/home/u", "/home/u/.config/Orvex/TALVEN EQ Free" },
        { "empty XDG_CONFIG_HOME", "", "/home/u", "/home/u/.config/Orvex/TALVEN EQ Free" },
        { "relative XDG_CONFIG_HOME is ignored", "cfg", "/home/u", "/home/u/.config/Orvex/TALVEN EQ Free" },
        { "no HOME but absolute XDG", "/x", nullptr, "/x/Orvex/TALVEN EQ Free" },
        { "nothing set", nullptr, nullptr, nullptr },
        { "relative HOME only", "rel", "home", nullptr },
    };

    talven::test::ScopedUserDataFolder restoresEnvironment;

    for (const auto& c : cases)
    {
        // Both variables are written on every pass, so nothing from the previous row carries into
        // the next.
        setOrUnset ("XDG_CONFIG_HOME", c.configHome);
        setOrUnset ("HOME", c.home);

        const auto folder = talven::platform::userDataFolder();
        // A null expected maps to a default juce::File, the "no folder" result. The row's name is
        // streamed so that a failure says which row broke.
        EXPECT_EQ (folder, c.expected != nullptr ? juce::File (c.expected) : juce::File()) << c.name;
    }
}
} // namespace talven
