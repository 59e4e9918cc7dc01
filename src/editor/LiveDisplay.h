#pragma once

namespace talven
{
/** What the live displays share: the response graph with its analyser and the level meters poll the audio
    side and redraw on one period, so that they move together. */
struct LiveDisplay
{
    static constexpr int tickMilliseconds = 33;
};
} // namespace talven
