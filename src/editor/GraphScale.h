#pragma once

namespace talven
{
/** How the response graph maps its pixels to frequencies and levels: what a node placed on it needs of it. */
class GraphScale
{
public:
    virtual ~GraphScale() = default;

    virtual float xToFrequency (float x) const noexcept = 0;
    virtual float yToResponseDb (float y) const noexcept = 0;
};
} // namespace talven
