#include "editor/AnalyserTraceRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace talven
{
// The renderer is held against JUCE's own path renderer drawing the same trace over the same background.
namespace
{
using Points = std::vector<juce::Point<float>>;

constexpr int width = 300, height = 200;
const juce::Colour fillColour { 0x24cdd6e4 };
const juce::Colour lineColour { 0x8ce4ebf5 };

/** A background with a different colour at every pixel, so that a pixel taken from the wrong place shows. */
juce::Image makeBackground()
{
    juce::Image image (juce::Image::RGB, width, height, false);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (20 + x / 3), (juce::uint8) (30 + y / 2), (juce::uint8) 60));

    return image;
}

juce::Image renderedByJuce (const juce::Image& background, const Points& points, float bottom, juce::Colour fill,
                            juce::Colour line, float thickness)
{
    auto image = background.createCopy();
    juce::Graphics g (image);
    juce::Path trace;
    trace.startNewSubPath (points.front());

    for (size_t i = 1; i < points.size(); ++i)
        trace.lineTo (points[i]);

    auto area = trace;
    area.lineTo (points.back().x, bottom);
    area.lineTo (points.front().x, bottom);
    area.closeSubPath();

    g.setColour (fill);
    g.fillPath (area);
    g.setColour (line);
    g.strokePath (trace, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    return image;
}

juce::Image renderedByRenderer (const juce::Image& background, const Points& points, float bottom, juce::Colour fill,
                                juce::Colour line, float thickness)
{
    AnalyserTraceRenderer renderer;
    renderer.setBackground (background, fill);
    juce::Image frame;
    renderer.render (frame, points, bottom, line, thickness);
    return frame;
}

int channelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

/** Every column's summed red channel: the fill's coverage summed down a column is its area there. */
std::vector<int> columnSums (const juce::Image& image)
{
    std::vector<int> sums ((size_t) image.getWidth(), 0);

    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            sums[(size_t) x] += image.getPixelAt (x, y).getRed();

    return sums;
}

Points smoothTrace()
{
    Points points;
    for (float x = 12.3f; x < 288.0f; x += 9.7f)
        points.push_back ({ x, 100.0f + 60.0f * std::sin (x * 0.03f) });
    return points;
}

/** Several points per pixel column, jumping up and down, like the analyser's top octaves. */
Points spikyTrace()
{
    std::minstd_rand random (11);
    std::uniform_real_distribution<float> level (40.0f, 150.0f);
    Points points;
    for (float x = 10.6f; x < 290.0f; x += 0.23f)
        points.push_back ({ x, level (random) });
    return points;
}

/** Starts above the top edge and lies on the bottom edge for a stretch. */
Points clippedTrace()
{
    return { { 5.5f, -30.0f }, { 60.2f, 20.0f }, { 120.0f, 170.0f }, { 180.0f, 170.0f }, { 240.7f, 90.0f }, { 295.0f, 3.0f } };
}

struct TraceCase
{
    const char* name;
    std::function<Points()> points;
    float bottom;
    float thickness;
    double farPixelShare;   // how many of the line's pixels may lie far from JUCE's
};

// Where several segments cross one pixel, the stroke takes the largest of their coverages, which falls a
// little short of the area of their union that JUCE computes: only the densest zigzags show it.
const std::vector<TraceCase> traceCases {
    { "smooth", smoothTrace, 180.0f, 1.2f, 0.01 },
    { "spiky", spikyTrace, 180.0f, 1.2f, 0.12 },
    { "clipped, bottom between rows", clippedTrace, 170.4f, 1.2f, 0.01 },
    { "scaled twice", spikyTrace, 180.0f, 2.4f, 0.06 },
};

TEST (AnalyserTraceRenderer, FillCoversTheSameAreaAsJuceAndMatchesItExactlyInside)
{
    const auto background = makeBackground();

    for (const auto& c : traceCases)
    {
        const auto points = c.points();
        const auto ours = renderedByRenderer (background, points, c.bottom, fillColour, juce::Colours::transparentBlack, c.thickness);
        const auto juces = renderedByJuce (background, points, c.bottom, fillColour, juce::Colours::transparentBlack, c.thickness);

        auto whollyFilled = background.createCopy();
        juce::Graphics (whollyFilled).fillAll (fillColour);

        // Pixels whose neighbours JUCE also fills wholly lie well inside the area.
        const auto inside = [&] (int x, int y)
        {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (! juce::isPositiveAndBelow (x + dx, width) || ! juce::isPositiveAndBelow (y + dy, height)
                        || juces.getPixelAt (x + dx, y + dy) != whollyFilled.getPixelAt (x + dx, y + dy))
                        return false;
            return true;
        };

        // A row of fill adds about 19 to a column's sum. Where many edges cross one pixel, JUCE's coverage falls
        // a few levels short of the exact area, so a single column may differ by up to about half a row; on
        // average they agree.
        const auto ourSums = columnSums (ours), juceSums = columnSums (juces);
        int worstColumn = 0, worstPixel = 0, insidePixels = 0, insideMismatches = 0;
        double meanColumn = 0.0;

        for (int x = 0; x < width; ++x)
        {
            const auto difference = ourSums[(size_t) x] - juceSums[(size_t) x];
            worstColumn = std::max (worstColumn, std::abs (difference));
            meanColumn += difference / (double) width;
        }

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto difference = channelDifference (ours.getPixelAt (x, y), juces.getPixelAt (x, y));
                worstPixel = std::max (worstPixel, difference);

                if (inside (x, y))
                {
                    ++insidePixels;
                    insideMismatches += difference != 0 ? 1 : 0;
                }
            }

        EXPECT_NEAR (meanColumn, 0.0, 3.0) << c.name << ": the area under the trace";
        EXPECT_LE (worstColumn, 12) << c.name << ": the area under the trace, column by column";
        EXPECT_LE (worstPixel, 4) << c.name;
        EXPECT_GT (insidePixels, 2000) << c.name;
        EXPECT_EQ (insideMismatches, 0) << c.name << ": inside, every pixel is blended exactly as JUCE blends it";
    }
}

TEST (AnalyserTraceRenderer, StrokeLooksLikeJuces)
{
    const auto background = makeBackground();

    for (const auto& c : traceCases)
    {
        const auto points = c.points();
        const auto ours = renderedByRenderer (background, points, c.bottom, juce::Colours::transparentBlack, lineColour, c.thickness);
        const auto juces = renderedByJuce (background, points, c.bottom, juce::Colours::transparentBlack, lineColour, c.thickness);

        // How much the line brightens the picture in all, and how far single pixels are apart.
        double ourInk = 0.0, juceInk = 0.0;
        int differentPixels = 0, inkedPixels = 0;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto under = background.getPixelAt (x, y);
                ourInk += channelDifference (ours.getPixelAt (x, y), under);
                juceInk += channelDifference (juces.getPixelAt (x, y), under);
                inkedPixels += channelDifference (juces.getPixelAt (x, y), under) > 0 ? 1 : 0;
                differentPixels += channelDifference (ours.getPixelAt (x, y), juces.getPixelAt (x, y)) > 24 ? 1 : 0;
            }

        EXPECT_NEAR (ourInk / juceInk, 1.0, 0.08) << c.name;
        EXPECT_LE (differentPixels, inkedPixels * c.farPixelShare) << c.name << ": pixels far from JUCE's";
    }
}

TEST (AnalyserTraceRenderer, LeavesTheBackgroundAloneWithoutATraceAndIgnoresBadPoints)
{
    const auto background = makeBackground();
    AnalyserTraceRenderer renderer;
    juce::Image frame;

    renderer.render (frame, {}, 180.0f, lineColour, 1.2f);
    EXPECT_FALSE (frame.isValid()) << "nothing to draw over before a background is set";

    renderer.setBackground (background, fillColour);

    for (const auto& points : { Points {}, Points { { 50.0f, 50.0f } } })
    {
        renderer.render (frame, points, 180.0f, lineColour, 1.2f);
        ASSERT_EQ (frame.getBounds(), background.getBounds());
        EXPECT_EQ (frame.getPixelAt (50, 50), background.getPixelAt (50, 50));
        EXPECT_EQ (frame.getPixelAt (50, 170), background.getPixelAt (50, 170));
    }

    // A level that is not finite lies on the bottom edge, a position that is not finite is left out, and huge
    // values stay harmless.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    renderer.render (frame, { { 10.0f, 100.0f }, { 50.0f, nan }, { nan, 10.0f }, { 100.0f, -infinity }, { 1.0e30f, 1.0e30f } },
                     180.0f, lineColour, 1.2f);
    EXPECT_NE (frame.getPixelAt (20, 150), background.getPixelAt (20, 150)) << "filled under the first segment";
    EXPECT_EQ (frame.getPixelAt (20, 190), background.getPixelAt (20, 190)) << "nothing below the bottom edge";

    renderer.render (frame, { { 10.0f, 100.0f }, { 50.0f, 60.0f } }, 180.0f, lineColour, nan);
    EXPECT_NE (frame.getPixelAt (20, 150), background.getPixelAt (20, 150)) << "filled, with no line";
}
} // namespace
} // namespace talven
