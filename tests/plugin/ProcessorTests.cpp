/*
 * Tests the processor's contract with a host: its identity and bus layouts, the ten factory
 * programs, and how a program change becomes a single undo step named Preset. They also cover a
 * program change from a thread other than the message thread, which applies the parameters at once
 * but writes the selection and the undo step later, through an asynchronous update. Most tests
 * share a fixture that holds a fresh processor, with helpers that read plain parameter values, the
 * preset selection stored on the state tree, and the tree's own copy of a value. The
 * selection-tree test works on a bare tree without a processor.
 */
#include <gtest/gtest.h>

#include "core/ParameterValues.h"
#include "plugin/ProcessorTestSupport.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetSelection.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScopedUserDataFolder.h"

#include <thread>

namespace talven
{
namespace
{
/** Counts what the host would be told. */
struct HostSpy : juce::AudioProcessorListener
{
    // Each audioProcessorChanged call adds only to the counters for the flags it carries, so a
    // test can compare how often each flag arrived.
    int programChanges = 0;
    int nonParameterChanges = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged ? 1 : 0;
        nonParameterChanges += details.nonParameterStateChanged ? 1 : 0;
    }
};

struct Processor : ::testing::Test
{
    TalvenEQAudioProcessor processor;

    // Reads the atomic that the value-tree state keeps in plain units, so a gain of 4 dB reads as
    // 4.0 rather than a normalised value.
    float value (const juce::String& id) { return processor.getParameterState().getRawParameterValue (id)->load(); }

    void set (const juce::String& id, float plainValue) { test::setParameter (processor, id, plainValue); }

    PresetSelection selection() { return readPresetSelection (processor.getParameterState().state); }

    /** As from a control: one gesture on the message thread, so one undo step. */
    void edit (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.getParameterState().getParameter (id);
        parameter->beginChangeGesture();
        set (id, plainValue);
        parameter->endChangeGesture();
    }

    /** The value as the tree holds it, which lags behind the parameter until the tree catches up. */
    float treeValue (const juce::String& id)
    {
        return (float) talven::findParamChild (processor.getParameterState().state, id)["value"];
    }
};

using FactoryPrograms = Processor;
using PresetUndo = Processor;
using HostContract = Processor;
} // namespace

TEST_F (HostContract, IdentityAndFlags)
{
    EXPECT_EQ (processor.getName(), "TALVEN EQ Free");
    EXPECT_EQ (juce::String (JucePlugin_Manufacturer), "Orvex");
    EXPECT_EQ (juce::String (JucePlugin_VersionString), "1.0.4");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST_F (HostContract, AcceptsMatchingMonoOrStereoOnly)
{
    using Set = juce::AudioChannelSet;
    // Only equal mono or equal stereo pairs pass; a mismatched pair and the 5.1 and quad layouts
    // are refused.
    const std::tuple<Set, Set, bool> cases[] {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    for (const auto& [input, output, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), accepted)
            << input.getDescription() << " -> " << output.getDescription();
    }
}

TEST_F (FactoryPrograms, FreshInstanceIsOnDefault)
{
    // A fresh tree already has the presetUser property, even while it is empty.
    EXPECT_EQ (processor.getNumPrograms(), 10);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (selection(), (PresetSelection { 0, "" }));
    EXPECT_TRUE (processor.getParameterState().state.hasProperty ("presetUser"));
}

TEST_F (FactoryPrograms, NamesInProgramOrderAndOutOfRangeIsEmpty)
{
    const char* names[] { "Default", "Vocal",        "Warm",    "Bright",    "Presence",
                          "De-Mud",  "Bass Tighten", "Low Cut", "High Tame", "Master Glue" };

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (processor.getProgramName (i), names[i]);
        EXPECT_EQ (getFactoryPresets()[(size_t) i].category, "Presets");
    }

    EXPECT_EQ (processor.getProgramName (10), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
}

TEST_F (FactoryPrograms, OutOfRangeProgramChangesNothing)
{
    set ("band1_gain", 4.0f);

    // Both indices are ignored outright: the program, the edited band1_gain and the selection all
    // stay as they were.
    for (auto index : { 10, -1 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_FLOAT_EQ (value ("band1_gain"), 4.0f);
        EXPECT_EQ (selection().program, 0);
    }
}

TEST_F (FactoryPrograms, VocalThenHighTameSetEveryCutFilterField)
{
    processor.setCurrentProgram (1);
    const std::pair<const char*, float> vocal[] {
        { "hpf_enable", 1.0f },  { "hpf_freq", 100.0f },    { "hpf_slope", 2.0f },     { "band1_freq", 200.0f },
        { "band1_gain", -1.5f }, { "band1_q", 1.0f },       { "band2_freq", 1000.0f }, { "band2_gain", 0.0f },
        { "band2_q", 1.0f },     { "band3_freq", 5000.0f }, { "band3_gain", 2.0f },    { "band3_q", 0.9f },
        { "lpf_enable", 0.0f },  { "lpf_freq", 22000.0f },  { "output_gain", 0.0f },
    };

    for (const auto& [id, expected] : vocal)
        EXPECT_NEAR (value (id), expected, 0.01f) << id;

    // Program 8 turns the high-pass back off at 20 Hz with slope 1 after Vocal left it on at 100
    // Hz with slope 2. A preset therefore writes every cut-filter field, not only the ones it
    // changes.
    processor.setCurrentProgram (8);
    const std::pair<const char*, float> highTame[] {
        { "hpf_enable", 0.0f }, { "hpf_freq", 20.0f },    { "hpf_slope", 1.0f },
        { "lpf_enable", 1.0f }, { "lpf_freq", 12000.0f }, { "lpf_slope", 2.0f },
    };

    for (const auto& [id, expected] : highTame)
        EXPECT_NEAR (value (id), expected, 0.01f) << id;

    EXPECT_EQ (processor.getCurrentProgram(), 8);
}

TEST_F (FactoryPrograms, LeaveTheAnalyserAloneAndResetOutputGain)
{
    set ("analyzer_enable", 0.0f);
    set ("output_gain", 6.0f);
    // Program 4 leaves analyzer_enable at the user's 0 but returns output_gain from 6 to 0;
    // band3_freq at 4000 shows the preset did load.
    processor.setCurrentProgram (4);
    EXPECT_EQ (value ("analyzer_enable"), 0.0f);
    EXPECT_FLOAT_EQ (value ("output_gain"), 0.0f);
    EXPECT_FLOAT_EQ (value ("band3_freq"), 4000.0f);
}

TEST_F (PresetUndo, OneUndoRestoresParametersAndSelection)
{
    set ("band2_gain", 5.0f);
    // copyState flushes band2_gain 5 into the tree, and the new transaction keeps the preset load
    // apart from it, so the undo below lands on 5.
    processor.getParameterState().copyState();
    processor.getParameterState().undoManager->beginNewTransaction();

    processor.setCurrentProgram (2);
    EXPECT_EQ (selection(), (PresetSelection { 2, "" }));
    EXPECT_FLOAT_EQ (value ("band1_gain"), 2.0f);
    EXPECT_EQ (processor.getParameterState().undoManager->getUndoDescription(), "Preset");

    // A single undo reverts the parameters, the selection and the current program together; redo
    // brings back both the preset value and program 2.
    ASSERT_TRUE (processor.getParameterState().undoManager->undo());
    EXPECT_FLOAT_EQ (value ("band1_gain"), 0.0f);
    EXPECT_FLOAT_EQ (value ("band2_gain"), 5.0f);
    EXPECT_FLOAT_EQ (value ("band3_freq"), 5000.0f);
    EXPECT_EQ (selection(), (PresetSelection { 0, "" }));
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    ASSERT_TRUE (processor.getParameterState().undoManager->redo());
    EXPECT_FLOAT_EQ (value ("band1_gain"), 2.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
}

TEST_F (PresetUndo, UndoReturnsToAnEditTheTreeHadNotCaughtUpWith)
{
    processor.getParameterState().undoManager->beginNewTransaction();
    set ("band1_gain", 4.0f); // not yet written into the tree
    processor.setCurrentProgram (2);

    // Undo still returns band1_gain to the 4 that was set without a gesture, so the preset load
    // recorded the parameter's value rather than the tree's stale one.
    ASSERT_TRUE (processor.getParameterState().undoManager->undo());
    EXPECT_FLOAT_EQ (value ("band1_gain"), 4.0f);
    EXPECT_EQ (selection().program, 0);
}

TEST_F (PresetUndo, SelectionChangedByUndoIsAdoptedAndReported)
{
    HostSpy spy;
    processor.addListener (&spy);

    processor.getParameterState().undoManager->beginNewTransaction();
    // presetProgram is written straight to the tree in two transactions. Undoing the second leaves
    // 7, which the processor adopts as its current program.
    processor.getParameterState().state.setProperty ("presetProgram", 7, processor.getParameterState().undoManager);
    processor.getParameterState().undoManager->beginNewTransaction();
    processor.getParameterState().state.setProperty ("presetProgram", 3, processor.getParameterState().undoManager);
    processor.getParameterState().undoManager->undo();

    EXPECT_EQ (processor.getCurrentProgram(), 7);
    // There are at least three notifications, for writing 7, writing 3 and undoing back to 7, and
    // each one flags both a program change and a non-parameter change.
    EXPECT_GE (spy.programChanges, 3);
    EXPECT_EQ (spy.programChanges, spy.nonParameterChanges);
    processor.removeListener (&spy);
}

TEST_F (PresetUndo, UserSelectionKeepsTheCurrentProgram)
{
    processor.setCurrentProgram (5);
    // A user-preset selection has no factory index, so the current program stays at 5.
    writePresetSelection ({ PresetSelection::userPreset, "Mine" }, processor.getParameterState().state, nullptr);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
}

TEST_F (PresetUndo, GestureOnTheMessageThreadStartsATransaction)
{
    auto* gain = processor.getParameterState().getParameter ("band1_gain");
    // Each gesture begun on the message thread opens its own transaction, and copyState records
    // the value after each one. One undo therefore steps from 6 back to 3, not to the default.
    gain->beginChangeGesture();
    setPlainValue (*gain, 3.0f);
    gain->endChangeGesture();
    processor.getParameterState().copyState();

    gain->beginChangeGesture();
    setPlainValue (*gain, 6.0f);
    gain->endChangeGesture();
    processor.getParameterState().copyState();

    ASSERT_TRUE (processor.getParameterState().undoManager->undo());
    EXPECT_FLOAT_EQ (value ("band1_gain"), 3.0f);
}

TEST_F (FactoryPrograms, ProgramChangeFromAHostThreadDefersTheBookkeeping)
{
    // Off the message thread, the program change applies band3_gain 2.5 at once, but the selection
    // and the undo step wait for a message, so there is nothing to undo yet.
    std::thread hostThread ([this] { processor.setCurrentProgram (3); });
    hostThread.join();

    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_FLOAT_EQ (value ("band3_gain"), 2.5f);
    EXPECT_EQ (selection().program, 0) << "written only by the async update";
    EXPECT_FALSE (processor.canUndo());

    ASSERT_TRUE (talven::test::pumpMessagesUntil ([this] { return selection().program == 3; }));
    EXPECT_EQ (selection(), (PresetSelection { 3, "" }));
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_EQ (processor.getParameterState().undoManager->getUndoDescription(), "Preset")
        << "an undo step like any preset load";
}

TEST_F (PresetUndo, AHostThreadProgramChangeIsAStepOfItsOwn)
{
    // An edit the user has finished, and the tree has caught up with.
    edit ("band1_gain", 4.0f);
    // Waiting for the tree to hold 4 makes the edit its own recorded step before the host changes
    // program.
    ASSERT_TRUE (talven::test::pumpMessagesUntil ([this] { return treeValue ("band1_gain") == 4.0f; }));

    std::thread hostThread ([this] { processor.setCurrentProgram (3); });
    hostThread.join();
    ASSERT_TRUE (talven::test::pumpMessagesUntil (
        [this] { return selection().program == 3 && treeValue ("band3_gain") == 2.5f; }));

    // The first undo removes only the program change; the second removes the user's edit.
    ASSERT_TRUE (processor.getParameterState().undoManager->undo());
    EXPECT_FLOAT_EQ (value ("band1_gain"), 4.0f) << "the user's edit survives undoing the program change";
    EXPECT_FLOAT_EQ (value ("band3_gain"), 0.0f);
    EXPECT_EQ (selection().program, 0);

    ASSERT_TRUE (processor.getParameterState().undoManager->undo());
    EXPECT_FLOAT_EQ (value ("band1_gain"), 0.0f);
}

TEST_F (FactoryPrograms, ARestoreDropsAProgramChangeStillQueued)
{
    std::thread hostThread ([this] { processor.setCurrentProgram (3); });
    hostThread.join();

    juce::MemoryBlock session;
    TalvenEQAudioProcessor().getStateInformation (session);
    // The state of a fresh instance is restored while program 3 is still queued. After
    // dispatching, selection and program are both 0, so the queued update was dropped.
    processor.setStateInformation (session.getData(), (int) session.getSize());
    talven::test::dispatchPendingMessages();

    EXPECT_EQ (selection(), (PresetSelection { 0, "" }));
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST_F (HostContract, TheIdentifiersSavedSessionsReferToArePinned)
{
    // Hosts find a saved instance by the VST3 class ID, which the framework's wrapper builds from these
    // two codes (with JUCE_VST3_CAN_REPLACE_VST2 off); a change would orphan every saved session.
    EXPECT_EQ (JucePlugin_ManufacturerCode, 0x4f727678); // 'Orvx'
    EXPECT_EQ (JucePlugin_PluginCode, 0x546c7666); // 'Tlvf'
    EXPECT_EQ (JUCE_VST3_CAN_REPLACE_VST2, 0);

    // Joins four 32-bit values as eight uppercase hex digits each. Casting a uint32 to int64 keeps
    // values such as 0xABCDEF01 non-negative, so each prints as at most eight digits before
    // padding.
    const auto classId = [] (juce::uint32 first, juce::uint32 second) {
        return juce::String::toHexString ((juce::int64) first).paddedLeft ('0', 8).toUpperCase()
               + juce::String::toHexString ((juce::int64) second).paddedLeft ('0', 8).toUpperCase()
               + juce::String::toHexString ((juce::int64) (juce::uint32) JucePlugin_ManufacturerCode)
                     .paddedLeft ('0', 8)
                     .toUpperCase()
               + juce::String::toHexString ((juce::int64) (juce::uint32) JucePlugin_PluginCode)
                     .paddedLeft ('0', 8)
                     .toUpperCase();
    };

    EXPECT_EQ (classId (0xABCDEF01, 0x9182FAEB), "ABCDEF019182FAEB4F727678546C7666") << "component";
    EXPECT_EQ (classId (0xABCDEF01, 0x1234ABCD), "ABCDEF011234ABCD4F727678546C7666") << "controller";
}

TEST_F (FactoryPrograms, LastOfSeveralHostThreadChangesWins)
{
    std::thread hostThread ([this] {
        // The three changes queue three updates; after one dispatch, both the selection and the
        // program are 9, the last one sent.
        for (auto program : { 1, 6, 9 })
            processor.setCurrentProgram (program);
    });
    hostThread.join();

    talven::test::dispatchPendingMessages();
    EXPECT_EQ (selection().program, 9);
    EXPECT_EQ (processor.getCurrentProgram(), 9);
}

TEST (PresetSelectionTree, ReadsAndWritesBothProperties)
{
    juce::ValueTree tree ("PARAMETERS");
    // A tree with neither property reads as {-2, ""}.
    EXPECT_EQ (readPresetSelection (tree), (PresetSelection { -2, "" }));

    tree.setProperty ("presetProgram", 4, nullptr);
    EXPECT_EQ (readPresetSelection (tree), (PresetSelection { 4, "" }));

    juce::UndoManager undo;
    // Writing with an undo manager makes both properties one step, so a single undo returns to {4,
    // ""}.
    writePresetSelection ({ -1, "Lead Vox" }, tree, &undo);
    EXPECT_EQ (readPresetSelection (tree), (PresetSelection { -1, "Lead Vox" }));
    undo.undo();
    EXPECT_EQ (readPresetSelection (tree), (PresetSelection { 4, "" }));
}

TEST (AnalyserDisplay, OpeningTheEditorWritesTheFixedSettingsOverWhatTheSessionHeld)
{
    talven::test::ScopedUserDataFolder userData;
    talven::test::ScopedEnvironmentVariable testVersion { "TALVEN_UPDATE_TEST", "1.0.4" };
    TalvenEQAudioProcessor processor;
    auto& state = processor.getParameterState().state;
    state.setProperty ("analyzerPost", false, nullptr);
    state.setProperty ("analyzerRes", 3, nullptr);
    state.setProperty ("analyzerSpeed", 2, nullptr);
    state.setProperty ("analyzerPeak", true, nullptr);

    // Creating the editor sets analyzerRes, analyzerSpeed and analyzerPeak to 1, 1 and false,
    // whatever the session held. It keeps analyzerPost and records no undo step.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    EXPECT_EQ ((int) state["analyzerRes"], 1);
    EXPECT_EQ ((int) state["analyzerSpeed"], 1);
    EXPECT_FALSE ((bool) state["analyzerPeak"]);
    EXPECT_FALSE ((bool) state["analyzerPost"]) << "the PRE/POST choice is the user's";
    EXPECT_FALSE (processor.canUndo()) << "the fixed settings are not an undo step";
    // The host tells the processor before it destroys the editor; the unique_ptr deletes the
    // editor only after this call.
    processor.editorBeingDeleted (editor.get());
}
} // namespace talven
