#pragma once

#include <ostream>

namespace talven
{
/** A one-line text progress bar for a terminal, redrawn in place with a carriage return.
    It writes only when the shown percentage changes, so it may be updated after every block. */
class ProgressBar
{
public:
    explicit ProgressBar (std::ostream& stream, int barWidth = 40);

    /** fraction from 0 to 1; values outside are clamped. */
    void update (double fraction);

    /** Clears the line, leaving the cursor at its start. */
    void finish();

private:
    std::ostream& out;
    const int width;
    int shownPercent = -1;
};
} // namespace talven
