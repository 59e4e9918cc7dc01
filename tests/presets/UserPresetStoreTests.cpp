#include <gtest/gtest.h>

#include "PresetTestProcessor.h"

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace
{
class UserPresetStoreTest : public ::testing::Test, protected talven::test::PresetTestProcessor
{
protected:
    UserPresetStore& store() { return processor->presetStore; }

    /** Raw bytes: a damaged file need not even be valid text. */
    void writePresetFile (const char* content) const
    {
        ASSERT_TRUE (userFolder.dataFolder().createDirectory());
        const auto file = userFolder.presetFile();
        ASSERT_TRUE (file.deleteFile() && file.create() && file.appendData (content, std::strlen (content)));
    }

    /** A second instance, as another plug-in in the same or another host. */
    static std::unique_ptr<TalvenEQAudioProcessor> anotherInstance() { return std::make_unique<TalvenEQAudioProcessor>(); }
};

/** Lets writes beyond the given size fail, as on a full disk (root ignores folder permissions). */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &saved);
        const rlimit limited { bytes, saved.rlim_max };
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};

/** A file's exact bytes (as a std::string: JUCE's MemoryBlock comparison misbehaves on empty blocks). */
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
}

juce::StringArray names (std::initializer_list<const char*> list)
{
    juce::StringArray result;
    for (auto* name : list)
        result.add (name);
    return result;
}
} // namespace

TEST_F (UserPresetStoreTest, savesTrimmedNamesAndMatchesNamesExactly)
{
    ASSERT_TRUE (store().savePreset ("  Lead Vox  "));
    ASSERT_TRUE (store().savePreset ("lead vox"));
    EXPECT_EQ (store().getPresetNames(), names ({ "Lead Vox", "lead vox" }));

    EXPECT_FALSE (store().deletePreset ("  Lead Vox  "));
    EXPECT_FALSE (store().deletePreset ("LEAD VOX"));
    EXPECT_FALSE (store().loadPreset ("Lead Vox "));
    EXPECT_TRUE (store().deletePreset ("Lead Vox"));
    EXPECT_EQ (store().getPresetNames(), names ({ "lead vox" }));

    EXPECT_EQ (anotherInstance()->presetStore.getPresetNames(), names ({ "lead vox" }));
}

TEST_F (UserPresetStoreTest, emptyNamesAreRefusedAndWriteNothing)
{
    for (auto* name : { "", "   ", "\t\r\n " })
        EXPECT_FALSE (store().savePreset (name)) << '"' << name << '"';

    EXPECT_TRUE (store().getPresetNames().isEmpty());
    EXPECT_FALSE (userFolder.presetFile().exists());
}

TEST_F (UserPresetStoreTest, resavingANameMovesItToTheEndWithTheLatestSettings)
{
    edit ("band1_gain", 3.0f);
    ASSERT_TRUE (store().savePreset ("A"));
    ASSERT_TRUE (store().savePreset ("B"));
    edit ("band1_gain", -3.0f);
    ASSERT_TRUE (store().savePreset ("A"));

    EXPECT_EQ (store().getPresetNames(), names ({ "B", "A" }));

    edit ("band1_gain", 0.0f);
    ASSERT_TRUE (processor->loadUserPreset ("A"));
    EXPECT_FLOAT_EQ (value ("band1_gain"), -3.0f);
}

TEST_F (UserPresetStoreTest, unknownNamesChangeNothing)
{
    ASSERT_TRUE (store().savePreset ("Kept"));
    const auto before = bytesOf (userFolder.presetFile());
    processor->undoManager.clearUndoHistory();

    EXPECT_FALSE (store().deletePreset ("Missing"));
    EXPECT_FALSE (processor->loadUserPreset ("Missing"));

    EXPECT_EQ (bytesOf (userFolder.presetFile()), before);
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_EQ (selection(), (PresetSelection { 0, {} }));
}

TEST_F (UserPresetStoreTest, writesTheDocumentedFileFormat)
{
    ASSERT_TRUE (store().savePreset ("Format"));

    const auto text = userFolder.presetFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("UserPresets"));
    EXPECT_EQ (xml->getNumAttributes(), 0);

    const auto* preset = xml->getChildByName ("Preset");
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getStringAttribute ("name"), "Format");

    const auto* parameters = preset->getChildByName ("PARAMETERS");
    ASSERT_NE (parameters, nullptr);
    EXPECT_EQ (parameters->getNumAttributes(), 0) << "no selection or display properties in a preset";
    EXPECT_EQ (parameters->getNumChildElements(), 20);
}

TEST_F (UserPresetStoreTest, loadingAHandEditedPresetFillsGapsWithDefaultsAndClampsValues)
{
    writePresetFile (R"(<?xml version="1.0" encoding="UTF-8"?>
<UserPresets><Preset name="Hand"><PARAMETERS>
  <PARAM id="band1_gain" value="4.5"/>
  <PARAM id="no_such_parameter" value="1"/>
  <PARAM id="band3_gain" value="1e9"/>
  <PARAM id="band1_freq" value="nan"/>
  <PARAM id="output_gain" value="-inf"/>
  <PARAM id="hpf_slope" value="7"/>
</PARAMETERS></Preset></UserPresets>)");
    processor = anotherInstance();

    edit ("band2_q", 5.0f);
    edit ("band1_freq", 400.0f);
    edit ("output_gain", 6.0f);
    ASSERT_TRUE (processor->loadUserPreset ("Hand"));

    EXPECT_NEAR (value ("band1_gain"), 4.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ (value ("band2_q"), 1.0f);
    EXPECT_FLOAT_EQ (value ("band3_gain"), 18.0f);
    EXPECT_FLOAT_EQ (value ("band1_freq"), 120.0f);
    EXPECT_FLOAT_EQ (value ("output_gain"), 0.0f);
    EXPECT_FLOAT_EQ (value ("hpf_slope"), 3.0f);
}

TEST_F (UserPresetStoreTest, damagedFilesAreBackedUpAndNeverLost)
{
    std::string deeplyNested = "<UserPresets>";
    for (int i = 0; i < 100000; ++i)
        deeplyNested += "<Preset>";

    const char* damaged[] { "<Other><Preset name=\"x\"/></Other>", "not xml at all", "<UserPresets><Preset",
                            "<UserPresets>\xff\xfe</UserPresets>", "", deeplyNested.c_str(),
                            "<UserPresets><?x?> text</UserPresets>" };

    for (auto* content : damaged)
    {
        SCOPED_TRACE (std::string (content).substr (0, 40));
        userFolder.backupFile().deleteFile();
        writePresetFile (content);
        const auto original = bytesOf (userFolder.presetFile());

        processor = anotherInstance();
        EXPECT_TRUE (store().getPresetNames().isEmpty());
        EXPECT_EQ (bytesOf (userFolder.backupFile()), original);

        store().refreshFromDisk();
        EXPECT_EQ (bytesOf (userFolder.presetFile()), original);

        userFolder.backupFile().deleteFile();
        ASSERT_TRUE (store().savePreset ("Fresh"));
        EXPECT_EQ (bytesOf (userFolder.backupFile()), original) << "backed up again before replacing";
        EXPECT_EQ (anotherInstance()->presetStore.getPresetNames(), names ({ "Fresh" }));
    }
}

TEST_F (UserPresetStoreTest, aFolderThatCannotBeCreatedFailsTheSave)
{
    ASSERT_TRUE (userFolder.configHome().createDirectory());
    ASSERT_TRUE (userFolder.configHome().getChildFile ("Orvex").replaceWithText ("a file, not a folder"));

    EXPECT_FALSE (store().savePreset ("Lost"));
    EXPECT_EQ (store().getPresetNames(), names ({ "Lost" })) << "this instance keeps the change";
    EXPECT_FALSE (store().deletePreset ("Lost"));
}

TEST_F (UserPresetStoreTest, aFailedWriteLeavesTheOldFileIntact)
{
    ASSERT_TRUE (store().savePreset ("Old"));
    const auto before = bytesOf (userFolder.presetFile());

    {
        const ScopedFileSizeLimit diskFull (16);
        EXPECT_FALSE (store().savePreset ("New"));
        EXPECT_FALSE (store().deletePreset ("Old"));
    }

    EXPECT_EQ (bytesOf (userFolder.presetFile()), before);
    EXPECT_EQ (userFolder.dataFolder().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary files left";
}

TEST_F (UserPresetStoreTest, instancesSharingTheFileKeepEachOthersPresets)
{
    auto other = anotherInstance();

    ASSERT_TRUE (store().savePreset ("From first"));
    ASSERT_TRUE (other->presetStore.savePreset ("From second"));
    EXPECT_EQ (other->presetStore.getPresetNames(), names ({ "From first", "From second" }));

    ASSERT_TRUE (store().savePreset ("First again"));
    EXPECT_EQ (store().getPresetNames(), names ({ "From first", "From second", "First again" }));

    ASSERT_TRUE (other->presetStore.deletePreset ("From first"));
    store().refreshFromDisk();
    EXPECT_EQ (store().getPresetNames(), names ({ "From second", "First again" }));
}

TEST_F (UserPresetStoreTest, withoutAUserFolderNothingIsReadOrWritten)
{
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("HOME");
    processor = anotherInstance();

    EXPECT_EQ (UserPresetStore::getPresetFile(), juce::File());
    EXPECT_FALSE (store().savePreset ("Nowhere"));
}

TEST_F (UserPresetStoreTest, loadingAUserPresetIsOneUndoStepWithItsSelection)
{
    edit ("analyzer_enable", 0.0f);
    edit ("band2_gain", 5.0f);
    ASSERT_TRUE (store().savePreset ("Mine"));

    processor->setCurrentProgram (2);
    edit ("analyzer_enable", 1.0f);
    const auto beforeLoad = processor->valueTreeState.copyState();

    ASSERT_TRUE (processor->loadUserPreset ("Mine"));
    EXPECT_EQ (selection(), (PresetSelection { PresetSelection::userPreset, "Mine" }));
    EXPECT_FLOAT_EQ (value ("band2_gain"), 5.0f);
    EXPECT_FLOAT_EQ (value ("analyzer_enable"), 0.0f);
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Preset");

    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_TRUE (processor->valueTreeState.copyState().isEquivalentTo (beforeLoad));
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (value ("analyzer_enable"), 1.0f);

    ASSERT_TRUE (processor->undoManager.redo());
    EXPECT_EQ (selection(), (PresetSelection { PresetSelection::userPreset, "Mine" }));
    EXPECT_FLOAT_EQ (value ("band2_gain"), 5.0f);
}
