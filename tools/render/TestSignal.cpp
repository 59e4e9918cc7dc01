/*
 * Builds the test signal in memory and writes it out. generate puts an exponential sine sweep at
 * the start of one stereo buffer and pink noise right after it, and scales both to the same peak.
 * write passes the buffer to OutputAudioFile through open, write and commit, in that order, and
 * stops at the first failure.
 */
#include "TestSignal.h"

#include <cmath>

namespace talven
{
namespace TestSignal
{
namespace
{
constexpr double sweepStartHz = 20.0;
constexpr double sweepEndHz = 20000.0;
constexpr double fadeSeconds = 0.01;

int samplesFor (double seconds)
{
    // At 48 kHz, 3 s gives 144000 samples and the 0.01 s fade gives 480.
    return juce::roundToInt (seconds * sampleRate);
}

/** Short raised-cosine fades keep the sweep's ends and the joint to the noise free of clicks. */
float fadeGain (int index, int length)
{
    const auto fadeLength = samplesFor (fadeSeconds);
    // distance counts samples to the nearer end, so both ends fade: index 0 and index length-1 get
    // gain 0, and index 240 gets 0.5 with a 480-sample fade.
    const auto distance = std::min (index, length - 1 - index);

    return distance >= fadeLength
               ? 1.0f
               : 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) distance / (float) fadeLength);
}

void writeSweep (juce::AudioBuffer<float>& buffer, int length, float amplitude)
{
    // Exponential sweep: the phase integral of f(t) = f1 * (f2 / f1)^(t / T).
    const auto octaveLog = std::log (sweepEndHz / sweepStartHz);
    // With phase = scale * (e^(t ln(f2/f1)/T) - 1), the phase starts at zero, and its rate divided
    // by 2π is 20 Hz at t = 0 and 20 kHz at t = T.
    const auto scale = juce::MathConstants<double>::twoPi * sweepStartHz * sweepSeconds / octaveLog;

    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / sampleRate;
        const auto phase = scale * (std::exp (t / sweepSeconds * octaveLog) - 1.0);
        const auto sample = amplitude * fadeGain (i, length) * (float) std::sin (phase);

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.setSample (channel, i, sample);
    }
}

/** Pink-ish noise from white noise through three one-pole low-passes (about -3 dB per octave). */
void writePinkNoise (juce::AudioBuffer<float>& buffer, int start, int length, float amplitude)
{
    // A fixed seed gives the same noise on every run; the channels draw from one generator in
    // turn, so left and right differ.
    juce::Random random (0x7a1e);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        auto* samples = buffer.getWritePointer (channel, start);

        for (int i = 0; i < length; ++i)
        {
            const auto white = random.nextFloat() * 2.0f - 1.0f;
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            samples[i] = (b0 + b1 + b2 + white * 0.1848f) * fadeGain (i, length);
        }
    }

    // The peak is taken across both channels, so the louder channel reaches the amplitude exactly;
    // an all-zero noise block is left unscaled.
    const auto peak = buffer.getMagnitude (start, length);

    if (peak > 0.0f)
        buffer.applyGain (start, length, amplitude / peak);
}
} // namespace

juce::AudioBuffer<float> generate()
{
    const auto sweepLength = samplesFor (sweepSeconds);
    const auto noiseLength = samplesFor (noiseSeconds);
    const auto amplitude = juce::Decibels::decibelsToGain (peakDb);

    juce::AudioBuffer<float> buffer (numChannels, sweepLength + noiseLength);
    writeSweep (buffer, sweepLength, amplitude);
    writePinkNoise (buffer, sweepLength, noiseLength, amplitude);
    return buffer;
}

juce::Result write (const juce::File& file, OutputAudioFile& output)
{
    const auto signal = generate();

    if (auto result = output.open (file, sampleRate, numChannels, output.chooseBitDepth (file, bitsPerSample));
        result.failed())
        return result;

    if (auto result = output.write (signal, signal.getNumSamples()); result.failed())
        return result;

    return output.commit();
}
} // namespace TestSignal
} // namespace talven
