#pragma once

#include "AudioLevels.h"
#include "OutputAudioFile.h"
#include "RenderOptions.h"

#include "plugin/TalvenEQAudioProcessor.h"

#include <functional>

namespace talven
{
/** Runs one audio file through a TalvenEQAudioProcessor the way a host renders offline: a bus layout
    matching the file, prepareToPlay with its rate and the block size, processBlock per block (the
    last one shorter), releaseResources. The output keeps the input's rate, channels and length, and
    its bit depth where the output format has it; it replaces the output file only when complete.

    Message thread: the processor's preset loading and parameter setting expect it.
*/
class OfflineRenderer
{
public:
    explicit OfflineRenderer (const RenderOptions& options);

    /** Applies the preset and the parameter overrides, then renders. The first failure ends the run
        with a one-line reason; the output file is then left as it was. */
    juce::Result run();

    /** Called after each block with the part done so far, from 0 to 1. */
    std::function<void (double)> onProgress;

    /** Asked before each block; returning true abandons the render. */
    std::function<bool()> shouldStop;

    /** What the preset and each override set, in order ("factory preset 1 \"Vocal\"", "band2_gain = 12.0 dB"). */
    const juce::StringArray& getSettingsApplied() const noexcept { return settingsApplied; }

    const juce::String& getInputDescription() const noexcept { return inputDescription; }
    const AudioLevels& getInputLevels() const noexcept { return inputLevels; }
    const juce::String& getOutputDescription() const noexcept { return output.getWrittenDescription(); }
    const AudioLevels& getOutputLevels() const noexcept { return output.getWrittenLevels(); }

    /** Samples beyond full scale that an integer output format had to clip. */
    juce::int64 getClippedSamples() const noexcept { return clippedSamples; }

    /** The input's duration (0 before it was opened). */
    double getInputSeconds() const noexcept
    {
        return reader != nullptr ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
    }

    /** True when both paths lead to the same file: through other spellings, symbolic links or hard links. */
    static bool refersToSameFile (const juce::File& a, const juce::File& b);

private:
    juce::Result applySettings();
    juce::Result openInput();
    juce::Result openOutput();
    juce::Result prepareProcessor();
    juce::Result renderBlocks();

    const RenderOptions options;
    TalvenEQAudioProcessor processor;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    OutputAudioFile output;
    juce::StringArray settingsApplied;
    juce::String inputDescription;
    AudioLevels inputLevels;
    juce::int64 clippedSamples = 0;
    bool outputIsFloat = false;

    JUCE_DECLARE_NON_COPYABLE (OfflineRenderer)
};
} // namespace talven
