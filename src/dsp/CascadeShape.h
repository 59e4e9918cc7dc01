#pragma once

#include "dsp/SectionDesign.h"

#include <array>
#include <cstddef>

namespace talven
{
/** The shape of a cut's sections (their damping and mixes; the engine gives them their tuning) as it follows
    the slope and the switch. A change cross-fades every section from where it is to its new shape along a
    smooth step over a number of control steps, so a slope change or a switch never clicks; a section headed
    for the identity keeps its damping, so it fades out as the filter it was, while its filter keeps following
    the signal.

    Threads: one thread at a time; nothing here allocates.
*/
class CascadeShape
{
public:
    static constexpr int numSections = 4;
    using Sections = std::array<SectionDesign, numSections>;

    /** At rest on the shape; later changes take fadeSteps control steps. */
    void reset (const Sections& shape, int fadeSteps) noexcept;

    /** Heads for a new shape (tunings are ignored) from where it is now; the same target again changes nothing. */
    void setTarget (const Sections& shape) noexcept;

    /** One control step on: the shape there. */
    const Sections& step() noexcept;

    const Sections& getShape() const noexcept { return now; }
    bool isAtRest() const noexcept { return progress >= length; }

private:
    Sections requested {}, from {}, to {}, now {};
    int progress = 0, length = 1;
};
} // namespace talven
