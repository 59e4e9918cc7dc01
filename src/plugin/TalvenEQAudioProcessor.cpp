#include "plugin/TalvenEQAudioProcessor.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetSelection.h"
#include "core/AnalogMatchedState.h"
#include "core/AnalyserDisplayState.h"
#include "core/ParameterValues.h"
#include "core/UntrustedXml.h"
#include "editor/TalvenEQAudioProcessorEditor.h"
#include "editor/UpdateNotice.h"

namespace talven
{
namespace
{
const juce::Identifier sessionType { "TalvenState" };
const juce::Identifier currentProgramId { "currentProgram" };
using namespace paramTree;

/** Normalised values closer than this are the same setting: far below any step a control or a host
    makes, and above the rounding of a value's trip through the parameter's range. */
constexpr float sameSettingTolerance = 1.0e-6f;

/** Whether the parameter still holds the stored value. */
bool holds (const juce::RangedAudioParameter& parameter, const juce::var& stored)
{
    return std::abs (parameter.getValue() - parameter.convertTo0to1 (legalValue (parameter, stored)))
           <= sameSettingTolerance;
}

/** The stored value as it was while the parameter holds it, else the parameter's own value: a value the
    parameter cannot represent exactly would otherwise drift a little with every save and restore. */
juce::var valueToSave (const juce::RangedAudioParameter& parameter, const juce::var& stored)
{
    return holds (parameter, stored) ? stored : juce::var (currentValue (parameter));
}

/** Keeps, in a new copy of the settings, the values of the previous copy that the parameters still hold. */
void keepHeldValues (juce::ValueTree& settings, const juce::ValueTree& previous,
                     const juce::AudioProcessorValueTreeState& state)
{
    for (auto child : settings)
    {
        if (! child.hasType (paramType))
            continue;

        const auto id = child[idProperty].toString();
        const auto before = findParamChild (previous, id);
        auto* parameter = state.getParameter (id);

        if (parameter != nullptr && before.hasProperty (valueProperty) && holds (*parameter, before[valueProperty]))
            child.setProperty (valueProperty, before[valueProperty], nullptr);
    }
}

bool isParameterValue (const juce::ValueTree& tree, const juce::ValueTree& settings, const juce::Identifier& property)
{
    return property == valueProperty && tree.hasType (paramType) && tree.getParent() == settings;
}
} // namespace

TalvenEQAudioProcessor::TalvenEQAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, &undoManager, "PARAMETERS", talven::createParameterLayout()),
      presetStore (valueTreeState),
      abCompare (valueTreeState)
{
    cacheParameterPointers();

    for (auto* parameter : getParameters())
        parameter->addListener (this);

    writePresetSelection ({ 0, {} }, valueTreeState.state, nullptr);
    valueTreeState.state.addListener (this);

    abCompare.onStateChanged = [this] { updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true)); };
    // The settings a slot brings back, not what a session of a later version may have added.
    abCompare.isSlotProperty = [] (const juce::Identifier& property) {
        return isPresetSelectionProperty (property) || analyserDisplay::isDisplayProperty (property)
               || analogMatched::isChoiceProperty (property) || property == UpdateNotice::checkOffProperty
               || property == UpdateNotice::dismissedProperty;
    };
    abCompare.resetToCurrent();
    publishSettings();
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

        // x - x is 0 exactly when x is finite; written without a branch, so that it vectorises.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = samples[i] - samples[i] == 0.0f ? samples[i] : 0.0f;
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
    if (! isParameterValue (tree, valueTreeState.state, property))
        publishSettings();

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

    publishSettings();
}

void TalvenEQAudioProcessor::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    publishSettings();
}
void TalvenEQAudioProcessor::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    publishSettings();
}
void TalvenEQAudioProcessor::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    publishSettings();
}

//==============================================================================
void TalvenEQAudioProcessor::publishSettings()
{
    auto settings = valueTreeState.state.createCopy();
    const juce::ScopedLock sl (sessionLock);

    // A restore the message thread has not adopted yet is newer than anything the tree holds.
    if (pendingRestore.isValid())
        return;

    keepHeldValues (settings, publishedSettings, valueTreeState);
    publishedSettings = settings;
}

juce::ValueTree TalvenEQAudioProcessor::settingsToSave() const
{
    juce::ValueTree published;

    {
        const juce::ScopedLock sl (sessionLock);
        published = publishedSettings;
    }

    // The published tree is never changed once published, so it is copied outside the lock.
    return withCurrentValues (published);
}

juce::ValueTree TalvenEQAudioProcessor::withCurrentValues (const juce::ValueTree& settings) const
{
    auto copy = settings.createCopy();

    for (auto child : copy)
        if (child.hasType (paramType))
            if (auto* parameter = valueTreeState.getParameter (child[idProperty].toString()))
                child.setProperty (valueProperty, valueToSave (*parameter, child[valueProperty]), nullptr);

    return copy;
}

void TalvenEQAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // On the message thread a host thread's restore or program change still queued lands first.
    if (isOnMessageThread())
    {
        adoptPendingRestore();
        handleUpdateNowIfNeeded();
    }

    // What a restored session brought beyond our own settings is kept only while the state stays one
    // that reads back (the writer's escapes can make its text several times longer than it was read).
    if (! writeSession (destData, false))
        writeSession (destData, true);
}

bool TalvenEQAudioProcessor::writeSession (juce::MemoryBlock& destData, bool knownContentOnly)
{
    const auto settings = settingsToSave();

    juce::ValueTree session (sessionType);
    session.setProperty (currentProgramId, getCurrentProgram(), nullptr);
    session.appendChild (knownContentOnly ? ABCompare::slotOf (settings, abCompare.isSlotProperty) : settings, nullptr);
    abCompare.writeToState (session, knownContentOnly);

    destData.reset();

    if (const auto xml = session.createXml())
        copyXmlToBinary (*xml, destData);

    // The container adds an eight-byte header and a closing zero to the text.
    return destData.getSize() <= (size_t) maxStateTextBytes + 9;
}

void TalvenEQAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Hosts hand back whatever their project files hold: malformed containers and text are ignored.
    const auto xml = xmlFromStateBlob (data, sizeInBytes);

    if (xml == nullptr)
        return;

    juce::ValueTree session (sessionType);
    RestoredSettings restored;

    if (xml->getTagName().equalsIgnoreCase (sessionType.toString()))
    {
        session = treeFromUntrustedXml (*xml);
        restored = restoreSession (session);
    }
    else if (xml->getTagName().equalsIgnoreCase (valueTreeState.state.getType().toString()))
    {
        restored = restoreBareParameters (treeFromUntrustedXml (*xml));
    }
    else
    {
        return;
    }

    // The restored session decides the program: a change still queued from a host thread must not
    // write its selection over it.
    pendingProgram.exchange (-1);

    applyParameterValues (restored.settings);
    analogMatchedOn.store (analogMatched::isOn (restored.settings), std::memory_order_relaxed);
    abCompare.readFromState (session, restored.settings);

    const auto selected = readPresetSelection (restored.settings).program;
    currentProgram.store (selected >= 0 ? selected : restored.program);

    {
        const juce::ScopedLock sl (sessionLock);
        pendingRestore = restored.settings;
        publishedSettings = restored.settings;
    }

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

TalvenEQAudioProcessor::RestoredSettings TalvenEQAudioProcessor::restoreSession (const juce::ValueTree& session)
{
    const auto parameters = session.getChildWithName (valueTreeState.state.getType());
    auto settings = parameters.isValid() ? completeSettings (parameters) : settingsToSave();

    // A program we do not have (a damaged session, a later version's) becomes the nearest one we have.
    const auto savedProgram = (int) session.getProperty (currentProgramId, 0);
    const auto program = juce::jlimit (0, getNumPrograms() - 1, savedProgram);

    if (! hasPresetSelection (settings))
        writePresetSelection ({ program, {} }, settings, nullptr);

    return { settings, program };
}

TalvenEQAudioProcessor::RestoredSettings
    TalvenEQAudioProcessor::restoreBareParameters (const juce::ValueTree& parameters) const
{
    auto settings = completeSettings (parameters);

    if (! hasPresetSelection (settings))
        writePresetSelection ({ 0, {} }, settings, nullptr);

    return { settings, 0 };
}

juce::ValueTree TalvenEQAudioProcessor::completeSettings (const juce::ValueTree& parameters) const
{
    // A detached copy under the exact type name, with every value legal for its parameter.
    juce::ValueTree settings (valueTreeState.state.getType());
    settings.copyPropertiesAndChildrenFrom (parameters, nullptr);
    legaliseParameterValues (settings, valueTreeState);

    // A parameter the tree does not mention takes its default, added where and as the value-tree state
    // would add it (in the order of the IDs), so a restore saves back the same on every thread.
    auto ids = juce::StringArray (parameterIds().data(), (int) parameterIds().size());
    ids.sort (false);

    for (const auto& id : ids)
    {
        auto* parameter = valueTreeState.getParameter (id);
        auto child = findParamChild (settings, id);

        if (! child.isValid())
        {
            child = juce::ValueTree (paramType);
            child.setProperty (idProperty, id, nullptr);
            settings.appendChild (child, nullptr);
        }

        if (! child.hasProperty (valueProperty))
            child.setProperty (valueProperty, defaultValue (*parameter), nullptr);
    }

    return settings;
}

void TalvenEQAudioProcessor::applyParameterValues (const juce::ValueTree& settings)
{
    // Parameters are atomic: this is safe from any thread, and the values hold from here on.
    for (const auto& id : parameterIds())
        if (auto* parameter = valueTreeState.getParameter (id))
            setValueIfChanged (*parameter, legalValue (*parameter, findParamChild (settings, id)[valueProperty]));
}

void TalvenEQAudioProcessor::adoptPendingRestore()
{
    juce::ValueTree settings;

    {
        const juce::ScopedLock sl (sessionLock);
        settings = pendingRestore;
    }

    if (! settings.isValid())
        return;

    {
        const juce::ScopedValueSetter<bool> restoring (restoringState, true);
        // The parameters took the restored values at once; whatever moved them since is newer and stays.
        replaceParameters (withCurrentValues (settings));
        syncPresetSelection();
    }

    {
        // A host thread may have restored again meanwhile; that restore waits for its own turn.
        const juce::ScopedLock sl (sessionLock);

        if (pendingRestore == settings)
            pendingRestore = {};
    }

    publishSettings();
}

void TalvenEQAudioProcessor::replaceParameters (const juce::ValueTree& parameters)
{
    valueTreeState.replaceState (parameters);

    // The parameters may round their new values slightly; writing those back now keeps the
    // value-tree state's timer from recording them as an undo step after the restore.
    valueTreeState.copyState();
    undoManager.clearUndoHistory();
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
