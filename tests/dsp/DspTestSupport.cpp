/*
 * Supplies the helpers the DSP tests share: settings to start from, an analytic dB response of the
 * whole chain built from each stage's bilinear-transformed prototype, test signals, level and peak
 * measures over sample ranges, and a least-squares sine fit. The response helpers pass every
 * corner through EqEngine::limitFrequency, so they clamp exactly as the engine does. SineFit only
 * collects sums in add and solves them each time a getter is called.
 */
#include "dsp/DspTestSupport.h"
#include "dsp/ReferenceChain.h"
#include "dsp/EqEngine.h"
#include "dsp/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace talven
{
namespace
{
/** Analogue frequency (relative to the corner) that the bilinear transform maps to the digital one. */
double warped (double frequency, double corner, double sampleRate)
{
    const auto pi = juce::MathConstants<double>::pi;
    // At frequency == corner both tangents agree and the result is 1; it grows without bound as
    // frequency nears half the sample rate.
    return std::tan (pi * frequency / sampleRate) / std::tan (pi * corner / sampleRate);
}

// Squared Butterworth magnitude 1 / (1 + ω^(2n)) in dB, with ω replaced by 1/ω for the high-pass.
// At the corner ω is 1, giving -10 log10 2 ≈ -3.01 dB for any order; at 0 Hz the high-pass ratio
// is infinite and the result is minus infinity.
double butterworthDb (bool isHighPass, int slope, double corner, double frequency, double sampleRate)
{
    const auto omega = warped (frequency, EqEngine::limitFrequency (corner, sampleRate), sampleRate);
    const auto ratio = isHighPass ? 1.0 / omega : omega;
    return -10.0 * std::log10 (1.0 + std::pow (ratio, 2.0 * EqSettings::slopeOrder (slope)));
}

// Peaking prototype (s² + s·a/Q + 1) / (s² + s/(a·Q) + 1) at s = jω. At ω = 1 the real parts
// vanish and the magnitude is a², e.g. +12 dB gives a ≈ 1.995 and a centre gain of 3.98, which is
// 12 dB again.
double bellDb (const BandSettings& band, double frequency, double sampleRate)
{
    const auto a = std::pow (10.0, band.gainDb / 40.0);
    const auto omega = warped (frequency, EqEngine::limitFrequency (band.frequency, sampleRate), sampleRate);
    const std::complex<double> numerator (1.0 - omega * omega, omega * a / band.q);
    const std::complex<double> denominator (1.0 - omega * omega, omega / (a * band.q));
    return 20.0 * std::log10 (std::abs (numerator / denominator));
}
} // namespace

namespace test
{
EqSettings typicalSettings()
{
    EqSettings settings;
    const float frequencies[] { 120.0f, 1000.0f, 5000.0f };

    for (size_t i = 0; i < settings.bands.size(); ++i)
        settings.bands[i] = { frequencies[i], 0.0f, 1.0f, true };

    settings.highPassFrequency = 20.0f;
    settings.highPassSlope = 1;
    settings.lowPassFrequency = 22000.0f;
    settings.lowPassSlope = 1;
    return settings;
}

double referenceResponseDb (const EqSettings& settings, double sampleRate, double frequency)
{
    // Adding each enabled stage's dB is the same as multiplying their magnitudes, so the order of
    // the stages does not matter here.
    auto db = (double) settings.outputGainDb;

    for (const auto& band : settings.bands)
        if (band.enabled)
            db += bellDb (band, frequency, sampleRate);

    if (settings.highPassEnabled)
        db += butterworthDb (true, settings.highPassSlope, settings.highPassFrequency, frequency, sampleRate);

    if (settings.lowPassEnabled)
        db += butterworthDb (false, settings.lowPassSlope, settings.lowPassFrequency, frequency, sampleRate);

    return db;
}

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude)
{
    // Uniform samples in [-amplitude, amplitude), drawn channel by channel, so a fixed seed
    // repeats the same buffer.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

std::vector<double> fadedInSine (double frequency, double amplitude, double sampleRate, int numSamples,
                                 double fadeInSeconds)
{
    std::vector<double> samples ((size_t) numSamples);
    const auto fadeSamples = fadeInSeconds * sampleRate;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto t = (double) i;
        // Raised cosine from 0 at t = 0 to 1 at fadeSamples: at 48 kHz with 0.01 s, fadeSamples is
        // 480 and sample 240 gets 0.5. With fadeInSeconds zero no sample is faded.
        const auto fade =
            t < fadeSamples ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t / fadeSamples) : 1.0;
        samples[i] = fade * amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * t / sampleRate);
    }

    return samples;
}

double rmsDbfs (const std::vector<double>& samples, int begin, int end)
{
    double sum = 0.0;

    for (auto i = begin; i < end; ++i)
        sum += samples[(size_t) i] * samples[(size_t) i];

    // An empty range divides by 1 instead of 0, gets an rms of 0 and reports the -400 dB floor. A
    // sine of amplitude 0.5 has rms 0.354, which ×√2 is 0.5, so -6.02 dB.
    const auto rms = std::sqrt (sum / std::max (1, end - begin));
    return rms > 0.0 ? 20.0 * std::log10 (rms * std::sqrt (2.0)) : -400.0;
}

double peakOf (const std::vector<double>& samples, int begin, int end)
{
    double peak = 0.0;

    for (auto i = begin; i < end; ++i)
        peak = std::max (peak, std::abs (samples[(size_t) i]));

    // An empty range gives 0.
    return peak;
}

std::vector<double> contentAbove (std::vector<double> samples, double cornerHz, double sampleRate)
{
    auto meter = ReferenceChain::highPassMeter (cornerHz, sampleRate);
    meter.process (samples);
    return samples;
}

void SineFit::add (double phase, double y) noexcept
{
    // Accumulates the 2×2 normal equations [ss sc; sc cc]·[a b] = [ys yc], so each sample costs
    // only five additions.
    const auto s = std::sin (phase), c = std::cos (phase);
    ss += s * s;
    cc += c * c;
    sc += s * c;
    ys += y * s;
    yc += y * c;
}

double SineFit::weight (bool sine) const noexcept
{
    // The normal equations of the fit, solved by Cramer's rule.
    const auto determinant = ss * cc - sc * sc;
    // With no samples, or with every phase equal modulo π, the determinant is zero and both
    // weights are not finite.
    return sine ? (ys * cc - yc * sc) / determinant : (yc * ss - ys * sc) / determinant;
}

double SineFit::amplitude() const noexcept
{
    return std::hypot (weight (true), weight (false));
}

double SineFit::at (double phase) const noexcept
{
    return weight (true) * std::sin (phase) + weight (false) * std::cos (phase);
}

std::vector<float> binCentredSine (int numSamples)
{
    std::vector<float> samples ((size_t) numSamples);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) std::sin (juce::MathConstants<double>::twoPi * analyserSineBin * (double) i
                                       / SpectrumAnalyser::fftSize);

    return samples;
}
} // namespace test
} // namespace talven
