#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace talven
{
/** A rotary knob with its caption above and an editable value box below, attached to one parameter of
    the processor's state by ID. An ID the state does not have leaves the knob unattached: it still
    turns, but changes nothing.

    Message thread only.
*/
class LabeledKnob : public juce::Component
{
public:
    LabeledKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                 const juce::String& caption, juce::Colour accent);

    void resized() override;

    /** The slider builds its value box with the colours of the look-and-feel it sees at that moment; a knob
        created before it joins the editor rebuilds it here, so the box takes the editor's colours. */
    void parentHierarchyChanged() override;

    juce::Slider& getSlider() noexcept { return slider; }
    juce::Label& getCaptionLabel() noexcept { return label; }
    bool isAttached() const noexcept { return attachment != nullptr; }

private:
    juce::Slider slider;
    juce::Label label;
    // Declared last so that it detaches before the slider goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledKnob)
};
} // namespace talven
