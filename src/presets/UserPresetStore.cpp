#include "presets/UserPresetStore.h"

#include "core/ParameterValues.h"
#include "presets/ABCompare.h"
#include "core/UntrustedXml.h"
#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/RegularFile.h"
#include "platform/UserDataFolder.h"

#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace talven
{
namespace
{
const juce::Identifier userPresetsType { "UserPresets" };
const juce::Identifier presetType { "Preset" };
const juce::Identifier nameProperty { "name" };
using namespace sessionKeys;

/** The coarsest step of a file's modification time among the file systems users keep presets on (FAT);
    a stamp taken within it of the file's change may not tell a later change. */
constexpr juce::int64 modificationTimeStepMs = 2000;

enum class FileState
{
    missing,
    valid,
    damaged
};

struct PresetFileContent
{
    FileState state = FileState::missing;
    juce::ValueTree presets;
};

/** Temporary files older than this were left by a write that never finished (its process was killed). */
const juce::RelativeTime staleTemporaryAge = juce::RelativeTime::minutes (1);

using platform::RegularFileContent;

PresetFileContent readPresetFile (const juce::File& file)
{
    const auto content = platform::readRegularFile (file, UserPresetStore::maxFileBytes);

    if (content.status == RegularFileContent::Status::missing)
        return {};

    if (content.status == RegularFileContent::Status::read)
        if (auto xml = parseUntrustedXml (content.bytes.getData(), content.bytes.getSize()))
            if (auto tree = treeFromUntrustedXml (*xml); tree.hasType (userPresetsType))
                return { FileState::valid, tree };

    return { FileState::damaged, {} };
}

juce::File backupOf (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".bak");
}

bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

UserPresetStore::Failure failureOf (platform::WriteFailure reason)
{
    switch (reason)
    {
        case platform::WriteFailure::noSpace:
            return UserPresetStore::Failure::diskFull;
        case platform::WriteFailure::notPermitted:
            return UserPresetStore::Failure::notPermitted;
        case platform::WriteFailure::none:
        case platform::WriteFailure::other:
            break;
    }

    return UserPresetStore::Failure::other;
}

bool isChild (const juce::ValueTree& child, const juce::Identifier& type, const juce::Identifier& property,
              const juce::String& value)
{
    return child.hasType (type) && child.hasProperty (property) && child[property].toString() == value;
}

/** The first child of that type whose property is exactly the given text (case-sensitive). */
juce::ValueTree findChild (const juce::ValueTree& tree, const juce::Identifier& type, const juce::Identifier& property,
                           const juce::String& value)
{
    for (const auto& child : tree)
        if (isChild (child, type, property, value))
            return child;

    return {};
}

/** Removes every preset of exactly that name, last first; returns how many were removed. */
int removePresetsNamed (juce::ValueTree& presets, const juce::String& name)
{
    int removed = 0;

    for (auto i = presets.getNumChildren(); --i >= 0;)
    {
        if (isChild (presets.getChild (i), presetType, nameProperty, name))
        {
            presets.removeChild (i, nullptr);
            ++removed;
        }
    }

    return removed;
}
} // namespace

UserPresetStore::UserPresetStore (juce::AudioProcessorValueTreeState& state)
    : valueTreeState (state),
      presets (userPresetsType),
      unsavedPresets (userPresetsType)
{
    loadFromDisk();
}

juce::File UserPresetStore::getPresetFile()
{
    const auto folder = platform::userDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("UserPresets.xml");
}

UserPresetStore::FileStamp UserPresetStore::stampOf (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return { file.getLastModificationTime(), file.getSize() };
}

void UserPresetStore::rememberStamp (const FileStamp& stamp)
{
    seenStamp = stamp;
    seenStampIsRecent = (juce::Time::getCurrentTime() - stamp.modified).inMilliseconds() < modificationTimeStepMs;
}

bool UserPresetStore::backUp (const juce::File& file)
{
    const auto damaged = platform::readRegularFile (file, std::numeric_limits<int>::max());

    // A FIFO or a device has no bytes to keep, and the backup is never replaced by a short copy.
    if (damaged.status != RegularFileContent::Status::read)
    {
        lastFailure = Failure::other;
        return false;
    }

    const auto backup = backupOf (file);

    // Kept once: a second copy would need room for a third one of the file at once.
    if (const auto kept = platform::readRegularFile (backup, maxFileBytes);
        kept.status != RegularFileContent::Status::read || ! sameBytes (kept.bytes, damaged.bytes))
    {
        auto reason = platform::WriteFailure::none;

        if (! platform::replaceFileContent (backup, damaged.bytes, &reason))
        {
            lastFailure = failureOf (reason);
            return false;
        }
    }

    if (const auto stamp = stampOf (file); ! (stamp == noticedDamagedStamp))
    {
        noticedDamagedStamp = stamp;
        damagedFileNoticePending = true;
    }

    return true;
}

bool UserPresetStore::takeDamagedFileNotice()
{
    return std::exchange (damagedFileNoticePending, false);
}

void UserPresetStore::loadFromDisk()
{
    const auto file = getPresetFile();
    // Taken before reading: a change made while reading then shows as a new stamp later.
    const auto stamp = stampOf (file);
    auto content = readPresetFile (file);

    if (content.state == FileState::damaged)
        backUp (file);

    presets = content.state == FileState::valid ? content.presets : juce::ValueTree (userPresetsType);
    rememberStamp (stamp);
}

void UserPresetStore::refreshFromDisk()
{
    refreshAndTellIfDamaged();
}

bool UserPresetStore::refreshAndTellIfDamaged()
{
    const auto file = getPresetFile();
    const auto stamp = stampOf (file);
    const auto content = readPresetFile (file);

    if (content.state == FileState::valid)
        presets = content.presets;

    rememberStamp (stamp);
    keepUnsavedPresetsListed();
    return content.state == FileState::damaged;
}

bool UserPresetStore::refreshIfFileChanged()
{
    if (stampOf (getPresetFile()) == seenStamp && ! seenStampIsRecent)
        return false;

    const auto namesBefore = getPresetNames();
    refreshFromDisk();
    return getPresetNames() != namesBefore;
}

void UserPresetStore::keepUnsavedPresetsListed()
{
    // The user's latest settings under that name, even where the file holds an older preset of it.
    for (const auto& preset : unsavedPresets)
    {
        removePresetsNamed (presets, preset[nameProperty].toString());
        presets.appendChild (preset.createCopy(), nullptr);
    }
}

bool UserPresetStore::writeList (bool fileIsDamaged)
{
    const auto file = getPresetFile();
    lastFailure = Failure::other;

    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return false;

    for (const auto& written : { file, backupOf (file) })
        platform::removeStaleTemporaryFiles (written, staleTemporaryAge);

    // A damaged file is only ever replaced once a copy of it is safe in the backup.
    if (fileIsDamaged && ! backUp (file))
        return false;

    const auto xml = presets.createXml();
    auto reason = platform::WriteFailure::none;

    if (xml == nullptr || ! platform::replaceFileWithXml (file, *xml, &reason))
    {
        lastFailure = failureOf (reason);
        return false;
    }

    lastFailure = Failure::none;

    rememberStamp (stampOf (file));
    unsavedPresets.removeAllChildren (nullptr);
    return true;
}

juce::StringArray UserPresetStore::getPresetNames() const
{
    juce::StringArray names;

    for (const auto& preset : presets)
        if (preset.hasType (presetType))
            names.add (preset[nameProperty].toString());

    return names;
}

bool UserPresetStore::changeAndSave (const std::function<bool (juce::ValueTree&)>& change)
{
    const auto folder = getPresetFile().getParentDirectory();
    std::optional<platform::FolderLock> lock;

    if (getPresetFile() != juce::File() && folder.createDirectory())
        lock.emplace (folder, folderLockTimeoutMs);

    const auto locked = lock.has_value() && lock->isHeld();
    // Under the lock the file cannot change between this read and the write.
    const auto fileIsDamaged = locked && refreshAndTellIfDamaged();
    lastFailure = ! lock.has_value() ? Failure::other
                  : locked           ? Failure::none
                  : lock->wasBusy()  ? Failure::folderBusy
                                     : Failure::notPermitted; // not even its lock file can be made there

    if (! change (presets))
        return false;

    return locked && writeList (fileIsDamaged);
}

bool UserPresetStore::savePreset (const juce::String& name)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return false;

    // The parameters only: what else the settings tree holds (a session's unknown content) is no part of a preset.
    const auto parameters =
        ABCompare::slotOf (valueTreeState.copyState(), [] (const juce::Identifier&) { return false; });

    juce::ValueTree preset (presetType);
    preset.setProperty (nameProperty, trimmed, nullptr);
    preset.appendChild (parameters, nullptr);

    const auto saved = changeAndSave ([&] (juce::ValueTree& list) {
        removePresetsNamed (list, trimmed);
        list.appendChild (preset, nullptr);
        return true;
    });

    if (! saved)
    {
        removePresetsNamed (unsavedPresets, trimmed);
        unsavedPresets.appendChild (preset.createCopy(), nullptr);
    }

    return saved;
}

bool UserPresetStore::deletePreset (const juce::String& name)
{
    removePresetsNamed (unsavedPresets, name);
    return changeAndSave ([&] (juce::ValueTree& list) { return removePresetsNamed (list, name) > 0; });
}

bool UserPresetStore::isOnDisk (const juce::String& name) const
{
    return ! findChild (unsavedPresets, presetType, nameProperty, name).isValid();
}

void UserPresetStore::forgetUnsavedPresets()
{
    for (const auto& preset : unsavedPresets)
        removePresetsNamed (presets, preset[nameProperty].toString());

    unsavedPresets.removeAllChildren (nullptr);
    refreshFromDisk();
}

bool UserPresetStore::loadPreset (const juce::String& name)
{
    const auto stored =
        findChild (presets, presetType, nameProperty, name).getChildWithName (valueTreeState.state.getType());

    if (! stored.isValid())
        return false;

    // Edits still waiting for the value-tree state's timer belong to the transaction before this one.
    valueTreeState.copyState();

    auto* undoManager = valueTreeState.undoManager;

    if (undoManager != nullptr)
        undoManager->beginNewTransaction ("Preset");

    for (auto* processorParameter : valueTreeState.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processorParameter);

        if (parameter == nullptr)
            continue;

        const auto storedParam = findParamChild (stored, parameter->paramID);
        const auto value =
            storedParam.isValid() ? legalValue (*parameter, storedParam[valueProperty]) : defaultValue (*parameter);

        if (auto live = findParamChild (valueTreeState.state, parameter->paramID); live.isValid())
            live.setProperty (valueProperty, value, undoManager);

        setValueIfChanged (*parameter, value);
    }

    // Writes the parameters' exact values into the tree now, so the whole preset is one transaction.
    valueTreeState.copyState();
    return true;
}
} // namespace talven
