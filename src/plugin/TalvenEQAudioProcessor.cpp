#include "plugin/TalvenEQAudioProcessor.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetSelection.h"
#include "core/AnalogMatchedState.h"
#include "core/AnalyserDisplayState.h"
#include "core/SessionKeys.h"
#include "editor/TalvenEQAudioProcessorEditor.h"

namespace talven
{
TalvenEQAudioProcessor::TalvenEQAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, &undoManager, sessionKeys::settingsType, talven::createParameterLayout()),
      presetStore (valueTreeState),
      abCompare (valueTreeState),
      session (valueTreeState, abCompare)
{
    cacheParameterPointers();

    for (auto* parameter : getParameters())
        parameter->addListener (this);

    writePresetSelection ({ 0, {} }, valueTreeState.state, nullptr);
    valueTreeState.state.addListener (this);

    abCompare.onStateChanged = [this] { updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true)); };
    abCompare.resetToCurrent();
    session.publish();
    restoreHandOff->owner = this;
}

TalvenEQAudioProcessor::~TalvenEQAudioProcessor()
{
    {
        const std::lock_guard<std::mutex> lock (restoreHandOff->lock);
        restoreHandOff->owner = nullptr;
    }

    valueTreeState.state.removeListener (this);

    for (auto* parameter : getParameters())
        parameter->removeListener (this);

    cancelPendingUpdate();
}

void TalvenEQAudioProcessor::cacheParameterPointers()
{
    const auto& ids = parameterIds();

    for (size_t i = 0; i < ids.size(); ++i)
        rawParameterValues[i] = valueTreeState.getRawParameterValue (ids[i]);
}

float TalvenEQAudioProcessor::rawValue (int parameterIndex) const noexcept
{
    // Relaxed is enough: each parameter is independent and a block only needs a recent value.
    return rawParameterValues[(size_t) parameterIndex]->load (std::memory_order_relaxed);
}

//==============================================================================
const juce::String TalvenEQAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

EqSettings TalvenEQAudioProcessor::readSettings() const noexcept
{
    auto settings = eqSettingsFrom ([this] (int index) { return rawValue (index); });
    settings.analogMatched = analogMatchedOn.load (std::memory_order_relaxed);
    return settings;
}

float TalvenEQAudioProcessor::getLevel (bool isOutput, int channel) const
{
    const auto& levels = isOutput ? outputLevels : inputLevels;
    return levels[(size_t) juce::jlimit (0, 1, channel)].load();
}

namespace
{
/** A host may send NaN or infinity: the meters and the analyser hear it as the filters do, as silence. */
void silenceNonFinite (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        const auto numSamples = buffer.getNumSamples();
        // x - x is 0 exactly when x is finite; written without a branch. The compiler's cheap vectoriser (-O2)
        // takes only loops of a known count, so the block goes in runs of eight and then the rest.
        const auto silence = [samples] (int from, int count) {
            for (int i = from; i < from + count; ++i)
                samples[i] = samples[i] - samples[i] == 0.0f ? samples[i] : 0.0f;
        };
        constexpr int run = 8;
        int done = 0;

        for (; done + run <= numSamples; done += run)
            silence (done, run);

        silence (done, numSamples - done);
    }
}

/** Feeds one analyser ring with the mono sum of the block; a single channel stands in for both. */
void pushToAnalyser (SpectrumAnalyser& analyser, int ring, const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 0)
        return;

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : left;
    analyser.pushBlock (ring, left, right, buffer.getNumSamples());
}

void storePeaks (std::array<std::atomic<float>, 2>& levels, const juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = std::min (buffer.getNumChannels(), (int) levels.size());

    for (int channel = 0; channel < numChannels; ++channel)
        levels[(size_t) channel].store (buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
}
} // namespace

void TalvenEQAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare ({ sampleRate, (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock), 2 });
    engine.setSettings (readSettings());
    analyser.reset();
    setLatencySamples (0);
}

void TalvenEQAudioProcessor::releaseResources() {}

void TalvenEQAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    silenceNonFinite (buffer);
    pushToAnalyser (analyser, SpectrumAnalyser::preRing, buffer);
    storePeaks (inputLevels, buffer);

    engine.setSettings (readSettings());
    engine.process (juce::dsp::AudioBlock<float> (buffer));

    pushToAnalyser (analyser, SpectrumAnalyser::postRing, buffer);
    storePeaks (outputLevels, buffer);
}

double TalvenEQAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool TalvenEQAudioProcessor::acceptsMidi() const
{
    return false;
}
bool TalvenEQAudioProcessor::producesMidi() const
{
    return false;
}
bool TalvenEQAudioProcessor::isMidiEffect() const
{
    return false;
}
bool TalvenEQAudioProcessor::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* TalvenEQAudioProcessor::createEditor()
{
    // Opening the editor settles the analyser on the one display this edition offers, whatever the
    // session held.
    analyserDisplay::writeFixedSettings (valueTreeState.state);
    return new TalvenEQAudioProcessorEditor (*this);
}

//==============================================================================
int TalvenEQAudioProcessor::getNumPrograms()
{
    return (int) getFactoryPresets().size();
}
int TalvenEQAudioProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

const juce::String TalvenEQAudioProcessor::getProgramName (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return {};

    return getFactoryPresets()[(size_t) index].name;
}

void TalvenEQAudioProcessor::changeProgramName (int, const juce::String&) {}

bool TalvenEQAudioProcessor::isOnMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

void TalvenEQAudioProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    currentProgram.store (index);
    const auto& preset = getFactoryPresets()[(size_t) index];

    if (isOnMessageThread())
    {
        // Edits the tree has not caught up with belong to the step before, not to "Preset".
        valueTreeState.copyState();
        undoManager.beginNewTransaction ("Preset");
        writePresetSelection ({ index, {} }, valueTreeState.state, &undoManager);
        applyFactoryPreset (valueTreeState, preset);
        // Writes the new values into the tree now, so the whole preset lands in this transaction.
        valueTreeState.copyState();
        return;
    }

    // Queued first, so that the tree's catch-up with these values, whenever it comes, knows they
    // belong to a program change.
    pendingProgram.exchange (index);
    applyFactoryPreset (valueTreeState, preset);
    triggerAsyncUpdate();
}

void TalvenEQAudioProcessor::handleAsyncUpdate()
{
    const auto program = pendingProgram.exchange (-1);

    if (program >= 0)
    {
        beginHostProgramStep();
        valueTreeState.copyState(); // the values the tree has not caught up with yet join the step
        writePresetSelection ({ program, {} }, valueTreeState.state, &undoManager);
    }

    // Also after a restore dropped the queued change whose step had begun.
    hostProgramStepBegun = false;
}

void TalvenEQAudioProcessor::beginHostProgramStep()
{
    if (! hostProgramStepBegun)
        undoManager.beginNewTransaction ("Preset");

    hostProgramStepBegun = true;
}

void TalvenEQAudioProcessor::syncPresetSelection()
{
    const auto selection = readPresetSelection (valueTreeState.state);

    if (selection.program >= 0)
        currentProgram.store (selection.program);

    if (! restoringState)
        updateHostDisplay (ChangeDetails().withProgramChanged (true).withNonParameterStateChanged (true));
}

bool TalvenEQAudioProcessor::loadUserPreset (const juce::String& name)
{
    if (! presetStore.loadPreset (name))
        return false;

    writePresetSelection ({ PresetSelection::userPreset, name }, valueTreeState.state, &undoManager);
    return true;
}

void TalvenEQAudioProcessor::loadFactoryPreset (int index)
{
    setCurrentProgram (juce::jlimit (0, getNumPrograms() - 1, index));
}

void TalvenEQAudioProcessor::markUserPresetCurrent (const juce::String& name)
{
    writePresetSelection ({ PresetSelection::userPreset, name }, valueTreeState.state, nullptr);
}

PresetSelection TalvenEQAudioProcessor::getPresetSelection() const
{
    return readPresetSelection (valueTreeState.state);
}

void TalvenEQAudioProcessor::selectSlot (int slot)
{
    if (abCompare.getActiveSlot() != slot)
        abCompare.toggle();
}

bool TalvenEQAudioProcessor::isAnalyserShowingPost() const
{
    return analyserDisplay::showsPost (valueTreeState.state);
}

void TalvenEQAudioProcessor::setAnalyserShowingPost (bool showPost)
{
    analyserDisplay::setShowsPost (valueTreeState.state, showPost);
}

//==============================================================================
void TalvenEQAudioProcessor::parameterValueChanged (int, float) {}

void TalvenEQAudioProcessor::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (gestureIsStarting && isOnMessageThread())
        undoManager.beginNewTransaction();
}

void TalvenEQAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == valueTreeState.state && isPresetSelectionProperty (property))
        syncPresetSelection();

    if (tree == valueTreeState.state && analogMatched::isChoiceProperty (property))
        analogMatchedOn.store (analogMatched::isOn (tree), std::memory_order_relaxed);

    // Parameter values are saved from the parameters themselves.
    if (! session.isParameterValue (tree, property))
        session.publish();

    // The value-tree state's timer may write a host thread's program change into the tree before the
    // async update runs; it then starts the program change's own undo step (this change joins it),
    // instead of landing in the user's previous step.
    if (pendingProgram.load() >= 0 && tree.getParent() == valueTreeState.state && isOnMessageThread()
        && ! undoManager.isPerformingUndoRedo())
        beginHostProgramStep();
}

void TalvenEQAudioProcessor::valueTreeRedirected (juce::ValueTree& tree)
{
    if (tree == valueTreeState.state)
    {
        syncPresetSelection();
        analogMatchedOn.store (analogMatched::isOn (tree), std::memory_order_relaxed);
    }

    session.publish();
}

void TalvenEQAudioProcessor::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    session.publish();
}
void TalvenEQAudioProcessor::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    session.publish();
}
void TalvenEQAudioProcessor::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    session.publish();
}

//==============================================================================
void TalvenEQAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // On the message thread a host thread's restore or program change still queued lands first.
    if (isOnMessageThread())
    {
        adoptPendingRestore();
        handleUpdateNowIfNeeded();
    }

    session.write (destData, getCurrentProgram());
}

void TalvenEQAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restored = session.read (data, sizeInBytes);

    if (! restored.has_value())
        return;

    // The restored session decides the program: a change still queued from a host thread must not
    // write its selection over it.
    pendingProgram.exchange (-1);

    session.restore (*restored);
    analogMatchedOn.store (analogMatched::isOn (restored->settings), std::memory_order_relaxed);

    const auto selected = readPresetSelection (restored->settings).program;
    currentProgram.store (selected >= 0 ? selected : restored->program);

    // The tree and the undo history belong to the message thread.
    if (isOnMessageThread())
    {
        adoptPendingRestore();
        return;
    }

    juce::MessageManager::callAsync ([handOff = std::weak_ptr<RestoreHandOff> (restoreHandOff)] {
        if (const auto alive = handOff.lock())
        {
            const std::lock_guard<std::mutex> lock (alive->lock);

            if (alive->owner != nullptr)
                alive->owner->adoptPendingRestore();
        }
    });
}

void TalvenEQAudioProcessor::adoptPendingRestore()
{
    const juce::ScopedValueSetter<bool> restoring (restoringState, true);

    if (session.adoptPendingRestore())
        syncPresetSelection();
}

bool TalvenEQAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

} // namespace talven

// The entry point JUCE's format wrappers call to create an instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new talven::TalvenEQAudioProcessor();
}
