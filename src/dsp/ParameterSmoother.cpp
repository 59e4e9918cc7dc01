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

    // Running sums: what leaves the window goes out as what enters comes in.
    auto& oldestTarget = targets[(size_t) position];
    targetSum += target - oldestTarget;
    oldestTarget = target;
    const auto average = targetSum * perLength;

    auto& oldestAverage = averages[(size_t) position];
    averageSum += average - oldestAverage;
    oldestAverage = average;
    position = position + 1 < length ? position + 1 : 0;
    value = averageSum * perLength;

    // Held long enough to fill both windows: land exactly, and clear what rounding the sums gathered.
    if (isAtRest())
        reset (target, length);

    return value;
}
} // namespace talven
