// The open editor repaints only what changed: nothing while nothing moves, the graph after a parameter change
// or a new analyser frame, the meters while their levels move. Frames are driven here, one tick of the graph
// and the meters each (and the shell's tick every second frame), with no message loop running between them,
// so the counts do not depend on timing.
#include "plugin/TalvenEQAudioProcessor.h"
#include "core/ParameterValues.h"
#include "editor/EditorTestSupport.h"
#include "editor/GraphComponent.h"
#include "editor/LevelMeter.h"
#include "editor/TalvenEQAudioProcessorEditor.h"
#include "support/ComponentSearch.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScopedUserDataFolder.h"

#include <random>

namespace talven
{
namespace
{
using talven::test::findFirst;
using talven::test::RepaintCounter;

enum class Audio
{
    none,
    noise,
    silence
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
/** About 33 ms of audio at 48 kHz. */
constexpr int blocksPerFrame = 3;
/** Long enough for every fall and hold to end: the analyser's slowest fall and the meters' peaks and readouts. */
constexpr int settleFrames = 300;

/** The processor's editor in a window, its graph, meters and the whole window counted. */
struct OpenEditor : ::testing::Test
{
    talven::test::ScopedUserDataFolder userData;
    talven::test::ScopedEnvironmentVariable testVersion { "TALVEN_UPDATE_TEST", JucePlugin_VersionString };
    TalvenEQAudioProcessor processor;
    std::unique_ptr<TalvenEQAudioProcessorEditor> editor;
    GraphComponent* graph = nullptr;
    LevelMeter* meter = nullptr;
    RepaintCounter* window = nullptr;
    RepaintCounter* graphRepaints = nullptr;
    RepaintCounter* meterRepaints = nullptr;
    int frameCount = 0;
    std::minstd_rand random { 5 };

    void SetUp() override
    {
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        editor = std::make_unique<TalvenEQAudioProcessorEditor> (processor, [] (const juce::URL&) {});
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (talven::test::pumpMessagesUntil ([this] { return editor->isShowing(); }));

        graph = findFirst<GraphComponent> (*editor);
        meter = findFirst<LevelMeter> (*editor);
        ASSERT_NE (graph, nullptr);
        ASSERT_NE (meter, nullptr);
        window = &RepaintCounter::installOn (*editor);
        graphRepaints = &RepaintCounter::installOn (*graph);
        meterRepaints = &RepaintCounter::installOn (*meter);
    }

    void TearDown() override
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    void setParameter (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.getParameterState().getParameter (id);
        setPlainValue (*parameter, plainValue);
    }

    void play (Audio audio)
    {
        if (audio == Audio::none)
            return;

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::uniform_real_distribution<float> noise (-0.25f, 0.25f);

        for (int block = 0; block < blocksPerFrame; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, audio == Audio::noise ? noise (random) : 0.0f);

            processor.processBlock (buffer, midi);
        }
    }

    /** What the editor's timer does in that many frames, with the audio given played before each. */
    void frames (int count, Audio audio = Audio::none)
    {
        for (int i = 0; i < count; ++i)
        {
            play (audio);
            graph->tick();
            meter->tick();

            if (++frameCount % 2 == 0)
                editor->editorTimerTick();
        }
    }

    void resetCounts()
    {
        for (auto* counter : { window, graphRepaints, meterRepaints })
            counter->reset();
    }

    /** Runs until the frames have settled, then starts counting. */
    void settle (Audio audio = Audio::none)
    {
        frames (settleFrames, audio);
        resetCounts();
    }
};

TEST_F (OpenEditor, NothingMovingRepaintsNothing)
{
    settle();
    frames (100);

    EXPECT_EQ (graphRepaints->requests, 0);
    EXPECT_EQ (meterRepaints->requests, 0);
    EXPECT_EQ (window->requests, 0) << "the header's buttons and the shell's tick repaint nothing either";
}

TEST_F (OpenEditor, ParameterChangeRepaintsTheGraphOnceAndIsPainted)
{
    settle();
    setParameter ("band2_gain", 6.0f);
    graphRepaints->reset();

    frames (1);
    EXPECT_GE (graphRepaints->requests, 1);
    EXPECT_EQ (meterRepaints->requests, 0);

    resetCounts();
    frames (30);
    EXPECT_EQ (graphRepaints->requests, 0) << "the change is drawn once";

    // The request reaches the screen: the graph is painted in the window.
    graph->repaint();
    EXPECT_TRUE (talven::test::pumpMessagesUntil ([this] { return graphRepaints->paints > 0; }));
}

TEST_F (OpenEditor, EveryNewAnalyserFrameRepaintsTheGraphUntilTheFallEnds)
{
    settle (Audio::noise);
    frames (10, Audio::noise);
    EXPECT_EQ (graphRepaints->requests, 10) << "one repaint per frame";
    EXPECT_GT (meterRepaints->requests, 0);

    // Silence after the fall, and a host that stopped calling the plug-in (bypass): frames equal to the
    // one drawn, and meters that hold still, draw nothing.
    for (const auto after : { Audio::silence, Audio::none })
    {
        SCOPED_TRACE (after == Audio::silence ? "silence" : "no audio");
        frames (10, Audio::noise);
        settle (after);
        frames (60, after);
        EXPECT_EQ (graphRepaints->requests, 0);
        EXPECT_EQ (meterRepaints->requests, 0);
    }
}

TEST_F (OpenEditor, AnalyserOffDrawsNoFramesWhileTheMetersMove)
{
    settle (Audio::noise);
    setParameter ("analyzer_enable", 0.0f);
    frames (1, Audio::noise);
    EXPECT_GE (graphRepaints->requests, 1) << "the trace goes";

    resetCounts();
    frames (30, Audio::noise);
    EXPECT_EQ (graphRepaints->requests, 0);
    EXPECT_GT (meterRepaints->requests, 0);
}
} // namespace
} // namespace talven
