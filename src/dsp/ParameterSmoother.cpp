#include "dsp/ParameterSmoother.h"

#include <algorithm>

namespace talven
{
void ParameterSmoother::reset (double newValue, int newLength) noexcept
{
    length = std::clamp (newLength, 1, maxLength);
    perLength = 1.0 / (double) length;
    value = newValue;
    targets.fill (newValue);
    averages.fill (newValue);
    targetSum = averageSum = (double) length * newValue;
    position = 0;
    stepsHeld = 2 * length - 2;
}

double ParameterSmoother::step (double target) noexcept
{
    const auto newest = position > 0 ? position - 1 : length - 1;

    if (target == targets[(size_t) newest])
    {
        if (isAtRest())
            return value;

        ++stepsHeld;
    }
    else
    {
        stepsHeld = 0;
    }

    // Running sums: what leaves the window goes out as what enters comes in. Kept in locals until the end, so
    // that no sum waits on its own store (the windows' stores might alias the members, as far as the compiler
    // knows).
    auto& oldestTarget = targets[(size_t) position];
    const auto newTargetSum = targetSum + (target - oldestTarget);
    oldestTarget = target;
    const auto average = newTargetSum * perLength;

    auto& oldestAverage = averages[(size_t) position];
    const auto newAverageSum = averageSum + (average - oldestAverage);
    oldestAverage = average;
    targetSum = newTargetSum;
    averageSum = newAverageSum;
    position = position + 1 < length ? position + 1 : 0;
    value = newAverageSum * perLength;

    // Held long enough to fill both windows: land exactly, and clear what rounding the sums gathered.
    if (isAtRest())
        reset (target, length);

    return value;
}
} // namespace talven
