#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

/** Prints Google Benchmark's usual table, keeps each benchmark's best time per unit of work over
    all repetitions, and at the end hands those to a summary (ratios against a reference measured
    in the same run). */
class BestTimeReporter : public benchmark::ConsoleReporter
{
public:
    using BestTimes = std::map<std::string, double>;

    /** unitsPerIteration and secondsToUnit turn a run's time into the figure kept (e.g. ns per frame). */
    BestTimeReporter (double unitsPerIteration, double secondsToUnit, std::function<void (const BestTimes&)> summary);

    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    const double unitsPerIteration;
    const double secondsToUnit;
    const std::function<void (const BestTimes&)> printSummary;
    BestTimes best;
};
