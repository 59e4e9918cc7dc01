/*
 * Keeps two complete settings for A/B comparison: the live one is the value-tree state's own tree
 * and parameters, and the other is a detached tree guarded by a lock so that host threads can read
 * it while saving. captureCurrentState copies the live tree through slotOf and stamps each
 * parameter's exact current value, and applySlotState writes a slot back with each value made
 * legal. When the value-tree state has an undo manager, toggle and copyCurrentToOther run as
 * undoable actions; without one they act directly. Both paths end in onStateChanged, while
 * resetToCurrent and restore set the slots silently.
 */
#include "presets/ABCompare.h"

#include "core/ParameterValues.h"
#include "presets/PresetSelection.h"

namespace talven
{
namespace
{
using namespace sessionKeys;
// Both action kinds report this size to the undo manager, so its history limit counts swaps and
// copies alike.
constexpr int actionSizeInUnits = 64;

} // namespace

ABCompare::ABCompare (juce::AudioProcessorValueTreeState& state)
    : valueTreeState (state)
{}

int ABCompare::getActiveSlot() const noexcept
{
    // Relaxed is enough: the slot number is a lone flag read for display and saving.
    return activeSlot.load (std::memory_order_relaxed);
}

juce::ValueTree ABCompare::getInactiveState() const
{
    const juce::ScopedLock lock (inactiveStateLock);
    // The lock covers only reading the handle; whoever holds the returned tree reads it after the
    // lock is released.
    return inactiveState;
}

void ABCompare::setInactiveState (const juce::ValueTree& slot)
{
    const juce::ScopedLock lock (inactiveStateLock);
    inactiveState = slot;
}

void ABCompare::notifyStateChanged()
{
    if (onStateChanged != nullptr)
        onStateChanged();
}

juce::ValueTree ABCompare::slotOf (const juce::ValueTree& settings, const PropertyFilter& keepsProperty)
{
    // The slot keeps the settings' type name and only the properties the filter allows. It gets
    // deep copies of the "PARAM" children only, so any other child a session carried is dropped.
    juce::ValueTree slot (settings.getType());

    for (int i = 0; i < settings.getNumProperties(); ++i)
        if (const auto name = settings.getPropertyName (i); keepsProperty == nullptr || keepsProperty (name))
            slot.setProperty (name, settings[name], nullptr);

    for (const auto& child : settings)
        if (child.hasType (paramType))
            slot.appendChild (child.createCopy(), nullptr);

    return slot;
}

juce::ValueTree ABCompare::captureCurrentState() const
{
    // The tree's value properties can lag behind the parameters, so each one is overwritten with
    // the parameter's current value.
    auto capture = slotOf (valueTreeState.state, isSlotProperty);

    for (auto child : capture)
        if (child.hasType (paramType))
            if (auto* parameter = valueTreeState.getParameter (child[idProperty].toString()))
                child.setProperty (valueProperty, currentValue (*parameter), nullptr);

    return capture;
}

void ABCompare::applySlotState (const juce::ValueTree& slot)
{
    for (const auto& child : slot)
    {
        if (! child.hasType (paramType))
            continue;

        const auto id = child[idProperty].toString();
        auto live = findParamChild (valueTreeState.state, id);
        auto* parameter = valueTreeState.getParameter (id);

        // An ID that is missing from the live tree or from the layout is skipped, so a slot can
        // never add parameters.
        if (! live.isValid() || parameter == nullptr)
            continue;

        // A slot read from a host's blob may hold anything: only legal values reach the parameter.
        const auto value = legalValue (*parameter, child[valueProperty]);
        live.setProperty (valueProperty, value, nullptr);
        setValueIfChanged (*parameter, value);
    }

    // A slot with no valid selection reads as {-2, ""}, so the live tree then shows no known
    // preset.
    writePresetSelection (readPresetSelection (slot), valueTreeState.state, nullptr);
}

void ABCompare::swapSlots()
{
    // The capture must come first: taken after applySlotState, it would hold the stored slot's
    // values, and both slots would end up the same.
    const auto current = captureCurrentState();
    applySlotState (getInactiveState());
    setInactiveState (current);
    // This flips 0 and 1. For example, with A live (0) and B stored, after the swap B is live and
    // the slot reads 1.
    activeSlot.store (1 - getActiveSlot(), std::memory_order_relaxed);
    notifyStateChanged();
}

void ABCompare::toggle()
{
    auto* undoManager = valueTreeState.undoManager;

    if (undoManager == nullptr)
    {
        swapSlots();
        return;
    }

    // Each toggle opens its own "A/B" transaction, and perform runs swapSlots immediately.
    beginUndoStep (*undoManager, "A/B");
    undoManager->perform (new ToggleAction (*this));
}

void ABCompare::copyCurrentToOther()
{
    auto* undoManager = valueTreeState.undoManager;

    if (undoManager == nullptr)
    {
        setInactiveState (captureCurrentState());
        notifyStateChanged();
        return;
    }

    beginUndoStep (*undoManager, "A>B");
    undoManager->perform (new CopyAction (*this));
}

void ABCompare::beginUndoStep (juce::UndoManager& undoManager, const juce::String& name)
{
    // An edit the tree has not caught up with yet belongs to the step before: written now, it stays
    // there instead of being undone with this step.
    valueTreeState.copyState();
    undoManager.beginNewTransaction (name);
}

void ABCompare::resetToCurrent()
{
    activeSlot.store (0, std::memory_order_relaxed);
    setInactiveState (captureCurrentState());
}

void ABCompare::restore (int liveSlot, const juce::ValueTree& stored)
{
    // Out-of-range input is clamped rather than rejected: 5 becomes 1 and -3 becomes 0.
    activeSlot.store (juce::jlimit (0, 1, liveSlot), std::memory_order_relaxed);
    setInactiveState (stored);
}

//==============================================================================
ABCompare::ToggleAction::ToggleAction (ABCompare& owner)
    : abCompare (owner)
{}

bool ABCompare::ToggleAction::perform()
{
    // A swap is its own inverse, so undo repeats it.
    abCompare.swapSlots();
    return true;
}

bool ABCompare::ToggleAction::undo()
{
    abCompare.swapSlots();
    return true;
}

int ABCompare::ToggleAction::getSizeInUnits()
{
    return actionSizeInUnits;
}

ABCompare::CopyAction::CopyAction (ABCompare& owner)
    : abCompare (owner)
{}

bool ABCompare::CopyAction::perform()
{
    // This is the stored slot before it is overwritten. If no slot was stored yet it is an invalid
    // tree, and undo puts that invalid tree back.
    previousState = abCompare.getInactiveState();
    abCompare.setInactiveState (abCompare.captureCurrentState());
    abCompare.notifyStateChanged();
    return true;
}

bool ABCompare::CopyAction::undo()
{
    abCompare.setInactiveState (previousState);
    abCompare.notifyStateChanged();
    return true;
}

int ABCompare::CopyAction::getSizeInUnits()
{
    return actionSizeInUnits;
}
} // namespace talven
