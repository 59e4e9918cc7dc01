/*
 * Tests GraphComponent through the GraphTest fixture at the pixel and geometry level. They cover
 * the frequency and level scales, the control placement, the response curve and its band nodes,
 * the band tints, analyser bin selection and column tracing, repaint consistency, analyser decay
 * and the PRE/POST source button. Most tests set plain parameter values, call tick to lay out
 * nodes or advance the analyser, and then paint. They compare pixels against palette colours, or
 * against positions worked out from an independent engine. Standalone TEST cases call
 * GraphComponent's static helpers directly.
 */
#include "editor/GraphTestFixture.h"

#include "support/MessagePump.h"

#include <functional>
#include <random>
#include <vector>

namespace talven
{
namespace
{
using talven::Palette;
using talven::test::GraphTest;
using talven::test::paintToImage;
using talven::test::pixelIs;

// Serves as the default colour under a tint and as the expected colour of untouched plot pixels.
const juce::Colour background = Palette::graphBackground;

/** What a band's tint looks like over what lies under it, at a row of the plot area. */
juce::Colour tintAt (const GraphComponent& graph, juce::Colour band, int row, juce::Colour under = background)
{
    const auto plot = graph.getPlotArea();
    // The proportion is measured at the row's centre from the plot top. With the plot at y 10 and
    // height 342, row 250 gives (250.5 - 10) / 342 ≈ 0.703.
    const auto proportion = ((float) row + 0.5f - plot.getY()) / plot.getHeight();
    // Alpha falls linearly from 140 at the plot top to 8 at its bottom; row 250 gives 140 - 132 ×
    // 0.703 ≈ 47.2 out of 255.
    const auto alpha = 140.0f + (8.0f - 140.0f) * proportion;
    return under.overlaidWith (band.withAlpha (alpha / 255.0f));
}

TEST_F (GraphTest, MapsFrequencyAndLevelOntoThePlotArea)
{
    // The designed plot area of a 938 x 362 graph; the scales below span it.
    const auto plot = graph->getPlotArea();
    // This is a 10-pixel margin on each side of the 938 × 362 graph: 938 - 20 = 918 and 362 - 20 =
    // 342.
    EXPECT_EQ (plot, juce::Rectangle<float> (10.0f, 10.0f, 918.0f, 342.0f));
    EXPECT_NEAR (graph->frequencyToX (20.0f), plot.getX(), 1.0e-3f);
    EXPECT_NEAR (graph->frequencyToX (20000.0f), plot.getRight(), 1.0e-3f);
    // Three decades span 20 Hz to 20 kHz. 1000 Hz lies log10 (1000 / 20) = log10 50 ≈ 1.699
    // decades in, so x ≈ 10 + 918 × 0.566 ≈ 529.9.
    EXPECT_NEAR (graph->frequencyToX (1000.0f), plot.getX() + plot.getWidth() * std::log10 (50.0f) / 3.0f, 1.0e-3f);
    EXPECT_NEAR (graph->xToFrequency (graph->frequencyToX (440.0f)), 440.0f, 0.01f);

    // The response scale runs from +18 dB at the top to -24 dB at the bottom, and values outside
    // it clamp to the edges. The analyser scale runs from 0 down to -90 dB.
    EXPECT_NEAR (graph->responseDbToY (18.0f), plot.getY(), 1.0e-4f);
    EXPECT_NEAR (graph->responseDbToY (-24.0f), plot.getBottom(), 1.0e-4f);
    EXPECT_NEAR (graph->responseDbToY (30.0f), plot.getY(), 1.0e-4f) << "pinned to the top";
    EXPECT_NEAR (graph->responseDbToY (-60.0f), plot.getBottom(), 1.0e-4f) << "pinned to the bottom";
    EXPECT_NEAR (graph->yToResponseDb (graph->responseDbToY (-7.5f)), -7.5f, 1.0e-4f);
    EXPECT_NEAR (graph->analyserDbToY (0.0f), plot.getY(), 1.0e-4f);
    EXPECT_NEAR (graph->analyserDbToY (-90.0f), plot.getBottom(), 1.0e-4f);
}

TEST_F (GraphTest, PlacesControlsInTheTopRightCorner)
{
    EXPECT_EQ (graph->getSourceButton().getBounds(), juce::Rectangle<int> (874, 16, 48, 18));
    EXPECT_EQ (graph->getAnalyserToggle().getBounds(), juce::Rectangle<int> (852, 16, 18, 18));
    EXPECT_EQ (graph->getAnalyserToggle().findColour (juce::ToggleButton::tickColourId), Palette::neutralAccent);
}

TEST_F (GraphTest, DrawsBackgroundGridAndWhiteCurve)
{
    disableAllBands();
    setParameter ("output_gain", 3.0f); // lifts the curve off the 0 dB line
    const auto image = paintToImage (*graph);
    // The floor picks the pixel row the curve's stroke covers at 3 dB.
    const auto curveRow = (int) std::floor (graph->responseDbToY (3.0f));

    EXPECT_TRUE (pixelIs (image, 300, 100, background));
    EXPECT_TRUE (pixelIs (image, (int) graph->frequencyToX (1000.0f), 100, Palette::frequencyGrid));
    EXPECT_TRUE (pixelIs (image, (int) graph->frequencyToX (30.0f), 100, Palette::frequencyGrid));
    EXPECT_TRUE (pixelIs (image, 300, (int) graph->responseDbToY (0.0f), Palette::zeroDbLine));
    EXPECT_TRUE (pixelIs (image, 300, (int) graph->responseDbToY (-6.0f), Palette::levelGrid));
    EXPECT_TRUE (pixelIs (image, 300, (int) graph->responseDbToY (12.0f), Palette::levelGrid));
    EXPECT_TRUE (pixelIs (image, 600, curveRow, Palette::text));
    // Three rows under the curve would carry a band tint if any band were enabled.
    EXPECT_TRUE (pixelIs (image, 300, curveRow + 3, background)) << "no tint without enabled bands";
    // Row 0 near the middle column lies on the frame border.
    EXPECT_TRUE (pixelIs (image, 469, 0, Palette::frame)) << "border";
}

TEST_F (GraphTest, CurveFollowsTheEngineAtABandsFrequency)
{
    disableAllBands();
    setBand (2, 1000.0f, 12.0f, true);
    const auto image = paintToImage (*graph);

    // x 530 sits at about 1000 Hz, with samples on either side of the band's peak.
    for (const auto x : { 530, 450, 700 })
    {
        const auto y = graph->responseDbToY (expectedResponseDb (graph->xToFrequency ((float) x)));
        EXPECT_TRUE (pixelIs (image, x, (int) std::floor (y), Palette::text, 8)) << "x " << x;
        // A generous tolerance of 60 still fails four rows above, which shows the curve is drawn
        // thin and at the right height.
        EXPECT_FALSE (pixelIs (image, x, (int) std::floor (y) - 4, Palette::text, 60)) << "x " << x;
    }

    // The round trip through the y scale confirms the engine gives the band's 12 dB at its own
    // frequency.
    EXPECT_NEAR (graph->yToResponseDb (graph->responseDbToY (expectedResponseDb (1000.0f))), 12.0f, 0.05f);
}

TEST_F (GraphTest, CurveAndNodesArePinnedBeyondTheScale)
{
    setBand (2, 1000.0f, 0.0f, true);
    setParameter ("output_gain", 24.0f);
    // tick places the band nodes, which the node check below reads.
    graph->tick();
    auto image = paintToImage (*graph);

    const auto plot = graph->getPlotArea();
    // +24 dB lies above the +18 dB top, so the curve is drawn along the plot's first row.
    EXPECT_TRUE (pixelIs (image, 300, (int) plot.getY(), Palette::text)) << "+24 dB drawn at the top edge";
    EXPECT_EQ (graph->getBandNode (2).getBounds().getCentreY(), (int) plot.getY());

    setParameter ("output_gain", 0.0f);
    setParameter ("hpf_enable", 1.0f);
    setParameter ("hpf_slope", 3.0f);
    setParameter ("hpf_freq", 1000.0f);
    image = paintToImage (*graph);
    // A steep high-pass at 1000 Hz puts 60 Hz far below -24 dB, so the curve runs along the plot's
    // last row.
    EXPECT_TRUE (pixelIs (image, (int) graph->frequencyToX (60.0f), (int) plot.getBottom() - 1, Palette::text))
        << "far below -24 dB drawn at the bottom edge";
}

TEST_F (GraphTest, NodesSitOnTheCurveAndHideWhenTheirBandIsOff)
{
    setBand (1, 100.0f, -6.0f, true);
    setBand (2, 1000.0f, 9.0f, true);
    setBand (3, 5000.0f, 0.0f, false);
    graph->tick();

    for (const auto band : { 1, 2 })
    {
        const auto frequency = band == 1 ? 100.0f : 1000.0f;
        const auto& node = graph->getBandNode (band);
        const auto x = (int) graph->frequencyToX (frequency);
        const auto y = (int) graph->responseDbToY (expectedResponseDb (frequency));

        EXPECT_TRUE (node.isVisible());
        // Each node is a 22 × 22 box centred on the truncated curve point, 11 pixels each way.
        EXPECT_EQ (node.getBounds(), juce::Rectangle<int> (x - 11, y - 11, 22, 22)) << "band " << band;
    }

    EXPECT_FALSE (graph->getBandNode (3).isVisible());
}

TEST_F (GraphTest, TintChangesColourAtTheGeometricMidpointBetweenEnabledBands)
{
    setBand (1, 100.0f, 0.0f, true);
    setBand (2, 300.0f, 0.0f, false);
    setBand (3, 1000.0f, 0.0f, true);
    graph->tick();
    const auto image = paintToImage (*graph);
    // The boundary falls at the geometric mean √(100 × 1000) ≈ 316.2 Hz; band 2 is disabled, so it
    // gets no region.
    const auto boundary = graph->frequencyToX (std::sqrt (100.0f * 1000.0f)); // about x 376.9
    // bandColour counts from zero, so band 1 uses index 0 and band 3 uses index 2.
    const auto band1 = Palette::bandColour (0);
    const auto band3 = Palette::bandColour (2);
    const int row = 250;

    EXPECT_TRUE (pixelIs (image, (int) boundary - 20, row, tintAt (*graph, band1, row), 5));
    EXPECT_TRUE (pixelIs (image, (int) boundary + 20, row, tintAt (*graph, band3, row), 5));
    EXPECT_TRUE (pixelIs (image, 30, row, tintAt (*graph, band1, row), 5)) << "the lowest band tints down to 20 Hz";
    EXPECT_TRUE (pixelIs (image, 900, row, tintAt (*graph, band3, row), 5)) << "the highest band tints up to 20 kHz";
    // Row 120 lies above the 0 dB curve, which sits at about y 10 + 342 × 18 / 42 ≈ 156.6.
    EXPECT_TRUE (pixelIs (image, (int) boundary - 20, 120, background)) << "nothing above the curve";

    // Both regions include the boundary column: there the two tints lie on top of each other.
    const auto bothTints = tintAt (*graph, band3, row, tintAt (*graph, band1, row));
    EXPECT_TRUE (pixelIs (image, (int) std::floor (boundary), row, bothTints, 5));
    EXPECT_TRUE (pixelIs (image, (int) std::ceil (boundary), row, bothTints, 5));
}

TEST_F (GraphTest, SingleEnabledBandTintsTheWholeWidth)
{
    setBand (1, 100.0f, 0.0f, false);
    setBand (2, 1000.0f, 0.0f, true);
    setBand (3, 5000.0f, 0.0f, false);
    const auto image = paintToImage (*graph);
    const auto band2 = Palette::bandColour (1);

    // Columns 12 and 926 lie just inside the plot's left edge at 10 and its right edge at 928.
    for (const auto x : { 12, 200, 900, 926 })
        EXPECT_TRUE (pixelIs (image, x, 250, tintAt (*graph, band2, 250), 5)) << "x " << x;
}

juce::Image snapshotAt (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale)
        .convertedToFormat (juce::Image::ARGB);
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes return -1. That counts as a difference for EXPECT_NE and fails
    // EXPECT_EQ against 0, which covers the size and scale cases.
    if (a.getBounds() != b.getBounds())
        return -1;

    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            different += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return different;
}

// The graph keeps what lies under the analyser between frames; after any change it must paint exactly what a
// graph that never saw the old state paints.
TEST_F (GraphTest, RepaintAfterAChangeMatchesAFreshGraph)
{
    struct Case
    {
        const char* what;
        std::function<void (GraphTest&)> change;
        float scale = 1.0f;
    };

    // The cases run in order on the same graph and processor, so each change stacks on the ones
    // before it.
    const std::vector<Case> cases {
        { "band gain", [] (GraphTest& t) { t.setParameter ("band2_gain", 9.0f); } },
        { "band switched off", [] (GraphTest& t) { t.setParameter ("band1_enable", 0.0f); } },
        { "host rate",
          [] (GraphTest& t) {
              // Both calls are needed: the play config records the new rate, and prepareToPlay
              // rebuilds processing at it.
              t.processor.setPlayConfigDetails (2, 2, 96000.0, 512);
              t.processor.prepareToPlay (96000.0, 512);
          } },
        { "size", [] (GraphTest& t) { t.graph->setSize (700, 300); } },
        { "scale", [] (GraphTest&) {}, 2.0f },
    };

    // The analyser is off so that incoming audio cannot change the picture between snapshots.
    setParameter ("analyzer_enable", 0.0f);
    setParameter ("lpf_enable", 1.0f);
    setParameter ("lpf_freq", 15000.0f); // the response near 20 kHz depends on the host rate

    for (const auto& c : cases)
    {
        // The snapshot is always taken at scale 1, so in the scale case only the size of the after
        // image differs.
        const auto before = snapshotAt (*graph, 1.0f);
        c.change (*this);
        graph->tick(); // lays the nodes out as a fresh graph does
        const auto after = snapshotAt (*graph, c.scale);

        // The fresh graph shares the processor, so it sees every change made so far. Its
        // look-and-feel is cleared before it goes out of scope.
        GraphComponent fresh (processor);
        fresh.setLookAndFeel (&lookAndFeel);
        fresh.setSize (graph->getWidth(), graph->getHeight());
        const auto expected = snapshotAt (fresh, c.scale);
        fresh.setLookAndFeel (nullptr);

        EXPECT_NE (countDifferentPixels (before, after), 0) << c.what << ": the change shows";
        EXPECT_EQ (countDifferentPixels (after, expected), 0) << c.what;
    }
}

TEST_F (GraphTest, ScaledPaintKeepsOnePixelLinesSharpAndTheCornersClear)
{
    disableAllBands();
    setParameter ("analyzer_enable", 0.0f);
    const auto image = snapshotAt (*graph, 2.0f);
    // At scale 2 a one-pixel line at x covers the columns 2x and 2x + 1.
    const auto gridX = 2 * (int) graph->frequencyToX (1000.0f);

    EXPECT_TRUE (pixelIs (image, gridX, 200, Palette::frequencyGrid));
    EXPECT_TRUE (pixelIs (image, gridX + 1, 200, Palette::frequencyGrid));
    EXPECT_TRUE (pixelIs (image, gridX - 1, 200, background));
    EXPECT_TRUE (pixelIs (image, gridX + 2, 200, background));
    // The rounded border leaves the corner pixels fully transparent.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "outside the rounded corner";
    EXPECT_EQ (image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1).getAlpha(), 0);
}

TEST (GraphBinsTest, AnalyserShowsTheBinsBetweenTwentyHertzAndTwentyKilohertz)
{
    // Bins lie 44100 / 2048 ≈ 21.53 Hz apart. Bin 1 (21.5 Hz) is the first at or above 20 Hz. The
    // end of 929 is exclusive: 928 × 21.53 ≈ 19983 Hz stays in, and 929 × 21.53 ≈ 20004 Hz falls
    // out.
    EXPECT_EQ (GraphComponent::visibleAnalyserBins (44100.0, 2048), juce::Range<int> (1, 929));
    EXPECT_EQ (GraphComponent::visibleAnalyserBins (48000.0, 2048), juce::Range<int> (1, 854));
    EXPECT_EQ (GraphComponent::visibleAnalyserBins (96000.0, 2048), juce::Range<int> (1, 427));
    // A 20 Hz rate has its Nyquist frequency at 10 Hz, so no bin reaches 20 Hz.
    EXPECT_TRUE (GraphComponent::visibleAnalyserBins (20.0, 2048).isEmpty());
}

// Points whose x shares an integer column collapse to the smallest and largest y, kept in their
// original order. Column 10 in "highest first" keeps y 20, then y 80. A column with equal y values
// keeps only its first point.
TEST (GraphTraceTest, KeepsOnePointPerColumnOrTheHighestAndLowestInTheirOrder)
{
    using Points = std::vector<juce::Point<float>>;

    struct Case
    {
        const char* what;
        Points bins, expected;
    };

    const std::vector<Case> cases {
        { "no bins", {}, {} },
        { "one bin a column",
          { { 10.2f, 5.0f }, { 11.5f, 7.0f }, { 12.9f, 3.0f } },
          { { 10.2f, 5.0f }, { 11.5f, 7.0f }, { 12.9f, 3.0f } } },
        { "highest first",
          { { 10.1f, 50.0f }, { 10.3f, 20.0f }, { 10.5f, 80.0f }, { 10.9f, 40.0f }, { 11.2f, 60.0f } },
          { { 10.3f, 20.0f }, { 10.5f, 80.0f }, { 11.2f, 60.0f } } },
        { "lowest first",
          { { 20.1f, 80.0f }, { 20.4f, 60.0f }, { 20.8f, 10.0f } },
          { { 20.1f, 80.0f }, { 20.8f, 10.0f } } },
        { "a level column",
          { { 5.2f, 30.0f }, { 5.7f, 30.0f }, { 6.0f, 31.0f } },
          { { 5.2f, 30.0f }, { 6.0f, 31.0f } } },
    };

    juce::Path trace;
    // The same path is reused for every case, so each call must discard what the path held before.
    trace.startNewSubPath (1.0f, 1.0f); // whatever was there before goes

    for (const auto& c : cases)
    {
        GraphComponent::traceThroughColumns (c.bins, trace);
        Points vertices;

        for (juce::Path::Iterator element (trace); element.next();)
        {
            // Only the first element may start a subpath; every later one must be a lineTo.
            const auto expectedType =
                vertices.empty() ? juce::Path::Iterator::startNewSubPath : juce::Path::Iterator::lineTo;
            EXPECT_EQ (element.elementType, expectedType) << c.what;
            vertices.push_back ({ element.x1, element.y1 });
        }

        EXPECT_EQ (vertices, c.expected) << c.what;
    }
}

struct AnalyserGraphTest : GraphTest
{
    void feedNoise (double sampleRate, int blocks)
    {
        // Preparing resets the analyser's rings, so each rate starts from a clean state.
        processor.setPlayConfigDetails (2, 2, sampleRate, 512);
        processor.prepareToPlay (sampleRate, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // A fixed seed makes the noise, and so the picture, repeat exactly on every run.
        std::minstd_rand random (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, noise (random));

            processor.processBlock (buffer, midi);
        }
    }

    /** Leaves the rings ending in silence, without the reset that preparing would bring. */
    void feedSilence (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
            processor.processBlock (buffer, midi);
    }

    /** Ticks and paints, as the timer does on the screen. */
    juce::Image paintFrames (int frames)
    {
        juce::Image image;
        for (int i = 0; i < frames; ++i)
        {
            graph->tick();
            // Only the last frame's image is returned; earlier frames exist to advance the
            // smoothing.
            image = paintToImage (*graph);
        }
        return image;
    }
};

TEST_F (AnalyserGraphTest, DrawsTheSpectrumFromTheFirstVisibleBinAtTheHostRate)
{
    disableAllBands();
    setParameter ("output_gain", 12.0f); // keeps the curve and its tint clear of the rows sampled
    setParameter ("analyzer_enable", 1.0f);

    // The first visible bin lies at 21.5 Hz (x 19.8) at 44.1 kHz and at 23.4 Hz (x 31.1) at 48 kHz.
    for (const auto rate : { 44100.0, 48000.0 })
    {
        feedNoise (rate, 8);
        const auto image = paintFrames (10);
        // Column 25 lies between the first bins at x 19.8 and x 31.1, so only the 44.1 kHz
        // spectrum reaches it.
        const auto filled = ! pixelIs (image, 25, 300, background, 2);

        EXPECT_EQ (filled, rate == 44100.0) << rate;
        EXPECT_FALSE (pixelIs (image, 300, 300, background, 2)) << rate;
    }
}

TEST_F (AnalyserGraphTest, ComputesNoFrameWhileTheAnalyserIsOff)
{
    disableAllBands();
    setParameter ("analyzer_enable", 0.0f);
    feedNoise (48000.0, 8);
    const auto image = paintFrames (3);

    EXPECT_TRUE (pixelIs (image, 300, 300, background));
    // Every level sits on the -90 dB floor, which shows no frame was computed from the noise.
    for (const auto level : processor.getAnalyser().getSmoothedDb())
        ASSERT_EQ (level, -90.0f);
}

// The spectrum moves once a tick: painting more often between ticks neither hurries its fall nor changes the picture.
TEST_F (AnalyserGraphTest, ExtraRepaintsNeitherHurryTheFallNorChangeThePicture)
{
    disableAllBands();
    setParameter ("analyzer_enable", 1.0f);
    feedNoise (48000.0, 8);
    paintFrames (10);
    feedSilence (8); // every bin of the next frame lies on the floor

    const auto& levels = processor.getAnalyser().getSmoothedDb();
    const auto bins = GraphComponent::visibleAnalyserBins (48000.0, 2048);
    // Bin 100 lies within the visible range at 48 kHz, so it checks that the noise lifted the
    // spectrum.
    ASSERT_GT (levels[100], -80.0f) << "the noise lifted the spectrum";

    for (int tick = 0; tick < 3; ++tick)
    {
        // levels refers to the analyser's live array, so this copy keeps the values from before
        // the tick.
        const auto before = levels;
        graph->tick();
        const auto painted = paintToImage (*graph);

        for (int extra = 0; extra < 4; ++extra)
            EXPECT_EQ (countDifferentPixels (paintToImage (*graph), painted), 0)
                << "tick " << tick << ", repaint " << extra;

        for (auto k = bins.getStart(); k < bins.getEnd(); ++k)
            ASSERT_NEAR (levels[(size_t) k], before[(size_t) k] + (-90.0f - before[(size_t) k]) * 0.25f, 1.0e-3f)
                << "a quarter of the way down per tick; bin " << k << ", tick " << tick;
    }
}

TEST_F (GraphTest, SourceButtonStartsAtPostAndFlipsTheStoredChoice)
{
    auto& state = processor.getParameterState().state;
    EXPECT_EQ (graph->getSourceButton().getButtonText(), "POST");
    EXPECT_TRUE (graph->isShowingPost());

    graph->getSourceButton().triggerClick();
    // This waits on the message loop until the graph reports it has switched off POST.
    talven::test::pumpMessagesUntil ([this] { return ! graph->isShowingPost(); });
    EXPECT_EQ (graph->getSourceButton().getButtonText(), "PRE");
    // The choice is stored as a property on the state tree rather than as a parameter.
    EXPECT_FALSE ((bool) state["analyzerPost"]);
    EXPECT_FALSE (processor.canUndo()) << "the choice is not an undo step";

    // A session that stored PRE opens showing PRE.
    GraphComponent reopened (processor);
    EXPECT_EQ (reopened.getSourceButton().getButtonText(), "PRE");
}

TEST_F (GraphTest, ZeroSizedPlotPaintsWithoutFault)
{
    graph->setSize (20, 20);
    graph->tick();
    const auto image = paintToImage (*graph);
    // A 20-pixel side minus the 10-pixel margin on each side leaves a plot width of zero.
    EXPECT_EQ (graph->getPlotArea().getWidth(), 0.0f);
    EXPECT_TRUE (image.isValid());
}
} // namespace
} // namespace talven
