#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/EqSettings.h"

#include <array>

namespace talven
{
/** One compiled-in preset: the settings of every band, both cut filters and the output gain. Loading it
    writes those parameters only: the analyser switch and the analogue-matched designs stay as they are. */
struct FactoryPreset
{
    juce::String name;
    juce::String category;
    EqSettings settings;
};

/** The ten factory presets in program order, built once and shared by all instances. */
const std::array<FactoryPreset, 10>& getFactoryPresets();

/** Writes a preset into the parameters through their notifying setters (no gestures); any thread. */
void applyFactoryPreset (juce::AudioProcessorValueTreeState& state, const FactoryPreset& preset);
} // namespace talven
