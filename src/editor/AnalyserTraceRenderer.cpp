#include "editor/AnalyserTraceRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace talven
{
namespace
{
using Point = juce::Point<float>;

int floorToInt (float value) noexcept
{
    const auto truncated = (int) value;
    return truncated - ((float) truncated > value ? 1 : 0);
}

int ceilToInt (float value) noexcept
{
    const auto truncated = (int) value;
    return truncated + ((float) truncated < value ? 1 : 0);
}

/** Integral of a row's coverage, clamp (row + 1 − y, 0, 1), from y = row up to y: the area an edge at height
    y leaves below it inside the row, extended linearly above the row and flat below it. */
float rowCoverageIntegral (float y, int row) noexcept
{
    const auto depth = y - (float) row;

    if (depth <= 0.0f)
        return depth;

    if (depth >= 1.0f)
        return 0.5f;

    return depth - depth * depth * 0.5f;
}

/** How much of a pixel a band of the given half thickness covers when its centre line passes at a distance. */
float bandCoverage (float distance, float halfThickness) noexcept
{
    const auto overlap = std::min (0.5f, distance + halfThickness) - std::max (-0.5f, distance - halfThickness);
    return juce::jlimit (0.0f, 1.0f, overlap);
}

void blendPixel (juce::PixelRGB& pixel, juce::PixelARGB colour, float coverage) noexcept
{
    const auto level = juce::roundToInt (coverage * 255.0f);

    if (level >= 255)
        pixel.blend (colour);
    else if (level > 0)
        pixel.blend (colour, (juce::uint32) level);
}

juce::PixelRGB& pixelAt (const juce::Image::BitmapData& pixels, int x, int y) noexcept
{
    return *reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (x, y));
}

/** Adds a piece of the trace within one column to the coverage of the rows from topRow on that it crosses:
    its width times the mean of clamp (row + 1 − y, 0, 1) along it. */
void addFillEdgePiece (std::vector<float>& coverage, int topRow, Point from, Point to)
{
    const auto pieceWidth = to.x - from.x;
    const auto rise = to.y - from.y;
    const auto firstRow = std::max (topRow, floorToInt (std::min (from.y, to.y)));
    const auto endRow = topRow + (int) coverage.size();

    for (auto row = firstRow; row < endRow; ++row)
    {
        const auto mean = std::abs (rise) > 1.0e-6f
                            ? (rowCoverageIntegral (to.y, row) - rowCoverageIntegral (from.y, row)) / rise
                            : juce::jlimit (0.0f, 1.0f, (float) row + 1.0f - from.y);
        coverage[(size_t) (row - topRow)] += pieceWidth * mean;
    }
}
} // namespace

void AnalyserTraceRenderer::setBackground (const juce::Image& rgbBackground, juce::Colour fillColour)
{
    jassert (rgbBackground.getFormat() == juce::Image::RGB);
    background = rgbBackground;
    fill = fillColour;

    // A constant colour over an opaque pixel changes each channel by a fixed rule, so one table per channel
    // replaces the blend: the values are exactly those of juce::PixelRGB::blend.
    const auto colour = fillColour.getPixelARGB();
    const auto keep = 256u - colour.getAlpha();
    const auto table = [keep] (juce::uint8 channel)
    {
        std::array<juce::uint8, 256> values {};
        for (juce::uint32 v = 0; v < 256; ++v)
            values[v] = (juce::uint8) std::min (255u, channel + ((v * keep) >> 8));
        return values;
    };
    const auto red = table (colour.getRed()), green = table (colour.getGreen()), blue = table (colour.getBlue());

    filledBackground = rgbBackground.createCopy();
    const juce::Image::BitmapData pixels (filledBackground, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
    {
        auto* line = pixels.getLinePointer (y);

        for (int x = 0; x < pixels.width; ++x, line += pixels.pixelStride)
        {
            auto& pixel = *reinterpret_cast<juce::PixelRGB*> (line);
            pixel.setARGB (255, red[pixel.getRed()], green[pixel.getGreen()], blue[pixel.getBlue()]);
        }
    }
}

void AnalyserTraceRenderer::render (juce::Image& frame, const std::vector<Point>& points, float bottom,
                                    juce::Colour lineColour, float lineThickness)
{
    if (! background.isValid() || background.getFormat() != juce::Image::RGB || ! std::isfinite (bottom))
        return;

    if (frame.getBounds() != background.getBounds() || frame.getFormat() != juce::Image::RGB)
        frame = juce::Image (juce::Image::RGB, background.getWidth(), background.getHeight(), false);

    const auto height = (float) background.getHeight();
    bottom = juce::jlimit (-height, 2.0f * height, bottom);
    takePoints (points, bottom);

    if (trace.size() < 2)
    {
        extent = {};
        columns.clear();
        composeFill (frame);
        return;
    }

    const auto halfThickness = std::isfinite (lineThickness) ? juce::jlimit (0.0f, height, lineThickness * 0.5f) : 0.0f;
    findExtent (bottom, halfThickness);
    measureColumns (bottom);
    composeFill (frame);
    blendFillEdge (frame, bottom);
    accumulateStroke (halfThickness);
    blendStroke (frame, lineColour);
}

void AnalyserTraceRenderer::takePoints (const std::vector<Point>& points, float bottom)
{
    const auto width = (float) background.getWidth();
    const auto height = (float) background.getHeight();
    trace.clear();

    for (const auto& point : points)
    {
        if (! std::isfinite (point.x))
            continue;

        const auto y = std::isfinite (point.y) ? std::min (point.y, bottom) : bottom;
        trace.push_back ({ juce::jlimit (-width, 2.0f * width, point.x), juce::jlimit (-height, bottom, y) });
    }
}

void AnalyserTraceRenderer::findExtent (float bottom, float halfThickness)
{
    const auto margin = halfThickness + 1.0f;
    const auto highest = std::min_element (trace.begin(), trace.end(), [] (Point a, Point b) { return a.y < b.y; })->y;

    extent.left = std::max (0, floorToInt (trace.front().x - margin));
    extent.right = std::max (extent.left, std::min (background.getWidth(), ceilToInt (trace.back().x + margin) + 1));
    extent.top = std::max (0, floorToInt (highest - margin));
    extent.bottom = std::max (extent.top, std::min (background.getHeight(), ceilToInt (bottom + margin) + 1));
}

// Where the trace crosses each column, and so which of its rows are wholly under it: those below the trace
// and wholly above the bottom edge, in a column the trace spans from side to side.
void AnalyserTraceRenderer::measureColumns (float bottom)
{
    filledEndRow = floorToInt (bottom);
    columns.assign ((size_t) (extent.right - extent.left), {});
    size_t segment = 0;

    for (auto column = extent.left; column < extent.right; ++column)
    {
        auto& measure = columns[(size_t) (column - extent.left)];
        measure.firstFilledRow = extent.bottom;
        const auto left = std::max ((float) column, trace.front().x);
        const auto right = std::min ((float) column + 1.0f, trace.back().x);

        if (right <= left)
            continue;

        while (trace[segment + 1].x <= left)
            ++segment;

        measure.firstSegment = segment;
        auto highest = std::numeric_limits<float>::infinity();
        auto lowest = -highest;

        for (auto i = segment; i + 1 < trace.size() && trace[i].x < right; ++i)
        {
            const auto a = trace[i], b = trace[i + 1];
            const auto slope = b.x > a.x ? (b.y - a.y) / (b.x - a.x) : 0.0f;
            const auto yLeft = a.x < left ? a.y + slope * (left - a.x) : a.y;
            const auto yRight = b.x > right ? a.y + slope * (right - a.x) : b.y;
            highest = std::min ({ highest, yLeft, yRight });
            lowest = std::max ({ lowest, yLeft, yRight });
        }

        measure.coveredWidth = right - left;
        measure.curveTopRow = floorToInt (highest);
        measure.curveBottomRow = floorToInt (lowest);

        if (measure.coveredWidth >= 1.0f)
            measure.firstFilledRow = std::min (measure.curveBottomRow + 1, std::min (filledEndRow, extent.bottom));
    }
}

void AnalyserTraceRenderer::composeFill (juce::Image& frame) const
{
    const juce::Image::BitmapData plain (background, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData filled (filledBackground, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData destination (frame, juce::Image::BitmapData::writeOnly);
    const auto stride = (size_t) plain.pixelStride;

    const auto copy = [&] (const juce::Image::BitmapData& source, int x, int end, int y)
    {
        std::memcpy (destination.getPixelPointer (x, y), source.getPixelPointer (x, y), stride * (size_t) (end - x));
    };

    for (int y = 0; y < plain.height; ++y)
    {
        if (y < extent.top || y >= std::min (extent.bottom, filledEndRow))
        {
            copy (plain, 0, plain.width, y);
            continue;
        }

        copy (plain, 0, extent.left, y);
        copy (plain, extent.right, plain.width, y);

        // Runs of columns whose pixel on this row is wholly under the trace, and runs whose pixel is not.
        const auto count = (int) columns.size();

        for (int i = 0; i < count;)
        {
            const auto filledRun = y >= columns[(size_t) i].firstFilledRow;
            auto end = i + 1;

            while (end < count && (y >= columns[(size_t) end].firstFilledRow) == filledRun)
                ++end;

            copy (filledRun ? filled : plain, extent.left + i, extent.left + end, y);
            i = end;
        }
    }
}

// The pixels of each column that are neither wholly under the trace nor clear of it get the fill's area
// coverage: where the trace crosses the column, summed over its pieces there; below that, the width of the
// column the trace spans.
void AnalyserTraceRenderer::blendFillEdge (juce::Image& frame, float bottom)
{
    const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readWrite);
    const auto colour = fill.getPixelARGB();
    const auto edgeEndRow = std::min (extent.bottom, ceilToInt (bottom));

    for (auto column = extent.left; column < extent.right; ++column)
    {
        const auto& measure = columns[(size_t) (column - extent.left)];

        if (measure.coveredWidth <= 0.0f)
            continue;

        const auto edgeTopRow = std::max (extent.top, measure.curveTopRow);
        edgeCoverage.assign ((size_t) std::max (0, measure.curveBottomRow + 1 - edgeTopRow), 0.0f);

        const auto left = std::max ((float) column, trace.front().x);
        const auto right = std::min ((float) column + 1.0f, trace.back().x);

        for (auto i = measure.firstSegment; i + 1 < trace.size() && trace[i].x < right; ++i)
        {
            const auto a = trace[i], b = trace[i + 1];
            const auto x0 = std::max (a.x, left), x1 = std::min (b.x, right);

            if (x1 > x0)
            {
                const auto slope = (b.y - a.y) / (b.x - a.x);
                addFillEdgePiece (edgeCoverage, edgeTopRow, { x0, a.y + slope * (x0 - a.x) }, { x1, a.y + slope * (x1 - a.x) });
            }
        }

        for (auto row = edgeTopRow; row < edgeEndRow; ++row)
        {
            if (row >= measure.firstFilledRow && row < filledEndRow)
                continue;   // taken whole from the filled background

            const auto index = (size_t) (row - edgeTopRow);
            const auto underTrace = index < edgeCoverage.size() ? std::min (edgeCoverage[index], 1.0f) : measure.coveredWidth;
            const auto coverage = underTrace * juce::jlimit (0.0f, 1.0f, bottom - (float) row);

            if (coverage > 0.0f)
                blendPixel (pixelAt (pixels, column, row), colour, coverage);
        }
    }
}

void AnalyserTraceRenderer::accumulateStroke (float halfThickness)
{
    const auto width = extent.right - extent.left;
    strokeLevels.assign ((size_t) width * (size_t) (extent.bottom - extent.top), 0);

    // A pixel centre farther than this from the line gets nothing of it.
    const auto reach = halfThickness + 0.5f;
    const auto lastSegment = trace.size() - 2;

    for (size_t i = 0; i + 1 < trace.size(); ++i)
    {
        const auto a = trace[i], b = trace[i + 1];
        const auto direction = b - a;
        const auto length = std::sqrt (direction.x * direction.x + direction.y * direction.y);

        if (length <= 0.0f)
            continue;

        const auto unit = direction / length;
        const auto isFirst = i == 0;
        const auto isLast = i == lastSegment;
        const auto xPerY = direction.y != 0.0f ? direction.x / direction.y : 0.0f;
        const auto top = std::max (extent.top, floorToInt (std::min (a.y, b.y) - reach));
        const auto bottom = std::min (extent.bottom, ceilToInt (std::max (a.y, b.y) + reach));

        for (auto row = top; row < bottom; ++row)
        {
            const auto centreY = (float) row + 0.5f;

            // The columns whose centres can lie within reach: where the segment runs inside the band
            // centreY ± reach, widened by reach.
            auto from = std::min (a.x, b.x), to = std::max (a.x, b.x);

            if (direction.y != 0.0f)
            {
                const auto yLow = juce::jlimit (std::min (a.y, b.y), std::max (a.y, b.y), centreY - reach);
                const auto yHigh = juce::jlimit (std::min (a.y, b.y), std::max (a.y, b.y), centreY + reach);
                const auto xLow = a.x + (yLow - a.y) * xPerY, xHigh = a.x + (yHigh - a.y) * xPerY;
                from = std::min (xLow, xHigh);
                to = std::max (xLow, xHigh);
            }

            const auto firstColumn = std::max (extent.left, floorToInt (from - reach));
            const auto endColumn = std::min (extent.right, ceilToInt (to + reach));
            auto* levels = strokeLevels.data() + (size_t) (row - extent.top) * (size_t) width - (size_t) extent.left;

            for (auto column = firstColumn; column < endColumn; ++column)
            {
                const auto offsetX = (float) column + 0.5f - a.x;
                const auto offsetY = centreY - a.y;
                const auto across = std::abs (offsetX * unit.y - offsetY * unit.x);

                if (across >= reach)
                    continue;

                // Joints are rounded by measuring to the nearest point of the segment; the two ends are cut
                // square, so there only the distance across the line counts, and the pixel's share past the end.
                const auto along = offsetX * unit.x + offsetY * unit.y;
                auto endShare = 1.0f;
                auto beyond = 0.0f;

                if (isFirst)
                    endShare *= juce::jlimit (0.0f, 1.0f, along + 0.5f);
                else if (along < 0.0f)
                    beyond = -along;

                if (isLast)
                    endShare *= juce::jlimit (0.0f, 1.0f, length - along + 0.5f);
                else if (along > length)
                    beyond = along - length;

                const auto distance = beyond > 0.0f ? std::sqrt (beyond * beyond + across * across) : across;
                const auto level = (juce::uint8) juce::roundToInt (bandCoverage (distance, halfThickness) * endShare * 255.0f);
                levels[column] = std::max (levels[column], level);
            }
        }
    }
}

void AnalyserTraceRenderer::blendStroke (juce::Image& frame, juce::Colour lineColour) const
{
    const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readWrite);
    const auto colour = lineColour.getPixelARGB();
    const auto width = extent.right - extent.left;

    for (auto row = extent.top; row < extent.bottom; ++row)
    {
        const auto* levels = strokeLevels.data() + (size_t) (row - extent.top) * (size_t) width;

        for (int i = 0; i < width; ++i)
        {
            if (levels[i] == 255)
                pixelAt (pixels, extent.left + i, row).blend (colour);
            else if (levels[i] != 0)
                pixelAt (pixels, extent.left + i, row).blend (colour, (juce::uint32) levels[i]);
        }
    }
}
} // namespace talven
