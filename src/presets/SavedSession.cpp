#include "presets/SavedSession.h"

#include "core/AnalogMatchedState.h"
#include "core/AnalyserDisplayState.h"
#include "core/ParameterLayout.h"
#include "core/ParameterValues.h"
#include "core/SessionKeys.h"
#include "core/UntrustedXml.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetSelection.h"

namespace talven
{
namespace
{
using namespace sessionKeys;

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

int numPrograms()
{
    return (int) getFactoryPresets().size();
}
} // namespace

SavedSession::SavedSession (juce::AudioProcessorValueTreeState& state, ABCompare& slots)
    : valueTreeState (state),
      abCompare (slots)
{
    abCompare.isSlotProperty = isSlotProperty;
}

bool SavedSession::isSlotProperty (const juce::Identifier& property)
{
    // The settings a slot brings back, not what a session of a later version may have added.
    return isPresetSelectionProperty (property) || analyserDisplay::isDisplayProperty (property)
           || analogMatched::isChoiceProperty (property) || property == updateCheckOff || property == updateDismissed;
}

bool SavedSession::isParameterValue (const juce::ValueTree& tree, const juce::Identifier& property) const
{
    return property == valueProperty && tree.hasType (paramType) && tree.getParent() == valueTreeState.state;
}

//==============================================================================
void SavedSession::publish()
{
    auto settings = valueTreeState.state.createCopy();
    const juce::ScopedLock sl (sessionLock);

    // A restore the message thread has not adopted yet is newer than anything the tree holds.
    if (pendingRestore.isValid())
        return;

    keepHeldValues (settings, publishedSettings, valueTreeState);
    publishedSettings = settings;
}

juce::ValueTree SavedSession::settingsToSave() const
{
    juce::ValueTree published;

    {
        const juce::ScopedLock sl (sessionLock);
        published = publishedSettings;
    }

    // The published tree is never changed once published, so it is copied outside the lock.
    return withCurrentValues (published);
}

juce::ValueTree SavedSession::withCurrentValues (const juce::ValueTree& settings) const
{
    auto copy = settings.createCopy();

    for (auto child : copy)
        if (child.hasType (paramType))
            if (auto* parameter = valueTreeState.getParameter (child[idProperty].toString()))
                child.setProperty (valueProperty, valueToSave (*parameter, child[valueProperty]), nullptr);

    return copy;
}

//==============================================================================
void SavedSession::write (juce::MemoryBlock& destData, int program) const
{
    // What a restored session brought beyond our own settings is kept only while the state stays one
    // that reads back (the writer's escapes can make its text several times longer than it was read).
    if (! writeWithin (destData, program, false))
        writeWithin (destData, program, true);
}

bool SavedSession::writeWithin (juce::MemoryBlock& destData, int program, bool knownContentOnly) const
{
    const auto settings = settingsToSave();

    juce::ValueTree session (sessionType);
    session.setProperty (sessionKeys::currentProgram, program, nullptr);
    session.appendChild (knownContentOnly ? ABCompare::slotOf (settings, isSlotProperty) : settings, nullptr);
    session.setProperty (activeSlot, abCompare.getActiveSlot(), nullptr);

    // With knownContentOnly the stored slot goes in as a slot keeps it, without whatever else a restored
    // session brought into it.
    juce::ValueTree stored (storedSlotType);

    if (const auto slot = abCompare.getInactiveState(); slot.isValid())
        stored.appendChild (knownContentOnly ? ABCompare::slotOf (slot, isSlotProperty) : slot.createCopy(), nullptr);

    session.appendChild (stored, nullptr);

    destData.reset();

    if (const auto xml = session.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);

    // The container adds an eight-byte header and a closing zero to the text.
    return destData.getSize() <= (size_t) maxStateTextBytes + 9;
}

//==============================================================================
std::optional<SavedSession::Restored> SavedSession::read (const void* data, int sizeInBytes) const
{
    // Hosts hand back whatever their project files hold: malformed containers and text are ignored.
    const auto xml = xmlFromStateBlob (data, sizeInBytes);

    if (xml == nullptr)
        return std::nullopt;

    if (xml->getTagName().equalsIgnoreCase (sessionType.toString()))
        return readSession (treeFromUntrustedXml (*xml));

    if (xml->getTagName().equalsIgnoreCase (settingsType.toString()))
        return readBareParameters (treeFromUntrustedXml (*xml));

    return std::nullopt;
}

SavedSession::Restored SavedSession::readSession (const juce::ValueTree& session) const
{
    const auto parameters = session.getChildWithName (settingsType);
    auto settings = parameters.isValid() ? completeSettings (parameters) : settingsToSave();

    // A program we do not have (a damaged session, a later version's) becomes the nearest one we have.
    const auto savedProgram = (int) session.getProperty (sessionKeys::currentProgram, 0);
    const auto program = juce::jlimit (0, numPrograms() - 1, savedProgram);

    if (! hasPresetSelection (settings))
        writePresetSelection ({ program, {} }, settings, nullptr);

    // A session without a stored slot stores the restored live settings.
    const auto stored = session.getChildWithName (storedSlotType);
    auto slot =
        stored.getNumChildren() > 0 ? stored.getChild (0).createCopy() : ABCompare::slotOf (settings, isSlotProperty);

    if (! hasPresetSelection (slot))
        writePresetSelection ({ PresetSelection::noneKnown, {} }, slot, nullptr);

    return { settings, program, (int) session.getProperty (activeSlot, 0), slot };
}

SavedSession::Restored SavedSession::readBareParameters (const juce::ValueTree& parameters) const
{
    auto settings = completeSettings (parameters);

    if (! hasPresetSelection (settings))
        writePresetSelection ({ 0, {} }, settings, nullptr);

    return { settings, 0, 0, ABCompare::slotOf (settings, isSlotProperty) };
}

juce::ValueTree SavedSession::completeSettings (const juce::ValueTree& parameters) const
{
    // A detached copy under the exact type name, with every value legal for its parameter.
    juce::ValueTree settings (settingsType);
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

//==============================================================================
void SavedSession::restore (const Restored& restored)
{
    applyParameterValues (restored.settings);
    abCompare.restore (restored.liveSlot, restored.storedSlot);

    const juce::ScopedLock sl (sessionLock);
    pendingRestore = restored.settings;
    publishedSettings = restored.settings;
}

void SavedSession::applyParameterValues (const juce::ValueTree& settings)
{
    // Parameters are atomic: this is safe from any thread, and the values hold from here on.
    for (const auto& id : parameterIds())
        if (auto* parameter = valueTreeState.getParameter (id))
            setValueIfChanged (*parameter, legalValue (*parameter, findParamChild (settings, id)[valueProperty]));
}

bool SavedSession::adoptPendingRestore()
{
    juce::ValueTree settings;

    {
        const juce::ScopedLock sl (sessionLock);
        settings = pendingRestore;
    }

    if (! settings.isValid())
        return false;

    // The parameters took the restored values at once; whatever moved them since is newer and stays.
    replaceParameters (withCurrentValues (settings));

    {
        // A host thread may have restored again meanwhile; that restore waits for its own turn.
        const juce::ScopedLock sl (sessionLock);

        if (pendingRestore == settings)
            pendingRestore = {};
    }

    publish();
    return true;
}

void SavedSession::replaceParameters (const juce::ValueTree& parameters)
{
    valueTreeState.replaceState (parameters);

    // The parameters may round their new values slightly; writing those back now keeps the
    // value-tree state's timer from recording them as an undo step after the restore.
    valueTreeState.copyState();

    if (auto* undoManager = valueTreeState.undoManager)
        undoManager->clearUndoHistory();
}
} // namespace talven
