#include "BenchmarkMain.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

int runBenchmarks (int argc, char** argv, benchmark::BenchmarkReporter& reporter)
{
#ifndef _WIN32
    // Windows finds the user's folders through the shell, not the environment: there the benchmarks run
    // in a wine prefix made for the run.
    char home[] = "/tmp/talven-bench-XXXXXX";

    if (mkdtemp (home) != nullptr)
    {
        setenv ("HOME", home, 1);
        setenv ("XDG_CONFIG_HOME", home, 1);
    }
#endif

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
