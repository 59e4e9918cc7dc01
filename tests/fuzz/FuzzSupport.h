#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace talven::fuzz
{
/** JUCE only prints its assertions: under the fuzzer each one is a finding, so it aborts. */
class AbortingLogger : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;

        if (message.contains ("JUCE Assertion failure"))
            std::abort();
    }
};

/** The framework, a logger and a private per-user folder, set up once for the whole run. */
class Environment
{
public:
    Environment()
    {
        juce::Logger::setCurrentLogger (&logger);
        setenv ("XDG_CONFIG_HOME", root.getFullPathName().toRawUTF8(), 1);
    }

    ~Environment()
    {
        root.deleteRecursively();
        juce::Logger::setCurrentLogger (nullptr);
    }

    juce::File dataFolder() const { return root.getChildFile ("Orvex").getChildFile ("TALVEN EQ Free"); }

private:
    juce::ScopedJuceInitialiser_GUI juce;
    AbortingLogger logger;
    juce::File root { juce::File::createTempFile ("talven-fuzz") };
};

inline Environment*& environmentInstance()
{
    static Environment* instance = nullptr;
    return instance;
}

inline Environment& environment()
{
    if (environmentInstance() == nullptr)
        environmentInstance() = new Environment();

    return *environmentInstance();
}

/** Shuts the framework down when the fuzzer exits. Called after the first input has run: the
    framework's own statics (its timer thread and the shutdown list) exist by then, so this handler
    runs before their destructors do, as the framework requires. */
inline void shutDownAtExit()
{
    static const bool registered = [] {
        return std::atexit ([] { delete std::exchange (environmentInstance(), nullptr); }) == 0;
    }();
    juce::ignoreUnused (registered);
}

inline void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::cerr << "Broken: " << what << std::endl;
        std::abort();
    }
}
} // namespace talven::fuzz
