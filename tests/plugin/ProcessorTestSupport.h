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

/** Runs a mono signal through processBlock on both channels in blocks of blockSize and returns channel 0.
    beforeBlock, when set, runs before each block with the index of the block's first sample (where a host
    would change parameters). */
std::vector<double> renderThroughProcessor (TalvenEQAudioProcessor& processor, const std::vector<double>& input,
                                            int blockSize, const std::function<void (int)>& beforeBlock = {});

} // namespace talven::test
