// talven-render: runs an audio file through TALVEN EQ Free's processor offline, or writes a test signal.
// See RenderOptions::usage for the command line.

#include "OfflineRenderer.h"
#include "ProgressBar.h"
#include "TestSignal.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

namespace talven
{
namespace
{
// These are the exit codes given in the usage text; 130 is the shell convention of 128 plus
// SIGINT.
enum ExitCode
{
    success = 0,
    failure = 1,
    badCommandLine = 2,
    interrupted = 130
};

// Files shorter than this render in well under a second; a bar would only flicker.
constexpr double progressBarMinimumSeconds = 30.0;

// Set by the signal handlers and polled by the renderer through shouldStop, so SIGINT or SIGTERM
// is handled by the render loop rather than ending the process at once.
std::atomic<bool> stopRequested { false };
static_assert (std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void requestStop (int)
{
    stopRequested.store (true);
}

int fail (const juce::String& message, int code)
{
    // Line breaks in the message are replaced so each error stays on one line.
    std::cerr << "talven-render: " << message.replaceCharacters ("\r\n", "  ") << std::endl;
    return code;
}

juce::String fileLine (const juce::File& file, const juce::String& description, const AudioLevels& levels)
{
    return file.getFullPathName() + " (" + description + "): " + levels.describe();
}

int generateTestSignal (const juce::File& file)
{
    OutputAudioFile output;

    if (const auto result = TestSignal::write (file, output); result.failed())
        return fail (result.getErrorMessage(), failure);

    std::cout << "Test signal: " << fileLine (file, output.getWrittenDescription(), output.getWrittenLevels())
              << std::endl;
    return success;
}

int render (const RenderOptions& options)
{
    OfflineRenderer renderer (options);
    ProgressBar bar (std::cerr);
    // The bar redraws with carriage returns, so it is drawn only when stderr is a terminal and not
    // into a log.
    const auto showProgress = isatty (STDERR_FILENO) != 0;

    renderer.shouldStop = [] { return stopRequested.load(); };
    renderer.onProgress = [&] (double fraction) {
        // Inputs shorter than the threshold get no bar; the check reads the renderer's input
        // length on every callback.
        if (showProgress && renderer.getInputSeconds() >= progressBarMinimumSeconds)
            bar.update (fraction);
    };

    const auto result = renderer.run();
    // Called on failure too, so an error message does not land on a half-drawn bar; it does
    // nothing when no bar was drawn.
    bar.finish();

    if (result.failed())
        return fail (result.getErrorMessage(), stopRequested.load() ? interrupted : failure);

    for (const auto& setting : renderer.getSettingsApplied())
        std::cout << "Set:    " << setting << std::endl;

    std::cout << "Input:  " << fileLine (options.input, renderer.getInputDescription(), renderer.getInputLevels())
              << std::endl
              << "Output: " << fileLine (options.output, renderer.getOutputDescription(), renderer.getOutputLevels())
              << std::endl;

    // A clipping warning goes to stderr, but the run still exits with success.
    if (renderer.getClippedSamples() > 0)
        std::cerr << "talven-render: warning: " << renderer.getClippedSamples()
                  << " samples beyond full scale were clipped in the output" << std::endl;

    return success;
}
} // namespace
} // namespace talven

int main (int argc, char* argv[])
{
    using namespace talven;

    RenderOptions options;

    // Arguments arrive as UTF-8 (a user preset may be named "ボーカル"); JUCE's plain char constructor takes ASCII only.
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // Command-line errors exit with 2, before any signal or JUCE setup.
    if (const auto result = RenderOptions::parse (arguments, options); result.failed())
        return fail (result.getErrorMessage(), badCommandLine);

    if (options.mode == RenderOptions::Mode::help || options.mode == RenderOptions::Mode::version)
    {
        std::cout << (options.mode == RenderOptions::Mode::help ? RenderOptions::usage()
                                                                : RenderOptions::versionLine());
        return success;
    }

    // The handlers are installed only for the work modes; help and version have already returned.
    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);

    const juce::ScopedJuceInitialiser_GUI juce;

    return options.mode == RenderOptions::Mode::generateTestSignal ? generateTestSignal (options.output)
                                                                   : render (options);
}
