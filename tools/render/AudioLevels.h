#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace talven
{
/** Peak and RMS of everything added so far, over all channels, in dBFS with the framework's -100 dB floor. */
class AudioLevels
{
public:
    void add (const juce::AudioBuffer<float>& buffer, int numSamples);

    float getPeak() const noexcept { return peak; }
    double getPeakDb() const;
    double getRmsDb() const;

    /** "peak -12.0 dBFS, RMS -21.4 dBFS" */
    juce::String describe() const;

private:
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 numValues = 0;
};
} // namespace talven
