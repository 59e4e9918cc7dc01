/*
 * Keeps a running peak and sum of squares over every sample of every channel passed to add, across
 * all calls. Example: one channel holding 0.5 and -0.5 gives peak 0.5 and mean square 0.25, so
 * both readings come out near -6.0 dBFS.
 */
#include "AudioLevels.h"

#include <cmath>

namespace talven
{
void AudioLevels::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            peak = std::max (peak, std::abs (samples[i]));
            // Accumulated in double so long renders do not lose precision.
            sumOfSquares += (double) samples[i] * samples[i];
        }
    }

    numValues += (juce::int64) buffer.getNumChannels() * numSamples;
}

double AudioLevels::getPeakDb() const
{
    return juce::Decibels::gainToDecibels ((double) peak);
}

double AudioLevels::getRmsDb() const
{
    // Nothing added yet reports -100 dB, the floor gainToDecibels also gives for silence.
    return numValues > 0 ? juce::Decibels::gainToDecibels (std::sqrt (sumOfSquares / (double) numValues)) : -100.0;
}

juce::String AudioLevels::describe() const
{
    return "peak " + juce::String (getPeakDb(), 1) + " dBFS, RMS " + juce::String (getRmsDb(), 1) + " dBFS";
}
} // namespace talven
