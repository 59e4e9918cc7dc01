// talven_snapshot: renders the editor's parts, or the processor's whole editor, to a PNG file.
//
//   talven_snapshot --out picture.png [--view components|graph|meter|editor|update|blank] [--scale 2]
//                   [--set id=value ...] [--signal none|noise|pink|tone:HZ] [--level DBFS] [--rate HZ]
//                   [--play SECONDS]
//
// Parameter values are plain values ("--set band2_gain=6", "--set analyzer_enable=1"). The signal is fed
// through the processor's processBlock first, so the analyser and the meters show what it did to it;
// "pink" is the render tool's pink noise (its own level), looped. The "update" view is the editor in a
// window (it needs a display) showing the update notice, answered by the update check's test mode
// without any network access.
//
// With --play, the "editor" view is a window (it needs a display) at the scale of the design size, as a
// user left it last time (0.5 to 1.3), that stays on the screen for the given seconds while the signal plays into the processor in real time
// on an audio thread of its own, as in a host ("none": no audio thread); the picture is the window's last frame. This is what the
// editor's CPU figures are measured on. The "blank" view (--play only) is an empty window of the editor's size:
// what any window costs this toolkit's event loop, the floor under the editor's own figures.

#include "plugin/TalvenEQAudioProcessor.h"
#include "core/ParameterValues.h"
#include "editor/GraphComponent.h"
#include "editor/LabeledKnob.h"
#include "editor/LevelMeter.h"
#include "editor/Palette.h"
#include "editor/TalvenKnobLookAndFeel.h"
#include "editor/WindowSizeStore.h"
#include "update/TalvenUpdateDialog.h"

#include "RenderOptions.h"
#include "TestSignal.h"

#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>

namespace juce
{
// JUCE's own Linux message-queue step; runDispatchLoopUntil needs modal loops, which plug-ins keep off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace talven
{
namespace
{
struct Options
{
    juce::File output;
    juce::String view = "components";
    float scale = 1.0f;
    juce::StringPairArray parameters;
    juce::String signal = "noise";
    float levelDb = -12.0f;
    double sampleRate = 48000.0;
    double playSeconds = 0.0;
};

constexpr int blockSize = 512;
// Enough blocks to fill the analyser's ring twice over and frames for its smoothing to settle.
constexpr int signalBlocks = 16;
constexpr int settleFrames = 12;

void printUsage()
{
    std::cerr
        << "usage: talven_snapshot --out FILE.png [--view components|graph|meter|editor|update|blank] [--scale S]\n"
           "                       [--set id=value ...] [--signal none|noise|pink|tone:HZ] [--level DBFS] [--rate HZ]\n"
           "                       [--play SECONDS]\n";
}

bool parseArguments (const juce::StringArray& args, Options& options)
{
    // Every option takes one value.
    if (args.size() % 2 != 0)
        return false;

    for (int i = 0; i < args.size(); i += 2)
    {
        const auto& name = args[i];
        const auto& value = args[i + 1];

        if (name == "--out")
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (name == "--view")
            options.view = value;
        else if (name == "--scale")
            options.scale = value.getFloatValue();
        else if (name == "--signal")
            options.signal = value;
        else if (name == "--level")
            options.levelDb = value.getFloatValue();
        else if (name == "--rate")
            options.sampleRate = value.getDoubleValue();
        else if (name == "--play")
            options.playSeconds = value.getDoubleValue();
        else if (const auto setting = RenderOptions::parseSetting (value); name == "--set" && setting)
            options.parameters.set (setting->first, setting->second);
        else
            return false;
    }

    return options.output != juce::File() && options.scale > 0.0f && options.scale <= 8.0f
           && options.sampleRate >= 8000.0 && options.sampleRate <= 384000.0 && options.playSeconds >= 0.0
           && (options.playSeconds == 0.0 ? options.view != "blank"
                                          : options.view == "editor" || options.view == "blank");
}

bool applyParameters (TalvenEQAudioProcessor& processor, const juce::StringPairArray& values)
{
    for (const auto& id : values.getAllKeys())
    {
        auto* parameter = processor.getParameterState().getParameter (id);

        if (parameter == nullptr)
        {
            std::cerr << "unknown parameter: " << id << "\n";
            return false;
        }

        setPlainValue (*parameter, values[id].getFloatValue());
    }

    return true;
}

/** The test signal, one block at a time: silence, white noise or a sine at the level asked for, or the
    render tool's pink noise, looped. */
class SignalSource
{
public:
    /** False for a signal it does not know. */
    bool prepare (const Options& options)
    {
        kind = options.signal;
        amplitude = juce::Decibels::decibelsToGain (options.levelDb);
        const auto toneHz = kind.fromFirstOccurrenceOf (":", false, false).getDoubleValue();
        phaseStep = juce::MathConstants<double>::twoPi * toneHz / options.sampleRate;

        if (kind == "pink")
        {
            const auto signal = TestSignal::generate();
            const auto noiseStart = juce::roundToInt (TestSignal::sweepSeconds * TestSignal::sampleRate);
            pink.setSize (1, signal.getNumSamples() - noiseStart);
            pink.copyFrom (0, 0, signal, 0, noiseStart, pink.getNumSamples());
        }

        return kind == "none" || kind == "noise" || kind == "pink" || (kind.startsWith ("tone:") && toneHz > 0.0);
    }

    void fill (juce::AudioBuffer<float>& block)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto sample = nextSample();

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                block.setSample (channel, i, sample);
        }
    }

private:
    float nextSample()
    {
        if (kind == "noise")
            return amplitude * noise (random);

        if (kind == "pink")
        {
            position = (position + 1) % pink.getNumSamples();
            return pink.getSample (0, position);
        }

        if (kind == "none")
            return 0.0f;

        const auto sample = amplitude * (float) std::sin (phase);
        phase += phaseStep;
        return sample;
    }

    juce::String kind;
    float amplitude = 0.0f;
    std::minstd_rand random { 1 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
    double phase = 0.0, phaseStep = 0.0;
    juce::AudioBuffer<float> pink;
    int position = -1;
};

void prepareProcessor (TalvenEQAudioProcessor& processor, const Options& options)
{
    processor.setPlayConfigDetails (2, 2, options.sampleRate, blockSize);
    processor.prepareToPlay (options.sampleRate, blockSize);
}

void feedSignal (TalvenEQAudioProcessor& processor, SignalSource& signal)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < signalBlocks; ++block)
    {
        signal.fill (buffer);
        processor.processBlock (buffer, midi);
    }
}

/** Plays the signal into the processor in real time, as a host's audio thread does: a block each time a
    block's duration has passed, until destroyed. */
class RealTimePlayer : private juce::Thread
{
public:
    RealTimePlayer (TalvenEQAudioProcessor& processorToFeed, SignalSource& source, double sampleRate)
        : juce::Thread ("talven_snapshot audio"),
          processor (processorToFeed),
          signal (source),
          blockMilliseconds (1000.0 * blockSize / sampleRate)
    {
        startThread (Priority::highest);
    }

    ~RealTimePlayer() override { stopThread (1000); }

private:
    void run() override
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto due = juce::Time::getMillisecondCounterHiRes();

        while (! threadShouldExit())
        {
            signal.fill (buffer);
            processor.processBlock (buffer, midi);
            due += blockMilliseconds;
            wait (juce::jmax (0, (int) (due - juce::Time::getMillisecondCounterHiRes())));
        }
    }

    TalvenEQAudioProcessor& processor;
    SignalSource& signal;
    const double blockMilliseconds;
};

/** The editor's parts on the canvas colour: the graph and meters as the editor places them, and below
    them one band's knobs and switch, the output knob and a switched-off toggle. */
class ComponentSheet : public juce::Component
{
public:
    explicit ComponentSheet (TalvenEQAudioProcessor& processor)
        : graph (processor),
          meter (processor)
    {
        setLookAndFeel (&lookAndFeel);

        const auto accent = talven::Palette::bandColour (1);
        knobs.add (new LabeledKnob (processor.getParameterState(), "band2_freq", "FREQ", accent));
        knobs.add (new LabeledKnob (processor.getParameterState(), "band2_gain", "GAIN", accent));
        knobs.add (new LabeledKnob (processor.getParameterState(), "band2_q", "Q", accent));
        knobs.add (
            new LabeledKnob (processor.getParameterState(), "output_gain", "GAIN", talven::Palette::neutralAccent));

        onSwitch.setColour (juce::ToggleButton::tickColourId, accent);
        onSwitch.setToggleState (true, juce::dontSendNotification);
        offSwitch.setColour (juce::ToggleButton::tickColourId, accent);

        for (auto* child : std::initializer_list<juce::Component*> { &graph, &meter, &onSwitch, &offSwitch })
            addAndMakeVisible (child);
        for (auto* knob : knobs)
            addAndMakeVisible (knob);

        setSize (1080, 560);
    }

    ~ComponentSheet() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        graph.setBounds (12, 12, 938, 362);
        meter.setBounds (958, 12, 110, 362);
        onSwitch.setBounds (148, 404, 24, 22);
        offSwitch.setBounds (720, 404, 24, 22);
        knobs[0]->setBounds (148, 426, 70, 110);
        knobs[1]->setBounds (218, 426, 70, 110);
        knobs[2]->setBounds (288, 426, 72, 110);
        knobs[3]->setBounds (960, 426, 100, 110);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (talven::Palette::canvasBackground);
        g.setColour (talven::Palette::panel);
        g.fillRoundedRectangle (140.0f + 3.0f, 396.0f + 3.0f, 222.0f, 148.0f, 6.0f);
        g.fillRoundedRectangle (952.0f + 3.0f, 396.0f + 3.0f, 110.0f, 148.0f, 6.0f);
        g.setColour (talven::Palette::bandColour (1));
        g.fillRoundedRectangle (140.0f + 3.0f, 396.0f + 3.0f, 222.0f, 3.0f, 1.5f);
    }

    GraphComponent graph;
    LevelMeter meter;

private:
    TalvenKnobLookAndFeel lookAndFeel;
    juce::OwnedArray<LabeledKnob> knobs;
    juce::ToggleButton onSwitch, offSwitch;
};

/** Runs the graph's and the meters' ticks inside a component tree, so the analyser's smoothing and the meters'
    falls settle as they would on screen. */
void settle (juce::Component& root)
{
    juce::Array<GraphComponent*> graphs;
    juce::Array<LevelMeter*> meters;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& component) {
        if (auto* graph = dynamic_cast<GraphComponent*> (&component))
            graphs.add (graph);
        if (auto* meter = dynamic_cast<LevelMeter*> (&component))
            meters.add (meter);
        for (auto* child : component.getChildren())
            collect (*child);
    };
    collect (root);

    for (int frame = 0; frame < settleFrames; ++frame)
    {
        for (auto* graph : graphs)
            graph->tick();

        for (auto* meter : meters)
            meter->tick();
    }
}

/** Runs the message loop for the given time, sleeping while there is nothing to do as an application's does
    (the timers wake it in time). */
void runMessageLoop (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Runs the message loop until the editor, on the screen, shows its update notice; at most five seconds. */
bool waitForUpdateNotice (juce::Component& editor)
{
    const auto hasNotice = [&editor] {
        for (auto* child : editor.getChildren())
            if (dynamic_cast<TalvenUpdateDialog*> (child) != nullptr)
                return true;

        return false;
    };

    for (int waited = 0; waited < 5000 && ! hasNotice(); waited += 10)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {}
        juce::Thread::sleep (10);
    }

    return hasNotice();
}

/** The editor in a window, opened as by a user who last left it at the scale asked for, on the screen for
    the given time while the signal plays in real time; its last frame. */
juce::Image play (TalvenEQAudioProcessor& processor, SignalSource& signal, const Options& options)
{
    WindowSizeStore().writeScale (options.scale);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    juce::Component blank;
    blank.setSize (editor->getWidth(), editor->getHeight());
    auto& window = options.view == "blank" ? blank : static_cast<juce::Component&> (*editor);
    window.addToDesktop (0);
    window.setVisible (true);

    {
        // "none" plays nothing at all, as a host that is not running.
        std::unique_ptr<RealTimePlayer> player;

        if (options.signal != "none")
            player = std::make_unique<RealTimePlayer> (processor, signal, options.sampleRate);

        runMessageLoop (options.playSeconds);
    }

    auto image = window.createComponentSnapshot (window.getLocalBounds());
    processor.editorBeingDeleted (editor.get());
    return image;
}

juce::Image render (TalvenEQAudioProcessor& processor, const Options& options)
{
    const auto snapshot = [&options] (juce::Component& component) {
        settle (component);
        return component.createComponentSnapshot (component.getLocalBounds(), true, options.scale);
    };

    if (options.view == "editor" || options.view == "update")
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        juce::Image image;

        if (options.view == "editor")
        {
            image = snapshot (*editor);
        }
        else
        {
            editor->addToDesktop (0);
            editor->setVisible (true);

            if (waitForUpdateNotice (*editor))
                image = snapshot (*editor);
        }

        processor.editorBeingDeleted (editor.get());
        return image;
    }

    ComponentSheet sheet (processor);

    if (options.view == "graph")
        return snapshot (sheet.graph);
    if (options.view == "meter")
        return snapshot (sheet.meter);
    if (options.view == "components")
        return snapshot (sheet);
    return {};
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

int run (const juce::StringArray& args)
{
    Options options;

    if (! parseArguments (args, options))
    {
        printUsage();
        return 2;
    }

    // The update check's test mode: the "update" view is answered with the next version (1.0.5 for 1.0.4),
    // every other view with the running one, so no notice covers it.
    auto version = juce::StringArray::fromTokens (JucePlugin_VersionString, ".", "");

    if (options.view == "update")
        version.set (version.size() - 1, juce::String (version[version.size() - 1].getIntValue() + 1));

    setenv ("TALVEN_UPDATE_TEST", version.joinIntoString (".").toRawUTF8(), 1);

    TalvenEQAudioProcessor processor;
    SignalSource signal;

    if (! applyParameters (processor, options.parameters) || ! signal.prepare (options))
    {
        printUsage();
        return 2;
    }

    prepareProcessor (processor, options);

    if (options.playSeconds == 0.0 && options.signal != "none")
        feedSignal (processor, signal);

    const auto image = options.playSeconds > 0.0 ? play (processor, signal, options) : render (processor, options);

    if (! image.isValid())
    {
        std::cerr << "unknown view, or no update notice: " << options.view << "\n";
        return 2;
    }

    if (! writePng (image, options.output))
    {
        std::cerr << "cannot write " << options.output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << options.output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
} // namespace
} // namespace talven

int main (int argc, char* argv[])
{
    using namespace talven;

    // A fresh instance shows the same picture on every machine: no user presets or window size read.
    const auto userFolder = juce::File::createTempFile ("talven-snapshot");
    userFolder.createDirectory();
    setenv ("XDG_CONFIG_HOME", userFolder.getFullPathName().toRawUTF8(), 1);
    setenv ("HOME", userFolder.getFullPathName().toRawUTF8(), 1);

    // Lets the "update" view's window install JUCE's X error handlers without an application.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::StringArray args;

        for (int i = 1; i < argc; ++i)
            args.add (argv[i]);

        result = run (args);
    }

    userFolder.deleteRecursively();
    return result;
}
