#pragma once

#include "plugin/TalvenEQAudioProcessor.h"

#include <functional>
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

/** A sine that fades in over fadeInSeconds with a raised-cosine ramp, so that its start excites no filter. */
std::vector<double> fadedInSine (double frequency, double amplitude, double sampleRate, int numSamples, double fadeInSeconds);

/** Runs a mono signal through processBlock on both channels in blocks of blockSize and returns channel 0.
    beforeBlock, when set, runs before each block with the index of the block's first sample (where a host
    would change parameters). */
std::vector<double> renderThroughProcessor (TalvenEQAudioProcessor& processor, const std::vector<double>& input,
                                            int blockSize, const std::function<void (int)>& beforeBlock = {});

/** Level of samples [begin, end) in dB relative to a full-scale sine: 20 log10 (rms × √2). */
double rmsDbfs (const std::vector<double>& samples, int begin, int end);

/** Largest magnitude in samples [begin, end). */
double peakOf (const std::vector<double>& samples, int begin, int end);

/** The part of a signal above cornerHz (an eighth-order Butterworth high-pass run over the whole signal). */
std::vector<double> contentAbove (std::vector<double> samples, double cornerHz, double sampleRate);
} // namespace talven::test
