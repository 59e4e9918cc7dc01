// Feeds arbitrary bytes to setStateInformation, as a damaged or hostile host project would, then
// checks that whatever was accepted saves and restores to the same settings.
#include "FuzzSupport.h"

#include "plugin/TalvenEQAudioProcessor.h"
#include "presets/PresetSelection.h"

namespace
{
juce::MemoryBlock saved (talven::TalvenEQAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

/** The same settings: the parameters may move by a rounding step when their tree values are re-read. */
bool sameSettings (talven::TalvenEQAudioProcessor& a, talven::TalvenEQAudioProcessor& b)
{
    const auto& left = a.getParameters();
    const auto& right = b.getParameters();

    for (int i = 0; i < left.size(); ++i)
        if (std::abs (left[i]->getValue() - right[i]->getValue()) > 1.0e-5f)
            return false;

    return a.getCurrentProgram() == b.getCurrentProgram() && a.getActiveSlot() == b.getActiveSlot()
           && talven::readPresetSelection (a.getParameterState().state)
                  == talven::readPresetSelection (b.getParameterState().state)
           && talven::readPresetSelection (a.getSlots().getInactiveState())
                  == talven::readPresetSelection (b.getSlots().getInactiveState());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    talven::fuzz::environment();

    talven::TalvenEQAudioProcessor restored;
    restored.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    talven::fuzz::check (! restored.canUndo(), "nothing to undo after a restore");

    const auto blob = saved (restored);
    talven::TalvenEQAudioProcessor again;
    again.setStateInformation (blob.getData(), (int) blob.getSize());
    talven::fuzz::check (sameSettings (restored, again), "a saved state restores to the same settings");
    talven::fuzz::shutDownAtExit();
    return 0;
}
