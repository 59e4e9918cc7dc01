/*
 * Polls four gains from the MeterSource on each timer tick, turns them into dB, smooths each
 * channel's level, runs its peak hold and feeds the louder peak of each group to that group's
 * LevelReadout. The state is then reduced to a Picture (bar tops, whole-pixel peak rows, readout
 * texts) for the current size, and repaintChanges repaints only where it differs from the Picture
 * last shown. paint rebuilds Layout and Picture from the same state, so it draws what was
 * compared; no layout is kept between calls.
 */
#include "editor/LevelMeter.h"

#include "editor/Palette.h"

namespace talven
{
namespace
{
// 54 dB, from the top of the scale (+6) down to the silence floor (−48).
constexpr float meterRangeDb = LevelMeter::topDb - LevelMeter::silenceDb;
constexpr float levelFallFactor = 0.8f;
constexpr int peakHoldTicks = 30;
// After the hold, a peak falls 0.15 dB plus 0.5 % of its height above the silence floor per tick.
constexpr float peakFallProportion = 0.1f * 0.05f;
constexpr float peakFallDb = 0.15f;
constexpr int readoutHoldTicks = 30;
constexpr int readoutWindowTicks = 8;

/** Takes `amount` off the top of an area (at most its height) and returns that strip. */
juce::Rectangle<float> takeTop (juce::Rectangle<float>& area, float amount)
{
    return area.removeFromTop (juce::jmin (amount, area.getHeight()));
}
} // namespace

//==============================================================================
void LevelMeter::LevelReadout::update (float levelDb) noexcept
{
    // A level above the shown value, or the first one, takes over at once and restarts both the
    // hold and the window. Otherwise the hold counts down and every 8th call closes a window, and
    // once the hold is 0 the value drops to that window's maximum. With a hold of 30 and windows
    // ending at calls 8, 16, 24 and 32, the first drop comes at the 32nd call after the maximum.
    if (! hasValue || levelDb > value)
    {
        value = windowMax = levelDb;
        hasValue = true;
        hold = readoutHoldTicks;
        tickCount = 0;
        return;
    }

    windowMax = juce::jmax (windowMax, levelDb);

    if (hold > 0)
        --hold;

    if (++tickCount >= readoutWindowTicks)
    {
        if (hold == 0)
            value = windowMax;

        windowMax = levelDb;
        tickCount = 0;
    }
}

juce::String LevelMeter::LevelReadout::getText() const
{
    if (! hasValue || value <= silenceDb)
        return "-inf";

    return juce::String (value, 1);
}

//==============================================================================
LevelMeter::LevelMeter (const MeterSource& meterSource)
    : source (meterSource)
{
    // −100 lies below the −48 dB floor, so until the first tick no bar is filled and no peak line
    // drawn; the Picture built here at size zero holds only the "-inf" readouts.
    level.fill (-100.0f);
    peak.fill (-100.0f);
    shown = readPicture (computeLayout (0.0f, 0.0f));
    setInterceptsMouseClicks (false, false);
}

LevelMeter::~LevelMeter() = default;

float LevelMeter::levelToProportion (float levelDb) noexcept
{
    // Example: +6 dB gives 0 (the top), 0 dB gives 6 / 54 ≈ 0.11, −48 dB and below give 1 (the
    // bottom); anything above +6 clamps to 0.
    return juce::jlimit (0.0f, 1.0f, (topDb - levelDb) / meterRangeDb);
}

void LevelMeter::tick()
{
    // The order must follow the Channel enum: input left and right, then output left and right.
    // gainToDecibels gives −100 dB for a gain of zero.
    const std::array<float, numChannels> x {
        juce::Decibels::gainToDecibels (source.getLevel (false, 0)),
        juce::Decibels::gainToDecibels (source.getLevel (false, 1)),
        juce::Decibels::gainToDecibels (source.getLevel (true, 0)),
        juce::Decibels::gainToDecibels (source.getLevel (true, 1)),
    };

    for (size_t i = 0; i < (size_t) numChannels; ++i)
    {
        // Example of the fall: a level of −10 dB with an input of −40 dB becomes −10 × 0.8 + −40 ×
        // 0.2 = −16 dB.
        level[i] = x[i] >= level[i] ? x[i] : level[i] * levelFallFactor + x[i] * (1.0f - levelFallFactor);

        float candidate;

        if (x[i] >= peak[i])
        {
            hold[i] = peakHoldTicks;
            candidate = x[i];
        }
        else if (hold[i] > 0)
        {
            --hold[i];
            candidate = peak[i];
        }
        else
        {
            // Example: a peak at −10 dB falls by 38 × 0.005 + 0.15 = 0.34 dB to −10.34 dB, but
            // never below the current input.
            candidate = juce::jmax (peak[i] - (peak[i] - silenceDb) * peakFallProportion - peakFallDb, x[i]);
        }

        // A peak is never below the smoothed level, so its line sits at or above the top of the
        // bar's fill.
        peak[i] = juce::jmax (level[i], candidate);
    }

    inReadout.update (juce::jmax (peak[inputLeft], peak[inputRight]));
    outReadout.update (juce::jmax (peak[outputLeft], peak[outputRight]));
    repaintChanges();
}

LevelMeter::Picture LevelMeter::readPicture (const Layout& layout) const
{
    Picture picture;

    for (size_t i = 0; i < (size_t) numChannels; ++i)
    {
        const auto& bar = layout.bars[i];

        if (level[i] > silenceDb)
            picture.barTops[i] = bar.getY() + bar.getHeight() * levelToProportion (level[i]);

        // Flooring to a whole row means a peak that moves by less than a pixel leaves its row
        // equal and causes no repaint; a bar of zero width gets no row.
        if (peak[i] > silenceDb && bar.getWidth() > 0.0f)
            picture.peakRows[i] =
                std::floor (layout.meterArea.getY() + layout.meterArea.getHeight() * levelToProportion (peak[i]));
    }

    picture.readouts = { inReadout.getText(), outReadout.getText() };
    return picture;
}

// Levels and peaks keep moving below the silence floor and readouts between their refreshes: only what a
// paint would draw differently is repainted. A change of size repaints the whole meter by itself.
void LevelMeter::repaintChanges()
{
    const auto layout = computeLayout ((float) getWidth(), (float) getHeight());
    auto now = readPicture (layout);

    for (size_t i = 0; i < (size_t) numChannels; ++i)
    {
        if (now.barTops[i] != shown.barTops[i])
            repaint (layout.bars[i].getSmallestIntegerContainer());

        if (now.peakRows[i] != shown.peakRows[i])
        {
            // Both rows are repainted: the old one to clear its line, the new one to draw it;
            // repaintRow skips a row that is absent.
            repaintRow (layout.bars[i], shown.peakRows[i]);
            repaintRow (layout.bars[i], now.peakRows[i]);
        }
    }

    for (const auto isOutput : { false, true })
        if (now.readouts[(size_t) isOutput] != shown.readouts[(size_t) isOutput])
            repaint (readoutArea (layout, isOutput).toNearestInt());

    shown = std::move (now);
}

void LevelMeter::repaintRow (const juce::Rectangle<float>& bar, std::optional<float> row)
{
    if (row.has_value())
        repaint (bar.withY (*row).withHeight (1.0f).getSmallestIntegerContainer());
}

juce::Rectangle<float> LevelMeter::readoutArea (const Layout& layout, bool isOutput)
{
    const auto& column = isOutput ? layout.outColumn : layout.inColumn;
    return column.withY (layout.readoutRow.getY()).withHeight (layout.readoutRow.getHeight());
}

LevelMeter::Layout LevelMeter::computeLayout (float width, float height)
{
    Layout layout;
    // Example for 120 × 300: content 6, 6, 108 × 288; the 16-pixel title and 18-pixel readout rows
    // leave a meter area 254 high at y 22; the scale takes 24 of the width, each column 42, each
    // group 38, each bar 18 with a 2-pixel gap (input bars at x 32 and 52).
    layout.content = { 6.0f, 6.0f, juce::jmax (0.0f, width - 12.0f), juce::jmax (0.0f, height - 12.0f) };

    auto rest = layout.content;
    layout.titleRow = takeTop (rest, 16.0f);
    layout.readoutRow = rest.removeFromBottom (juce::jmin (18.0f, rest.getHeight()));
    layout.meterArea = rest;

    auto columns = layout.meterArea;
    layout.scaleColumn = columns.removeFromLeft (juce::jmin (24.0f, columns.getWidth()));
    layout.inColumn = columns.removeFromLeft (columns.getWidth() / 2.0f);
    layout.outColumn = columns;

    layout.inGroup = layout.inColumn.reduced (2.0f, 0.0f);
    layout.outGroup = layout.outColumn.reduced (2.0f, 0.0f);

    const auto placeBars = [&layout] (juce::Rectangle<float> group, Channel left, Channel right) {
        const auto barWidth = juce::jmax (0.0f, (group.getWidth() - 2.0f) / 2.0f);
        layout.bars[(size_t) left] = group.withWidth (barWidth);
        layout.bars[(size_t) right] = group.withTrimmedLeft (barWidth + 2.0f);
    };

    placeBars (layout.inGroup, inputLeft, inputRight);
    placeBars (layout.outGroup, outputLeft, outputRight);
    return layout;
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto layout = computeLayout ((float) getWidth(), (float) getHeight());
    const auto picture = readPicture (layout);

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    paintScale (g, layout);
    paintBars (g, layout, picture);
    paintPeakLines (g, layout, picture);
    paintTexts (g, layout, picture);
}

void LevelMeter::paintScale (juce::Graphics& g, const Layout& layout) const
{
    // The ticks span from the OUT column to the content's right edge: the OUT bars, painted over them,
    // leave them visible only in the margins and the gap between the bars.
    const auto tickLeft = layout.outColumn.getX();
    const auto tickWidth = juce::jmax (0.0f, layout.content.getRight() - tickLeft);
    const auto& area = layout.meterArea;

    g.setFont (juce::Font (13.0f));

    for (const auto mark : { 0, -6, -12, -24, -36 })
    {
        const auto y = area.getY() + area.getHeight() * levelToProportion ((float) mark);

        g.setColour (Palette::comboOutline);
        g.fillRect (tickLeft, std::floor (y), tickWidth, 1.0f);

        g.setColour (Palette::caption);
        g.drawText (juce::String (mark), juce::Rectangle<float> (6.0f, y - 7.0f, layout.scaleColumn.getWidth(), 14.0f),
                    juce::Justification::centredRight, false);
    }
}

void LevelMeter::paintBars (juce::Graphics& g, const Layout& layout, const Picture& picture) const
{
    for (size_t i = 0; i < (size_t) numChannels; ++i)
    {
        const auto& bar = layout.bars[i];
        g.setColour (Palette::meterBar);
        g.fillRoundedRectangle (bar, 2.0f);

        if (! picture.barTops[i].has_value())
            continue;

        // The gradient spans the whole bar, so a colour belongs to a height, not to the fill: with
        // +6 at the top and −48 at the bottom, the stops at 0.55 and 0.78 lie near −18 dB and −6
        // dB, and above that it blends into the alert colour.
        juce::ColourGradient gradient (Palette::meterGreen, 0.0f, bar.getBottom(), Palette::alert, 0.0f, bar.getY(),
                                       false);
        gradient.addColour (0.55, Palette::meterGreen);
        gradient.addColour (0.78, Palette::meterAmber);
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (bar.withTop (*picture.barTops[i]), 2.0f);
    }
}

void LevelMeter::paintPeakLines (juce::Graphics& g, const Layout& layout, const Picture& picture) const
{
    g.setColour (Palette::softWhite);

    for (size_t i = 0; i < (size_t) numChannels; ++i)
        if (const auto row = picture.peakRows[i])
            g.fillRect (layout.bars[i].getX(), *row, layout.bars[i].getWidth(), 1.0f);
}

void LevelMeter::paintTexts (juce::Graphics& g, const Layout& layout, const Picture& picture) const
{
    g.setColour (Palette::caption);
    g.setFont (juce::Font (12.0f, juce::Font::bold));

    for (const auto& [group, title] : { std::pair (layout.inGroup, "IN"), std::pair (layout.outGroup, "OUT") })
    {
        g.drawText (title, juce::Rectangle<float> (group.getX(), 6.0f, group.getWidth(), layout.titleRow.getHeight()),
                    juce::Justification::centred, false);
    }

    g.setColour (Palette::text);
    g.setFont (juce::Font (13.0f, juce::Font::bold));

    for (const auto isOutput : { false, true })
        g.drawFittedText (picture.readouts[(size_t) isOutput], readoutArea (layout, isOutput).toNearestInt(),
                          juce::Justification::centred, 1, 0.85f);
}
} // namespace talven
