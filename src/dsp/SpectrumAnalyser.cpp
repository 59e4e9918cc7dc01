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
    // Only this thread writes the index (reset runs while audio is stopped), so relaxed reads its own value.
    auto index = writeIndex[(size_t) ring].load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        // Relaxed is enough for the samples: the index published below orders them for the reader.
        samples[(size_t) index].store ((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);
        index = (index + 1) & ringMask;
    }

    // Release once per block: a reader that sees this index also sees the block's samples before it.
    writeIndex[(size_t) ring].store (index, std::memory_order_release);
}

void SpectrumAnalyser::reset() noexcept
{
    for (auto& samples : rings)
        for (auto& sample : samples)
            sample.store (0.0f, std::memory_order_relaxed);

    for (auto& index : writeIndex)
        index.store (0, std::memory_order_release);

    spectrumResetPending.store (true, std::memory_order_release);
}

int SpectrumAnalyser::getWriteIndex (int ring) const noexcept
{
    return writeIndex[(size_t) ring].load (std::memory_order_acquire);
}

void SpectrumAnalyser::computeFrame (bool usePost) noexcept
{
    if (spectrumResetPending.exchange (false, std::memory_order_acquire))
        smoothedDb.fill (floorDb);

    const auto ring = usePost ? postRing : preRing;
    const auto& samples = rings[(size_t) ring];
    const auto start = (getWriteIndex (ring) - fftSize) & ringMask;

    for (int i = 0; i < fftSize; ++i)
        fftData[(size_t) i] = samples[(size_t) ((start + i) & ringMask)].load (std::memory_order_relaxed);

    std::fill (fftData.begin() + fftSize, fftData.end(), 0.0f);
    window.multiplyWithWindowingTable (fftData.data(), (size_t) fftSize);
    fft.performFrequencyOnlyForwardTransform (fftData.data(), false);

    for (size_t k = 0; k < smoothedDb.size(); ++k)
    {
        // The window's mean is 1, so 2/n scales a bin-centred full-scale sine to 1 (0 dB).
        const auto magnitude = fftData[k] * 2.0f / (float) fftSize;
        const auto level = magnitude > 0.0f ? juce::jlimit (floorDb, 0.0f, 20.0f * std::log10 (magnitude)) : floorDb;
        auto& smoothed = smoothedDb[k];
        smoothed += (level - smoothed) * (level > smoothed ? riseCoefficient : fallCoefficient);
    }
}
} // namespace talven
