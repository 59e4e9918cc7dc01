/*
 * Helpers for render tests: a self-deleting temporary folder, synthetic signals written to audio
 * files and read back through JUCE's basic formats, an RMS level in dB, and a launcher for the
 * render tool named by TALVEN_RENDER_TOOL. Signals are plain functions of channel and sample
 * index, so the function that filled a file can be evaluated again to check what the tool
 * produced. Failures are reported through GoogleTest inside the helpers, and runRenderTool returns
 * exit code -1 with empty output when it cannot start the tool.
 */
#include "render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace talven::test
{
namespace
{
// Uses TALVEN_TEST_TMP when it is set and the system temp folder otherwise, then picks a child
// name not yet taken there, so folders made one after another do not collide.
juce::File temporaryRoot()
{
    const auto* base = std::getenv ("TALVEN_TEST_TMP");
    const auto parent =
        base != nullptr ? juce::File (base) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    parent.createDirectory();
    return parent.getNonexistentChildFile ("render", {}, false);
}

/** The working folder of a child process is the parent's at start: change it around the start. */
class ScopedWorkingFolder
{
public:
    explicit ScopedWorkingFolder (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
    ~ScopedWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }

private:
    // This member is initialised before the constructor body runs, so it records the working
    // folder that was in effect before the change.
    juce::File previous { juce::File::getCurrentWorkingDirectory() };
};
} // namespace

TemporaryFolder::TemporaryFolder()
    : folder (temporaryRoot())
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

juce::StringArray TemporaryFolder::listing() const
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    // Sorts case-sensitively (ignoreCase is false) to give a stable order to compare against; only
    // the top level of the folder is listed.
    names.sort (false);
    return names;
}

SignalFunction sine (double frequency, double sampleRate, float levelDb)
{
    const auto amplitude = juce::Decibels::decibelsToGain (levelDb);
    // This is the phase advance per sample. At 1000 Hz and 48000 Hz it is about 0.131 rad, a
    // period of 48 samples, and -12 dB gives an amplitude of about 0.251.
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    return [=] (int, int index) { return amplitude * (float) std::sin (step * index); };
}

SignalFunction sineAndNoise (double sampleRate)
{
    const auto tone = sine (1000.0, sampleRate, -12.0f);

    return [tone] (int channel, int index) {
        // A cheap hash gives reproducible noise that differs per channel.
        auto x = (juce::uint32) index * 2654435761u ^ ((juce::uint32) channel * 40503u + 1u);
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        // The low 16 bits map to [-1, 1), and the scaling keeps the noise within about ±0.03, well
        // below the tone.
        const auto noise = ((float) (x & 0xffff) / 32768.0f - 1.0f) * 0.03f;
        return tone (channel, index) * (channel == 0 ? 1.0f : 0.5f) + noise;
    };
}

void writeAudioFile (const juce::File& file, const AudioFileSpec& spec, const SignalFunction& signal)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFileName();

    juce::AudioBuffer<float> buffer (spec.numChannels, spec.numSamples);

    for (int channel = 0; channel < spec.numChannels; ++channel)
        for (int i = 0; i < spec.numSamples; ++i)
            buffer.setSample (channel, i, signal (channel, i));

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), spec.sampleRate, (unsigned int) spec.numChannels, spec.bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFileName();
    // Once createWriterFor succeeds the writer owns the stream, so the unique_ptr must let go of
    // it; if the writer is null, the unique_ptr still deletes the stream. The fatal assertions
    // return from this function only.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

AudioFileContent readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    AudioFileContent content { reader->sampleRate, (int) reader->bitsPerSample, reader->usesFloatingPointData,
                               juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples) };
    reader->read (&content.samples, 0, content.samples.getNumSamples(), 0, true, true);
    return content;
}

double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    return juce::Decibels::gainToDecibels ((double) buffer.getRMSLevel (channel, start, end - start), -200.0);
}

ToolRun runRenderTool (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    const auto* tool = std::getenv ("TALVEN_RENDER_TOOL");

    if (tool == nullptr)
    {
        ADD_FAILURE() << "TALVEN_RENDER_TOOL is not set";
        return {};
    }

    juce::StringArray command { tool };
    command.addArray (arguments);
    juce::ChildProcess process;

    {
        const ScopedWorkingFolder inFolder (workingFolder);

        if (! process.start (command))
        {
            ADD_FAILURE() << "cannot start " << tool;
            return {};
        }
    }

    ToolRun run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace talven::test
