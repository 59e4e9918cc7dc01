#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace talven
{
/** Draws the analyser's trace over a fixed RGB background: the area under a polyline down to a bottom edge
    filled in one colour, then the polyline stroked in another.

    JUCE's path renderer spends most of a frame building and sorting the edge lists of the spiky trace and of
    its stroke outline. This renderer uses what the trace is, a function of x, and what lies under it, a
    picture that changes only with the settings:
    - a copy of the background with the fill blended over every pixel is made once, so a frame takes each pixel
      wholly under the trace from that copy and each pixel above it from the background;
    - the pixels the trace's edge crosses get the fill's exact area coverage, computed column by column in
      closed form;
    - the stroke's coverage comes from each pixel's distance to the line (round joins, butt ends).
    Pixels are blended with JUCE's own pixel arithmetic, so wholly covered pixels come out exactly as JUCE
    draws them and edge pixels within a few levels of it.

    Message thread; it keeps its images and scratch buffers between frames.
*/
class AnalyserTraceRenderer
{
public:
    /** The picture the trace is drawn over, and the fill colour. Call whenever either changes. */
    void setBackground (const juce::Image& rgbBackground, juce::Colour fillColour);

    /** Makes frame the background with the trace drawn over it. points are in the background's pixel
        coordinates with x rising; a y that is not finite counts as the bottom edge, and a point whose x is
        not finite is left out. */
    void render (juce::Image& frame, const std::vector<juce::Point<float>>& points, float bottom,
                 juce::Colour lineColour, float lineThickness);

private:
    struct Extent
    {
        int left, right, top, bottom;   // pixel columns [left, right), rows [top, bottom)
    };

    void takePoints (const std::vector<juce::Point<float>>& points, float bottom);
    void findExtent (float bottom, float halfThickness);
    void measureColumns (float bottom);
    void composeFill (juce::Image& frame) const;
    void blendFillEdge (juce::Image& frame, float bottom);
    void accumulateStroke (float halfThickness);
    void blendStroke (juce::Image& frame, juce::Colour lineColour) const;

    juce::Image background, filledBackground;
    juce::Colour fill;

    std::vector<juce::Point<float>> trace;   // the points, kept within a range whose pixel indices fit an int
    Extent extent {};
    struct ColumnMeasure
    {
        size_t firstSegment = 0;     // the first segment of the trace that reaches into the column
        float coveredWidth = 0.0f;   // how much of the column's width the trace spans
        int curveTopRow = 0, curveBottomRow = 0;   // the rows the trace passes through
        int firstFilledRow = 0;      // the first row wholly under the trace
    };

    std::vector<ColumnMeasure> columns;      // per column of the extent
    int filledEndRow = 0;                    // rows from here on reach the bottom edge
    std::vector<float> edgeCoverage;         // per row of one column: the fill's coverage where its edge passes
    std::vector<juce::uint8> strokeLevels;   // per pixel of the extent, as 0 … 255
};
} // namespace talven
