#pragma once

namespace talven
{
/** Where level meters read the latest block peaks; callable from any thread. */
class MeterSource
{
public:
    virtual ~MeterSource() = default;

    /** The latest block's peak (linear, 1.0 = full scale) of an input or output channel; channel is clamped to 0..1. */
    virtual float getLevel (bool isOutput, int channel) const = 0;
};
} // namespace talven
