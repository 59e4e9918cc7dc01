/*
 * Checks windowSystemProblem, which returns text saying why no window can be opened, or an empty
 * string when nothing is wrong. The first test drives DISPLAY through unset, empty and an
 * unopenable value, using a scoped variable. The second expects no problem when DISPLAY is set and
 * skips otherwise.
 */
#include "platform/WindowSystem.h"
#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

namespace talven
{
// Without a display JUCE crashes when it opens a window: the Standalone asks first and says why.
TEST (WindowSystem, NamesTheMissingDisplay)
{
    struct Case
    {
        // std::nullopt means the variable is unset, which is distinct from the empty string in the
        // second row.
        std::optional<const char*> display;
        const char* expected;
    };
    const Case cases[] {
        { std::nullopt, "DISPLAY is not set" },
        { "", "DISPLAY is not set" },
        { ":4242", "cannot open the X display \":4242\"" },
    };

    for (const auto& c : cases)
    {
        const test::ScopedEnvironmentVariable display ("DISPLAY", c.display);
        // Only a substring is required, so the message may carry more text; on failure the full
        // string is printed.
        EXPECT_TRUE (platform::windowSystemProblem().contains (c.expected))
            << c.display.value_or ("(unset)") << ": " << platform::windowSystemProblem();
    }
}

TEST (WindowSystem, FindsNoProblemWithARunningDisplay)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display (the suite runs under Xvfb in CI)";

    EXPECT_EQ (platform::windowSystemProblem(), juce::String());
}
} // namespace talven
