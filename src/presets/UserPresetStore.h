#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The user's own presets, kept in "UserPresets.xml" in the per-user data folder and shared by every
    instance of the plug-in.

    Every save or delete first re-reads the file, so presets written meanwhile by another instance are
    kept; the file is replaced in one step through a temporary file, so it is never left half written.
    A file that cannot be read as a preset list is copied to "UserPresets.xml.bak" before anything
    could replace it, and is otherwise left alone.

    Message thread only.
*/
class UserPresetStore
{
public:
    /** Reads the preset file once (see loadFromDisk). */
    explicit UserPresetStore (juce::AudioProcessorValueTreeState& state);

    /** "UserPresets.xml" in the per-user data folder; an empty file when no folder can be determined. */
    static juce::File getPresetFile();

    /** Adopts the file's list, or starts empty; a damaged file is backed up and left where it is. */
    void loadFromDisk();

    /** Adopts the file's list when it reads as one; otherwise keeps this instance's list. */
    void refreshFromDisk();

    /** Writes this instance's list to the file; false when the folder or the file cannot be written. */
    bool saveToDisk();

    juce::StringArray getPresetNames() const;

    /** Stores the live parameters under the trimmed name (replacing and moving that name to the end). */
    bool savePreset (const juce::String& name);

    /** Removes every preset of exactly that name; false when none exists or the file cannot be written. */
    bool deletePreset (const juce::String& name);

    /** Applies the named preset to the parameters as one "Preset" undo transaction; false when absent. */
    bool loadPreset (const juce::String& name);

private:
    /** Re-reads the file, applies the change to that list and writes it; the list is kept even when the
        write fails. A change that returns false is not written. */
    bool changeAndSave (const std::function<bool (juce::ValueTree&)>& change);

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::ValueTree presets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserPresetStore)
};
