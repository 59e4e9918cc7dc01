// Writes arbitrary bytes as the user preset file, builds a processor (which reads it), loads every
// listed preset and saves one: the file must then hold a readable list and a damaged original must
// survive in the backup.
#include "FuzzSupport.h"

#include "plugin/TalvenEQAudioProcessor.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto folder = talven::fuzz::environment().dataFolder();
    folder.deleteRecursively();
    folder.createDirectory();

    const auto file = folder.getChildFile ("UserPresets.xml");
    const auto backup = folder.getChildFile ("UserPresets.xml.bak");
    file.replaceWithData (data, size);

    talven::TalvenEQAudioProcessor processor;
    auto& store = processor.getUserPresets();
    const auto damaged = backup.existsAsFile();

    for (const auto& name : store.getPresetNames())
        processor.loadUserPreset (name);

    talven::fuzz::check (store.savePreset ("Fuzz"), "saving succeeds");
    talven::fuzz::check (store.getPresetNames().contains ("Fuzz"), "the saved preset is listed");

    juce::MemoryBlock backupBytes;
    talven::fuzz::check (
        ! damaged
            || (backup.loadFileAsData (backupBytes)
                && std::string (static_cast<const char*> (backupBytes.getData()), backupBytes.getSize())
                       == std::string (reinterpret_cast<const char*> (data), size)),
        "a damaged file survives in the backup");

    talven::TalvenEQAudioProcessor reader;
    talven::fuzz::check (reader.getUserPresets().getPresetNames() == store.getPresetNames(),
                         "the written file reads back");
    talven::fuzz::shutDownAtExit();
    return 0;
}
