#pragma once

#include <array>

namespace talven
{
/** Follows a value that may change at any control step: the average over the last `length` steps of its
    average over the last `length` steps, a triangle over 2·length - 1 steps. A step in the value becomes an
    S-curve that starts and ends at rest; a value that keeps moving is followed without ever starting again
    from rest (a ramp comes out as the same ramp, `length` steps later); and a value held for 2·length - 1
    steps is reached exactly.

    Threads: one thread at a time; nothing here allocates.
*/
class ParameterSmoother
{
public:
    static constexpr int maxLength = 32;

    /** At rest on value, averaging over length steps (1..maxLength). */
    void reset (double value, int length) noexcept;

    /** Takes the value for this step and returns the smoothed one. */
    double step (double target) noexcept;

    double getValue() const noexcept { return value; }
    bool isAtRest() const noexcept { return stepsHeld >= 2 * length - 2; }

private:
    std::array<double, maxLength> targets {}, averages {};
    double targetSum = 0.0, averageSum = 0.0, value = 0.0;
    double perLength = 1.0; // averages multiply by it: a division at every step would wait twice as long
    int length = 1, position = 0, stepsHeld = 0;
};
} // namespace talven
