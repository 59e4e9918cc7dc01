// Paint cost of the response graph (938 x 362, analyser on, three bands, 48 kHz noise fed), also while a band
// moves before every paint, and of the level meter (110 x 362), each printed beside the cost of filling the
// same area once with one colour.
// The graph must stay well under 3 ms per paint to hold its 33 ms frame rate beside the host's own work.

#include "core/TalvenEQAudioProcessor.h"
#include "editor/AnalyserTraceRenderer.h"
#include "editor/GraphComponent.h"
#include "editor/LevelMeter.h"
#include "editor/TalvenKnobLookAndFeel.h"

#include "BenchmarkMain.h"
#include "BestTimeReporter.h"

#include <random>

namespace
{
constexpr int graphWidth = 938, graphHeight = 362;
constexpr int meterWidth = 110, meterHeight = 362;
constexpr int blockSize = 512;

void setParameter (TalvenEQAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** A processor at 48 kHz with boosted and cut bands, the analyser on, and its rings full of noise. */
void prepareProcessor (TalvenEQAudioProcessor& processor)
{
    setParameter (processor, "band1_gain", -4.0f);
    setParameter (processor, "band2_gain", 6.0f);
    setParameter (processor, "band3_gain", 3.0f);
    setParameter (processor, "hpf_enable", 1.0f);
    setParameter (processor, "analyzer_enable", 1.0f);

    processor.setPlayConfigDetails (2, 2, 48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::minstd_rand random (3);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);

    for (int block = 0; block < 16; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, noise (random));

        processor.processBlock (buffer, midi);
    }
}

void fillOnce (benchmark::State& state, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff10141d));
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

void paintRepeatedly (benchmark::State& state, juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

void BM_GraphFill (benchmark::State& state) { fillOnce (state, graphWidth, graphHeight); }
void BM_MeterFill (benchmark::State& state) { fillOnce (state, meterWidth, meterHeight); }

/** Paints the graph; with a moving band, band 2's frequency changes before every paint, as while it is dragged. */
void paintGraph (benchmark::State& state, bool moveBand)
{
    TalvenEQAudioProcessor processor;
    prepareProcessor (processor);
    TalvenKnobLookAndFeel lookAndFeel;
    GraphComponent graph (processor);
    graph.setLookAndFeel (&lookAndFeel);
    graph.setSize (graphWidth, graphHeight);
    graph.tick();

    juce::Image image (juce::Image::ARGB, graphWidth, graphHeight, true);
    float frequency = 1000.0f;

    for (auto _ : state)
    {
        if (moveBand)
        {
            frequency = frequency < 4000.0f ? frequency * 1.01f : 1000.0f;
            setParameter (processor, "band2_freq", frequency);
        }

        juce::Graphics g (image);
        graph.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }

    graph.setLookAndFeel (nullptr);
}

void BM_GraphPaint (benchmark::State& state) { paintGraph (state, false); }
void BM_GraphPaintMovingBand (benchmark::State& state) { paintGraph (state, true); }

void BM_MeterPaint (benchmark::State& state)
{
    TalvenEQAudioProcessor processor;
    prepareProcessor (processor);
    LevelMeter meter (processor);
    meter.setSize (meterWidth, meterHeight);

    for (int tick = 0; tick < 3; ++tick)
        meter.tick();

    paintRepeatedly (state, meter);
}

/** The analyser's trace over the graph's cached layer (analyser off) at a device scale, from a settled spectrum of
    the bench's noise, in the layer's pixels. */
struct TraceScene
{
    static constexpr juce::uint32 fill = 0x24cdd6e4, line = 0x8ce4ebf5;
    static constexpr float lineThickness = 1.2f;

    explicit TraceScene (float scale)
        : thickness (lineThickness * scale)
    {
        prepareProcessor (processor);
        graph.setLookAndFeel (&lookAndFeel);
        graph.setSize (graphWidth, graphHeight);
        setParameter (processor, "analyzer_enable", 0.0f);
        layer = graph.createComponentSnapshot (graph.getLocalBounds(), true, scale).convertedToFormat (juce::Image::RGB);
        graph.setLookAndFeel (nullptr);

        auto& analyser = processor.getAnalyser();
        for (int frame = 0; frame < 30; ++frame)
            analyser.computeFrame (true);

        const auto bins = GraphComponent::visibleAnalyserBins (48000.0, analyser.getFftSize());
        for (auto k = bins.getStart(); k < bins.getEnd(); ++k)
            points.push_back ({ graph.frequencyToX ((float) k * 48000.0f / (float) analyser.getFftSize()) * scale,
                                graph.analyserDbToY (analyser.getSmoothedDb()[(size_t) k]) * scale });

        bottom = graph.getPlotArea().getBottom() * scale;
    }

    TalvenEQAudioProcessor processor;
    TalvenKnobLookAndFeel lookAndFeel;
    GraphComponent graph { processor };
    juce::Image layer;
    std::vector<juce::Point<float>> points;
    float bottom = 0.0f, thickness;
};

void BM_TraceRenderer (benchmark::State& state, float scale)
{
    TraceScene scene (scale);
    AnalyserTraceRenderer renderer;
    renderer.setBackground (scene.layer, juce::Colour (TraceScene::fill));
    juce::Image frame;

    for (auto _ : state)
    {
        renderer.render (frame, scene.points, scene.bottom, juce::Colour (TraceScene::line), scene.thickness);
        benchmark::DoNotOptimize (frame.getPixelData());
    }
}

/** A juce::Path through every bin, or through one point per pixel column (highest and lowest where bins share one). */
void tracePath (benchmark::State& state, float scale, bool perColumn)
{
    TraceScene scene (scale);
    juce::Image frame (juce::Image::RGB, scene.layer.getWidth(), scene.layer.getHeight(), false);
    juce::Path trace, area;

    for (auto _ : state)
    {
        juce::Graphics g (frame);
        g.drawImageAt (scene.layer, 0, 0);

        if (perColumn)
            GraphComponent::traceThroughColumns (scene.points, trace);
        else
        {
            trace.clear();
            trace.startNewSubPath (scene.points.front());
            for (const auto& point : scene.points)
                trace.lineTo (point);
        }

        area = trace;
        area.lineTo (scene.points.back().x, scene.bottom);
        area.lineTo (scene.points.front().x, scene.bottom);
        area.closeSubPath();
        g.setColour (juce::Colour (TraceScene::fill));
        g.fillPath (area);
        g.setColour (juce::Colour (TraceScene::line));
        g.strokePath (trace, juce::PathStrokeType (scene.thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        benchmark::DoNotOptimize (frame.getPixelData());
    }
}

void BM_TracePathPerColumn (benchmark::State& state, float scale) { tracePath (state, scale, true); }
void BM_TracePathPerBin (benchmark::State& state, float scale) { tracePath (state, scale, false); }

// Scale 1, and 1.3 on a screen of pixel density 2.
BENCHMARK_CAPTURE (BM_TraceRenderer, 1, 1.0f)->Name ("trace_renderer@1")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_TraceRenderer, 2.6, 2.6f)->Name ("trace_renderer@2.6")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_TracePathPerColumn, 1, 1.0f)->Name ("trace_path_per_column@1")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_TracePathPerColumn, 2.6, 2.6f)->Name ("trace_path_per_column@2.6")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_TracePathPerBin, 1, 1.0f)->Name ("trace_path_per_bin@1")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_TracePathPerBin, 2.6, 2.6f)->Name ("trace_path_per_bin@2.6")->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_GraphFill)->Name ("graph_fill")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_GraphPaint)->Name ("graph_paint")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_GraphPaintMovingBand)->Name ("graph_moving_paint")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MeterFill)->Name ("meter_fill")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MeterPaint)->Name ("meter_paint")->Unit (benchmark::kMicrosecond);

/** Each paint's best time and its ratio to filling the same area once. */
void printRatiosToFill (const BestTimeReporter::BestTimes& best)
{
    std::cout << "\nms per paint (best repetition) and ratio to filling the same area once:\n";

    struct Line
    {
        const char* label;
        const char* paint;
        const char* fill;
    };

    for (const auto& line : { Line { "graph", "graph_paint", "graph_fill" },
                              Line { "graph, band moving", "graph_moving_paint", "graph_fill" },
                              Line { "meter", "meter_paint", "meter_fill" } })
    {
        const auto paint = best.find (line.paint);
        const auto fill = best.find (line.fill);

        if (paint != best.end() && fill != best.end())
            std::cout << "  " << line.label << ": " << paint->second << " ms, " << paint->second / fill->second
                      << "x the fill (" << fill->second << " ms)\n";
    }

    std::cout << "\nanalyser trace over the cached layer, ms (best repetition) and ratio to the custom renderer:\n";

    for (const auto* size : { "@1", "@2.6" })
    {
        const auto renderer = best.find (std::string ("trace_renderer") + size);

        for (const auto* variant : { "trace_renderer", "trace_path_per_column", "trace_path_per_bin" })
        {
            const auto found = best.find (variant + std::string (size));

            if (renderer != best.end() && found != best.end())
                std::cout << "  " << variant << size << ": " << found->second << " ms, " << found->second / renderer->second
                          << "x the renderer\n";
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    BestTimeReporter reporter (1.0, 1.0e3, printRatiosToFill);
    return runBenchmarks (argc, argv, reporter);
}
