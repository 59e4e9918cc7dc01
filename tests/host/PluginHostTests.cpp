// Loads the built bundles through JUCE's own VST3 and LV2 hosting, as a DAW does.
#include <gtest/gtest.h>

#include "PluginHost.h"
#include "support/AssertionPolicy.h"
#include "support/MessagePump.h"

#if ! JUCE_WINDOWS
#    include "support/AllocationCounter.h"
#endif

#include <thread>

namespace
{
juce::File bundleFromEnvironment (const char* name)
{
    const auto* path = std::getenv (name);
    return path != nullptr ? juce::File (path) : juce::File();
}

struct HostedPlugin : ::testing::TestWithParam<const char*>
{
    void SetUp() override
    {
        // On Linux, JUCE 7's VST3 wrapper runs the plug-in's own message thread while no editor is
        // open and reports program changes (restartComponent) from it; JUCE's host asserts that such
        // calls arrive on its own message thread. Hosts accept them from any thread.
        talven::test::tolerateAssertion ("juce_VST3PluginFormat.cpp:3635");

        // The Windows build hosts VST3 only and leaves the LV2 bundle unset.
        if (std::getenv (GetParam()) == nullptr && ! juce::String (GetParam()).contains ("VST3"))
            GTEST_SKIP() << GetParam() << " is not set";

        const auto bundle = bundleFromEnvironment (GetParam());
        ASSERT_TRUE (bundle.exists()) << GetParam() << " must name the built bundle";

        juce::String error;
        instance = host.load (bundle, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->enableAllBuses();
        instance->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    juce::AudioProcessorParameter* parameter (const juce::String& name)
    {
        for (auto* p : instance->getParameters())
            if (p->getName (100) == name)
                return p;

        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    /** Runs a few silent blocks so that values set on either side are exchanged (LV2 does it while processing). */
    void processSilence (int blocks = 4)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
        }

        talven::test::dispatchPendingMessages();
    }

    /** Sets a parameter from its plain value; every parameter used here maps linearly or has its
        range ends at the values used, so both formats agree on the normalised value. */
    void setPlain (const juce::String& name, float value, float min, float max)
    {
        if (auto* p = parameter (name))
            p->setValueNotifyingHost ((value - min) / (max - min));
    }

    /** Runs a sine through the plug-in and returns its steady-state gain in dB. */
    double measureGainDb (double frequency)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 512, blocks = 94, measuredBlocks = 24;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double inputEnergy = 0.0, outputEnergy = 0.0;
        long long sampleIndex = 0;

        for (int block = 0; block < blocks; ++block)
        {
            for (int i = 0; i < blockSize; ++i, ++sampleIndex)
            {
                const auto x = (float) (0.5
                                        * std::sin (juce::MathConstants<double>::twoPi * frequency
                                                    * (double) sampleIndex / sampleRate));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);

                if (block >= blocks - measuredBlocks)
                    inputEnergy += (double) x * x;
            }

            instance->processBlock (buffer, midi);

            if (block >= blocks - measuredBlocks)
                for (int i = 0; i < blockSize; ++i)
                    outputEnergy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        }

        talven::test::dispatchPendingMessages();
        return 10.0 * std::log10 (juce::jmax (outputEnergy, 1.0e-30) / inputEnergy);
    }

    /** Opens the plug-in's window on the desktop as a DAW does (needs a display: Xvfb). Like a busy
        DAW, it creates its window and attaches the plug-in's view a while later: on Linux the plug-in's
        own message thread runs in between, and nothing the editor does from there may reach the host's
        window, which by then is on the screen. */
    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

        if (editor != nullptr)
        {
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            juce::Thread::sleep (400); // the busy DAW's delay, in which the plug-in's own thread runs
            editor->setVisible (true); // JUCE's host attaches the plug-in's view here
            // The editor settles on ticks of its own, which the host cannot see: a fixed time, as a DAW shows it.
            talven::test::pumpMessages (500);
        }

        return editor;
    }

    void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        editor->setVisible (false);
        editor->removeFromDesktop();
        instance->editorBeingDeleted (editor.get());
        editor.reset();
        talven::test::dispatchPendingMessages();
    }

    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

bool isVst3 (const char* variable)
{
    return juce::String (variable).contains ("VST3");
}

/** The plug-in's own state inside the state JUCE's VST3 host keeps, as text, to show what differs. */
std::string describeState (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock bytes;

    if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()) || bytes.getSize() <= 8)
        return "(no plug-in state)";

    return std::string (static_cast<const char*> (bytes.getData()) + 8, bytes.getSize() - 8);
}
} // namespace

TEST_P (HostedPlugin, IdentityBusesAndLayouts)
{
    const auto description = instance->getPluginDescription();
    EXPECT_EQ (instance->getName(), "TALVEN EQ Free");
    EXPECT_EQ (description.manufacturerName, "Orvex");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (instance->getLatencySamples(), 0);

    if (isVst3 (GetParam()))
    {
        EXPECT_EQ (description.version, "1.0.4");
        EXPECT_EQ (description.category, "Fx");
        EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
        EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    }

    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);

    // A host may only change layouts while the plug-in is inactive.
    instance->releaseResources();
    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (PluginHost::acceptsLayout (*instance, Set::stereo(), Set::stereo()));

    if (isVst3 (GetParam()))
    {
        // LV2 fixes its port counts in the manifest; VST3 hosts negotiate arrangements.
        EXPECT_TRUE (PluginHost::acceptsLayout (*instance, Set::mono(), Set::mono()));
        EXPECT_FALSE (PluginHost::acceptsLayout (*instance, Set::mono(), Set::stereo()));
        EXPECT_FALSE (PluginHost::acceptsLayout (*instance, Set::create5point1(), Set::create5point1()));
    }
}

namespace
{
// 1000 Hz lies at normalised 0.5 and comes back as 999.99994 Hz, which reads "1000 Hz".
// Name, default as our VST3 text, default as JUCE's LV2 host shows it (plain numbers, or the label of a scale point;
// LV2 has no text callback).
const std::tuple<const char*, const char*, const char*> parameterTable[] {
    { "Band 1 Freq", "120 Hz", "120" },
    { "Band 1 Gain", "0.0 dB", "0" },
    { "Band 1 Q", "1.00", "1" },
    { "Band 1 Enable", "On", "On" },
    { "Band 2 Freq", "1000 Hz", "1000" },
    { "Band 2 Gain", "0.0 dB", "0" },
    { "Band 2 Q", "1.00", "1" },
    { "Band 2 Enable", "On", "On" },
    { "Band 3 Freq", "5.0 kHz", "5000" },
    { "Band 3 Gain", "0.0 dB", "0" },
    { "Band 3 Q", "1.00", "1" },
    { "Band 3 Enable", "On", "On" },
    { "HPF Freq", "20 Hz", "20" },
    { "HPF Slope", "12 dB/oct", "12 dB/oct" },
    { "HPF Enable", "Off", "Off" },
    { "LPF Freq", "22.0 kHz", "22000" },
    { "LPF Slope", "12 dB/oct", "12 dB/oct" },
    { "LPF Enable", "Off", "Off" },
    { "Output Gain", "0.0 dB", "0" },
    { "Analyzer", "On", "On" },
};

// Parameters the format wrappers add on their own: the host's bypass and VST3's program selector.
bool isWrapperParameter (const juce::String& name)
{
    return name == "Bypass" || name == "Program";
}
} // namespace

TEST_P (HostedPlugin, TwentyParametersWithNamesDefaultsAndTexts)
{
    juce::StringArray ours;

    for (auto* p : instance->getParameters())
        if (! isWrapperParameter (p->getName (100)))
            ours.add (p->getName (100));

    ASSERT_EQ (ours.size(), 20) << ours.joinIntoString (", ").toStdString();

    for (int i = 0; i < 20; ++i)
    {
        const auto& [name, vst3Text, lv2Text] = parameterTable[i];

        if (isVst3 (GetParam()))
        {
            EXPECT_EQ (ours[i], name) << "VST3 keeps the host order";
        }

        if (auto* p = parameter (name))
        {
            EXPECT_TRUE (p->isAutomatable()) << name;
            EXPECT_EQ (p->getText (p->getDefaultValue(), 100).toStdString(), isVst3 (GetParam()) ? vst3Text : lv2Text)
                << name;
        }
    }
}

TEST_P (HostedPlugin, OnOffAndSlopeTextsFollowTheSnapping)
{
    if (! isVst3 (GetParam()))
        GTEST_SKIP() << "JUCE's LV2 host formats values itself; the LV2 choices are checked through the audio";

    auto* enable = parameter ("Band 1 Enable");
    auto* slope = parameter ("HPF Slope");
    ASSERT_TRUE (enable != nullptr && slope != nullptr);

    EXPECT_EQ (enable->getText (0.49f, 100), "Off");
    EXPECT_EQ (enable->getText (0.5f, 100), "On");
    EXPECT_EQ (enable->getNumSteps(), 2);
    EXPECT_EQ (slope->getNumSteps(), 4);

    const std::pair<float, const char*> slopes[] {
        { 0.0f, "6 dB/oct" }, { 0.1f, "6 dB/oct" }, { 0.2f, "12 dB/oct" }, { 0.6f, "24 dB/oct" }, { 0.9f, "48 dB/oct" }
    };

    for (const auto& [sent, text] : slopes)
        EXPECT_EQ (slope->getText (sent, 100), text) << sent;
}

TEST_P (HostedPlugin, TenProgramsAndSettingOneSetsTheValues)
{
    const juce::StringArray programs { "Default", "Vocal",        "Warm",    "Bright",    "Presence",
                                       "De-Mud",  "Bass Tighten", "Low Cut", "High Tame", "Master Glue" };

    ASSERT_EQ (instance->getNumPrograms(), 10);
    juce::StringArray seen;

    for (int i = 0; i < 10; ++i)
        seen.add (instance->getProgramName (i));

    if (isVst3 (GetParam()))
    {
        EXPECT_EQ (seen, programs);
    }
    else
    {
        // JUCE's LV2 host lists presets in the order lilv finds them.
        seen.sort (false);
        auto sorted = programs;
        sorted.sort (false);
        EXPECT_EQ (seen, sorted);
    }

    const auto vocal = isVst3 (GetParam())                       ? 1
                       : instance->getProgramName (0) == "Vocal" ? 0
                                                                 : [this] {
                                                                       for (int i = 0; i < 10; ++i)
                                                                           if (instance->getProgramName (i) == "Vocal")
                                                                               return i;
                                                                       return -1;
                                                                   }();
    ASSERT_GE (vocal, 0);

    instance->setCurrentProgram (vocal);

    // The JUCE VST3 host keeps its own copy of parameter values and is not told of values a
    // program sets inside the plug-in, so the program is checked where it matters: in the audio.
    // "Vocal" cuts below 100 Hz at 24 dB/oct and lifts 5 kHz by 2 dB.
    EXPECT_TRUE (talven::test::pumpMessagesUntil ([&] { return measureGainDb (50.0) < -20.0; }))
        << measureGainDb (50.0);
    EXPECT_NEAR (measureGainDb (5000.0), 2.0, 0.3);
}

TEST_P (HostedPlugin, BoostedBandChangesTheAudioByItsGain)
{
    EXPECT_NEAR (measureGainDb (1000.0), 0.0, 0.05);
    setPlain ("Band 2 Gain", 12.0f, -18.0f, 18.0f);
    EXPECT_NEAR (measureGainDb (1000.0), 12.0, 0.1);
}

// A DAW opens the plug-in's window, shows it for a while and closes it; this needs a display (Xvfb).
TEST_P (HostedPlugin, EditorOpensInAWindowAndClosesCleanly)
{
    if (! isVst3 (GetParam()))
        GTEST_SKIP() << "the window is checked through the VST3";

    ASSERT_TRUE (instance->hasEditor());
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (instance->getActiveEditor(), editor.get());
    EXPECT_NE (editor->getPeer(), nullptr);
    EXPECT_FALSE (editor->getLocalBounds().isEmpty()) << "the host takes the size the plug-in's view reports";

    // The audio keeps flowing while the window is open.
    EXPECT_NEAR (measureGainDb (1000.0), 0.0, 0.05);

    closeEditor (editor);
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}

// The size a user gives the window is kept in the per-user folder (the roaming application data on
// Windows, the XDG configuration folder here) and the next window opens at it.
TEST_P (HostedPlugin, ResizedWindowReopensAtItsSizeFromThePerUserFolder)
{
    if (! isVst3 (GetParam()))
        GTEST_SKIP() << "the window is checked through the VST3";

#if JUCE_WINDOWS
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#else
    const auto base = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
#endif
    ASSERT_TRUE (base.isDirectory() || base.createDirectory()) << base.getFullPathName();
    const auto settings = base.getChildFile ("Orvex").getChildFile ("TALVEN EQ Free").getChildFile ("Window.xml");
    settings.deleteFile();

    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    editor->setSize (810, 450); // three quarters of the design size, as a user's drag leaves it
    talven::test::dispatchPendingMessages();
    closeEditor (editor);

    EXPECT_TRUE (settings.existsAsFile()) << settings.getFullPathName();

    editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 810);
    EXPECT_EQ (editor->getHeight(), 450);
    closeEditor (editor);
    settings.deleteFile();
}

TEST_P (HostedPlugin, EverySlopeSetByTheHostLandsOnItsChoice)
{
    setPlain ("HPF Freq", 1000.0f, 20.0f, 1000.0f);
    setPlain ("HPF Enable", 1.0f, 0.0f, 1.0f);

    // Attenuation one octave below the corner for 6, 12, 24 and 48 dB/oct.
    const double expectedDb[] { -6.99, -12.30, -24.08, -48.16 };

    for (int slope = 0; slope < 4; ++slope)
    {
        setPlain ("HPF Slope", (float) slope, 0.0f, 3.0f);
        EXPECT_NEAR (measureGainDb (500.0), expectedDb[slope], 0.3) << "slope index " << slope;
    }

    setPlain ("HPF Enable", 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR (measureGainDb (500.0), 0.0, 0.05);
}

// A host that counts the heap allocations inside its process call, over three seconds of blocks after
// the first few, while parameters move and switches flip between blocks as automation does. Not on
// Windows: a plug-in DLL links its own allocator statically, out of the host program's reach.
#if ! JUCE_WINDOWS
TEST_P (HostedPlugin, ProcessCallsAllocateNothingOnceRunning)
{
    if (! talven::test::AllocationCounter::countsCAllocator())
        GTEST_SKIP() << "the plug-in library's allocator is counted only with glibc, outside the sanitizers";

    auto* gain = parameter ("Band 1 Gain");
    auto* enable = parameter ("Band 2 Enable");
    auto* slope = parameter ("HPF Slope");
    ASSERT_TRUE (gain != nullptr && enable != nullptr && slope != nullptr);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (23);
    processSilence();

    constexpr int blocks = 3 * 48000 / 512;
    int allocations = 0;

    for (int block = 0; block < blocks; ++block)
    {
        gain->setValueNotifyingHost (random.nextFloat());
        if (block % 10 == 0)
        {
            enable->setValueNotifyingHost (enable->getValue() < 0.5f ? 1.0f : 0.0f);
            slope->setValueNotifyingHost ((float) (block / 10 % 4) / 3.0f);
        }

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, random.nextFloat() - 0.5f);

        const talven::test::AllocationCounter counter;
        instance->processBlock (buffer, midi);
        allocations += counter.allocations();
    }

    std::cout << GetParam() << ": " << allocations << " heap allocations in " << blocks << " process calls\n";

    // JUCE 7.0.5's VST3 wrapper copies each input bus's channel map, a std::vector, on every process call
    // (ClientBufferMapperData::setUpInputChannels, from JuceVST3Component::processAudio), whatever the
    // layout or precision; the plug-in itself adds nothing.
    const auto wrapperAllocations = isVst3 (GetParam()) ? blocks : 0;
    EXPECT_LE (allocations, wrapperAllocations);
}
#endif

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("TALVEN_VST3_BUNDLE", "TALVEN_LV2_BUNDLE"),
                          [] (const auto& instance) {
                              return isVst3 (instance.param) ? std::string ("VST3") : std::string ("LV2");
                          });

TEST_P (HostedPlugin, SavedStateRestoresIntoANewInstance)
{
    setPlain ("Band 2 Gain", 9.0f, -18.0f, 18.0f);
    setPlain ("HPF Freq", 1000.0f, 20.0f, 1000.0f);
    setPlain ("HPF Slope", 3.0f, 0.0f, 3.0f);
    setPlain ("HPF Enable", 1.0f, 0.0f, 1.0f);
    const auto boostedDb = measureGainDb (1000.0);
    const auto cutDb = measureGainDb (500.0);
    ASSERT_LT (cutDb, -40.0);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    instance->releaseResources();
    juce::String error;
    instance = host.load (bundleFromEnvironment (GetParam()), 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay (48000.0, 512);
    ASSERT_NEAR (measureGainDb (500.0), 0.0, 0.05) << "a new instance starts flat";

    instance->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (talven::test::pumpMessagesUntil ([&] { return std::abs (measureGainDb (500.0) - cutDb) < 0.1; }))
        << measureGainDb (500.0) << " vs " << cutDb;
    EXPECT_NEAR (measureGainDb (1000.0), boostedDb, 0.1);
}

// A validator's checks, replayed many times: automation from an audio thread (gestures, values, blocks of
// 32 samples); a state saved, random values, the state restored; then once more, where every value must
// come back and the state saved again must equal the one restored. On Linux the VST3 runs its own message
// thread, so the host's calls arrive off it, as from a host's worker thread.
TEST_P (HostedPlugin, AStateRestoredAfterAutomationWinsOverEverythingBeforeIt)
{
    if (! isVst3 (GetParam()))
        GTEST_SKIP() << "replays a VST3 validator's sequence";

    juce::Random random (0x12ddb53);
    juce::Array<juce::AudioProcessorParameter*> parameters;

    for (auto* p : instance->getParameters())
        if (! isWrapperParameter (p->getName (100)))
            parameters.add (p);

    const auto setRandomValues = [&] {
        for (auto* p : parameters)
            p->setValue (random.nextFloat());
    };

    const auto saveState = [&] {
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        return state;
    };

    for (int round = 0; round < 40; ++round)
    {
        std::thread audio ([&, seed = random.nextInt64()] {
            juce::Random audioRandom (seed);
            juce::AudioBuffer<float> buffer (2, 32);
            juce::MidiBuffer midi;

            for (int block = 0; block < 64; ++block)
            {
                for (int i = 0; i < 10; ++i)
                {
                    auto* p = parameters[audioRandom.nextInt (parameters.size())];
                    p->beginChangeGesture();
                    p->setValue (audioRandom.nextFloat());
                    p->endChangeGesture();
                }

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 32; ++i)
                        buffer.setSample (channel, i, audioRandom.nextFloat() * 0.5f - 0.25f);

                instance->processBlock (buffer, midi);

                // As a real audio thread, not faster: the plug-in's own threads run in between.
                juce::Thread::sleep (audioRandom.nextInt (2));
            }
        });
        audio.join();
        talven::test::pumpMessages (random.nextInt (30));

        const auto first = saveState();
        setRandomValues();
        instance->setStateInformation (first.getData(), (int) first.getSize());
        talven::test::pumpMessages (random.nextInt (30));

        const auto saved = saveState();
        juce::Array<float> expected;
        for (auto* p : parameters)
            expected.add (p->getValue());

        setRandomValues();
        instance->setStateInformation (saved.getData(), (int) saved.getSize());

        for (int i = 0; i < parameters.size(); ++i)
            ASSERT_NEAR (parameters[i]->getValue(), expected[i], 1.0e-4f)
                << parameters[i]->getName (100) << " not restored in round " << round;

        const auto again = saveState();
        ASSERT_EQ (again, saved) << "the state saved after the restore differs, round " << round << ":\n"
                                 << describeState (again) << "\nwas\n"
                                 << describeState (saved);
    }
}

// A host that offers an LV2 parameter's scale points (a menu of labels) sends the chosen point's
// value as the parameter's plain value, so every point must lie where its label says it does.
TEST (LV2Manifest, ScalePointsAreEvenlySpacedPlainValuesAcrossTheRange)
{
    if (std::getenv ("TALVEN_LV2_BUNDLE") == nullptr)
        GTEST_SKIP() << "TALVEN_LV2_BUNDLE is not set";

    const auto bundle = bundleFromEnvironment ("TALVEN_LV2_BUNDLE");
    const auto ttl = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (ttl.isNotEmpty());

    int parametersWithPoints = 0, slopes = 0;

    juce::StringArray blocks;
    blocks.addTokens (ttl.replace ("\n\n", "\x01"), "\x01", "");

    for (const auto& block : blocks)
    {
        if (! block.contains ("lv2:scalePoint"))
            continue;

        ++parametersWithPoints;
        const auto name =
            block.fromFirstOccurrenceOf ("rdfs:label \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        const auto min = block.fromFirstOccurrenceOf ("lv2:minimum ", false, false).getDoubleValue();
        const auto max = block.fromFirstOccurrenceOf ("lv2:maximum ", false, false).getDoubleValue();

        juce::Array<double> values;
        for (auto rest = block.fromFirstOccurrenceOf ("rdf:value ", false, false); rest.isNotEmpty();
             rest = rest.fromFirstOccurrenceOf ("rdf:value ", false, false))
            values.add (rest.getDoubleValue());

        ASSERT_GE (values.size(), 2) << name;

        for (int i = 0; i < values.size(); ++i)
            EXPECT_NEAR (values[i], min + (max - min) * i / (values.size() - 1), 1.0e-6) << name << " point " << i;

        if (name.endsWith ("Slope"))
        {
            // A labelled choice: hosts show the slopes by name and send the index of the one picked.
            ++slopes;
            EXPECT_TRUE (block.contains ("lv2:enumeration")) << name;
            EXPECT_EQ (min, 0.0) << name;
            EXPECT_EQ (max, 3.0) << name;

            juce::StringArray labels;
            for (auto rest = block.fromFirstOccurrenceOf ("lv2:scalePoint", false, false);
                 rest.contains ("rdfs:label \""); rest = rest.fromFirstOccurrenceOf ("rdfs:label \"", false, false))
                labels.add (rest.fromFirstOccurrenceOf ("rdfs:label \"", false, false)
                                .upToFirstOccurrenceOf ("\"", false, false));

            EXPECT_EQ (labels, juce::StringArray ({ "6 dB/oct", "12 dB/oct", "24 dB/oct", "48 dB/oct" })) << name;
        }
    }

    EXPECT_EQ (parametersWithPoints, 8) << "six on/off switches publish Off/On points, two slopes their choices";
    EXPECT_EQ (slopes, 2);
}
