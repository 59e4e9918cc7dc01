#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ParameterLayout.h"
#include "presets/ABCompare.h"
#include "presets/SavedSession.h"
#include "presets/UserPresetStore.h"
#include "dsp/EqEngine.h"
#include "dsp/MeterSource.h"
#include "dsp/SpectrumAnalyser.h"
#include "editor/EditorModel.h"
#include "editor/GraphSource.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace talven
{
/** The plug-in instance the host's wrapper creates.

    Threads: the constructor, destructor, editor calls, tree listeners and the async update run on the
    message thread. setCurrentProgram may come from any host thread; wherever it comes from, a program
    change is one undo step of its own ("Preset"). getStateInformation and setStateInformation may come
    from any thread too: off the message thread they never touch the settings tree or the undo history,
    which only the message thread changes. prepareToPlay and processBlock run on the host's audio side
    and touch only atomics and audio-side objects.
*/
class TalvenEQAudioProcessor :
    public juce::AudioProcessor,
    public MeterSource,
    public GraphSource,
    public EditorModel,
    private juce::AudioProcessorParameter::Listener,
    private juce::AsyncUpdater,
    private juce::ValueTree::Listener
{
public:
    TalvenEQAudioProcessor();
    ~TalvenEQAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Any thread: the latest block's input or output peak; the channel is clamped to 0..1. */
    float getLevel (bool isOutput, int channel) const override;

    /** Any thread, lock-free: the filter parameters as they stand now. */
    EqSettings readSettings() const noexcept override;

    /** The analyser the audio thread feeds; its frames are computed on the message thread. */
    SpectrumAnalyser& getAnalyser() noexcept override { return analyser; }

    //==============================================================================
    // What the editor asks of the instance (message thread).
    juce::AudioProcessor& getAudioProcessor() noexcept override { return *this; }
    juce::AudioProcessorValueTreeState& getParameterState() override { return valueTreeState; }
    const juce::AudioProcessorValueTreeState& getParameterState() const noexcept { return valueTreeState; }
    GraphSource& getGraphSource() noexcept override { return *this; }
    MeterSource& getMeterSource() noexcept override { return *this; }
    UserPresetStore& getUserPresets() noexcept override { return presetStore; }
    double getPlaybackSampleRate() const override { return getSampleRate(); }
    bool isAnalyserShowingPost() const override;
    void setAnalyserShowingPost (bool showPost) override;
    PresetSelection getPresetSelection() const override;
    void loadFactoryPreset (int index) override;
    bool loadUserPreset (const juce::String& name) override;
    void markUserPresetCurrent (const juce::String& name) override;
    int getActiveSlot() const override { return abCompare.getActiveSlot(); }
    void selectSlot (int slot) override;
    void copyToOtherSlot() override { abCompare.copyCurrentToOther(); }
    bool canUndo() const override { return undoManager.canUndo(); }
    bool canRedo() const override { return undoManager.canRedo(); }
    void undo() override { undoManager.undo(); }
    void redo() override { undoManager.redo(); }

    /** The A/B slots as they stand, to look at: swaps and copies go through selectSlot and copyToOtherSlot. */
    const ABCompare& getSlots() const noexcept { return abCompare; }

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void handleAsyncUpdate() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    void cacheParameterPointers();
    void syncPresetSelection();
    void beginHostProgramStep();
    void adoptPendingRestore();
    float rawValue (int parameterIndex) const noexcept;

    static bool isOnMessageThread();

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState valueTreeState;
    UserPresetStore presetStore;
    ABCompare abCompare;
    SavedSession session;

    EqEngine engine;
    SpectrumAnalyser analyser;
    // Peaks of the latest block per channel, written once per block by the audio thread.
    std::array<std::atomic<float>, 2> inputLevels {};
    std::array<std::atomic<float>, 2> outputLevels {};

    std::array<std::atomic<float>*, numParameters> rawParameterValues {};
    std::atomic<int> currentProgram { 0 };
    // The settings tree's analogue-matched choice, for the audio thread; it orders nothing else.
    std::atomic<bool> analogMatchedOn { false };
    std::atomic<int> pendingProgram { -1 };
    // Message thread only.
    bool restoringState = false;

    // Format wrappers may destroy the instance on a host thread while the message thread runs: the
    // message that adopts a restore reaches the instance only through this, which the destructor
    // empties while holding its lock, after any adoption already running has finished.
    struct RestoreHandOff
    {
        std::mutex lock;
        TalvenEQAudioProcessor* owner = nullptr;
    };
    std::shared_ptr<RestoreHandOff> restoreHandOff = std::make_shared<RestoreHandOff>();
    // Message thread: the undo step of a host thread's program change has begun and is still open.
    bool hostProgramStepBegun = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvenEQAudioProcessor)
};
} // namespace talven
