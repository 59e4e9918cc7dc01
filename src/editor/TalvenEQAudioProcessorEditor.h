#pragma once

#include "editor/EditorModel.h"
#include "core/ParameterLayout.h"
#include "editor/GraphComponent.h"
#include "editor/LabeledKnob.h"
#include "editor/LevelMeter.h"
#include "editor/PresetComboBox.h"
#include "editor/PresetPanel.h"
#include "editor/TalvenKnobLookAndFeel.h"
#include "editor/TalvenScaledEditor.h"

#include <array>
#include <functional>
#include <memory>

namespace talven
{
/** The plug-in's window: a header (title, UNDO/REDO, site link, preset stepping, preset box, preset
    browser button, "Get PRO", A/B comparison, INIT), the response graph with the IN/OUT meters beside it,
    and a bottom row of knob sections (high-pass, three bands, low-pass, output) on rounded panels. Over
    it all, unscaled, lies the preset browser, hidden until its button is clicked.

    Every control has a component ID (the parameter ID for knobs, switches and slope boxes), so that tools
    and tests can find it.

    Message thread only. Every tick of the shell's timer brings the A/B buttons, the preset box and the
    UNDO/REDO buttons in step with the plug-in, so changes made by the host, automation or undo show
    within one tick.
*/
class TalvenEQAudioProcessorEditor : public TalvenScaledEditor
{
public:
    /** The preset browser's button: a 2 × 2 grid of small squares on a rounded plate; its text is never drawn. */
    class GridButton : public juce::Button
    {
    public:
        explicit GridButton (const juce::String& name)
            : juce::Button (name)
        {}
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    /** One band's controls. The attachment comes last so it goes before the switch it drives. */
    struct BandStrip
    {
        std::unique_ptr<LabeledKnob> freqKnob, gainKnob, qKnob;
        juce::ToggleButton enableButton;
        juce::Label nameLabel;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enableAttachment;
    };

    /** The high-pass or low-pass section's controls; attachments last, as above. */
    struct FilterStrip
    {
        std::unique_ptr<LabeledKnob> freqKnob;
        juce::ComboBox slopeBox;
        juce::ToggleButton enableButton;
        juce::Label captionLabel;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> slopeAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enableAttachment;
    };

    /** Opens a web page. */
    using LinkOpener = std::function<void (const juce::URL&)>;

    /** The opener defaults to the system's web browser; tests pass one that only records. */
    explicit TalvenEQAudioProcessorEditor (EditorModel& model, LinkOpener linkOpener = {});
    ~TalvenEQAudioProcessorEditor() override;

    juce::ValueTree getSettingsTree() override;
    void layoutCanvas() override;
    void paintCanvas (juce::Graphics& g) override;
    juce::Component* getOverlayComponent() override;
    void editorTimerTick() override;

    /** Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo. Anything else, Z and Y without Ctrl included, is
        left to other components. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Ticks left of the copy flash on the overwritten slot's button (9 after a copy, down to 0). */
    int getFlashTicks() const noexcept { return abFlashTicks; }

private:
    void buildHeader();
    void buildComparison();
    void buildBandStrip (int bandNumber);
    void buildFilterStrip (FilterStrip& strip, juce::Colour accent, ParamIndex::CutFilter parameters,
                           const juce::String& caption);
    void buildOutputSection();
    void buildPresetPanel();
    void addControl (juce::Component& control, const juce::String& componentId);
    void addSwitch (juce::ToggleButton& button, juce::Colour accent, const juce::String& parameterId,
                    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment);
    void addSectionLabel (juce::Label& label, const juce::String& text, juce::Colour colour, float fontHeight,
                          juce::Justification justification, const juce::String& componentId);
    std::unique_ptr<LabeledKnob> addKnob (const juce::String& parameterId, const juce::String& caption,
                                          juce::Colour accent);

    void refreshPresetList();
    void updatePresetDisplay();
    void presetBoxChanged();
    void stepPreset (int delta);
    void loadInitialPreset();
    void chooseSlot (int slot);
    void copyToOtherSlot();
    void updateABButtons();

    EditorModel& model;
    LinkOpener openLink;

    TalvenKnobLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow { this };
    std::unique_ptr<GraphComponent> graph;
    std::unique_ptr<LevelMeter> meter;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton initButton { "INIT" };
    juce::TextButton siteButton;
    PresetComboBox presetBox;
    GridButton presetsButton { "presets" };
    std::unique_ptr<PresetPanel> presetPanel;
    juce::TextButton buttonA { "A" };
    juce::TextButton buttonB { "B" };
    juce::TextButton copyButton { "A>B" };
    int abFlashTicks = 0;
    int shownSlot = -1;
    int shownProgram = -99;
    juce::String shownUser;
    juce::TextButton undoButton { "UNDO" };
    juce::TextButton redoButton { "REDO" };
    std::array<BandStrip, EqSettings::numBands> bandStrips;
    FilterStrip hpfStrip;
    FilterStrip lpfStrip;
    std::unique_ptr<LabeledKnob> outputKnob;
    juce::Label outputLabel;
    juce::TextButton getProButton;

    juce::Rectangle<int> graphArea;
    std::array<juce::Rectangle<int>, EqSettings::numBands> bandAreas;
    juce::Rectangle<int> hpfArea, lpfArea, outputArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvenEQAudioProcessorEditor)
};
} // namespace talven
