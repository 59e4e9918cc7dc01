#pragma once

namespace talven
{
/** One stage of the chain: a state-variable filter (trapezoidal, topology-preserving) with tuning
    g = tan (pi f / fs) and damping k, heard as y = inputMix·x + bandMix·band + lowMix·low. Its analogue
    prototype is (inputMix·s² + (inputMix·k + bandMix)·s + inputMix + lowMix) / (s² + k·s + 1) at s normalised
    to the tuning, and the filter is exactly that prototype through the bilinear transform. A bell is its input
    plus a weighted band-pass, which makes 0 dB an exact pass-through whatever the band-pass holds; a cut's
    first-order shape is written over the double pole k = 2, so every stage runs the same structure.

    The structure is the one to move: any positive g and k make a stable filter, so coefficients that change on
    every sample, or straight lines between two designs, never pass through one that resonates.

    Every design is computed in double precision: a corner of 20 Hz at 768 kHz gives g = 8e-5.
*/
struct SectionDesign
{
    // Default: the identity, a section that passes its input while its filter follows it.
    double g = 0.0, k = 2.0;
    double inputMix = 1.0, bandMix = 0.0, lowMix = 0.0;

    bool operator== (const SectionDesign& other) const noexcept;
    bool operator!= (const SectionDesign& other) const noexcept { return ! operator== (other); }

    /** Heard as its input, whatever its filter holds. */
    bool isIdentity() const noexcept { return inputMix == 1.0 && bandMix == 0.0 && lowMix == 0.0; }

    /** |H|² at a frequency given as phi = sin²(pi f / fs); written so that it stays accurate at low frequencies. */
    double powerAt (double phi) const noexcept;

    /** The cookbook peaking filter at frequency (already limited) as input plus weighted band-pass. */
    static SectionDesign bell (double frequency, double gainDb, double q, double sampleRate) noexcept;

    /** The same bell at a tuning already worked out (see tuning). */
    static SectionDesign bellAtTuning (double g, double gainDb, double q) noexcept;

    /** First-order high- or low-pass at the corner. */
    static SectionDesign firstOrderCut (bool isHighPass, double corner, double sampleRate) noexcept;

    /** Second-order high- or low-pass at the corner with the given Q. */
    static SectionDesign secondOrderCut (bool isHighPass, double corner, double q, double sampleRate) noexcept;

    /** The same analogue prototype matched instead of carried through the bilinear transform, which squeezes
        everything up to infinity into Nyquist and so cramps the top octave. The prototype's poles are placed
        where the sampled analogue filter has them (z = e^(sT)); the numerator meets the prototype's magnitude
        exactly at DC and at the tuned frequency and as closely as least squares get over the rest of the band.
        A cut bell is matched as the reciprocal of its boost. The identity and an untuned section stay as
        they are. */
    SectionDesign analogueMatched() const noexcept;

    /** 1 / H: poles and zeros swapped. The response must not vanish at DC or Nyquist. */
    SectionDesign reciprocal() const noexcept;

    /** The tuning of a frequency (0 up to Nyquist) at a sample rate. */
    static double tuning (double frequency, double sampleRate) noexcept;

    /** The straight line from a to b at position t (0..1): the tuning, damping and mixes each in proportion. */
    static SectionDesign between (const SectionDesign& a, const SectionDesign& b, double t) noexcept;
};
} // namespace talven
