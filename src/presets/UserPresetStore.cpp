#include "presets/UserPresetStore.h"

#include "core/ParameterValues.h"
#include "core/UntrustedXml.h"
#include "platform/UserDataFolder.h"

namespace
{
const juce::Identifier userPresetsType { "UserPresets" };
const juce::Identifier presetType { "Preset" };
const juce::Identifier nameProperty { "name" };
using namespace talven::paramTree;

enum class FileState { missing, valid, damaged };

struct PresetFileContent
{
    FileState state = FileState::missing;
    juce::ValueTree presets;
};

PresetFileContent readPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::MemoryBlock bytes;

    if (file.loadFileAsData (bytes))
        if (auto xml = talven::parseUntrustedXml (bytes.getData(), bytes.getSize()))
            if (auto tree = talven::treeFromUntrustedXml (*xml); tree.hasType (userPresetsType))
                return { FileState::valid, tree };

    return { FileState::damaged, {} };
}

/** Replaces the backup in one step, so an old backup survives a failed copy. */
bool backUp (const juce::File& file)
{
    const auto backup = file.getSiblingFile (file.getFileName() + ".bak");
    juce::TemporaryFile temporary (backup);

    return file.copyFileTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}

/** Writes the text to a temporary file beside the target and moves it over the target in one step.
    The written size is checked because the framework's stream does not report a short write
    (a full disk), which would otherwise replace the file with a truncated one. */
bool replaceFileContent (const juce::File& file, const juce::MemoryBlock& content)
{
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.write (content.getData(), content.getSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.getFile().getSize() == (juce::int64) content.getSize()
        && temporary.overwriteTargetFileWithTemporary();
}

bool isChild (const juce::ValueTree& child, const juce::Identifier& type,
              const juce::Identifier& property, const juce::String& value)
{
    return child.hasType (type) && child.hasProperty (property) && child[property].toString() == value;
}

/** The first child of that type whose property is exactly the given text (case-sensitive). */
juce::ValueTree findChild (const juce::ValueTree& tree, const juce::Identifier& type,
                           const juce::Identifier& property, const juce::String& value)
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
    : valueTreeState (state), presets (userPresetsType)
{
    loadFromDisk();
}

juce::File UserPresetStore::getPresetFile()
{
    const auto folder = talven::platform::userDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("UserPresets.xml");
}

void UserPresetStore::loadFromDisk()
{
    const auto file = getPresetFile();
    auto content = readPresetFile (file);

    if (content.state == FileState::damaged)
        backUp (file);

    presets = content.state == FileState::valid ? content.presets : juce::ValueTree (userPresetsType);
}

void UserPresetStore::refreshFromDisk()
{
    if (auto content = readPresetFile (getPresetFile()); content.state == FileState::valid)
        presets = content.presets;
}

bool UserPresetStore::saveToDisk()
{
    const auto file = getPresetFile();

    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return false;

    // A damaged file is only ever replaced once a copy of it is safe in the backup.
    if (readPresetFile (file).state == FileState::damaged && ! backUp (file))
        return false;

    const auto xml = presets.createXml();

    if (xml == nullptr)
        return false;

    juce::MemoryOutputStream text;
    xml->writeTo (text);
    return replaceFileContent (file, text.getMemoryBlock());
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
    refreshFromDisk();

    if (! change (presets))
        return false;

    return saveToDisk();
}

bool UserPresetStore::savePreset (const juce::String& name)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return false;

    auto parameters = valueTreeState.copyState();
    parameters.removeAllProperties (nullptr);

    juce::ValueTree preset (presetType);
    preset.setProperty (nameProperty, trimmed, nullptr);
    preset.appendChild (parameters, nullptr);

    return changeAndSave ([&] (juce::ValueTree& list)
    {
        removePresetsNamed (list, trimmed);
        list.appendChild (preset, nullptr);
        return true;
    });
}

bool UserPresetStore::deletePreset (const juce::String& name)
{
    return changeAndSave ([&] (juce::ValueTree& list) { return removePresetsNamed (list, name) > 0; });
}

bool UserPresetStore::loadPreset (const juce::String& name)
{
    const auto stored = findChild (presets, presetType, nameProperty, name).getChildWithName (valueTreeState.state.getType());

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

        const auto storedParam = talven::findParamChild (stored, parameter->paramID);
        const auto value = storedParam.isValid() ? talven::legalValue (*parameter, storedParam[valueProperty])
                                                 : talven::defaultValue (*parameter);

        if (auto live = talven::findParamChild (valueTreeState.state, parameter->paramID); live.isValid())
            live.setProperty (valueProperty, value, undoManager);

        talven::setValueIfChanged (*parameter, value);
    }

    // Writes the parameters' exact values into the tree now, so the whole preset is one transaction.
    valueTreeState.copyState();
    return true;
}
