/*
 * Builds a rotary slider with its value box below and a caption label, coloured with the given
 * accent, and attaches the slider to the named parameter only when the state has that ID. resized
 * stacks the caption over the slider inside a block centred vertically. parentHierarchyChanged
 * makes the slider rebuild its value box whenever the component moves into a parent.
 */
#include "editor/LabeledKnob.h"

#include "editor/Palette.h"

namespace talven
{
namespace
{
constexpr int valueBoxWidth = 62;
constexpr int valueBoxHeight = 15;
// Room above and below the knob for the caption and the value box.
constexpr int textRoom = 28;
constexpr int minimumKnobSize = 24;
constexpr int captionHeight = 13;
} // namespace

LabeledKnob::LabeledKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                          const juce::String& caption, juce::Colour accent)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, valueBoxWidth, valueBoxHeight);
    slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    addAndMakeVisible (slider);

    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, Palette::caption);
    label.setFont (juce::Font (Palette::knobCaptionFontHeight, juce::Font::plain));
    addAndMakeVisible (label);

    if (state.getParameter (parameterID) != nullptr)
        attachment =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
}

void LabeledKnob::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Example: 80 wide and 100 high gives size 72, block 100, top 0, a 13-pixel caption and 87
    // rows for knob and value box; below 52 high the block is the whole height.
    const auto size = h - textRoom < minimumKnobSize ? minimumKnobSize : juce::jmin (w, h - textRoom);
    const auto block = juce::jmin (h, size + textRoom);
    const auto top = (h - block) / 2;
    const auto labelHeight = juce::jmin (captionHeight, block);

    label.setBounds (0, top, w, labelHeight);
    slider.setBounds (0, top + labelHeight, w, block - labelHeight);
}

void LabeledKnob::parentHierarchyChanged()
{
    sendLookAndFeelChange();
}
} // namespace talven
