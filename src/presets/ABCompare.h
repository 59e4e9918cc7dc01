#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace talven
{
/** Two complete settings, A and B: the live one is the current parameters, the other is stored as a
    copy of the value-tree state's tree. Swapping and copying are single undo steps.

    Threads: getActiveSlot, getInactiveState and restore on any thread (where the host saves and restores
    state); everything else on the message thread.
*/
class ABCompare
{
public:
    explicit ABCompare (juce::AudioProcessorValueTreeState& state);

    /** 0 when A is live, 1 when B is live. */
    int getActiveSlot() const noexcept;

    /** Swaps the slots as the undo transaction "A/B". */
    void toggle();

    /** Overwrites the stored slot with the live settings as the undo transaction "A>B". */
    void copyCurrentToOther();

    /** A copy of the live tree's properties and parameters whose values are the parameters' exact
        current values. */
    juce::ValueTree captureCurrentState() const;

    /** Which properties of the live tree a slot keeps; empty means all of them. */
    using PropertyFilter = std::function<bool (const juce::Identifier&)>;

    /** A settings tree as a slot keeps it: the properties the filter keeps and the "PARAM" children,
        so that whatever else a session brought is not copied into the other slot as well. */
    static juce::ValueTree slotOf (const juce::ValueTree& settings, const PropertyFilter& keepsProperty);

    /** The properties the slots keep: set once, before any slot is filled (the saved session knows them). */
    PropertyFilter isSlotProperty;

    /** Writes a slot's values and preset selection into the live settings (without undo). */
    void applySlotState (const juce::ValueTree& slot);

    /** Exchanges the live settings with the stored slot, then runs onStateChanged. */
    void swapSlots();

    /** Makes A live and the stored slot a capture of the live settings; runs no callback. */
    void resetToCurrent();

    /** The stored slot (invalid until first filled). */
    juce::ValueTree getInactiveState() const;

    /** Takes the live slot's number (clamped to 0..1) and the stored slot as a restored session had them;
        runs no callback. Never touches the live tree, so any thread may restore. */
    void restore (int liveSlot, const juce::ValueTree& stored);

    /** Runs after every change of the slots made by the user (not by restore or resetToCurrent). */
    std::function<void()> onStateChanged;

    class ToggleAction;
    class CopyAction;

private:
    void beginUndoStep (juce::UndoManager& undoManager, const juce::String& name);
    void setInactiveState (const juce::ValueTree& slot);
    void notifyStateChanged();

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::ValueTree inactiveState;
    // Held only while the tree reference is read or assigned; a host thread may save the state meanwhile.
    juce::CriticalSection inactiveStateLock;
    std::atomic<int> activeSlot { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABCompare)
};

class ABCompare::ToggleAction : public juce::UndoableAction
{
public:
    explicit ToggleAction (ABCompare& owner);
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    ABCompare& abCompare;
};

class ABCompare::CopyAction : public juce::UndoableAction
{
public:
    explicit CopyAction (ABCompare& owner);
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    ABCompare& abCompare;
    juce::ValueTree previousState;
};
} // namespace talven
