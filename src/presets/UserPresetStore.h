#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace talven
{
/** The user's own presets, kept in "UserPresets.xml" in the per-user data folder and shared by every
    instance of the plug-in.

    Every save or delete re-reads the file, changes that list and writes it while holding a lock on
    the folder that every process takes, so presets written meanwhile by another instance or another
    host are kept; the file is replaced in one step through a temporary file (through a symbolic link
    into its target), so it is never left half written, and keeps its permissions. A file that cannot
    be read as a preset list (damaged, too large, or not a regular file) is copied to
    "UserPresets.xml.bak" before anything could replace it, and is otherwise left alone; the copy too
    replaces the old backup only once it is complete, and is made once per damaged file.

    A preset whose save failed stays listed, and is written with the next successful write, until
    forgetUnsavedPresets (the editor closing) drops it; isOnDisk tells such presets apart.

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

    /** Adopts the file's list when it reads as one; otherwise keeps this instance's list. Presets
        whose save failed stay listed either way. */
    void refreshFromDisk();

    /** Refreshes when the file's modification time or size differs from when this instance last read
        or wrote it (or that time was too recent to tell a later change by); true when the names changed. */
    bool refreshIfFileChanged();

    juce::StringArray getPresetNames() const;

    /** Stores the live parameters under the trimmed name (replacing and moving that name to the end). */
    bool savePreset (const juce::String& name);

    /** Removes every preset of exactly that name; false when none exists or the file cannot be written. */
    bool deletePreset (const juce::String& name);

    /** Applies the named preset to the parameters as one "Preset" undo transaction; false when absent. */
    bool loadPreset (const juce::String& name);

    /** False for a listed preset whose save failed and that no write has stored since. */
    bool isOnDisk (const juce::String& name) const;

    /** Drops the presets whose save failed from the list, which then shows the file's presets. */
    void forgetUnsavedPresets();

    /** How long a save or delete waits for another process to finish its own. */
    static constexpr int folderLockTimeoutMs = 5000;

    /** A preset file larger than this is no list of ours (some ten thousand presets) and is not read. */
    static constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

    /** Why the latest save or delete that returned false failed. */
    enum class Failure
    {
        none,
        folderBusy,
        diskFull,
        notPermitted,
        other
    };
    Failure getLastFailure() const noexcept { return lastFailure; }

    /** True once after a damaged preset file was set aside as the backup, until another damaged file is. */
    bool takeDamagedFileNotice();

private:
    /** When and how large the file was; equal stamps mean "probably unchanged". */
    struct FileStamp
    {
        juce::Time modified;
        juce::int64 size = -1;

        bool operator== (const FileStamp& other) const { return modified == other.modified && size == other.size; }
    };

    static FileStamp stampOf (const juce::File& file);
    void rememberStamp (const FileStamp& stamp);

    /** With the folder locked: re-reads the file, applies the change to that list and writes it. Without
        the lock (it cannot be had, or there is no folder) the change is still made to this instance's
        list, and false returned. A change that returns false is not written. */
    bool changeAndSave (const std::function<bool (juce::ValueTree&)>& change);

    /** refreshFromDisk, telling whether the file is there but not a preset list. */
    bool refreshAndTellIfDamaged();

    /** Writes this instance's list; a file known to be damaged is first copied to the backup. */
    bool writeList (bool fileIsDamaged);

    /** Keeps a damaged file's bytes in the backup (unless it holds them already); false when it cannot. */
    bool backUp (const juce::File& file);

    void keepUnsavedPresetsListed();

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::ValueTree presets;
    juce::ValueTree unsavedPresets;
    FileStamp seenStamp;
    bool seenStampIsRecent = false;
    Failure lastFailure = Failure::none;
    FileStamp noticedDamagedStamp;
    bool damagedFileNoticePending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserPresetStore)
};
} // namespace talven
