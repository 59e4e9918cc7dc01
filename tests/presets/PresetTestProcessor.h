#pragma once

#include "core/ParameterValues.h"
#include "plugin/TalvenEQAudioProcessor.h"
#include "presets/PresetSelection.h"
#include "support/ScopedUserDataFolder.h"

#include <memory>

namespace talven::test
{
/** A processor whose per-user files live in a temporary folder. */
struct PresetTestProcessor
{
    ScopedUserDataFolder userFolder;
    std::unique_ptr<TalvenEQAudioProcessor> processor = std::make_unique<TalvenEQAudioProcessor>();

    juce::RangedAudioParameter& parameter (const juce::String& id) const
    {
        return *processor->getParameterState().getParameter (id);
    }

    /** As an edit from a control: one gesture, so one undo transaction. */
    void edit (const juce::String& id, float value) const
    {
        auto& p = parameter (id);
        p.beginChangeGesture();
        setPlainValue (p, value);
        p.endChangeGesture();
    }

    float value (const juce::String& id) const { return talven::currentValue (parameter (id)); }

    PresetSelection selection() const { return readPresetSelection (processor->getParameterState().state); }
};
} // namespace talven::test
