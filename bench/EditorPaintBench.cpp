// Paint cost of the response graph (938 x 362, analyser on, three bands, 48 kHz noise fed), also while a band
// moves before every paint, and of the level meter (110 x 362), each printed beside the cost of filling the
// same area once with one colour; and the cost of one 33 ms frame of the idle editor ("idle tick": the graph's
// and the meters' ticks, which find nothing changed and repaint nothing).
// The graph must stay well under 3 ms per paint to hold its 33 ms frame rate beside the host's own work.

#include "plugin/TalvenEQAudioProcessor.h"
#include "core/ParameterValues.h"
#include "editor/GraphComponent.h"
#include "editor/LevelMeter.h"
#include "editor/TalvenKnobLookAndFeel.h"

#include "BenchmarkMain.h"
#include "BestTimeReporter.h"

#include <random>

namespace talven
{
namespace
{
constexpr int graphWidth = 938, graphHeight = 362;
constexpr int meterWidth = 110, meterHeight = 362;
constexpr int blockSize = 512;

void setParameter (TalvenEQAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    setPlainValue (*parameter, plainValue);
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

void BM_GraphFill (benchmark::State& state)
{
    fillOnce (state, graphWidth, graphHeight);
}
void BM_MeterFill (benchmark::State& state)
{
    fillOnce (state, meterWidth, meterHeight);
}

/** Paints the graph; with a moving band, band 2's frequency changes before every paint, as while it is dragged. */
void paintGraph (benchmark::State& state, bool moveBand)
{
    TalvenEQAudioProcessor processor;
    prepareProcessor (processor);
    TalvenKnobLookAndFeel lookAndFeel;
    GraphComponent graph (processor);
    graph.setLookAndFeel (&lookAndFeel);
    graph.setSize (graphWidth, graphHeight);

    // The spectrum moves once a tick: these let it settle on the noise, as on the screen.
    for (int tick = 0; tick < 30; ++tick)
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

void BM_GraphPaint (benchmark::State& state)
{
    paintGraph (state, false);
}
void BM_GraphPaintMovingBand (benchmark::State& state)
{
    paintGraph (state, true);
}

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

BENCHMARK (BM_GraphFill)->Name ("graph_fill")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_GraphPaint)->Name ("graph_paint")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_GraphPaintMovingBand)->Name ("graph_moving_paint")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MeterFill)->Name ("meter_fill")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MeterPaint)->Name ("meter_paint")->Unit (benchmark::kMicrosecond);
/** One frame of the editor's displays while no audio plays and nothing changes, once the analyser has fallen:
    the graph's and the meters' ticks, as the editor's timer calls them. */
void BM_IdleTick (benchmark::State& state)
{
    TalvenEQAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    GraphComponent graph (processor);
    LevelMeter meter (processor);
    graph.setSize (graphWidth, graphHeight);
    meter.setSize (meterWidth, meterHeight);
    const auto frame = [&graph, &meter] {
        graph.tick();
        meter.tick();
    };

    for (int settle = 0; settle < 300; ++settle)
        frame();

    for (auto _ : state)
        frame();
}
BENCHMARK (BM_IdleTick)->Name ("idle tick")->Unit (benchmark::kMicrosecond);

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
}
} // namespace
} // namespace talven

int main (int argc, char** argv)
{
    using namespace talven;

    BestTimeReporter reporter (1.0, 1.0e3, printRatiosToFill);
    return runBenchmarks (argc, argv, reporter);
}
