// A hosted plug-in carries its own copy of JUCE, which reports its assertions with OutputDebugString
// when no logger is set, unseen without a debugger. Windows raises every debug string as an
// exception in the calling process first, so a vectored handler hands the plug-in's strings to the
// test's logger, where a "JUCE Assertion failure" fails the running test as it does on the host side.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <windows.h>

namespace
{
// Raised for OutputDebugStringA, and for OutputDebugStringW when no debugger takes the wide form.
constexpr DWORD debugPrintException = 0x40010006; // DBG_PRINTEXCEPTION_C

LONG CALLBACK forwardDebugString (EXCEPTION_POINTERS* exception)
{
    const auto* record = exception->ExceptionRecord;

    if (record->ExceptionCode != debugPrintException || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;

    const auto* text = reinterpret_cast<const char*> (record->ExceptionInformation[1]);

    // Only JUCE's own lines: GoogleTest writes each failure to the debugger too, and a failure that
    // quotes an assertion must not come back as a new one.
    if (text == nullptr || ! juce::String (text).startsWith ("JUCE Assertion failure"))
        return EXCEPTION_CONTINUE_SEARCH;

    juce::Logger::writeToLog (juce::String (text).trimEnd());

    // Taken, as a debugger takes it: the string is not offered again further down.
    return EXCEPTION_CONTINUE_EXECUTION;
}

class PluginDebugOutput : public ::testing::Environment
{
public:
    void SetUp() override { handler = AddVectoredExceptionHandler (1, &forwardDebugString); }

    void TearDown() override
    {
        if (handler != nullptr)
            RemoveVectoredExceptionHandler (handler);
    }

private:
    void* handler = nullptr;
};

// GoogleTest's documented way to register an environment from a file that has no main.
[[maybe_unused]] auto* const pluginDebugOutput = ::testing::AddGlobalTestEnvironment (new PluginDebugOutput());
} // namespace
