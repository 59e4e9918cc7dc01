/*
 * Checks the level meter against a fake source whose four amplitudes are set directly, with tick()
 * called by hand in place of the meter's timer. Layout is tested as numbers from the static
 * computeLayout; painted images are then probed with pixelIs at rows and columns derived from that
 * layout. Level and peak, read in dB after each tick, pin the ballistics, and the readout, the
 * timer's start and the regions a tick repaints come last.
 */
#include "editor/EditorTestSupport.h"
#include "editor/LevelMeter.h"
#include "editor/Palette.h"

#include "support/MessagePump.h"

namespace talven
{
namespace
{
using talven::Palette;
using talven::test::paintToImage;
using talven::test::pixelIs;

// getLevel adds 2 for output and clamps the channel to 0 or 1, so getLevel (true, 1) reads index 3
// and channel 5 reads the right channel.
struct FakeMeterSource : MeterSource
{
    std::array<float, 4> amplitudes {}; // input left, input right, output left, output right

    float getLevel (bool isOutput, int channel) const override
    {
        return amplitudes[(size_t) ((isOutput ? 2 : 0) + juce::jlimit (0, 1, channel))];
    }

    void setAll (float amplitude) { amplitudes.fill (amplitude); }
};

struct LevelMeterTest : ::testing::Test
{
    FakeMeterSource source;
    // source is declared first, so it is built before the meter that polls it and destroyed after
    // it.
    LevelMeter meter { source };
    // Same layout as the size set in the constructor: top 22, height 316, so rowAt (6 / 54) is 22
    // + 316 × 6 / 54 ≈ 57.1.
    const juce::Rectangle<float> meterArea = LevelMeter::computeLayout (110.0f, 362.0f).meterArea;

    LevelMeterTest() { meter.setSize (110, 362); }

    /** The row of a level on the bars, as a proportion of the meter area's height from its top. */
    float rowAt (float proportionFromTop) const { return meterArea.getY() + meterArea.getHeight() * proportionFromTop; }

    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
            meter.tick();
    }
};

TEST_F (LevelMeterTest, LaysOutTitleReadoutScaleAndFourBars)
{
    const auto layout = LevelMeter::computeLayout (110.0f, 362.0f);

    // For 110 × 362: 6-pixel margins leave 98 wide, split as scale 24 plus IN and OUT 37 each;
    // each column holds two 15.5-wide bars with 2 pixels before, between and after (2 + 15.5 + 2 +
    // 15.5 + 2 = 37); the readout row takes the 18 below the bars, to 356.
    EXPECT_EQ (layout.meterArea, juce::Rectangle<float> (6.0f, 22.0f, 98.0f, 316.0f));
    EXPECT_EQ (layout.readoutRow, juce::Rectangle<float> (6.0f, 338.0f, 98.0f, 18.0f));
    EXPECT_EQ (layout.scaleColumn, juce::Rectangle<float> (6.0f, 22.0f, 24.0f, 316.0f));
    EXPECT_EQ (layout.inColumn, juce::Rectangle<float> (30.0f, 22.0f, 37.0f, 316.0f));
    EXPECT_EQ (layout.outColumn, juce::Rectangle<float> (67.0f, 22.0f, 37.0f, 316.0f));
    EXPECT_EQ (layout.bars[LevelMeter::inputLeft], juce::Rectangle<float> (32.0f, 22.0f, 15.5f, 316.0f));
    EXPECT_EQ (layout.bars[LevelMeter::inputRight], juce::Rectangle<float> (49.5f, 22.0f, 15.5f, 316.0f));
    EXPECT_EQ (layout.bars[LevelMeter::outputLeft], juce::Rectangle<float> (69.0f, 22.0f, 15.5f, 316.0f));
    EXPECT_EQ (layout.bars[LevelMeter::outputRight], juce::Rectangle<float> (86.5f, 22.0f, 15.5f, 316.0f));

    // Too small for its margins: every size stays at or above zero.
    const auto tiny = LevelMeter::computeLayout (8.0f, 20.0f);
    // 8 wide minus two 6-pixel margins would be −4; the size clamps to zero.
    EXPECT_EQ (tiny.content.getWidth(), 0.0f);
    EXPECT_EQ (tiny.meterArea.getHeight(), 0.0f);
    for (const auto& bar : tiny.bars)
        EXPECT_GE (bar.getWidth(), 0.0f);
}

struct FillCase
{
    float amplitude;
    float proportionFromTop; // where the fill starts, or -1 for an empty bar
};

TEST_F (LevelMeterTest, BarsFillFromTheBottomOnTheSixToMinusFortyEightScale)
{
    // The scale spans 54 dB, so a level L starts its fill (6 − L) / 54 of the height below the
    // top; 0.0630957 is the gain of −24 dB, giving 30 / 54.
    const FillCase cases[] {
        { 1.0f, 6.0f / 54.0f }, // 0 dBFS: 6/54 of the height below the top
        { 2.0f, 0.0f }, // +6 dBFS: full
        { 0.0630957f, 30.0f / 54.0f }, // −24 dBFS
        { 0.00398107f, -1.0f }, // −48 dBFS: silence
    };

    for (const auto& c : cases)
    {
        // A fresh source and meter per case, so no falling level or held peak carries over; one
        // tick suffices because a level rises at once.
        FakeMeterSource caseSource;
        caseSource.setAll (c.amplitude);
        LevelMeter caseMeter (caseSource);
        caseMeter.setSize (110, 362);
        caseMeter.tick();
        const auto image = paintToImage (caseMeter);

        const auto top = (int) meterArea.getY();
        const auto bottom = (int) meterArea.getBottom();

        // x 39 lies inside the IN left bar (32 to 47.5), x 93 inside the OUT right bar (86.5 to
        // 102).
        for (const auto x : { 39, 93 }) // the IN left and OUT right bars
        {
            if (c.proportionFromTop < 0.0f)
            {
                for (int y = top; y < bottom; ++y)
                    ASSERT_TRUE (pixelIs (image, x, y, Palette::meterBar)) << "amplitude " << c.amplitude;
                continue;
            }

            // expectedTopY rounded up is the first filled row, checked two rows lower for fill;
            // rounded down it is the peak line's row.
            const auto expectedTopY = rowAt (c.proportionFromTop);
            const auto fillTop = (int) std::ceil (expectedTopY);
            EXPECT_FALSE (pixelIs (image, x, fillTop + 2, Palette::meterBar)) << "amplitude " << c.amplitude;
            EXPECT_TRUE (pixelIs (image, x, bottom - 2, Palette::meterGreen, 4)) << "green at the bottom";

            // Three rows above the fill must still be empty, unless the fill starts within two
            // rows of the top, as at +6 dB, where the top row shows red.
            if (fillTop > top + 2)
            {
                EXPECT_TRUE (pixelIs (image, x, fillTop - 3, Palette::meterBar)) << "amplitude " << c.amplitude;
            }
            else
            {
                EXPECT_TRUE (pixelIs (image, x, top + 1, Palette::alert, 8)) << "red at the top, under the peak line";
            }

            // The peak line sits on the level's row.
            EXPECT_TRUE (pixelIs (image, x, (int) std::floor (expectedTopY), Palette::softWhite.withAlpha (1.0f), 40))
                << "amplitude " << c.amplitude;
        }
    }
}

TEST_F (LevelMeterTest, PaintsPanelAndScaleTicksOnlyBesideTheOutBars)
{
    const auto image = paintToImage (meter);
    // The 0 dB row, floor (57.1) = 57, carries a scale tick.
    const auto zeroDbRow = (int) std::floor (rowAt (6.0f / 54.0f));

    // x 3 lies in the 6-pixel margin, so only the panel shows.
    EXPECT_TRUE (pixelIs (image, 3, 200, Palette::panel));
    EXPECT_TRUE (pixelIs (image, 85, zeroDbRow, Palette::comboOutline)); // gap between the OUT bars
    EXPECT_TRUE (pixelIs (image, 68, zeroDbRow, Palette::comboOutline)); // the OUT column's left margin
    // x 48 lies between the IN bars (47.5 to 49.5), where no tick is drawn.
    EXPECT_TRUE (pixelIs (image, 48, zeroDbRow, Palette::panel)); // gap between the IN bars: no tick
    EXPECT_TRUE (pixelIs (image, 93, zeroDbRow, Palette::meterBar)); // covered by the bar
}

TEST_F (LevelMeterTest, LevelRisesAtOnceAndFallsTwentyPercentPerTick)
{
    source.setAll (1.0f);
    ticks (1);
    EXPECT_FLOAT_EQ (meter.getLevelDb (LevelMeter::outputLeft), 0.0f);

    source.setAll (0.0f); // −100 dB
    ticks (1);
    // Silence targets −100 dB and the level falls 20% of the distance per tick: 0 + (−100 − 0) ×
    // 0.2 = −20, then −20 + (−100 + 20) × 0.2 = −36.
    EXPECT_FLOAT_EQ (meter.getLevelDb (LevelMeter::outputLeft), -20.0f);
    ticks (1);
    EXPECT_FLOAT_EQ (meter.getLevelDb (LevelMeter::outputLeft), -36.0f);
}

TEST_F (LevelMeterTest, PeakHoldsThirtyTicksThenFalls)
{
    source.setAll (1.0f);
    ticks (1);
    source.setAll (0.0f);
    // The peak set by the first tick holds at 0 dB for thirty more ticks.
    ticks (30);
    EXPECT_FLOAT_EQ (meter.getPeakDb (LevelMeter::inputRight), 0.0f);

    ticks (1);
    // Then each tick lowers it by 0.5% of its height above −48 dB plus 0.15 dB: 0 − 48 × 0.005 −
    // 0.15 = −0.39.
    EXPECT_NEAR (meter.getPeakDb (LevelMeter::inputRight), 0.0f - 48.0f * 0.005f - 0.15f, 1.0e-5f);
    ticks (1);
    const auto previous = 0.0f - 48.0f * 0.005f - 0.15f;
    EXPECT_NEAR (meter.getPeakDb (LevelMeter::inputRight), previous - (previous + 48.0f) * 0.005f - 0.15f, 1.0e-5f);

    // A new, louder block restarts the hold at its own level.
    source.amplitudes[LevelMeter::inputRight] = 2.0f;
    ticks (1);
    // Gain 2 is about +6.02 dB, above the falling peak, so the peak jumps to it.
    EXPECT_NEAR (meter.getPeakDb (LevelMeter::inputRight), juce::Decibels::gainToDecibels (2.0f), 1.0e-5f);
}

TEST_F (LevelMeterTest, ReadoutsFollowTheLouderChannelOfEachGroup)
{
    EXPECT_EQ (meter.getReadout (false).getText(), "-inf");

    source.amplitudes = { 0.5f, 0.25f, 0.0f, 1.0f };
    ticks (1);
    // Each group reads its louder channel: input 0.5 over 0.25 is −6.02 dB, shown "-6.0"; output
    // 1.0 shows "0.0".
    EXPECT_EQ (meter.getReadout (false).getText(), "-6.0");
    EXPECT_EQ (meter.getReadout (true).getText(), "0.0");
}

// Its timer ticks once the meter is on the screen, never while a host holds the editor unattached.
TEST_F (LevelMeterTest, TheTimerPollsTheSourceOnceTheMeterIsOnTheScreen)
{
    source.setAll (1.0f);
    talven::test::pumpMessages (200); // a fixed time: proves nothing polls meanwhile
    // Off the screen the level stays at its starting −100 dB.
    EXPECT_EQ (meter.getLevelDb (0), -100.0f);

    meter.addToDesktop (0);
    meter.setVisible (true);
    // Once on the desktop and visible, the timer polls and the level reaches 0 dB; removing it
    // afterwards leaves no window behind.
    EXPECT_TRUE (talven::test::pumpMessagesUntil ([this] { return meter.getLevelDb (0) == 0.0f; }));
    meter.removeFromDesktop();
}

TEST_F (LevelMeterTest, TickRepaintsOnlyTheBarsPeakLinesAndReadoutsThatChanged)
{
    using talven::test::RepaintCounter;
    // A bar's repaint area is its rectangle grown to whole pixels; the IN readout's is the IN
    // column's width over the readout row.
    const auto layout = LevelMeter::computeLayout (110.0f, 362.0f);
    const auto barArea = [&layout] (int channel) {
        return layout.bars[(size_t) channel].getSmallestIntegerContainer();
    };
    const auto inReadout =
        layout.inColumn.withY (layout.readoutRow.getY()).withHeight (layout.readoutRow.getHeight()).toNearestInt();

    meter.setVisible (true);
    auto& repaints = RepaintCounter::installOn (meter);
    repaints.reset();

    // The meter starts at silence, so silent ticks change nothing and ask for no repaint.
    ticks (5);
    EXPECT_EQ (repaints.requests, 0) << "silence, as at the start";

    source.amplitudes[LevelMeter::inputLeft] = 0.5f;
    meter.tick();
    ASSERT_GT (repaints.requests, 0);

    // Raising only input left may repaint only that bar or the IN readout.
    for (const auto& area : repaints.requestedAreas)
        EXPECT_TRUE (barArea (LevelMeter::inputLeft).contains (area) || inReadout.contains (area)) << area.toString();

    // A steady level holds its bar, its peak line and, through the peak hold, its readout.
    repaints.reset();
    // Twenty steady ticks stay inside the thirty-tick hold, so nothing moves.
    ticks (20);
    EXPECT_EQ (repaints.requests, 0);

    // Below the floor the peak goes on falling, unseen.
    source.setAll (0.0f);
    // 300 silent ticks take level and peak below silenceDb; the peak still falls each tick
    // afterwards, yet no repaint is asked for.
    ticks (300);
    repaints.reset();
    const auto peakBefore = meter.getPeakDb (LevelMeter::inputLeft);
    ticks (30);
    EXPECT_LE (peakBefore, LevelMeter::silenceDb);
    EXPECT_LT (meter.getPeakDb (LevelMeter::inputLeft), peakBefore);
    EXPECT_EQ (repaints.requests, 0);
}

TEST (LevelReadoutTest, HoldsANewMaximumThenFollowsEachEightTickWindow)
{
    // A first update of 0 dB shows at once and starts a hold.
    LevelMeter::LevelReadout readout;
    readout.update (0.0f);
    EXPECT_EQ (readout.value, 0.0f);

    int tick = 0;
    const auto feed = [&] (float levelDb, int untilTick) {
        while (tick < untilTick)
        {
            readout.update (levelDb);
            ++tick;
        }
    };

    // 31 lower updates (ticks 0 to 30) still show 0 dB; the 32nd shows −10.
    feed (-10.0f, 31);
    EXPECT_EQ (readout.value, 0.0f) << "held through 31 ticks";
    feed (-10.0f, 32);
    EXPECT_EQ (readout.value, -10.0f) << "first window after the hold";

    // After the hold the value moves in windows of eight updates: −20 fed on ticks 32 to 39 still
    // shows −10, and by tick 48 it shows −20.
    feed (-20.0f, 40);
    EXPECT_EQ (readout.value, -10.0f) << "the window still saw -10 when it opened";
    feed (-20.0f, 48);
    EXPECT_EQ (readout.value, -20.0f);

    // A rise shows at once and restarts the hold at 30.
    readout.update (-3.0f);
    EXPECT_EQ (readout.value, -3.0f) << "a rise shows at once";
    EXPECT_EQ (readout.hold, 30);
}

TEST (LevelReadoutTest, TextShowsOneDecimalOrMinusInfAtSilence)
{
    // One decimal place; −48 and below read "-inf", while −47.95 rounds to "-48.0" yet stays above
    // the floor.
    const std::pair<float, const char*> cases[] {
        { -12.34f, "-12.3" }, { 0.0f, "0.0" },      { 2.5f, "2.5" },
        { -48.0f, "-inf" },   { -47.95f, "-48.0" }, { -100.0f, "-inf" },
    };

    for (const auto& [value, text] : cases)
    {
        LevelMeter::LevelReadout readout;
        readout.update (value);
        EXPECT_EQ (readout.getText(), juce::String (text)) << value;
    }

    // A readout never updated also reads "-inf".
    EXPECT_EQ (LevelMeter::LevelReadout().getText(), "-inf");
}
} // namespace
} // namespace talven
