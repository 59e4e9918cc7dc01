/*
 * Paints the knob look-and-feel, labels and toggles into images on an opaque backdrop and samples
 * single pixels, and checks the palette's band colours, the caption font fitting and the
 * `LabeledKnob` layout, attachment and mouse gestures. Pixel checks go through `pixelIs`, with an
 * optional tolerance where antialiasing or gradients blend colours. Components pointed at a test's
 * look-and-feel are detached before it goes out of scope. Tests that build a `LabeledKnob` need a
 * processor, and so a scoped user data folder.
 */
#include "editor/EditorTestSupport.h"
#include "editor/LabeledKnob.h"
#include "editor/Palette.h"
#include "editor/TalvenKnobLookAndFeel.h"

#include "plugin/TalvenEQAudioProcessor.h"
#include "support/ScopedUserDataFolder.h"

namespace talven
{
namespace
{
using talven::Palette;
using talven::test::paintToImage;
using talven::test::pixelIs;

// Opaque black, so any pixel still equal to it was left untouched by the drawing under test.
const juce::Colour backdrop { 0xff000000 };
// Set on the controls as their fill or tick colour, so accent pixels can be told apart from track,
// text and backdrop.
const juce::Colour accent = Palette::lowPassAccent;

/** Paints a component that draws through the look-and-feel on a black backdrop. */
juce::Image paintOnBackdrop (juce::Component& component, int width, int height)
{
    // The image starts cleared to transparent, then the backdrop fill makes every pixel opaque
    // before the component draws over it.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    // The true argument makes painting ignore the component's own alpha level.
    component.paintEntireComponent (g, true);
    return image;
}

// One look-and-feel per test; components that use it are set back to nullptr before the test ends,
// so none points at it once it is destroyed.
struct LookAndFeelTest : ::testing::Test
{
    TalvenKnobLookAndFeel lookAndFeel;
};

// `findColour` on the look-and-feel itself returns what its colour scheme set, without any
// component involved.
TEST_F (LookAndFeelTest, SetsTheSixSchemeColours)
{
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxTextColourId), Palette::text);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxOutlineColourId), Palette::valueBoxOutline);
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::backgroundColourId), Palette::comboFill);
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::textColourId), Palette::text);
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::outlineColourId), Palette::comboOutline);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), Palette::menu);
}

// The band accents' designed values, spelled out once; every other test compares with the palette.
TEST (PaletteTest, BandColoursByIndexWithNeutralOutsideTheBands)
{
    const juce::uint32 expected[] { 0xff8b7bf0, 0xff4a90e2, 0xff4fbf6b };
    // Ties the table's length to `numBands`, so a change in the band count fails to compile until
    // these values are updated.
    static_assert (std::size (expected) == talven::numBands);

    for (int i = 0; i < talven::numBands; ++i)
        EXPECT_EQ (Palette::bandColour (i).getARGB(), expected[i]) << "index " << i;

    // Below the range, one past the end and a larger index all fall back to the neutral accent.
    for (const auto outside : { -1, talven::numBands, 8 })
        EXPECT_EQ (Palette::bandColour (outside), Palette::neutralAccent) << "index " << outside;
}

TEST_F (LookAndFeelTest, ToggleShowsPowerSymbolInAccentWhenOnAndGreyWhenOff)
{
    // The text "ON" must never appear: the centre and corner checks below expect backdrop there.
    juce::ToggleButton button ("ON");
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::ToggleButton::tickColourId, accent);
    button.setBounds (0, 0, 24, 22);

    // s = 22, d = 19, t = 1.98: the stem covers column 11 from y 2.3 to 9.9; the ring passes (11..12, 18.5).
    for (const auto on : { true, false })
    {
        button.setToggleState (on, juce::dontSendNotification);
        const auto image = paintOnBackdrop (button, 24, 22);
        // Only the colour changes with the state; the same pixels are checked in both passes.
        const auto expected = on ? accent : Palette::switchOff;

        EXPECT_TRUE (pixelIs (image, 11, 6, expected, 8)) << "stem (99 % coverage), on = " << on;
        EXPECT_TRUE (pixelIs (image, 11, 18, expected)) << "ring, on = " << on;
        // The gap at twelve o'clock beside the stem, the centre and the corners stay empty: no text, no tick box.
        EXPECT_TRUE (pixelIs (image, 8, 3, backdrop)) << "gap, on = " << on;
        EXPECT_TRUE (pixelIs (image, 12, 13, backdrop)) << "centre, on = " << on;
        EXPECT_TRUE (pixelIs (image, 0, 0, backdrop)) << "corner, on = " << on;
        EXPECT_TRUE (pixelIs (image, 23, 21, backdrop)) << "corner, on = " << on;
    }

    // Detached before the fixture's look-and-feel is destroyed.
    button.setLookAndFeel (nullptr);
}

// A coordinate of x = -1 marks a pixel that the case does not check.
struct RotaryCase
{
    float position;
    juce::Point<int> accentPixel, trackPixel, pointerPixel;
};

TEST_F (LookAndFeelTest, RotaryKnobDrawsTrackValueArcBodyAndPointer)
{
    juce::Slider slider;
    slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    // The expected pointer pixels follow angle = start + position × (end − start), measured
    // clockwise from twelve o'clock. Position 0.5 gives 2π, straight up, hence (49, 20). Position
    // 0 gives 1.2π (216°), so at radius 25 the pointer lies near (35, 70). The 72° gap between
    // 2.8π and 1.2π is centred straight down.
    const auto start = juce::MathConstants<float>::pi * 1.2f;
    const auto end = juce::MathConstants<float>::pi * 2.8f;

    // A 100 x 100 area: centre (50, 50), arc radius 45 (stroke 43.5 … 46.5), body radius 41.
    const RotaryCase cases[] {
        { 0.5f, { 5, 50 }, { 94, 50 }, { 49, 20 } }, // value arc over the left half, pointer straight up
        { 0.0f, { -1, -1 }, { 5, 50 }, { 35, 70 } }, // no value arc; pointer to the lower left
        { 1.0f, { 94, 50 }, { -1, -1 }, { 64, 70 } }, // value arc over the whole track; pointer lower right
    };

    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        {
            juce::Graphics g (image);
            g.fillAll (backdrop);
            lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, c.position, start, end, slider);
        }

        // For position 0 there is no value arc to sample.
        if (c.accentPixel.x >= 0)
        {
            EXPECT_TRUE (pixelIs (image, c.accentPixel.x, c.accentPixel.y, accent)) << "position " << c.position;
        }

        // For position 1 the value arc covers the whole track, so no track-coloured pixel is left.
        if (c.trackPixel.x >= 0)
        {
            EXPECT_TRUE (pixelIs (image, c.trackPixel.x, c.trackPixel.y, Palette::knobTrack))
                << "position " << c.position;
        }

        EXPECT_TRUE (pixelIs (image, c.pointerPixel.x, c.pointerPixel.y, Palette::text)) << "position " << c.position;
        // Between the arc and the body (radius 42.5 … 43.5) the backdrop shows; below the centre is the gap.
        EXPECT_TRUE (pixelIs (image, 50, 7, backdrop)) << "position " << c.position;
        EXPECT_TRUE (pixelIs (image, 50, 97, backdrop)) << "position " << c.position;

        if (c.position == 0.0f)
        {
            // The start of the track stays track-coloured: an empty value arc leaves no dot there.
            EXPECT_TRUE (pixelIs (image, 23, 85, Palette::knobTrack));
        }
    }
}

TEST_F (LookAndFeelTest, KnobBodyIsAVerticalGradientWithRim)
{
    juce::Slider slider;
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g (image);
        g.fillAll (backdrop);
        // Position 0 turns the pointer away from the sampled column.
        lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, 0.0f, juce::MathConstants<float>::pi * 1.2f,
                                      juce::MathConstants<float>::pi * 2.8f, slider);
    }

    // Each expected colour is the gradient at the pixel's centre. Row 12 samples y 12.5, which is
    // 3.5 px into the 82 px body, giving fraction 3.5 / 82. The tolerance of 4 absorbs rounding.
    const auto top = Palette::knobBodyTop;
    const auto bottom = Palette::knobBodyBottom;
    // Body from y 9 to 91: near its top and bottom, the gradient's end colours.
    EXPECT_TRUE (pixelIs (image, 50, 12, top.interpolatedWith (bottom, 3.5f / 82.0f), 4));
    // Row 87 samples y 87.5, which is 78.5 px below the body's top at 9.
    EXPECT_TRUE (pixelIs (image, 50, 87, top.interpolatedWith (bottom, 78.5f / 82.0f), 4));
    // The centre row's pixel centre is 41.5 / 82 ≈ 0.506 down the body; the tolerance covers the
    // difference from 0.5.
    EXPECT_TRUE (pixelIs (image, 50, 50, top.interpolatedWith (bottom, 0.5f), 4));
    // The rim lightens the body's edge.
    EXPECT_GT (image.getPixelAt (50, 9).getBrightness(), image.getPixelAt (50, 12).getBrightness());
}

TEST (LabelFontFitTest, ShrinksInHalfPixelStepsAndStopsAtTheFirstHeightAtOrBelowNine)
{
    const juce::Font font (15.0f);
    const juce::String text ("12.0 kHz");
    const auto fullWidth = TalvenKnobLookAndFeel::textWidth (font, text);

    // Text that already fits keeps its height.
    EXPECT_EQ (TalvenKnobLookAndFeel::fitFontToWidth (font, text, fullWidth).getHeight(), 15.0f);
    // Width 1 never fits: 15 shrinks by half pixels (15, 14.5, …) and stops at exactly 9.
    EXPECT_EQ (TalvenKnobLookAndFeel::fitFontToWidth (font, text, 1.0f).getHeight(), 9.0f);
    // 9.3 takes one step to 8.8, the first height at or below nine.
    EXPECT_FLOAT_EQ (TalvenKnobLookAndFeel::fitFontToWidth (juce::Font (9.3f), text, 1.0f).getHeight(), 8.8f);
    // A font already at or below nine is returned unshrunk.
    EXPECT_EQ (TalvenKnobLookAndFeel::fitFontToWidth (juce::Font (8.0f), text, 1.0f).getHeight(), 8.0f);
    // Empty text and a width of zero both leave the font as it is, unlike the width of 1 above.
    EXPECT_EQ (TalvenKnobLookAndFeel::fitFontToWidth (font, {}, 1.0f).getHeight(), 15.0f);
    EXPECT_EQ (TalvenKnobLookAndFeel::fitFontToWidth (font, text, 0.0f).getHeight(), 15.0f);

    // A width between the full one and the floor stops at the largest half-pixel step that fits.
    const auto fitted = TalvenKnobLookAndFeel::fitFontToWidth (font, text, fullWidth * 0.8f);
    // The next three checks pin the result to the largest half-pixel multiple that fits. It is a
    // multiple of 0.5, its width fits, and half a pixel more would not.
    EXPECT_LT (fitted.getHeight(), 15.0f);
    EXPECT_GT (fitted.getHeight(), 9.0f);
    EXPECT_EQ (std::fmod (fitted.getHeight(), 0.5f), 0.0f);
    EXPECT_LE (TalvenKnobLookAndFeel::textWidth (fitted, text), fullWidth * 0.8f);
    EXPECT_GT (TalvenKnobLookAndFeel::textWidth (fitted.withHeight (fitted.getHeight() + 0.5f), text),
               fullWidth * 0.8f);
}

// The text is pure red, the outline pure green and the background's red channel only 0x10, so the
// red channel isolates the glyphs.
struct LabelTest : LookAndFeelTest
{
    juce::Label label;

    LabelTest()
    {
        label.setLookAndFeel (&lookAndFeel);
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff102030));
        label.setColour (juce::Label::textColourId, juce::Colour (0xffff0000));
        label.setColour (juce::Label::outlineColourId, juce::Colour (0xff00ff00));
        // No border, so the text gets the whole box and the outline lies on the outermost pixel
        // ring.
        label.setBorderSize ({});
        label.setFont (juce::Font (14.0f));
        label.setJustificationType (juce::Justification::centred);
        label.setBounds (0, 0, 62, 15);
    }

    // The derived destructor runs before the base's look-and-feel is destroyed, so the label is
    // detached in time.
    ~LabelTest() override { label.setLookAndFeel (nullptr); }

    /** The brightest red any pixel inside the outline reaches: the text's colour where a glyph is solid. */
    int strongestRed (const juce::Image& image) const
    {
        // The outer ring is skipped because the outline lies there.
        int red = 0;
        for (int y = 1; y < image.getHeight() - 1; ++y)
            for (int x = 1; x < image.getWidth() - 1; ++x)
                red = juce::jmax (red, (int) image.getPixelAt (x, y).getRed());
        return red;
    }
};

TEST_F (LabelTest, DrawsBackgroundTextAndOutlineAtHalfAlphaWhenDisabled)
{
    label.setText ("HH", juce::dontSendNotification);
    label.setFont (juce::Font (30.0f, juce::Font::bold));
    label.setBounds (0, 0, 100, 40);

    for (const auto enabled : { true, false })
    {
        label.setEnabled (enabled);
        const auto image = paintToImage (label);
        const auto alpha = enabled ? 1.0f : 0.5f;
        const auto background = juce::Colour (0xff102030);

        // The corner pixel is the outline's green at the state's alpha, laid over the background:
        // opaque green when enabled, a half blend when disabled.
        EXPECT_TRUE (pixelIs (image, 0, 0, background.overlaidWith (juce::Colour (0xff00ff00).withAlpha (alpha))));
        // Left of the text and inside the outline, the background stays at full strength in both
        // states.
        EXPECT_TRUE (pixelIs (image, 2, 7, background)) << "enabled = " << enabled;
        // Solid glyph pixels blend red 0xff over the background's 0x10. Enabled that gives 255;
        // disabled it gives 16 + 239 × 0.5 ≈ 135, within 12.
        EXPECT_NEAR (strongestRed (image), (int) (0x10 + (0xff - 0x10) * alpha), 12) << "enabled = " << enabled;
    }
}

TEST_F (LabelTest, TooWideTextIsShrunkToTheFloorAndClippedWithoutEllipsis)
{
    // A transparent outline lets the corner check below see the background.
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.setText ("1234567890123456789012345", juce::dontSendNotification);
    const auto image = paintToImage (label);

    // At 9 px the text is still wider than the box: full-height digits run to its right edge, where an
    // ellipsis would leave only dots on the baseline.
    int lastTallColumn = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < 7; ++y)
            if (image.getPixelAt (x, y).getRed() > 0x60)
                lastTallColumn = x;

    // The label is 62 px wide, so a tall glyph column at 52 or beyond shows digits reaching its
    // right part. Only rows 0 to 6 are scanned, so ellipsis dots on the baseline would not count.
    EXPECT_GE (lastTallColumn, 52);
    EXPECT_TRUE (pixelIs (image, 0, 0, juce::Colour (0xff102030)));
}

//==============================================================================
struct KnobLayoutCase
{
    // Expected bounds of the caption and slider for one knob size.
    int width, height;
    juce::Rectangle<int> label, slider;
};

struct LabeledKnobTest : ::testing::Test
{
    talven::test::ScopedUserDataFolder userData; // the processor reads the per-user preset file
    TalvenEQAudioProcessor processor;
};

TEST_F (LabeledKnobTest, LaysOutCaptionAboveSliderCentredVertically)
{
    // At 70 × 110 the stack is 13 + 85 = 98 tall, and in the cases that fit the slider's height is
    // the width plus 15. The stack therefore starts (110 − 98) / 2 = 6 down. When the width asks
    // for more than the height, as at 100 × 110, the caption sits at the top and the slider takes
    // the remaining 97. At 30 × 10 the caption is cut to 10 and the slider to 0.
    const KnobLayoutCase cases[] {
        { 70, 110, { 0, 6, 70, 13 }, { 0, 19, 70, 85 } },    { 112, 86, { 0, 0, 112, 13 }, { 0, 13, 112, 73 } },
        { 100, 110, { 0, 0, 100, 13 }, { 0, 13, 100, 97 } }, { 60, 40, { 0, 0, 60, 13 }, { 0, 13, 60, 27 } },
        { 72, 110, { 0, 5, 72, 13 }, { 0, 18, 72, 87 } },    { 30, 10, { 0, 0, 30, 10 }, { 0, 10, 30, 0 } },
    };

    // One knob is resized through every case, so its layout must depend only on the current size.
    LabeledKnob knob (processor.getParameterState(), "band1_freq", "FREQ", accent);

    for (const auto& c : cases)
    {
        knob.setSize (c.width, c.height);
        EXPECT_EQ (knob.getCaptionLabel().getBounds(), c.label) << c.width << " x " << c.height;
        EXPECT_EQ (knob.getSlider().getBounds(), c.slider) << c.width << " x " << c.height;
    }
}

TEST_F (LabeledKnobTest, BuildsAnEditableRotaryKnobAttachedToItsParameter)
{
    LabeledKnob knob (processor.getParameterState(), "band2_freq", "FREQ", accent);
    auto& slider = knob.getSlider();
    auto& caption = knob.getCaptionLabel();

    EXPECT_TRUE (knob.isAttached());
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    // The value box is 62 × 15, the same size the label tests paint.
    EXPECT_EQ (slider.getTextBoxWidth(), 62);
    EXPECT_EQ (slider.getTextBoxHeight(), 15);
    EXPECT_TRUE (slider.isTextBoxEditable());
    EXPECT_EQ (slider.findColour (juce::Slider::rotarySliderFillColourId), accent);
    EXPECT_EQ (caption.getText(), "FREQ");
    EXPECT_EQ (caption.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (caption.findColour (juce::Label::textColourId), Palette::caption);
    EXPECT_EQ (caption.getFont().getHeight(), Palette::knobCaptionFontHeight);
    EXPECT_FALSE (caption.getFont().isBold());

    // The value box shows the parameter's own text; typing a value sets the parameter.
    auto* parameter = processor.getParameterState().getParameter ("band2_freq");
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), parameter->getCurrentValueAsText());
    // Synchronous notification makes the attachment set the parameter before the next line reads
    // it.
    slider.setValue (2500.0, juce::sendNotificationSync);
    // The 1 Hz tolerance allows for the round trip through the normalised value.
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 2500.0f, 1.0f);
}

TEST_F (LabeledKnobTest, ValueBoxTakesTheLookAndFeelOfTheParentItJoinsLater)
{
    TalvenKnobLookAndFeel lookAndFeel;
    juce::Component editor;
    editor.setLookAndFeel (&lookAndFeel);
    {
        LabeledKnob knob (processor.getParameterState(), "band1_freq", "FREQ", accent);
        editor.addAndMakeVisible (knob);
        knob.setBounds (0, 0, 70, 110);

        // The box is the slider's only Label child: drawn without an outline, in white.
        juce::Label* valueBox = nullptr;
        for (auto* child : knob.getSlider().getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                valueBox = label;

        ASSERT_NE (valueBox, nullptr);
        EXPECT_EQ (valueBox->findColour (juce::Label::outlineColourId), Palette::valueBoxOutline);
        EXPECT_EQ (valueBox->findColour (juce::Label::textColourId), Palette::text);
    }
    editor.setLookAndFeel (nullptr);
}

TEST_F (LabeledKnobTest, UnknownParameterLeavesTheKnobUnattached)
{
    // An unknown id leaves the slider free-standing; it still takes and keeps values.
    LabeledKnob knob (processor.getParameterState(), "no_such_parameter", "X", accent);
    EXPECT_FALSE (knob.isAttached());
    knob.getSlider().setValue (0.7, juce::sendNotificationSync);
    EXPECT_EQ (knob.getSlider().getValue(), 0.7);
}

TEST_F (LabeledKnobTest, DraggingSendsOneGestureAndDoubleClickResets)
{
    LabeledKnob knob (processor.getParameterState(), "band1_gain", "GAIN", accent);
    knob.setSize (70, 110);
    auto& slider = knob.getSlider();
    auto* parameter = processor.getParameterState().getParameter ("band1_gain");
    const auto defaultValue = parameter->getDefaultValue();
    // The events recorded for band1_gain carry true for a gesture's start and false for its end,
    // as checked below.
    talven::test::GestureRecorder gestures (processor.getParameterState(), { "band1_gain" });

    const juce::Point<float> start (35.0f, 40.0f);
    // The 2000 px drag upward is far beyond the travel needed for the range, so the value clamps
    // at normalised 1.
    slider.mouseDown (talven::test::mouseEvent (slider, start, juce::ModifierKeys::leftButtonModifier, 1, start));
    slider.mouseDrag (talven::test::mouseEvent (slider, start.translated (0.0f, -2000.0f),
                                                juce::ModifierKeys::leftButtonModifier, 1, start, true));
    slider.mouseUp (
        talven::test::mouseEvent (slider, start.translated (0.0f, -2000.0f), juce::ModifierKeys(), 1, start, true));

    // Dragging far up stops at the top of the range.
    EXPECT_EQ (parameter->getValue(), 1.0f);
    // Exactly one start and one end, with no extra pair during the drag.
    ASSERT_EQ (gestures.events.size(), 2u);
    EXPECT_TRUE (gestures.events[0].second);
    EXPECT_FALSE (gestures.events[1].second);

    // A click count of 2 makes this a double-click, which returns the parameter to its default.
    slider.mouseDoubleClick (
        talven::test::mouseEvent (slider, start, juce::ModifierKeys::leftButtonModifier, 2, start));
    EXPECT_FLOAT_EQ (parameter->getValue(), defaultValue);
}
} // namespace
} // namespace talven
