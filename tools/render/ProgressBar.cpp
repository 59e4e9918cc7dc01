/*
 * Draws a one-line terminal bar. update turns a fraction into a whole percent and redraws only
 * when that percent changes. finish blanks the line and resets the shown percent, so a later
 * update draws again.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace talven
{
ProgressBar::ProgressBar (std::ostream& stream, int barWidth)
    : out (stream),
      width (barWidth)
{}

void ProgressBar::update (double fraction)
{
    const auto clamped = std::clamp (fraction, 0.0, 1.0);
    const auto percent = (int) std::floor (clamped * 100.0);

    if (percent == shownPercent)
        return;

    shownPercent = percent;
    const auto filled = (size_t) std::lround (clamped * width);
    // The percent is right-aligned in three places: 7 gets two spaces, 42 gets one and 100 gets
    // none.
    out << "\r[" << std::string (filled, '#') << std::string ((size_t) width - filled, '.') << "] "
        << std::string (percent < 10    ? 2
                        : percent < 100 ? 1
                                        : 0,
                        ' ')
        << percent << "%" << std::flush;
}

void ProgressBar::finish()
{
    if (shownPercent < 0)
        return;

    // "\r[", the bar, "] ", three digits and "%".
    out << '\r' << std::string ((size_t) width + 8, ' ') << '\r' << std::flush;
    shownPercent = -1;
}
} // namespace talven
