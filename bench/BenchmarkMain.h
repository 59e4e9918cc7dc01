#pragma once

#include <benchmark/benchmark.h>

/** Runs the registered benchmarks with JUCE initialised and HOME/XDG_CONFIG_HOME pointing at a
    fresh temporary folder: processors read the user's preset file when they are built, and a
    benchmark must never touch the real one. */
int runBenchmarks (int argc, char** argv, benchmark::BenchmarkReporter& reporter);
