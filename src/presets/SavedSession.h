#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/ABCompare.h"

#include <optional>

namespace talven
{
/** What a host stores for an instance, and what it hands back: the settings tree with the parameters'
    values, the program, and the A/B slots. It writes the session and reads it back, and keeps the
    settings as a host thread may save them.

    Threads: write, read and restore on any thread; the rest on the message thread, which alone changes
    the settings tree and the undo history.
*/
class SavedSession
{
public:
    /** Sets which properties of the settings tree the slots keep. */
    SavedSession (juce::AudioProcessorValueTreeState& state, ABCompare& slots);

    /** What a session read brings: the settings tree, complete and with legal values, the program it
        names (clamped to the factory programs), the live slot's number and the stored slot. */
    struct Restored
    {
        juce::ValueTree settings;
        int program = 0;
        int liveSlot = 0;
        juce::ValueTree storedSlot;
    };

    /** Whether a settings tree property belongs to the settings a slot brings back (the preset selection,
        the analyser display, the analogue-matched choice, the update check's settings). */
    static bool isSlotProperty (const juce::Identifier& property);

    /** Writes the session, at most as long as a restore accepts. */
    void write (juce::MemoryBlock& destData, int program) const;

    /** The session a blob holds, or nothing for a malformed blob or one that is not ours. */
    std::optional<Restored> read (const void* data, int sizeInBytes) const;

    /** Gives the parameters, the slots and the settings as saved the restored values at once; the settings
        tree takes them when the message thread adopts the restore. */
    void restore (const Restored& restored);

    /** Message thread: moves a restore made since into the settings tree and clears the undo history.
        False when no restore was waiting. */
    bool adoptPendingRestore();

    /** Message thread: takes a copy of the settings tree for hosts to save, after a change of it. */
    void publish();

    /** Whether a change of the settings tree is a parameter's value, which is saved from the parameter. */
    bool isParameterValue (const juce::ValueTree& tree, const juce::Identifier& property) const;

private:
    bool writeWithin (juce::MemoryBlock& destData, int program, bool knownContentOnly) const;
    Restored readSession (const juce::ValueTree& session) const;
    Restored readBareParameters (const juce::ValueTree& parameters) const;
    juce::ValueTree completeSettings (const juce::ValueTree& parameters) const;
    juce::ValueTree settingsToSave() const;
    juce::ValueTree withCurrentValues (const juce::ValueTree& settings) const;
    void applyParameterValues (const juce::ValueTree& settings);
    void replaceParameters (const juce::ValueTree& parameters);

    juce::AudioProcessorValueTreeState& valueTreeState;
    ABCompare& abCompare;

    // The settings tree as a host thread may save it: a detached copy that the message thread replaces
    // after each change it makes (parameter values excepted: those are read from the parameters), and
    // a restore replaces at once. A restore made off the message thread waits in pendingRestore until
    // the message thread adopts it into the tree; nothing published before may overwrite it meanwhile.
    juce::ValueTree publishedSettings;
    juce::ValueTree pendingRestore;
    juce::CriticalSection sessionLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavedSession)
};
} // namespace talven
