#pragma once

#include "core/ParameterLayout.h"
#include "update/TalvenUpdateDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace talven
{
/** Every colour of the editor's own drawing (ARGB), the heights of its fonts and the padding of its texts.
    A colour that several parts share is one entry, named for what it is; the parts' own colours follow in
    groups.

    The update notice lives below the editor, so it is handed its colours (updateDialog) by its owner. */
struct Palette
{
    Palette() = delete;

    // Shared by the whole editor.
    static inline const juce::Colour canvasBackground { 0xff0c0f16 };
    static inline const juce::Colour panel { 0xff161b26 };
    static inline const juce::Colour text { 0xffffffff }; ///< also the knob pointer and the response curve
    static inline const juce::Colour softWhite { 0xd9ffffff }; ///< white at 85 %: grid icon, peak lines, add-card text
    static inline const juce::Colour caption { 0xff7f8a9c };
    static inline const juce::Colour neutralAccent { 0xff9aa6b8 }; ///< also the factory preset cards' accent
    static inline const juce::Colour linkBlue { 0xff5aa0ff };
    static inline const juce::Colour alert { 0xffe0565f }; ///< meter overload, preset deletion, "Not saved"
    static inline const juce::Colour frame { 0xff2f3742 }; ///< outline of the graph and the preset browser
    static inline const juce::Colour outsideCanvas { 0xff000000 }; ///< window pixels the scaled canvas leaves

    // Look-and-feel: combo boxes, menus, value boxes, knobs and switches.
    static inline const juce::Colour comboFill { 0xff2a2e36 };
    static inline const juce::Colour comboOutline { 0xff3a3f49 }; ///< also the meter's scale ticks
    static inline const juce::Colour menu { 0xff23262d };
    static inline const juce::Colour valueBoxOutline { 0x00000000 };
    static inline const juce::Colour knobTrack { 0xff31363f };
    static inline const juce::Colour knobBodyTop { 0xff3c424c };
    static inline const juce::Colour knobBodyBottom { 0xff23272e };
    static inline const juce::Colour knobRim { 0x30ffffff };
    static inline const juce::Colour switchOff { 0xff5a626e };

    // Header: the preset browser's button.
    static inline const juce::Colour gridButton { 0xff222a37 };
    static inline const juce::Colour gridButtonOver { 0xff2a3140 };

    // Section accents: one per band (band 1 first), the two cut filters.
    static inline const std::array<juce::Colour, numBands> bandColours { juce::Colour (0xff8b7bf0),
                                                                         juce::Colour (0xff4a90e2),
                                                                         juce::Colour (0xff4fbf6b) };
    static inline const juce::Colour highPassAccent { 0xff8b7bf0 };
    static inline const juce::Colour lowPassAccent { 0xffe9608e };

    /** The accent of a band by index (band 1 is index 0); an index outside the bands gives the neutral accent. */
    static juce::Colour bandColour (int index)
    {
        return juce::isPositiveAndBelow (index, numBands) ? bandColours[(size_t) index] : neutralAccent;
    }

    // Response graph.
    static inline const juce::Colour graphBackground { 0xff10141d };
    static inline const juce::Colour frequencyGrid { 0xff2b313b };
    static inline const juce::Colour zeroDbLine { 0xff49525f };
    static inline const juce::Colour levelGrid { 0xff262c34 };
    static inline const juce::Colour analyserFill { 0x24cdd6e4 };
    static inline const juce::Colour analyserLine { 0x8ce4ebf5 };

    // Band handles on the graph.
    static inline const juce::Colour handleShadow { 0x59000000 };
    static inline const juce::Colour handleRing { 0xe5ffffff };
    static inline const juce::Colour handleRingOff { 0x66ffffff };
    static inline const juce::Colour handleNumberOff { 0x80ffffff };

    // Level meter.
    static inline const juce::Colour meterBar { 0xff14161a };
    static inline const juce::Colour meterGreen { 0xff57b86a };
    static inline const juce::Colour meterAmber { 0xffd8b13a };

    // Preset browser and its cards.
    static inline const juce::Colour presetScrim { 0x9e000000 };
    static inline const juce::Colour presetBrowserCard { 0xff141a24 };
    static inline const juce::Colour presetSeparator { 0xff232c38 };
    static inline const juce::Colour presetNamingCover { 0xf0141a24 };
    static inline const juce::Colour categoryButton { 0xff1b2330 };
    static inline const juce::Colour categoryButtonOn { 0xff2c3646 };
    static inline const juce::Colour nameField { 0xff0f141c };
    static inline const juce::Colour nameFieldFocused { 0xff4a90e2 };
    static inline const juce::Colour presetCard { 0xff232a38 };
    static inline const juce::Colour addCard { 0xff1c2431 };
    static inline const juce::Colour userCardAccent { 0xff8fa0b8 };
    static inline const juce::Colour currentPresetOutline = bandColours[0]; ///< marks the current preset's card
    static inline const juce::Colour deleteCross { 0x8cffffff };

    // The update notice, drawn over the whole window.
    static inline const TalvenUpdateDialog::Colours updateDialog {
        juce::Colour (0xb0000000), // dim
        juce::Colour (0x99000000), // shadow
        juce::Colour (0xff1b2130), // card
        juce::Colour (0xff3a4658), // outline
        juce::Colour (0xff141926), // notesBackground
        juce::Colour (0xffe6ebf2), // text
        caption, // secondaryText
        linkBlue, // updateButton
        juce::Colour (0xff2a3244), // otherButton
        text // buttonText
    };

    // Font heights in design pixels.
    static constexpr float titleFontHeight = 22.0f;
    static constexpr float sectionFontHeight = 13.0f;
    static constexpr float outputCaptionFontHeight = 12.0f;
    static constexpr float knobCaptionFontHeight = 11.0f;

    /** Design pixels between a text or control and the edge of the panel or box it sits in: the knob
        sections' controls, the tooltips' text. */
    static constexpr int textPadding = 8;
};
} // namespace talven
