/*
 * Prints Google Benchmark's console table, then keeps each benchmark's lowest time per unit of
 * work across repetitions, keyed by function name, and passes that map to the summary callback in
 * Finalize.
 */
#include "BestTimeReporter.h"

BestTimeReporter::BestTimeReporter (double units, double scale, std::function<void (const BestTimes&)> summary)
    : unitsPerIteration (units),
      secondsToUnit (scale),
      printSummary (std::move (summary))
{}

void BestTimeReporter::ReportRuns (const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns (runs);

    for (const auto& run : runs)
    {
        if (run.run_type != Run::RT_Iteration || run.iterations == 0)
            continue;

        // With 512 units and 1e9, 5.12e-3 s over 1000 iterations gives 5.12e6 / 512000 = 10 ns per
        // frame.
        const auto value = run.real_accumulated_time * secondsToUnit / ((double) run.iterations * unitsPerIteration);
        const auto name = run.run_name.function_name;
        const auto found = best.find (name);

        if (found == best.end() || value < found->second)
            best[name] = value;
    }
}

void BestTimeReporter::Finalize()
{
    ConsoleReporter::Finalize();
    printSummary (best);
}
