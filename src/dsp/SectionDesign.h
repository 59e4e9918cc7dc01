#pragma once

namespace talven
{
/** One stage of the chain: a second-order section B(z)/A(z) (b0 + b1/z + b2/z²) / (1 + a1/z + a2/z²) whose
    output is mixed with its input, y = dry·x + wet·B/A·x. Cut sections use dry 0 and wet 1 (a section fading out
    moves to the reverse, passing its input while its filter keeps running); a bell is its input plus a weighted
    band-pass, which makes 0 dB an exact pass-through whatever the band-pass holds.

    Every design is computed in double precision: a corner of 20 Hz at 768 kHz puts the poles within 2e-4 of
    z = 1, where single precision cannot tell the coefficients apart.
*/
struct SectionDesign
{
    // Default: the identity, a section that passes its input (and whose output history is its input history).
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double dry = 0.0, wet = 1.0;

    bool operator== (const SectionDesign& other) const noexcept;
    bool operator!= (const SectionDesign& other) const noexcept { return ! operator== (other); }

    /** |H|² at a frequency given as phi = sin²(pi f / fs); written so that it stays accurate at low frequencies. */
    double powerAt (double phi) const noexcept;

    /** The cookbook peaking filter at frequency (already limited) as input plus weighted band-pass. */
    static SectionDesign bell (double frequency, double gainDb, double q, double sampleRate) noexcept;

    /** A bell switched off: passes its input, and its band-pass takes no input (it rests at zero). */
    static SectionDesign restingBell (const SectionDesign& bell) noexcept;

    /** First-order high- or low-pass at the corner. */
    static SectionDesign firstOrderCut (bool isHighPass, double corner, double sampleRate) noexcept;

    /** Second-order high- or low-pass at the corner with the given Q. */
    static SectionDesign secondOrderCut (bool isHighPass, double corner, double q, double sampleRate) noexcept;

    /** The same filter, not heard: its output is its input, while its state keeps following the signal. */
    SectionDesign bypassed() const noexcept;

    /** A cut's numerator falls at z = 1 for a high-pass ((1, -2, 1) or (1, -1) in shape). */
    bool isHighPass() const noexcept { return b1 < 0.0; }

    /** The same high-pass with its corner moved to 0 Hz, where it is exactly transparent: the identity's state
        fits it, and gliding from it to the cut sweeps the corner up from the bottom of the band. */
    SectionDesign transparentLimit() const noexcept;
};
} // namespace talven
