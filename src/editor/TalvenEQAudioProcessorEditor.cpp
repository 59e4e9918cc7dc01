/*
 * Implements the plug-in's editor. It builds the header row, the A/B comparison buttons, the graph
 * and meter, one strip per band, the high-pass and low-pass strips and the output knob, all laid
 * out in design pixels on the scaled canvas, plus a preset browser overlay added at window size.
 * Knobs, switches and slope boxes are attached to the model's parameter state, and buttons call
 * the model's undo, slot and preset methods. editorTimerTick compares the model's slot and preset
 * selection with what the editor last showed (shownSlot, shownProgram, shownUser) and updates the
 * display only when they differ.
 */
#include "editor/TalvenEQAudioProcessorEditor.h"

#include "core/ParameterLayout.h"
#include "core/ProductLinks.h"
#include "editor/Palette.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetSelection.h"

namespace talven
{
namespace
{

const juce::String productTitle = JucePlugin_Name;
// Slot indices passed to the model's selectSlot and returned by getActiveSlot.
constexpr int slotA = 0;
constexpr int slotB = 1;

/** Ticks of the copy flash: about 0.6 s at the shell's 66 ms tick. */
constexpr int flashTicks = 9;
// The blend of the first flash tick: with 9 ticks left, the idle colour is 80% of the way to
// liveSlot.
constexpr float flashStrength = 0.8f;

const juce::Colour liveSlot = Palette::neutralAccent;

// Header row, design pixels.
constexpr int headerY = 9;
constexpr int headerHeight = 28;
const juce::Rectangle<int> titleArea { 16, 0, 205, 46 };

// Knob sections: all in one row; controls keep this margin from their panel's edge.
constexpr int sectionY = 442;
constexpr int sectionHeight = 148;
constexpr int bandSectionWidth = 228;
// The inset of every section's controls from its area's edges.
constexpr int sectionMargin = Palette::textPadding;
constexpr int sectionTopRow = 22;
constexpr int switchWidth = 24;
constexpr int slopeBoxHeight = 24;
constexpr int panelInset = 3;
constexpr float panelCorner = 6.0f;
constexpr float stripeHeight = 3.0f;
constexpr float stripeCorner = 1.5f;

// The u8 literals hold non-ASCII text, so they are decoded as UTF-8.
juce::String fromUtf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::Rectangle<int> sectionContent (juce::Rectangle<int> area)
{
    // Shrinks the area by sectionMargin on every side, never below zero size.
    return { area.getX() + sectionMargin, area.getY() + sectionMargin,
             juce::jmax (0, area.getWidth() - 2 * sectionMargin),
             juce::jmax (0, area.getHeight() - 2 * sectionMargin) };
}

void drawPanel (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent)
{
    const auto x = (float) (area.getX() + panelInset);
    const auto y = (float) (area.getY() + panelInset);
    const auto w = (float) juce::jmax (0, area.getWidth() - 2 * panelInset);

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (x, y, w, (float) juce::jmax (0, area.getHeight() - 2 * panelInset), panelCorner);

    // A fully transparent accent skips the stripe; the output panel is drawn that way.
    if (accent.getAlpha() != 0)
    {
        g.setColour (accent);
        g.fillRoundedRectangle (x, y, w, stripeHeight, stripeCorner);
    }
}

/** Places a section's switch and its label side by side along the top row; returns the row height. */
int layoutTopRow (juce::ToggleButton& button, juce::Label& label, juce::Rectangle<int> content)
{
    // The row is at most 22 high and the switch at most 24 wide, each limited by the content's
    // size. The label takes the rest of the width.
    const auto row = juce::jmin (content.getHeight(), sectionTopRow);
    const auto toggle = juce::jmin (content.getWidth(), switchWidth);
    button.setBounds (content.getX(), content.getY(), toggle, row);
    label.setBounds (content.getX() + toggle, content.getY(), content.getWidth() - toggle, row);
    return row;
}

void layoutBandStrip (TalvenEQAudioProcessorEditor::BandStrip& strip, juce::Rectangle<int> area)
{
    const auto c = sectionContent (area);
    const auto row = layoutTopRow (strip.enableButton, strip.nameLabel, c);
    // The three knobs below the top row split the width in thirds, and the last one takes any
    // remainder. For example, a width of 200 gives 66, 66 and 68.
    const auto column = c.getWidth() / 3;
    const auto w1 = juce::jmin (c.getWidth(), column);
    const auto w2 = juce::jmin (c.getWidth() - w1, column);
    const auto y = c.getY() + row;
    const auto h = c.getHeight() - row;
    strip.freqKnob->setBounds (c.getX(), y, w1, h);
    strip.gainKnob->setBounds (c.getX() + w1, y, w2, h);
    strip.qKnob->setBounds (c.getX() + w1 + w2, y, c.getWidth() - w1 - w2, h);
}

void layoutFilterStrip (TalvenEQAudioProcessorEditor::FilterStrip& strip, juce::Rectangle<int> area)
{
    const auto c = sectionContent (area);
    const auto row = layoutTopRow (strip.enableButton, strip.captionLabel, c);
    // The slope box takes up to 24 pixels at the bottom, and the frequency knob fills the height
    // between it and the top row.
    const auto bottom = juce::jmin (c.getHeight() - row, slopeBoxHeight);
    strip.slopeBox.setBounds (c.getX(), c.getBottom() - bottom, c.getWidth(), bottom);
    strip.freqKnob->setBounds (c.getX(), c.getY() + row, c.getWidth(), c.getHeight() - row - bottom);
}

/** A 2 × 2 grid of 4-pixel squares, 11 pixels across, centred on the given size. */
void drawGridIcon (juce::Graphics& g, int width, int height)
{
    constexpr float square = 4.0f, pitch = 7.0f, halfGrid = 5.5f;
    // (w - 6) / 2 + 3 equals w / 2 for widths of 6 or more, so the grid runs from the centre minus
    // 5.5 to the centre plus 5.5: two 4-pixel squares 7 apart.
    const auto left = (float) juce::jmax (0, width - 6) / 2.0f + 3.0f - halfGrid;
    const auto top = (float) juce::jmax (0, height - 6) / 2.0f + 3.0f - halfGrid;

    g.setColour (Palette::softWhite);

    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            g.fillRoundedRectangle (left + pitch * (float) j, top + pitch * (float) i, square, square, 1.0f);
}
} // namespace

//==============================================================================
void TalvenEQAudioProcessorEditor::GridButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    // The background is inset 3 pixels with rounded corners, and it uses the lighter colour while
    // the mouse is over the button.
    g.setColour (shouldDrawButtonAsHighlighted ? Palette::gridButtonOver : Palette::gridButton);
    g.fillRoundedRectangle (3.0f, 3.0f, (float) juce::jmax (0, getWidth() - 6), (float) juce::jmax (0, getHeight() - 6),
                            4.0f);
    drawGridIcon (g, getWidth(), getHeight());
}

//==============================================================================
TalvenEQAudioProcessorEditor::TalvenEQAudioProcessorEditor (EditorModel& editorModel, LinkOpener linkOpener)
    : TalvenScaledEditor (editorModel.getAudioProcessor()),
      model (editorModel),
      openLink (linkOpener ? std::move (linkOpener) : [] (const juce::URL& url) { url.launchInDefaultBrowser(); })
{
    // Set before any child is added, so each control picks it up from the editor.
    setLookAndFeel (&lookAndFeel);

    graph = std::make_unique<GraphComponent> (model.getGraphSource());
    addControl (*graph, "graph");
    meter = std::make_unique<LevelMeter> (model.getMeterSource());
    addControl (*meter, "meter");

    buildHeader();
    buildComparison();

    undoButton.onClick = [this] { model.undo(); };
    redoButton.onClick = [this] { model.redo(); };
    addControl (undoButton, "undo");
    addControl (redoButton, "redo");

    // Band numbers are 1-based here and become 0-based indices inside buildBandStrip.
    for (int band = 1; band <= numBands; ++band)
        buildBandStrip (band);

    buildFilterStrip (hpfStrip, Palette::highPassAccent, ParamIndex::highPass, "HPF");
    buildFilterStrip (lpfStrip, Palette::lowPassAccent, ParamIndex::lowPass, "LPF");
    buildOutputSection();

    getProButton.setButtonText ("Get PRO");
    getProButton.setColour (juce::TextButton::buttonColourId, Palette::linkBlue);
    getProButton.setColour (juce::TextButton::textColourOffId, Palette::text);
    getProButton.setTooltip (fromUtf8 (u8"TALVEN EQ Pro：8バンド・Dynamic EQ・Mid/Side・Linear Phase 等を解放"));
    getProButton.onClick = [this] { openLink (juce::URL (links::fullEditionPage)); };
    addControl (getProButton, "getPro");

    initialiseScaling (0.9);
    // The panel is built after initialiseScaling and before applyCanvasScale.
    buildPresetPanel();
    applyCanvasScale();
}

TalvenEQAudioProcessorEditor::~TalvenEQAudioProcessorEditor()
{
    // Every control still refers to the look-and-feel member, which goes last of all.
    setLookAndFeel (nullptr);
}

//==============================================================================
void TalvenEQAudioProcessorEditor::addControl (juce::Component& control, const juce::String& componentId)
{
    // Parameter controls take their parameter ID as component ID; other controls get a fixed name.
    control.setComponentID (componentId);
    addAndMakeVisible (control);
}

std::unique_ptr<LabeledKnob> TalvenEQAudioProcessorEditor::addKnob (const juce::String& parameterId,
                                                                    const juce::String& caption, juce::Colour accent)
{
    // The caller stores the returned knob in its strip or member, which keeps it alive as a child.
    auto knob = std::make_unique<LabeledKnob> (model.getParameterState(), parameterId, caption, accent);
    addControl (*knob, parameterId);
    return knob;
}

void TalvenEQAudioProcessorEditor::addSwitch (
    juce::ToggleButton& button, juce::Colour accent, const juce::String& parameterId,
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment)
{
    button.setColour (juce::ToggleButton::tickColourId, accent);
    addControl (button, parameterId);
    // Replaces any earlier attachment in the given slot. The attachment keeps the button and the
    // parameter in sync both ways.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (model.getParameterState(),
                                                                                         parameterId, button);
}

void TalvenEQAudioProcessorEditor::addSectionLabel (juce::Label& label, const juce::String& text, juce::Colour colour,
                                                    float fontHeight, juce::Justification justification,
                                                    const juce::String& componentId)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (juce::Font (fontHeight, juce::Font::bold));
    addControl (label, componentId);
}

void TalvenEQAudioProcessorEditor::buildHeader()
{
    presetBox.setJustificationType (juce::Justification::centred);
    presetBox.setTextWhenNothingSelected (fromUtf8 (u8"—"));
    // Filled before onChange is set, and fillPresetBox sends no notification, so filling loads
    // nothing.
    refreshPresetList();
    presetBox.onChange = [this] { presetBoxChanged(); };
    // Picking the entry that is already selected goes through the same load, which reloads that
    // preset and discards edits.
    presetBox.onReselect = [this] { presetBoxChanged(); };
    addControl (presetBox, "presetBox");

    prevButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (+1); };
    initButton.onClick = [this] { loadInitialPreset(); };
    addControl (prevButton, "prev");
    addControl (nextButton, "next");
    addControl (initButton, "init");

    siteButton.setButtonText ("TALVEN");
    siteButton.setTooltip (
        fromUtf8 (u8"TALVEN のほかのプラグインを見る（公式サイトが開きます。無料版がそろっています）"));
    siteButton.onClick = [this] { openLink (juce::URL (links::makerSite)); };
    addControl (siteButton, "site");

    presetsButton.onClick = [this] {
        // Null only until buildPresetPanel runs at the end of the constructor.
        if (presetPanel != nullptr)
            presetPanel->showPanel();
    };
    addControl (presetsButton, "presets");
}

void TalvenEQAudioProcessorEditor::buildComparison()
{
    buttonA.onClick = [this] { chooseSlot (slotA); };
    buttonB.onClick = [this] { chooseSlot (slotB); };
    copyButton.onClick = [this] { copyToOtherSlot(); };
    buttonA.setTooltip (fromUtf8 (u8"A の設定に切り替える（2つの設定を聴き比べる）"));
    buttonB.setTooltip (fromUtf8 (u8"B の設定に切り替える（2つの設定を聴き比べる）"));
    copyButton.setTooltip (fromUtf8 (u8"いまの設定を反対側へ写す（反対側は上書きされます。UNDO で戻せます）"));
    addControl (buttonA, "A");
    addControl (buttonB, "B");
    addControl (copyButton, "copy");
    // Sets the initial button colours and records shownSlot for the tick.
    updateABButtons();
}

void TalvenEQAudioProcessorEditor::buildBandStrip (int bandNumber)
{
    constexpr const char* names[] { "LOW", "MID", "HIGH" };
    // Guards the names array against a change of numBands.
    static_assert (std::size (names) == numBands, "one section name per band");
    auto& strip = bandStrips[(size_t) (bandNumber - 1)];
    const auto accent = Palette::bandColour (bandNumber - 1);
    // Builds each parameter ID from the 1-based band number and a suffix.
    const auto id = [bandNumber] (const char* suffix) { return bandParameterId (bandNumber, suffix); };

    strip.freqKnob = addKnob (id (BandSuffix::frequency), "FREQ", accent);
    strip.gainKnob = addKnob (id (BandSuffix::gain), "GAIN", accent);
    strip.qKnob = addKnob (id (BandSuffix::q), "Q", accent);
    addSwitch (strip.enableButton, accent, id (BandSuffix::enable), strip.enableAttachment);
    addSectionLabel (strip.nameLabel, names[bandNumber - 1], accent, Palette::sectionFontHeight,
                     juce::Justification::centredLeft, "band" + juce::String (bandNumber) + "_name");
}

void TalvenEQAudioProcessorEditor::buildFilterStrip (FilterStrip& strip, juce::Colour accent,
                                                     ParamIndex::CutFilter parameters, const juce::String& caption)
{
    strip.freqKnob = addKnob (parameterId (parameters.frequency), "FREQ", accent);

    const auto& slopeId = parameterId (parameters.slope);
    // Item ids start at 1, because id 0 means nothing selected in a ComboBox.
    strip.slopeBox.addItemList (slopeChoices(), 1);
    strip.slopeBox.setJustificationType (juce::Justification::centred);
    addControl (strip.slopeBox, slopeId);
    strip.slopeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        model.getParameterState(), slopeId, strip.slopeBox);

    addSwitch (strip.enableButton, accent, parameterId (parameters.enable), strip.enableAttachment);
    // The component ID is the lower-cased caption, such as hpf_caption.
    addSectionLabel (strip.captionLabel, caption, accent, Palette::sectionFontHeight, juce::Justification::centredLeft,
                     caption.toLowerCase() + "_caption");
}

void TalvenEQAudioProcessorEditor::buildOutputSection()
{
    outputKnob = addKnob (parameterId (ParamIndex::outputGain), "GAIN", Palette::neutralAccent);
    addSectionLabel (outputLabel, "OUTPUT", Palette::caption, Palette::outputCaptionFontHeight,
                     juce::Justification::centred, "output_label");
}

void TalvenEQAudioProcessorEditor::buildPresetPanel()
{
    presetPanel = std::make_unique<PresetPanel> (model.getUserPresets());

    presetPanel->onPresetsChanged = [this] { refreshPresetList(); };
    // Each load is followed by updatePresetDisplay, so the box and the marked card change at once
    // instead of on the next tick.
    presetPanel->onFactoryPresetChosen = [this] (int index) {
        model.loadFactoryPreset (index);
        updatePresetDisplay();
    };
    presetPanel->onUserPresetChosen = [this] (const juce::String& name) {
        model.loadUserPreset (name);
        updatePresetDisplay();
    };
    presetPanel->onUserPresetSaved = [this] (const juce::String& name) {
        // The settings just saved are the live ones: the preset becomes current without loading it again.
        model.markUserPresetCurrent (name);
    };

    // On the editor, not the canvas: the browser covers the window at its own, unscaled size.
    addChildComponent (*presetPanel);
    // refreshPresetList in buildHeader ran while presetPanel was still null, so the panel is told
    // the current preset here.
    presetPanel->setCurrentPreset (model.getPresetSelection());
}

//==============================================================================
juce::ValueTree TalvenEQAudioProcessorEditor::getSettingsTree()
{
    // The parameter state's ValueTree, which holds the editor's settings.
    return model.getParameterState().state;
}

juce::Component* TalvenEQAudioProcessorEditor::getOverlayComponent()
{
    // The browser is the overlay that covers the window above the canvas.
    return presetPanel.get();
}

void TalvenEQAudioProcessorEditor::layoutCanvas()
{
    // Header controls in design pixels, left to right, all at headerY with headerHeight.
    const struct
    {
        juce::Component* control;
        int x, width;
    } header[] = {
        { &undoButton, 216, 52 }, { &redoButton, 272, 52 }, { &siteButton, 332, 72 },    { &prevButton, 414, 30 },
        { &presetBox, 450, 228 }, { &nextButton, 684, 30 }, { &presetsButton, 720, 28 }, { &getProButton, 756, 80 },
        { &buttonA, 870, 30 },    { &buttonB, 900, 30 },    { &copyButton, 936, 48 },    { &initButton, 996, 66 },
    };

    for (const auto& item : header)
        item.control->setBounds (item.x, headerY, item.width, headerHeight);

    graphArea = { 12, 58, 938, 362 };
    // The meter starts 8 pixels after the graph's right edge (12 + 938 = 950, meter at 958) and
    // ends at x 1068.
    meter->setBounds (graphArea.getX() + 946, graphArea.getY(), 110, graphArea.getHeight());
    graph->setBounds (graphArea);

    // The sections side by side: the high-pass, the bands in order, the low-pass and the output.
    hpfArea = { 12, sectionY, 128, sectionHeight };

    // Each band area starts where the one before it ends. With three bands, the bands span x 140
    // to 824, the low-pass 824 to 952 and the output 952 to 1068, ending level with the meter.
    for (size_t i = 0; i < bandAreas.size(); ++i)
        bandAreas[i] = { hpfArea.getRight() + (int) i * bandSectionWidth, sectionY, bandSectionWidth, sectionHeight };

    lpfArea = { bandAreas.back().getRight(), sectionY, 128, sectionHeight };
    outputArea = { lpfArea.getRight(), sectionY, 116, sectionHeight };

    for (size_t i = 0; i < bandStrips.size(); ++i)
        layoutBandStrip (bandStrips[i], bandAreas[i]);

    layoutFilterStrip (hpfStrip, hpfArea);
    layoutFilterStrip (lpfStrip, lpfArea);

    const auto output = sectionContent (outputArea);
    // The output label takes the top row, up to 22 high, and the knob takes the rest.
    const auto row = juce::jmin (output.getHeight(), sectionTopRow);
    outputLabel.setBounds (output.withHeight (row));
    outputKnob->setBounds (output.withTrimmedTop (row));

    repaint();
}

void TalvenEQAudioProcessorEditor::paintCanvas (juce::Graphics& g)
{
    g.fillAll (Palette::canvasBackground);

    g.setColour (Palette::text);
    g.setFont (juce::Font (Palette::titleFontHeight, juce::Font::bold));
    g.drawText (productTitle, titleArea, juce::Justification::centredLeft, true);

    // The panels are painted on the canvas behind the controls; each band takes its stripe colour
    // from its index.
    for (size_t i = 0; i < bandAreas.size(); ++i)
        drawPanel (g, bandAreas[i], Palette::bandColour ((int) i));

    drawPanel (g, hpfArea, Palette::highPassAccent);
    drawPanel (g, lpfArea, Palette::lowPassAccent);
    drawPanel (g, outputArea, juce::Colours::transparentBlack);
}

//==============================================================================
void TalvenEQAudioProcessorEditor::editorTimerTick()
{
    // Each check compares the model with what was last shown, so changes made outside the editor's
    // own handlers, such as an undo, are picked up on the next tick.
    if (model.getActiveSlot() != shownSlot)
        updateABButtons();

    if (const auto selection = model.getPresetSelection();
        selection.program != shownProgram || selection.user != shownUser)
        updatePresetDisplay();

    // After a copy, the buttons are recoloured on each of the 9 ticks as the flash fades; at 0 the
    // flash stops.
    if (abFlashTicks > 0)
    {
        --abFlashTicks;
        updateABButtons();
    }

    undoButton.setEnabled (model.canUndo());
    redoButton.setEnabled (model.canRedo());
}

bool TalvenEQAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    // Without Command the key is not handled and passes on.
    if (! modifiers.isCommandDown())
        return false;

    // Upper-cased so that z and Z both match.
    const auto keyCode = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

    // Command+Z undoes, and Command+Shift+Z or Command+Y redoes.
    if (keyCode == 'Z' && ! modifiers.isShiftDown())
        model.undo();
    else if (keyCode == 'Z' || keyCode == 'Y')
        model.redo();
    else
        return false;

    return true;
}

//==============================================================================
void TalvenEQAudioProcessorEditor::refreshPresetList()
{
    // Refilling clears the box's selection, so the current preset is shown again in the new items
    // right after.
    fillPresetBox (presetBox, model.getUserPresets().getPresetNames());
    shownProgram = -99;
    shownUser = {};
    updatePresetDisplay();
}

void TalvenEQAudioProcessorEditor::updatePresetDisplay()
{
    // Records what is shown, so that editorTimerTick redraws only when the model's selection
    // differs.
    const auto selection = model.getPresetSelection();
    shownProgram = selection.program;
    shownUser = selection.user;
    showPresetSelection (presetBox, selection);

    if (presetPanel != nullptr)
        presetPanel->setCurrentPreset (selection);
}

void TalvenEQAudioProcessorEditor::presetBoxChanged()
{
    // Runs for both a change and a reselect; the box's selected entry is loaded in either case.
    loadPresetBoxChoice (model, presetBox);
    updatePresetDisplay();
}

void TalvenEQAudioProcessorEditor::stepPreset (int delta)
{
    const auto n = presetBox.getNumItems();

    if (n == 0)
        return;

    const auto current = presetBox.getSelectedItemIndex();
    // Wraps at both ends. For example, with n = 10, current 9 and delta +1: (19 + 1) % 10 = 0.
    // With nothing selected the start counts as n, so delta -1 gives (10 - 1) % 10 = 9, the last
    // item.
    const auto target = ((current < 0 ? n : n + current) + delta) % n;
    // The synchronous notification runs onChange, which loads the preset, before this returns.
    presetBox.setSelectedId (presetBox.getItemId (target), juce::sendNotificationSync);
}

void TalvenEQAudioProcessorEditor::loadInitialPreset()
{
    // Factory preset 0 is "Default"; loading it is one undoable "Preset" step like any other.
    model.loadFactoryPreset (0);
    updatePresetDisplay();
}

void TalvenEQAudioProcessorEditor::chooseSlot (int slot)
{
    model.selectSlot (slot);

    // The preset display is refreshed too, because the other slot's settings can carry a different
    // preset selection.
    updateABButtons();
    updatePresetDisplay();
}

void TalvenEQAudioProcessorEditor::copyToOtherSlot()
{
    model.copyToOtherSlot();
    // Starts the 9-tick fade that editorTimerTick counts down.
    abFlashTicks = flashTicks;
    updateABButtons();
}

void TalvenEQAudioProcessorEditor::updateABButtons()
{
    const auto slot = model.getActiveSlot();
    // Remembered here, not only in the tick: after an A/B click the tick must still notice an undo back
    // to the slot it saw last.
    shownSlot = slot;
    // After a copy, abFlashTicks from 9 down to 1 gives blends of 0.8 down to about 0.09 toward
    // liveSlot. At 0 the idle colour is plain panel.
    const auto idle =
        abFlashTicks == 0
            ? Palette::panel
            : Palette::panel.interpolatedWith (liveSlot, (float) abFlashTicks * flashStrength / (float) flashTicks);

    // The active slot's button is lit, and the other shows the idle colour, which flashes after a
    // copy.
    buttonA.setColour (juce::TextButton::buttonColourId, slot == slotA ? liveSlot : idle);
    buttonB.setColour (juce::TextButton::buttonColourId, slot == slotA ? idle : liveSlot);
    // The copy button names the direction from the active slot to the other one.
    copyButton.setButtonText (slot == slotA ? "A>B" : "B>A");
}
} // namespace talven
