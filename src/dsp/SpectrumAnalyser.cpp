#include "dsp/SpectrumAnalyser.h"

#include <cmath>

namespace talven
{
SpectrumAnalyser::SpectrumAnalyser()
{
    smoothedDb.fill (floorDb);
    reset();
}

void SpectrumAnalyser::pushBlock (int ring, const float* left, const float* right, int numSamples) noexcept
{
    auto& samples = rings[(size_t) ring];
    // Only this thread writes the count (reset runs while audio is stopped), so relaxed reads its own value.
    const auto written = samplesWritten[(size_t) ring].load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        // Relaxed is enough for the samples: the count published below orders them for the reader.
        samples[(size_t) ((written + (std::uint32_t) i) & ringMask)].store ((left[i] + right[i]) * 0.5f,
                                                                            std::memory_order_relaxed);
    }

    // Release once per block: a reader that sees this count also sees the block's samples before it.
    samplesWritten[(size_t) ring].store (written + (std::uint32_t) numSamples, std::memory_order_release);
}

void SpectrumAnalyser::reset() noexcept
{
    for (auto& samples : rings)
        for (auto& sample : samples)
            sample.store (0.0f, std::memory_order_relaxed);

    for (auto& written : samplesWritten)
        written.store (0, std::memory_order_release);

    spectrumResetPending.store (true, std::memory_order_release);
}

int SpectrumAnalyser::getWriteIndex (int ring) const noexcept
{
    return (int) (samplesWritten[(size_t) ring].load (std::memory_order_acquire) & ringMask);
}

void SpectrumAnalyser::computeFrame (bool usePost) noexcept
{
    const auto ring = usePost ? postRing : preRing;
    const auto written = samplesWritten[(size_t) ring].load (std::memory_order_acquire);

    if (spectrumResetPending.exchange (false, std::memory_order_acquire))
    {
        smoothedDb.fill (floorDb);
        settled = false;
    }

    // Nothing new in the ring and nothing left to move: this frame would be the last one again.
    if (settled && ring == lastFrame.ring && written == lastFrame.written)
        return;

    lastFrame = { ring, written };
    const auto& samples = rings[(size_t) ring];
    const auto start = (int) ((written - (std::uint32_t) fftSize) & ringMask);

    for (int i = 0; i < fftSize; ++i)
        fftData[(size_t) i] = samples[(size_t) ((start + i) & ringMask)].load (std::memory_order_relaxed);

    std::fill (fftData.begin() + fftSize, fftData.end(), 0.0f);
    window.multiplyWithWindowingTable (fftData.data(), (size_t) fftSize);
    fft.performFrequencyOnlyForwardTransform (fftData.data(), false);

    settled = true;

    for (size_t k = 0; k < smoothedDb.size(); ++k)
    {
        // The window's mean is 1, so 2/n scales a bin-centred full-scale sine to 1 (0 dB).
        const auto magnitude = fftData[k] * 2.0f / (float) fftSize;
        const auto level = magnitude > 0.0f ? juce::jlimit (floorDb, 0.0f, 20.0f * std::log10 (magnitude)) : floorDb;
        auto& smoothed = smoothedDb[k];
        const auto before = smoothed;
        smoothed += (level - smoothed) * (level > smoothed ? riseCoefficient : fallCoefficient);
        settled = settled && smoothed == before;
    }
}
} // namespace talven
