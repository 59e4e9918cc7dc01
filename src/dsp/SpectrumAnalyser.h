#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace talven
{
/** Feeds the analyser display: the audio thread appends the mono sum of the signal before ("PRE") and after
    ("POST") the equaliser to two lock-free rings; the response graph turns the newest samples of one ring
    into a smoothed magnitude spectrum in dB.

    Threads: pushBlock on the audio thread only (one producer per ring). reset on the thread that runs
    prepareToPlay; it touches only atomics, so it may overlap a frame. computeFrame and getSmoothedDb on
    the message thread only. No function allocates or locks.
*/
class SpectrumAnalyser
{
public:
    static constexpr int preRing = 0;
    static constexpr int postRing = 1;
    static constexpr int ringSize = 4096;
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2;
    static constexpr float floorDb = -90.0f;
    static constexpr float riseCoefficient = 0.6f;
    static constexpr float fallCoefficient = 0.25f;

    SpectrumAnalyser();

    /** Audio thread: appends (left[i] + right[i]) × 0.5 for each sample; pass the same channel twice for mono,
        which pushes the samples themselves. */
    void pushBlock (int ring, const float* left, const float* right, int numSamples) noexcept;

    /** Clears both rings and their positions; the spectrum falls back to the floor at the next frame. */
    void reset() noexcept;

    /** Message thread: transforms the newest fftSize samples of the PRE or POST ring and moves each bin's
        smoothed level towards the new one (0.6 of the way when rising, 0.25 when falling). When nothing arrived
        since the last frame and that frame moved no level, nothing would change, and nothing is computed. */
    void computeFrame (bool usePost) noexcept;

    int getFftSize() const noexcept { return fftSize; }

    /** Message thread: the smoothed level per bin in dB (-90 .. 0), bins 0 .. fftSize / 2 - 1. */
    const std::array<float, numBins>& getSmoothedDb() const noexcept { return smoothedDb; }

    /** The next write position of a ring, 0 .. ringSize - 1. */
    int getWriteIndex (int ring) const noexcept;

private:
    static constexpr int ringMask = ringSize - 1;
    static_assert ((ringSize & ringMask) == 0 && ringSize >= 2 * fftSize);
    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free);

    std::array<std::array<std::atomic<float>, ringSize>, 2> rings {};
    // Samples ever pushed to each ring (wrapping at 2^32, a multiple of the ring's size): unlike a position in
    // the ring, it tells a frame whether anything arrived since the last, even a whole ring's worth.
    std::array<std::atomic<std::uint32_t>, 2> samplesWritten {};
    // Raised by reset, consumed by the next frame: only computeFrame ever writes smoothedDb.
    std::atomic<bool> spectrumResetPending { false };

    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true };
    std::array<float, 2 * fftSize> fftData {};
    std::array<float, numBins> smoothedDb {};

    // What the last frame transformed, and whether it left every level where it was.
    struct FrameSource
    {
        int ring = -1;
        std::uint32_t written = 0;
    };

    FrameSource lastFrame;
    bool settled = false;

    JUCE_DECLARE_NON_COPYABLE (SpectrumAnalyser)
};
} // namespace talven
