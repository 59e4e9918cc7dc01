/*
 * Renders one file through the processor in a fixed order: same-file check, preset and overrides,
 * input reader, output writer, bus layout and prepareToPlay, blocks, then commit. Each step runs
 * only if every earlier one succeeded, and any failure discards the temporary output, so the
 * destination is replaced only by a complete render. openInput must come before openOutput and
 * prepareProcessor, which both take the rate, channel count and bit depth from the reader. The
 * input levels and the clip count are gathered while the blocks are rendered.
 */
#include "OfflineRenderer.h"

#include "RenderSetup.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace talven
{
namespace
{
std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

// Counts samples above full scale on every channel; the buffer passed in is a block view, so
// getNumSamples equals that block's count.
juce::int64 countBeyondFullScale (const juce::AudioBuffer<float>& buffer)
{
    juce::int64 count = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        count +=
            std::count_if (samples, samples + buffer.getNumSamples(), [] (float s) { return std::abs (s) > 1.0f; });
    }

    return count;
}

/** Calls releaseResources however the render ends, as a host does when it stops. */
struct ReleaseOnExit
{
    // Held by reference, so the processor must outlive this guard.
    juce::AudioProcessor& processor;
    ~ReleaseOnExit() { processor.releaseResources(); }
};
} // namespace

OfflineRenderer::OfflineRenderer (const RenderOptions& renderOptions)
    : options (renderOptions)
{
    formats.registerBasicFormats();
}

bool OfflineRenderer::refersToSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    // weakly_canonical also resolves an output path that does not exist yet, so the two spellings
    // of a new file still compare correctly.
    const auto canonicalA = std::filesystem::weakly_canonical (pathOf (a), error);
    const auto canonicalB = std::filesystem::weakly_canonical (pathOf (b), error);

    if (! error && canonicalA == canonicalB)
        return true;

    // Hard links share the file but not the path; equivalent() fails (false) when either is missing.
    return std::filesystem::equivalent (pathOf (a), pathOf (b), error);
}

juce::Result OfflineRenderer::applySettings()
{
    juce::String description;

    // An empty preset name means the processor keeps its current state.
    if (options.preset.isNotEmpty())
    {
        // The first failing setting ends the run, while the settings applied before it stay on the
        // processor.
        if (auto result = RenderSetup::applyPreset (processor, options.preset, description); result.failed())
            return result;

        settingsApplied.add (description);
    }

    // Applied after the preset and in the order held in the options, so an override of a parameter
    // the preset also sets is the value that remains.
    for (const auto& [id, value] : options.overrides)
    {
        if (auto result = RenderSetup::applyParameter (processor, id, value, description); result.failed())
            return result;

        settingsApplied.add (description);
    }

    return juce::Result::ok();
}

juce::Result OfflineRenderer::openInput()
{
    const auto& input = options.input;

    // Checked before existence, because existsAsFile is false for a folder and would report it as
    // missing.
    if (input.isDirectory())
        return juce::Result::fail ("the input " + input.getFullPathName() + " is a folder");

    if (! input.existsAsFile())
        return juce::Result::fail ("the input " + input.getFullPathName() + " does not exist");

    reader.reset (formats.createReaderFor (input));

    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + input.getFullPathName()
                                   + " as audio (WAV, AIFF, FLAC or Ogg Vorbis)");

    // Only one or two channels, because prepareProcessor can express only a mono or stereo layout.
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return juce::Result::fail (input.getFileName() + " has " + juce::String (reader->numChannels)
                                   + " channels; only mono and stereo files can be rendered");

    // A length of zero passes: the block loop then runs no blocks and an empty file is written.
    if (reader->sampleRate <= 0.0 || reader->lengthInSamples < 0)
        return juce::Result::fail (input.getFileName() + " has no usable sample rate or length");

    inputDescription = OutputAudioFile::describe (*reader);
    return juce::Result::ok();
}

juce::Result OfflineRenderer::prepareProcessor()
{
    // The same set on both sides keeps the output channel count equal to the input's.
    const auto channels = reader->numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);

    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the plug-in refused the " + channels.getDescription() + " layout");

    // The rate and block size are set, and non-realtime mode announced, before prepareToPlay, as a
    // host does when rendering offline.
    processor.setRateAndBufferSizeDetails (reader->sampleRate, options.blockSize);
    processor.setNonRealtime (true);
    processor.prepareToPlay (reader->sampleRate, options.blockSize);
    return juce::Result::ok();
}

juce::Result OfflineRenderer::renderBlocks()
{
    // Destroyed on every return from this function, so releaseResources follows prepareToPlay even
    // when a block fails or the render is stopped.
    const ReleaseOnExit release { processor };
    const auto numChannels = (int) reader->numChannels;
    const auto length = reader->lengthInSamples;
    // Allocated once at the full block size; each block is a view of its first count samples.
    // Example: 100000 samples in blocks of 512 gives 195 full blocks (99840 samples) and a final
    // block of 160.
    juce::AudioBuffer<float> storage (numChannels, options.blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; position < length; position += options.blockSize)
    {
        if (shouldStop && shouldStop())
            return juce::Result::fail ("interrupted; " + options.output.getFileName() + " was not written");

        const auto count = (int) std::min<juce::int64> (options.blockSize, length - position);
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), numChannels, count);

        if (! reader->read (&block, 0, count, position, true, true))
            return juce::Result::fail ("reading " + options.input.getFileName() + " failed");

        // Measured before processBlock, which overwrites the buffer in place with the output.
        inputLevels.add (block, count);
        processor.processBlock (block, midi);

        // Counted before the write, because an integer writer clips those samples as it stores
        // them.
        if (! outputIsFloat)
            clippedSamples += countBeyondFullScale (block);

        if (auto result = output.write (block, count); result.failed())
            return result;

        // The last block reports exactly 1.0, since position plus count then equals the length.
        if (onProgress)
            onProgress ((double) (position + count) / (double) length);
    }

    return juce::Result::ok();
}

juce::Result OfflineRenderer::openOutput()
{
    // The depth may be larger than the source's when the output format lacks the source's own
    // depth.
    const auto bits = output.chooseBitDepth (options.output, (int) reader->bitsPerSample);
    // The only 32-bit output is WAV's, which stores floating point and so never clips.
    outputIsFloat = bits == 32;
    return output.open (options.output, reader->sampleRate, (int) reader->numChannels, bits);
}

juce::Result OfflineRenderer::run()
{
    // Checked before anything is opened, so the input can never be the file that commit replaces.
    if (refersToSameFile (options.input, options.output))
        return juce::Result::fail ("the output " + options.output.getFullPathName()
                                   + " is the input file; it is never overwritten");

    auto result = applySettings();

    if (result.wasOk())
        result = openInput();
    if (result.wasOk())
        result = openOutput();
    if (result.wasOk())
        result = prepareProcessor();
    if (result.wasOk())
        result = renderBlocks();

    if (result.wasOk())
        result = output.commit();

    // Safe to call even when the output was never opened, as when applySettings or openInput
    // failed.
    if (result.failed())
        output.discard();

    return result;
}
} // namespace talven
