/*
 * Keeps a cut's section shapes and cross-fades them to a new target along a smooth step. setTarget
 * restarts the fade from the present shape; each step call advances it one control step. Tunings
 * are zeroed on entry, since the engine supplies them.
 */
#include "dsp/CascadeShape.h"

#include <algorithm>

namespace talven
{
namespace
{
CascadeShape::Sections untuned (CascadeShape::Sections shape) noexcept
{
    for (auto& section : shape)
        section.g = 0.0;

    return shape;
}
} // namespace

void CascadeShape::reset (const Sections& shape, int fadeSteps) noexcept
{
    from = to = now = requested = untuned (shape);
    // A fade length of zero or less becomes 1, so the division in step never divides by zero;
    // progress equal to length means at rest.
    length = fadeSteps > 0 ? fadeSteps : 1;
    progress = length;
}

void CascadeShape::setTarget (const Sections& shape) noexcept
{
    // Asked again for the same shape at every control step while settings change: tell that quickly.
    const auto sameShape = [] (const SectionDesign& a, const SectionDesign& b) {
        return a.k == b.k && a.inputMix == b.inputMix && a.bandMix == b.bandMix && a.lowMix == b.lowMix;
    };

    if (std::equal (shape.begin(), shape.end(), requested.begin(), sameShape))
        return;

    requested = untuned (shape);
    from = now;
    to = requested;

    // A section headed for the identity keeps its present damping, so it fades out as the same
    // filter.
    for (std::size_t section = 0; section < to.size(); ++section)
        if (to[section].isIdentity())
            to[section].k = now[section].k;

    progress = 0;
}

const CascadeShape::Sections& CascadeShape::step() noexcept
{
    if (isAtRest())
        return now;

    ++progress;
    // With length 4, the first step gives u = 0.25 and smooth = 0.15625.
    const auto u = (double) progress / (double) length;
    const auto smooth = u * u * (3.0 - 2.0 * u);

    for (std::size_t section = 0; section < now.size(); ++section)
        now[section] = SectionDesign::between (from[section], to[section], smooth);

    return now;
}
} // namespace talven
