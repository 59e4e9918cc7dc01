#pragma once

#include "AudioLevels.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace talven
{
/** An audio file (WAV, AIFF or FLAC, chosen by the destination's extension) written through a
    temporary file beside its destination.

    The destination is replaced only by commit, after the temporary file was read back whole; until
    then, and after any failure, it is untouched, and the temporary file is removed when this object
    goes away. One thread at a time.
*/
class OutputAudioFile
{
public:
    OutputAudioFile();
    ~OutputAudioFile() { discard(); }

    /** The bit depth a file of this name stores for a source of sourceBits: the same where the format
        has it (32 bits in WAV are floating point), otherwise the next larger one, otherwise its largest. */
    int chooseBitDepth (const juce::File& destination, int sourceBits);

    /** Creates the temporary file and its writer. */
    juce::Result open (const juce::File& destination, double sampleRate, int numChannels, int bitsPerSample);

    juce::Result write (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Finishes the temporary file, reads it back (format, length and levels) and moves it over the destination. */
    juce::Result commit();

    /** Removes the temporary file now; the destination stays as it was. */
    void discard();

    /** The levels of the committed file, read back from it. */
    const AudioLevels& getWrittenLevels() const noexcept { return writtenLevels; }

    /** "48000 Hz, 2 channels, 24-bit, 4.00 s" of the committed file. */
    const juce::String& getWrittenDescription() const noexcept { return writtenDescription; }

    /** "48000 Hz, 2 channels, 24-bit, 4.00 s" of a reader's file. */
    static juce::String describe (const juce::AudioFormatReader& reader);

    /** The file extensions accepted for writing, for messages. */
    static juce::String writableExtensions();

private:
    juce::AudioFormat* findWritableFormat (const juce::File& destination);
    juce::Result readBack();

    juce::AudioFormatManager formats;
    juce::File destination;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::int64 samplesWritten = 0;
    AudioLevels writtenLevels;
    juce::String writtenDescription;

    JUCE_DECLARE_NON_COPYABLE (OutputAudioFile)
};
} // namespace talven
