#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Loads a built or installed plug-in bundle (.vst3 or .lv2) through JUCE's own hosting,
    the way a DAW would, and describes what a host sees of it. Message thread only.
*/
class PluginHost
{
public:
    PluginHost();

    /** Loads the first plug-in in the bundle; on failure returns null and sets error. */
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                     juce::String& error);

    /** A human-readable report: identity, buses, accepted layouts, parameters and programs. */
    static juce::String describe (juce::AudioPluginInstance& instance);

    /** Whether the instance accepts the given input and output channel sets on its main buses. */
    static bool acceptsLayout (juce::AudioPluginInstance& instance, const juce::AudioChannelSet& input,
                               const juce::AudioChannelSet& output);

private:
    juce::OwnedArray<juce::PluginDescription> findDescriptions (const juce::File& bundle);

    juce::AudioPluginFormatManager formats;
};
