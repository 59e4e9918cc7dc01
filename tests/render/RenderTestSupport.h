#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace talven::test
{
/** A fresh folder under the test build's temporary folder, removed with everything in it. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& path() const noexcept { return folder; }

    /** The names of all files in the folder, hidden ones included, sorted. */
    juce::StringArray listing() const;

private:
    juce::File folder;
};

struct AudioFileSpec
{
    double sampleRate = 48000.0;
    int numChannels = 2;
    int bitsPerSample = 24;
    int numSamples = 12345;
};

/** A sample of channel c at index i. */
using SignalFunction = std::function<float (int channel, int index)>;

/** A sine of the given frequency and level on every channel. */
SignalFunction sine (double frequency, double sampleRate, float levelDb);

/** A sine plus low noise, different on each channel (so that swapped channels show). */
SignalFunction sineAndNoise (double sampleRate);

/** Writes an audio file in the format of its extension; 32 bits in WAV are floating point. */
void writeAudioFile (const juce::File& file, const AudioFileSpec& spec, const SignalFunction& signal);

struct AudioFileContent
{
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
    juce::AudioBuffer<float> samples;
};

/** The whole file; an empty buffer (and zero rate) when it cannot be read. */
AudioFileContent readAudioFile (const juce::File& file);

/** RMS in dB of one channel over [start, end). */
double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int end);

struct ToolRun
{
    int exitCode = -1;
    juce::String output; // standard output and standard error together
};

/** Runs the built talven-render (its path comes from TALVEN_RENDER_TOOL) in the given folder and waits for it. */
ToolRun runRenderTool (const juce::StringArray& arguments, const juce::File& workingFolder);
} // namespace talven::test
