#pragma once

#include "dsp/EqSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace talven::test
{
/** Where the engine's cases start: three flat bells at 120 Hz, 1 kHz and 5 kHz with a Q of 1, both cuts
    off at the ends of their ranges with 12 dB/oct slopes, no output gain (as the plug-in starts). */
EqSettings typicalSettings();

/** The chain's response in dB computed in double precision from the analogue prototypes (Butterworth cuts,
    cookbook bells) through the bilinear transform; independent of the engine's coefficient code. */
double referenceResponseDb (const EqSettings& settings, double sampleRate, double frequency);

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude = 1.0f);

/** A sine that fades in over fadeInSeconds with a raised-cosine ramp, so that its start excites no filter. */
std::vector<double> fadedInSine (double frequency, double amplitude, double sampleRate, int numSamples,
                                 double fadeInSeconds);

/** Level of samples [begin, end) in dB relative to a full-scale sine: 20 log10 (rms × √2). */
double rmsDbfs (const std::vector<double>& samples, int begin, int end);

/** Largest magnitude in samples [begin, end). */
double peakOf (const std::vector<double>& samples, int begin, int end);

/** The part of a signal above cornerHz (an eighth-order Butterworth high-pass run over the whole signal). */
std::vector<double> contentAbove (std::vector<double> samples, double cornerHz, double sampleRate);

/** The least-squares fit y ≈ a·sin (phase) + b·cos (phase) of samples given with their phases. */
class SineFit
{
public:
    void add (double phase, double y) noexcept;

    /** The fitted sine's amplitude. */
    double amplitude() const noexcept;

    /** The fitted sine at a phase. */
    double at (double phase) const noexcept;

private:
    double weight (bool sine) const noexcept;

    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
};

/** The bin of the analyser's transform that binCentredSine falls on. */
constexpr int analyserSineBin = 43;

/** A full-scale sine centred on bin analyserSineBin of the analyser's transform (about 1008 Hz at 48 kHz). */
std::vector<float> binCentredSine (int numSamples);
} // namespace talven::test
