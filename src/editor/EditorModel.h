#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/MeterSource.h"
#include "editor/GraphSource.h"
#include "presets/PresetSelection.h"
#include "presets/UserPresetStore.h"

namespace talven
{
/** Everything the main editor asks of the plug-in instance it shows, so that the editor depends on these
    calls and not on the processor's members. Message thread only. */
class EditorModel
{
public:
    virtual ~EditorModel() = default;

    /** The instance as the host sees it: the editor's base class is built on it. */
    virtual juce::AudioProcessor& getAudioProcessor() noexcept = 0;
    /** The parameters the controls attach to; its state tree is the per-instance settings tree. */
    virtual juce::AudioProcessorValueTreeState& getParameterState() = 0;
    virtual GraphSource& getGraphSource() noexcept = 0;
    virtual MeterSource& getMeterSource() noexcept = 0;
    virtual UserPresetStore& getUserPresets() noexcept = 0;

    virtual PresetSelection getPresetSelection() const = 0;
    /** Loads a factory preset as one "Preset" undo step; the index is clamped to the factory list. */
    virtual void loadFactoryPreset (int index) = 0;
    /** Loads the named user preset as one "Preset" undo step; false when there is none of that name. */
    virtual bool loadUserPreset (const juce::String& name) = 0;
    /** Marks a user preset just saved from the live settings as current, without loading it again. */
    virtual void markUserPresetCurrent (const juce::String& name) = 0;

    /** 0 while slot A is live, 1 while slot B is. */
    virtual int getActiveSlot() const = 0;
    /** Makes the slot live, as one "A/B" undo step; nothing happens when it already is. */
    virtual void selectSlot (int slot) = 0;
    /** Copies the live settings to the other slot, as one "A>B" undo step. */
    virtual void copyToOtherSlot() = 0;

    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
};
} // namespace talven
