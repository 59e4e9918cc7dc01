#pragma once

#include "OutputAudioFile.h"

namespace talven
{
/** The main job's test material: a logarithmic sine sweep from 20 Hz to 20 kHz, then pink noise,
    both peaking at -12 dBFS, 48 kHz stereo. The noise comes from a fixed seed, so every run writes
    the same samples. */
namespace TestSignal
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr int bitsPerSample = 24;
constexpr double sweepSeconds = 3.0;
constexpr double noiseSeconds = 2.0;
constexpr float peakDb = -12.0f;

juce::AudioBuffer<float> generate();

/** Writes the signal to a file (24-bit where the format has it) through the output's temporary file. */
juce::Result write (const juce::File& file, OutputAudioFile& output);
} // namespace TestSignal
} // namespace talven
