/*
 * Writes audio to a hidden temporary file beside its destination and replaces the destination only
 * once that file reads back whole. The call order is open, any number of writes, then commit;
 * write and commit assert that open created a writer. commit hands over to readBack, which closes
 * the writer, checks the file's format and length against what was written, and measures its
 * levels and description before the move. discard drops the writer and the temporary file, and the
 * destructor calls it, so a failed or abandoned render leaves nothing behind.
 */
#include "OutputAudioFile.h"

#include <cmath>

namespace talven
{
namespace
{
// Format names as the manager reports them; formats it registers only for reading are kept out of
// writing by this list.
const juce::StringArray writableFormatNames { "WAV file", "AIFF file", "FLAC file" };

juce::String folderOf (const juce::File& file)
{
    return file.getParentDirectory().getFullPathName();
}
} // namespace

OutputAudioFile::OutputAudioFile()
{
    formats.registerBasicFormats();
}

void OutputAudioFile::discard()
{
    // The writer holds the temporary file open; it must close before the file can be removed.
    writer.reset();
    // Destroying the TemporaryFile deletes the temporary file if it still exists.
    temporary.reset();
}

juce::String OutputAudioFile::writableExtensions()
{
    return ".wav, .aif, .aiff or .flac";
}

juce::AudioFormat* OutputAudioFile::findWritableFormat (const juce::File& file)
{
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    return format != nullptr && writableFormatNames.contains (format->getFormatName()) ? format : nullptr;
}

// Takes the first depth at least sourceBits in the list getPossibleBitDepths returns, else its
// last entry. Example: depths 16, 24, 32 give 24 for a 24-bit source, 24 for a 20-bit one and 32
// for a 64-bit one.
int OutputAudioFile::chooseBitDepth (const juce::File& file, int sourceBits)
{
    auto* format = findWritableFormat (file);

    // An unwritable name falls back to the source depth; open then fails with the message listing
    // the accepted extensions.
    if (format == nullptr)
        return sourceBits;

    const auto depths = format->getPossibleBitDepths();

    for (const auto depth : depths)
        if (depth >= sourceBits)
            return depth;

    return depths.getLast();
}

juce::Result OutputAudioFile::open (const juce::File& file, double sampleRate, int numChannels, int bitsPerSample)
{
    auto* format = findWritableFormat (file);

    if (format == nullptr)
        return juce::Result::fail ("cannot write \"" + file.getFileName() + "\": the output must end in "
                                   + writableExtensions());

    if (file.isDirectory())
        return juce::Result::fail ("the output " + file.getFullPathName() + " is a folder");

    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("the output folder " + folderOf (file) + " does not exist");

    destination = file;
    // Created in the destination's own folder, so the final move stays on the same volume.
    temporary = std::make_unique<juce::TemporaryFile> (file, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary->getFile());

    if (! stream->openedOk())
        return juce::Result::fail ("cannot write in " + folderOf (file) + ": " + stream->getStatus().getErrorMessage());

    // On success the writer owns the stream; if creation fails, the unique_ptr still deletes it.
    writer.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("the " + format->getFormatName() + " writer cannot store "
                                   + juce::String (numChannels) + " channels of " + juce::String (bitsPerSample)
                                   + "-bit audio at " + juce::String (juce::roundToInt (sampleRate)) + " Hz");

    stream.release(); // now owned by the writer
    return juce::Result::ok();
}

juce::Result OutputAudioFile::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    jassert (writer != nullptr);

    if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
        return juce::Result::fail ("writing " + destination.getFileName() + " failed (is the disk full?)");

    // Counts sample frames per channel, the unit the read-back length is compared in.
    samplesWritten += numSamples;
    return juce::Result::ok();
}

// Needs the writer still open, since the expected rate and channel count are read from it before
// it is closed.
juce::Result OutputAudioFile::readBack()
{
    // The framework's streams do not report every short write (a full disk), so the file is judged
    // by what can be read back from it.
    const auto expectedRate = writer->getSampleRate();
    const auto expectedChannels = writer->getNumChannels();
    // Closing the writer finishes the file, headers included, before it is reopened for reading.
    writer.reset();

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (temporary->getFile()));

    // The half-hertz tolerance allows for a format that stores the rate with less precision than a
    // double.
    if (reader == nullptr || reader->lengthInSamples != samplesWritten || (int) reader->numChannels != expectedChannels
        || std::abs (reader->sampleRate - expectedRate) > 0.5)
        return juce::Result::fail ("writing " + destination.getFileName()
                                   + " failed: the written file does not read back whole");

    // Read back in chunks of 65536 frames, so the reported levels are those of the stored samples,
    // clipping and quantisation included.
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, 65536);

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += buffer.getNumSamples())
    {
        const auto count = (int) std::min<juce::int64> (buffer.getNumSamples(), reader->lengthInSamples - position);

        if (! reader->read (&buffer, 0, count, position, true, true))
            return juce::Result::fail ("reading back " + destination.getFileName() + " failed");

        writtenLevels.add (buffer, count);
    }

    writtenDescription = describe (*reader);
    return juce::Result::ok();
}

juce::Result OutputAudioFile::commit()
{
    jassert (writer != nullptr);

    if (const auto result = readBack(); result.failed())
        return result;

    // Only after a whole read-back is the destination replaced; on failure it stays as it was.
    if (! temporary->overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + destination.getFullPathName());

    return juce::Result::ok();
}

juce::String OutputAudioFile::describe (const juce::AudioFormatReader& reader)
{
    // A zero rate gives 0 seconds instead of a division by zero.
    const auto seconds = reader.sampleRate > 0.0 ? (double) reader.lengthInSamples / reader.sampleRate : 0.0;

    return juce::String (juce::roundToInt (reader.sampleRate)) + " Hz, " + juce::String (reader.numChannels)
           + (reader.numChannels == 1 ? " channel, " : " channels, ") + juce::String (reader.bitsPerSample) + "-bit"
           + (reader.usesFloatingPointData ? " float, " : ", ") + juce::String (seconds, 2) + " s";
}
} // namespace talven
