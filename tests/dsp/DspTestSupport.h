#pragma once

#include "core/TalvenEQAudioProcessor.h"

#include <utility>
#include <vector>

namespace talven::test
{
using ParameterValues = std::vector<std::pair<juce::String, float>>;

/** Sets a parameter from its raw value (Hz, dB, index, 0/1) as the host would. */
void setParameter (TalvenEQAudioProcessor& processor, const juce::String& id, float rawValue);

/** Every parameter back to its default, then the given ones. */
void setParameters (TalvenEQAudioProcessor& processor, const ParameterValues& values);

/** Steady-state gain in dB of a sine at frequency pushed through processBlock on both channels, measured on
    channel 0 by a least-squares fit after the filters have settled. Prepares the processor at sampleRate. */
double measureSineGainDb (TalvenEQAudioProcessor& processor, double sampleRate, double frequency);

/** The chain's response in dB computed in double precision from the analogue prototypes (Butterworth cuts,
    cookbook bells) through the bilinear transform; independent of the engine's coefficient code. */
double referenceResponseDb (const EqSettings& settings, double sampleRate, double frequency);

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude = 1.0f);
} // namespace talven::test
