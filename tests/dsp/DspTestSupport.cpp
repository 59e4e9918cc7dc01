#include "dsp/DspTestSupport.h"
#include "dsp/ReferenceChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>

namespace talven
{
namespace
{
/** Processors read the user preset file on construction: point them at an empty home of their own. Windows
    finds the user's folders through the shell, not the environment: there the tests run in a wine prefix
    made for the run. */
struct IsolatedHome
{
    IsolatedHome()
    {
#ifndef _WIN32
        char folder[] = "/tmp/talven-dsp-tests-XXXXXX";

        if (mkdtemp (folder) != nullptr)
        {
            setenv ("HOME", folder, 1);
            setenv ("XDG_CONFIG_HOME", (std::string (folder) + "/config").c_str(), 1);
        }
#endif
    }
};

const IsolatedHome isolatedHome;

double limitFrequency (double frequency, double sampleRate)
{
    return juce::jlimit (20.0, 0.49 * sampleRate, frequency);
}

/** Analogue frequency (relative to the corner) that the bilinear transform maps to the digital one. */
double warped (double frequency, double corner, double sampleRate)
{
    const auto pi = juce::MathConstants<double>::pi;
    return std::tan (pi * frequency / sampleRate) / std::tan (pi * corner / sampleRate);
}

double butterworthDb (bool isHighPass, int slope, double corner, double frequency, double sampleRate)
{
    const int orders[] { 1, 2, 4, 8 };
    const auto omega = warped (frequency, limitFrequency (corner, sampleRate), sampleRate);
    const auto ratio = isHighPass ? 1.0 / omega : omega;
    return -10.0 * std::log10 (1.0 + std::pow (ratio, 2.0 * orders[juce::jlimit (0, 3, slope)]));
}

double bellDb (const BandSettings& band, double frequency, double sampleRate)
{
    const auto a = std::pow (10.0, band.gainDb / 40.0);
    const auto omega = warped (frequency, limitFrequency (band.frequency, sampleRate), sampleRate);
    const std::complex<double> numerator (1.0 - omega * omega, omega * a / band.q);
    const std::complex<double> denominator (1.0 - omega * omega, omega / (a * band.q));
    return 20.0 * std::log10 (std::abs (numerator / denominator));
}
} // namespace

namespace test
{
void setParameter (TalvenEQAudioProcessor& processor, const juce::String& id, float rawValue)
{
    auto* parameter = processor.valueTreeState.getParameter (id);

    if (parameter == nullptr)
    {
        ADD_FAILURE() << "no parameter " << id;
        return;
    }

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
}

void setParameters (TalvenEQAudioProcessor& processor, const ParameterValues& values)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
}

double measureSineGainDb (TalvenEQAudioProcessor& processor, double sampleRate, double frequency)
{
    constexpr int blockSize = 480;
    constexpr double amplitude = 0.25;
    const auto settleSamples = (int) (0.6 * sampleRate);
    const auto measureSamples = (int) (0.3 * sampleRate);
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // Normal equations of the fit y ≈ s·sin + c·cos over the measured stretch.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;

    for (int start = 0; start < settleSamples + measureSamples; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, (float) (amplitude * std::sin (step * (start + i))));

        buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);
        processor.processBlock (buffer, midi);

        if (start < settleSamples)
            continue;

        for (int i = 0; i < blockSize; ++i)
        {
            const auto s = std::sin (step * (start + i));
            const auto c = std::cos (step * (start + i));
            const auto y = (double) buffer.getSample (0, i);
            ss += s * s; cc += c * c; sc += s * c; ys += y * s; yc += y * c;
        }
    }

    const auto determinant = ss * cc - sc * sc;
    const auto sineWeight = (ys * cc - yc * sc) / determinant;
    const auto cosineWeight = (yc * ss - ys * sc) / determinant;
    return 20.0 * std::log10 (std::hypot (sineWeight, cosineWeight) / amplitude);
}

double referenceResponseDb (const EqSettings& settings, double sampleRate, double frequency)
{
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
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

std::vector<double> fadedInSine (double frequency, double amplitude, double sampleRate, int numSamples, double fadeInSeconds)
{
    std::vector<double> samples ((size_t) numSamples);
    const auto fadeSamples = fadeInSeconds * sampleRate;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto t = (double) i;
        const auto fade = t < fadeSamples ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t / fadeSamples) : 1.0;
        samples[i] = fade * amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * t / sampleRate);
    }

    return samples;
}

std::vector<double> renderThroughProcessor (TalvenEQAudioProcessor& processor, const std::vector<double>& input,
                                            int blockSize, const std::function<void (int)>& beforeBlock)
{
    std::vector<double> output (input.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < (int) input.size(); start += blockSize)
    {
        const auto length = std::min (blockSize, (int) input.size() - start);

        if (beforeBlock)
            beforeBlock (start);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, length);

        for (int i = 0; i < length; ++i)
            block.setSample (0, i, (float) input[(size_t) (start + i)]);

        block.copyFrom (1, 0, block, 0, 0, length);
        processor.processBlock (block, midi);

        for (int i = 0; i < length; ++i)
            output[(size_t) (start + i)] = block.getSample (0, i);
    }

    return output;
}

double rmsDbfs (const std::vector<double>& samples, int begin, int end)
{
    double sum = 0.0;

    for (auto i = begin; i < end; ++i)
        sum += samples[(size_t) i] * samples[(size_t) i];

    const auto rms = std::sqrt (sum / std::max (1, end - begin));
    return rms > 0.0 ? 20.0 * std::log10 (rms * std::sqrt (2.0)) : -400.0;
}

double peakOf (const std::vector<double>& samples, int begin, int end)
{
    double peak = 0.0;

    for (auto i = begin; i < end; ++i)
        peak = std::max (peak, std::abs (samples[(size_t) i]));

    return peak;
}

std::vector<double> contentAbove (std::vector<double> samples, double cornerHz, double sampleRate)
{
    auto meter = ReferenceChain::highPassMeter (cornerHz, sampleRate);
    meter.process (samples);
    return samples;
}
} // namespace test
} // namespace talven
