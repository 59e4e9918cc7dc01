#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/EqSettings.h"

#include <array>

namespace talven
{
/** One band of a preset: frequency (Hz), gain (dB), Q and whether it is on. */
using BandPreset = BandSettings;

struct CutFilterPreset
{
    float frequency;
    int slope;
    bool on;
};

/** One compiled-in preset: every band, both cut filters and the output gain (not the analyser switch). */
struct FactoryPreset
{
    juce::String name;
    juce::String category;
    std::array<BandPreset, EqSettings::numBands> bands;
    CutFilterPreset highPass;
    CutFilterPreset lowPass;
    float outputGain;
};

/** The ten factory presets in program order, built once and shared by all instances. */
const std::array<FactoryPreset, 10>& getFactoryPresets();

/** Writes a preset into the parameters through their notifying setters (no gestures); any thread. */
void applyFactoryPreset (juce::AudioProcessorValueTreeState& state, const FactoryPreset& preset);
} // namespace talven
