/*
 * Sets or removes one environment variable for one scope. The constructor keeps a copy of any
 * earlier value, and the destructor sets it back, or removes the variable when none existed.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace talven::test
{
/** Sets an environment variable (or, given nothing, removes it) for its lifetime and restores it afterwards. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, std::optional<const char*> value)
        : name (variableName)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        apply (value.has_value() ? std::optional<std::string> (*value) : std::nullopt);
    }

    ~ScopedEnvironmentVariable() { apply (previous); }

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    void apply (const std::optional<std::string>& value)
    {
        if (value.has_value())
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    // Only the pointer is kept, so the name passed in must outlive the object.
    const char* name;
    std::optional<std::string> previous;
};
} // namespace talven::test
