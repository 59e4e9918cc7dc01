/*
 * Tests the user preset store that each processor holds: saving, deleting and loading presets by
 * name, the exact file format, undo of a load, and how damaged, oversized, foreign-encoded, linked
 * or unusual files are handled. Each test runs in a temporary user folder, and replacing the
 * processor with a new instance makes the store read the file from disk again. Helper classes
 * simulate a full disk, either by lowering the process's file size limit or by mounting a small
 * tmpfs on the data folder, and skip when mounting is not allowed. For tests with several
 * processes, the binary starts itself again with a test filter and an environment variable that
 * switch on a child test.
 */
#include <gtest/gtest.h>

#include "PresetTestProcessor.h"

#include "support/ScopedEnvironmentVariable.h"
#include "support/WaitUntil.h"

#include "core/UntrustedXml.h"
#include "platform/FolderLock.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

namespace talven
{
namespace
{
class UserPresetStoreTest : public ::testing::Test, protected talven::test::PresetTestProcessor
{
protected:
    // Goes through the processor every time, so the store belongs to whichever instance the test
    // has put in place.
    UserPresetStore& store() { return processor->getUserPresets(); }

    /** Raw bytes: a damaged file need not even be valid text. */
    void writePresetFile (const char* content) const
    {
        ASSERT_TRUE (userFolder.dataFolder().createDirectory());
        const auto file = userFolder.presetFile();
        // The length comes from strlen, so the content ends at its first zero byte;
        // writePresetBytes is used for content that holds zeros.
        ASSERT_TRUE (file.deleteFile() && file.create() && file.appendData (content, std::strlen (content)));
    }

    /** Exact bytes, which may hold zeros (UTF-16). */
    void writePresetBytes (const std::string& content) const
    {
        ASSERT_TRUE (userFolder.dataFolder().createDirectory());
        // The size is given explicitly, so embedded zero bytes, such as the UTF-16 text below, are
        // written too.
        ASSERT_TRUE (userFolder.presetFile().replaceWithData (content.data(), content.size()));
    }

    /** A second instance, as another plug-in in the same or another host. */
    static std::unique_ptr<TalvenEQAudioProcessor> anotherInstance()
    {
        // A new instance reads the preset file afresh, which is how a test sees what actually
        // reached the disk.
        return std::make_unique<TalvenEQAudioProcessor>();
    }
};

/** Lets writes beyond the given size fail, as on a full disk (root ignores folder permissions). */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        // SIGXFSZ is ignored, so a write beyond the limit fails with an error instead of ending
        // the test process.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &saved);
        // Only the soft limit is lowered; the hard limit stays as it was, so the destructor can
        // raise the soft limit back.
        const rlimit limited { bytes, saved.rlim_max };
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~ScopedFileSizeLimit()
    {
        // Restored in the reverse order of setting: first the size limit, then the old signal
        // handler.
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};

/** A small file system of its own (tmpfs) mounted on a folder for its lifetime, to fill up or make
    read-only; needs the right to mount (root), and tells when it was not given. */
class ScopedSmallDisk
{
public:
    ScopedSmallDisk (const juce::File& folder, int kilobytes)
        : path (folder.getFullPathName().toStdString())
    {
        folder.createDirectory();
        // The mount needs privileges; without them it fails, mounted stays false, and the tests
        // check isMounted and skip.
        mounted = mount ("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + std::to_string (kilobytes) + "k").c_str()) == 0;
    }

    ~ScopedSmallDisk()
    {
        // MNT_DETACH unmounts lazily, so the unmount goes ahead even while files on the small disk
        // are still open.
        if (mounted)
            umount2 (path.c_str(), MNT_DETACH);
    }

    bool isMounted() const { return mounted; }

    // The same mount is remounted read-only, so writing into the folder fails by permission, not
    // by space.
    bool makeReadOnly() const { return mount ("tmpfs", path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    std::string path;
    bool mounted = false;
};

mode_t modeOf (const juce::File& file)
{
    struct stat info
    {};
    stat (file.getFullPathName().toRawUTF8(), &info);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits,
    // so it can be compared with a mode such as 0600.
    return info.st_mode & 07777;
}

/** A file's exact bytes (as a std::string: JUCE's MemoryBlock comparison misbehaves on empty blocks). */
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // Built from a pointer and a length, so zero bytes in the file are kept in the string.
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
}

/** The text with a byte-order mark, in UTF-16 of the given byte order. */
std::string utf16WithMark (const juce::String& text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";

    // Walks the UTF-16 code units until the terminating zero and writes each as two bytes: for
    // example, unit 0x003C becomes 3C 00 in little-endian and 00 3C in big-endian.
    for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
    {
        const auto unit = (juce::uint16) *p.getAddress();
        const char high = (char) (unit >> 8), low = (char) (unit & 0xff);
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    }

    return bytes;
}

/** Files in a folder other than the lock file every save keeps there. */
int dataFilesIn (const juce::File& folder)
{
    int count = 0;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        count += file.getFileName() == "UserPresets.lock" ? 0 : 1;

    return count;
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
    // Leading and trailing spaces are trimmed on save, and names differing only in case are stored
    // as two presets.
    ASSERT_TRUE (store().savePreset ("  Lead Vox  "));
    ASSERT_TRUE (store().savePreset ("lead vox"));
    EXPECT_EQ (store().getPresetNames(), names ({ "Lead Vox", "lead vox" }));

    // Only saving trims. Delete and load match the stored name exactly, so padded or differently
    // cased names fail.
    EXPECT_FALSE (store().deletePreset ("  Lead Vox  "));
    EXPECT_FALSE (store().deletePreset ("LEAD VOX"));
    EXPECT_FALSE (store().loadPreset ("Lead Vox "));
    EXPECT_TRUE (store().deletePreset ("Lead Vox"));
    EXPECT_EQ (store().getPresetNames(), names ({ "lead vox" }));

    // A second instance reads the same file, so the deletion has reached the disk.
    EXPECT_EQ (anotherInstance()->getUserPresets().getPresetNames(), names ({ "lead vox" }));
}

TEST_F (UserPresetStoreTest, emptyNamesAreRefusedAndWriteNothing)
{
    // A tab, carriage return or newline counts as blank like a space, so each of these names is
    // empty after trimming.
    for (auto* name : { "", "   ", "\t\r\n " })
        EXPECT_FALSE (store().savePreset (name)) << '"' << name << '"';

    EXPECT_TRUE (store().getPresetNames().isEmpty());
    // A refused name must not create even an empty preset file.
    EXPECT_FALSE (userFolder.presetFile().exists());
}

TEST_F (UserPresetStoreTest, resavingANameMovesItToTheEndWithTheLatestSettings)
{
    edit ("band1_gain", 3.0f);
    ASSERT_TRUE (store().savePreset ("A"));
    ASSERT_TRUE (store().savePreset ("B"));
    edit ("band1_gain", -3.0f);
    ASSERT_TRUE (store().savePreset ("A"));

    // Saving "A" again removes it from its old place and appends it, so the order becomes B, A.
    EXPECT_EQ (store().getPresetNames(), names ({ "B", "A" }));

    edit ("band1_gain", 0.0f);
    ASSERT_TRUE (processor->loadUserPreset ("A"));
    EXPECT_FLOAT_EQ (value ("band1_gain"), -3.0f);
}

TEST_F (UserPresetStoreTest, unknownNamesChangeNothing)
{
    ASSERT_TRUE (store().savePreset ("Kept"));
    const auto before = bytesOf (userFolder.presetFile());
    // With the history cleared, canUndo below shows that the failed load added no undo step.
    processor->getParameterState().undoManager->clearUndoHistory();

    EXPECT_FALSE (store().deletePreset ("Missing"));
    EXPECT_FALSE (processor->loadUserPreset ("Missing"));

    EXPECT_EQ (bytesOf (userFolder.presetFile()), before);
    EXPECT_FALSE (processor->canUndo());
    // The selection stays at program 0 with no user preset name, so a failed load does not mark
    // anything as selected.
    EXPECT_EQ (selection(), (PresetSelection { 0, {} }));
}

TEST_F (UserPresetStoreTest, writesTheDocumentedFileFormat)
{
    ASSERT_TRUE (store().savePreset ("Format"));

    const auto text = userFolder.presetFile().loadFileAsString();
    // The declaration is followed by CR LF, as in the pinned file further down.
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
    // The preset keeps only parameters, not the selection or display properties the live state
    // tree also holds.
    EXPECT_EQ (parameters->getNumAttributes(), 0) << "no selection or display properties in a preset";
    // One PARAM element for each of the 20 parameters, as listed in the pinned file.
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
    // A fresh instance, so the store reads the hand-written file.
    processor = anotherInstance();

    // These edits are made first so the checks show that the load sets a parameter the file lacks
    // or gives no usable value to its default rather than keeping the live value, unlike applying
    // an A/B slot, which keeps it.
    edit ("band2_q", 5.0f);
    edit ("band1_freq", 400.0f);
    edit ("output_gain", 6.0f);
    ASSERT_TRUE (processor->loadUserPreset ("Hand"));

    EXPECT_NEAR (value ("band1_gain"), 4.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ (value ("band2_q"), 1.0f);
    // 1e9 is clamped to 18 dB, nan and -inf fall back to the defaults 120 Hz and 0 dB, and the
    // slope 7 is clamped to 3.
    EXPECT_FLOAT_EQ (value ("band3_gain"), 18.0f);
    EXPECT_FLOAT_EQ (value ("band1_freq"), 120.0f);
    EXPECT_FLOAT_EQ (value ("output_gain"), 0.0f);
    EXPECT_FLOAT_EQ (value ("hpf_slope"), 3.0f);
}

TEST_F (UserPresetStoreTest, damagedFilesAreBackedUpAndNeverLost)
{
    // 100000 nested Preset elements, to check that deep nesting is treated as damage.
    std::string deeplyNested = "<UserPresets>";
    for (int i = 0; i < 100000; ++i)
        deeplyNested += "<Preset>";

    // Each entry must be taken as damaged: a wrong root, text that is not XML, a cut-off element,
    // invalid bytes, an empty file, deep nesting, a stray processing instruction and text, DOCTYPE
    // declarations in the wrong place, repeated or unclosed, a DOCTYPE declaring an entity, and a
    // doubled byte-order mark.
    const char* damaged[] {
        "<Other><Preset name=\"x\"/></Other>",
        "not xml at all",
        "<UserPresets><Preset",
        "<UserPresets>\xff\xfe</UserPresets>",
        "",
        deeplyNested.c_str(),
        "<UserPresets><?x?> text</UserPresets>",
        "<!DOCTYPE UserPresets [<!ENTITY name \"Evil\">]><UserPresets><Preset name=\"&name;\"/></UserPresets>",
        "<UserPresets><!DOCTYPE UserPresets></UserPresets>",
        "text <!DOCTYPE UserPresets><UserPresets/>",
        "<!DOCTYPE UserPresets><!DOCTYPE UserPresets><UserPresets/>",
        "<!DOCTYPE UserPresets <UserPresets/>",
        "\xef\xbb\xbf\xef\xbb\xbf<UserPresets/>"
    };

    for (auto* content : damaged)
    {
        SCOPED_TRACE (std::string (content).substr (0, 40));
        // The backup is removed first, so each case proves that its own bytes were backed up.
        userFolder.backupFile().deleteFile();
        writePresetFile (content);
        const auto original = bytesOf (userFolder.presetFile());

        processor = anotherInstance();
        EXPECT_TRUE (store().getPresetNames().isEmpty());
        // Opening the damaged file yields an empty list and a backup that is a byte-for-byte copy
        // of the file.
        EXPECT_EQ (bytesOf (userFolder.backupFile()), original);

        store().refreshFromDisk();
        // Reading again must leave the damaged file untouched; only a save replaces it.
        EXPECT_EQ (bytesOf (userFolder.presetFile()), original);

        userFolder.backupFile().deleteFile();
        ASSERT_TRUE (store().savePreset ("Fresh"));
        // The backup was deleted just before, so the save itself must write it again before
        // replacing the damaged file.
        EXPECT_EQ (bytesOf (userFolder.backupFile()), original) << "backed up again before replacing";
        EXPECT_EQ (anotherInstance()->getUserPresets().getPresetNames(), names ({ "Fresh" }));
    }
}

TEST_F (UserPresetStoreTest, aFolderThatCannotBeCreatedFailsTheSave)
{
    ASSERT_TRUE (userFolder.configHome().createDirectory());
    // A plain file takes the place where the store would have to create its folder, so creating
    // the folder fails.
    ASSERT_TRUE (userFolder.configHome().getChildFile ("Orvex").replaceWithText ("a file, not a folder"));

    EXPECT_FALSE (store().savePreset ("Lost"));
    // The in-memory list keeps the name even though writing failed.
    EXPECT_EQ (store().getPresetNames(), names ({ "Lost" })) << "this instance keeps the change";
    // Deleting needs a write too, so it fails in the same way.
    EXPECT_FALSE (store().deletePreset ("Lost"));
}

TEST_F (UserPresetStoreTest, aFailedWriteLeavesTheOldFileIntact)
{
    ASSERT_TRUE (store().savePreset ("Old"));
    const auto before = bytesOf (userFolder.presetFile());

    {
        // A 16-byte limit is smaller than any preset file, so every write fails while this object
        // exists.
        const ScopedFileSizeLimit diskFull (16);
        EXPECT_FALSE (store().savePreset ("New"));
        EXPECT_FALSE (store().deletePreset ("Old"));
    }

    EXPECT_EQ (bytesOf (userFolder.presetFile()), before);
    // A count of 1 means only the preset file remains, with no leftover temporary file from the
    // failed writes.
    EXPECT_EQ (dataFilesIn (userFolder.dataFolder()), 1) << "no temporary files left";
}

TEST_F (UserPresetStoreTest, instancesSharingTheFileKeepEachOthersPresets)
{
    auto other = anotherInstance();

    ASSERT_TRUE (store().savePreset ("From first"));
    ASSERT_TRUE (other->getUserPresets().savePreset ("From second"));
    // The second instance merges with what the first wrote instead of overwriting it with its own
    // list.
    EXPECT_EQ (other->getUserPresets().getPresetNames(), names ({ "From first", "From second" }));

    ASSERT_TRUE (store().savePreset ("First again"));
    EXPECT_EQ (store().getPresetNames(), names ({ "From first", "From second", "First again" }));

    // After another instance deletes a preset, the first one sees it gone only after
    // refreshFromDisk.
    ASSERT_TRUE (other->getUserPresets().deletePreset ("From first"));
    store().refreshFromDisk();
    EXPECT_EQ (store().getPresetNames(), names ({ "From second", "First again" }));
}

TEST_F (UserPresetStoreTest, withoutAUserFolderNothingIsReadOrWritten)
{
    // With both variables unset there is no user folder to derive, so the store's path is the
    // empty File.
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
    // A full snapshot of the state, compared after the undo to show the load is reversed
    // completely.
    const auto beforeLoad = processor->getParameterState().copyState();

    ASSERT_TRUE (processor->loadUserPreset ("Mine"));
    // A user preset is selected with the userPreset marker and its name.
    EXPECT_EQ (selection(), (PresetSelection { PresetSelection::userPreset, "Mine" }));
    EXPECT_FLOAT_EQ (value ("band2_gain"), 5.0f);
    // The analyzer flag was off when the preset was saved, so loading the preset turns it off
    // again.
    EXPECT_FLOAT_EQ (value ("analyzer_enable"), 0.0f);
    // The whole load, parameters and selection, is one undo transaction named "Preset".
    EXPECT_EQ (processor->getParameterState().undoManager->getUndoDescription(), "Preset");

    ASSERT_TRUE (processor->getParameterState().undoManager->undo());
    EXPECT_TRUE (processor->getParameterState().copyState().isEquivalentTo (beforeLoad));
    // The undo also brings back program 2, which was chosen before the load.
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (value ("analyzer_enable"), 1.0f);

    ASSERT_TRUE (processor->getParameterState().undoManager->redo());
    EXPECT_EQ (selection(), (PresetSelection { PresetSelection::userPreset, "Mine" }));
    EXPECT_FLOAT_EQ (value ("band2_gain"), 5.0f);
}

//==============================================================================
namespace
{
/** Two presets, written out by hand in the format the store writes (declaration, CR LF, two-space indent). */
const char* const pinnedPresetFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                     "\r\n"
                                     "<UserPresets>\r\n"
                                     "  <Preset name=\"Warm Vox\">\r\n"
                                     "    <PARAMETERS>\r\n"
                                     "      <PARAM id=\"analyzer_enable\" value=\"0.0\"/>\r\n"
                                     "      <PARAM id=\"band1_enable\" value=\"1.0\"/>\r\n"
                                     "      <PARAM id=\"band1_freq\" value=\"200.0\"/>\r\n"
                                     "      <PARAM id=\"band1_gain\" value=\"2.5\"/>\r\n"
                                     "      <PARAM id=\"band1_q\" value=\"0.5\"/>\r\n"
                                     "      <PARAM id=\"band2_enable\" value=\"0.0\"/>\r\n"
                                     "      <PARAM id=\"band2_freq\" value=\"1500.0\"/>\r\n"
                                     "      <PARAM id=\"band2_gain\" value=\"-4.5\"/>\r\n"
                                     "      <PARAM id=\"band2_q\" value=\"2.0\"/>\r\n"
                                     "      <PARAM id=\"band3_enable\" value=\"1.0\"/>\r\n"
                                     "      <PARAM id=\"band3_freq\" value=\"8000.0\"/>\r\n"
                                     "      <PARAM id=\"band3_gain\" value=\"6.0\"/>\r\n"
                                     "      <PARAM id=\"band3_q\" value=\"1.0\"/>\r\n"
                                     "      <PARAM id=\"hpf_enable\" value=\"1.0\"/>\r\n"
                                     "      <PARAM id=\"hpf_freq\" value=\"80.0\"/>\r\n"
                                     "      <PARAM id=\"hpf_slope\" value=\"2.0\"/>\r\n"
                                     "      <PARAM id=\"lpf_enable\" value=\"0.0\"/>\r\n"
                                     "      <PARAM id=\"lpf_freq\" value=\"22000.0\"/>\r\n"
                                     "      <PARAM id=\"lpf_slope\" value=\"1.0\"/>\r\n"
                                     "      <PARAM id=\"output_gain\" value=\"-1.5\"/>\r\n"
                                     "    </PARAMETERS>\r\n"
                                     "  </Preset>\r\n"
                                     "  <Preset name=\"&#196;rger &amp; Co\">\r\n"
                                     "    <PARAMETERS>\r\n"
                                     "      <PARAM id=\"band1_gain\" value=\"-12.0\"/>\r\n"
                                     "      <PARAM id=\"lpf_enable\" value=\"1.0\"/>\r\n"
                                     "      <PARAM id=\"lpf_freq\" value=\"9000.0\"/>\r\n"
                                     "      <PARAM id=\"lpf_slope\" value=\"3.0\"/>\r\n"
                                     "    </PARAMETERS>\r\n"
                                     "  </Preset>\r\n"
                                     "</UserPresets>\r\n";

// The test expects this to equal the second preset's name, which the file writes with a numeric
// character reference and an escaped ampersand.
const juce::String umlautName = juce::String::fromUTF8 ("\xc3\x84rger & Co");
// The declaration, blank line and opening root tag of the pinned file, used to build an oversized
// file below.
const char* const pinnedPresetFileHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<UserPresets>\r\n";
} // namespace

TEST_F (UserPresetStoreTest, aPinnedPresetFileLoadsToKnownValuesAndIsRewrittenUnchanged)
{
    // Written as exact bytes and read by a fresh instance, so the parser sees precisely the pinned
    // text.
    writePresetBytes (pinnedPresetFile);
    processor = anotherInstance();
    ASSERT_EQ (store().getPresetNames(), juce::StringArray (juce::String ("Warm Vox"), umlautName));

    ASSERT_TRUE (processor->loadUserPreset ("Warm Vox"));
    const std::pair<const char*, float> warmVox[] {
        { "analyzer_enable", 0.0f }, { "band1_freq", 200.0f },  { "band1_gain", 2.5f },   { "band1_q", 0.5f },
        { "band2_enable", 0.0f },    { "band2_freq", 1500.0f }, { "band2_gain", -4.5f },  { "band2_q", 2.0f },
        { "band3_freq", 8000.0f },   { "band3_gain", 6.0f },    { "hpf_enable", 1.0f },   { "hpf_freq", 80.0f },
        { "hpf_slope", 2.0f },       { "lpf_freq", 22000.0f },  { "output_gain", -1.5f },
    };
    // A tolerance of 0.01 allows for values that are stored normalised and do not come back
    // exactly.
    for (const auto& [id, expected] : warmVox)
        EXPECT_NEAR (value (id), expected, 0.01f) << id;

    ASSERT_TRUE (processor->loadUserPreset (umlautName));
    EXPECT_FLOAT_EQ (value ("band1_gain"), -12.0f);
    EXPECT_NEAR (value ("lpf_freq"), 9000.0f, 0.01f);
    EXPECT_FLOAT_EQ (value ("lpf_slope"), 3.0f);
    EXPECT_FLOAT_EQ (value ("band2_gain"), 0.0f) << "missing parameters take their defaults";

    // Saving and then deleting a preset forces the file to be rewritten while leaving the same two
    // presets.
    ASSERT_TRUE (store().savePreset ("Passing"));
    ASSERT_TRUE (store().deletePreset ("Passing"));
    // The rewrite must match the pinned bytes exactly, down to CR LF line ends, indentation,
    // number formatting and the numeric reference in the name.
    EXPECT_EQ (bytesOf (userFolder.presetFile()), std::string (pinnedPresetFile)) << "written back byte for byte";
    // The pinned file is valid, so nothing was backed up.
    EXPECT_FALSE (userFolder.backupFile().exists());
}

TEST_F (UserPresetStoreTest, filesSavedByTextEditorsReadAsTheirList)
{
    const juce::String document = juce::String::fromUTF8 (pinnedPresetFile);
    const auto utf8 = std::string (pinnedPresetFile);
    // Adds a document type line directly after the XML declaration.
    const auto withDoctype = document.replace ("?>\r\n", "?>\r\n<!DOCTYPE UserPresets>\r\n");

    const std::pair<const char*, std::string> cases[] {
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf" + utf8 },
        { "UTF-16 little-endian with its mark", utf16WithMark (document, false) },
        { "UTF-16 big-endian with its mark", utf16WithMark (document, true) },
        { "a document type line", withDoctype.toStdString() },
        { "a document type with a system identifier after a comment",
          document
              .replace ("?>\r\n", "?>\r\n<!-- saved by hand -->\r\n<!DOCTYPE UserPresets SYSTEM \"presets.dtd\">\r\n")
              .toStdString() },
        { "all at once", utf16WithMark (withDoctype, false) },
    };

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        writePresetBytes (bytes);
        processor = anotherInstance();
        EXPECT_EQ (store().getPresetNames(), juce::StringArray (juce::String ("Warm Vox"), umlautName));

        // Saving proves each variant is read as the two presets and not taken as damaged, since
        // otherwise a backup would appear and the old presets would be lost.
        ASSERT_TRUE (store().savePreset ("Added"));
        EXPECT_FALSE (userFolder.backupFile().exists()) << "not taken as damaged";
        EXPECT_EQ (anotherInstance()->getUserPresets().getPresetNames(),
                   juce::StringArray (juce::String ("Warm Vox"), umlautName, juce::String ("Added")));
    }
}

TEST_F (UserPresetStoreTest, utf16WithALoneSurrogateIsDamagedAndBackedUp)
{
    auto bytes = utf16WithMark ("<UserPresets><Preset name=\"x\"/></UserPresets>", false);
    // Two bytes are inserted 30 bytes before the end. The total length is even (a two-byte mark
    // plus two bytes per unit) and 30 is even, so they land on a code-unit boundary and form one
    // unpaired surrogate unit.
    bytes.insert (bytes.size() - 30, std::string ("\x00\xd8", 2));
    writePresetBytes (bytes);
    processor = anotherInstance();

    EXPECT_TRUE (store().getPresetNames().isEmpty());
    // The backup holds the exact bytes, including the inserted unit.
    EXPECT_EQ (bytesOf (userFolder.backupFile()), bytes);
}

TEST_F (UserPresetStoreTest, aPresetWhoseSaveFailedStaysListedUntilWrittenOrForgotten)
{
    ASSERT_TRUE (store().savePreset ("Kept"));

    {
        const ScopedFileSizeLimit diskFull (16);
        // The failed save keeps "Unsaved" in memory, marked as not on disk.
        EXPECT_FALSE (store().savePreset ("Unsaved"));
    }

    store().refreshFromDisk(); // as opening the browser, or any later save or delete, does
    EXPECT_EQ (store().getPresetNames(), names ({ "Kept", "Unsaved" }));
    EXPECT_TRUE (store().isOnDisk ("Kept"));
    EXPECT_FALSE (store().isOnDisk ("Unsaved"));
    // A new instance reads only the file, so the unsaved preset is missing there.
    EXPECT_EQ (anotherInstance()->getUserPresets().getPresetNames(), names ({ "Kept" }))
        << "the file only has what was written";

    ASSERT_TRUE (store().savePreset ("Next"));
    // The next successful save writes the whole in-memory list, including the earlier unsaved
    // preset.
    EXPECT_TRUE (store().isOnDisk ("Unsaved"));
    EXPECT_EQ (anotherInstance()->getUserPresets().getPresetNames(), names ({ "Kept", "Unsaved", "Next" }))
        << "the next successful write stores it too";

    {
        const ScopedFileSizeLimit diskFull (16);
        EXPECT_FALSE (store().savePreset ("Dropped"));
    }

    // Only "Dropped" was never written, so forgetting unsaved presets removes it and keeps the
    // three that are now on disk.
    store().forgetUnsavedPresets();
    EXPECT_EQ (store().getPresetNames(), names ({ "Kept", "Unsaved", "Next" }));
}

TEST_F (UserPresetStoreTest, aChangedFileIsNoticedByItsTimeAndSize)
{
    auto other = anotherInstance();
    // Without a file there is nothing to compare, so no refresh is reported.
    EXPECT_FALSE (store().refreshIfFileChanged()) << "no file, nothing changed";

    ASSERT_TRUE (other->getUserPresets().savePreset ("Elsewhere"));
    EXPECT_TRUE (store().refreshIfFileChanged());
    EXPECT_EQ (store().getPresetNames(), names ({ "Elsewhere" }));
    // A second check with an unchanged modification time and size reports no change.
    EXPECT_FALSE (store().refreshIfFileChanged()) << "the same list again";

    ASSERT_TRUE (other->getUserPresets().savePreset ("Second"));
    EXPECT_TRUE (store().refreshIfFileChanged()) << "within the same second, told apart by the size";
    EXPECT_EQ (store().getPresetNames(), names ({ "Elsewhere", "Second" }));
}

TEST_F (UserPresetStoreTest, aLinkedPresetFileIsWrittenThroughTheLink)
{
    // The real file lives in a separate folder and the preset path is a symbolic link to it.
    const auto synced = userFolder.configHome().getSiblingFile ("synced");
    ASSERT_TRUE (synced.createDirectory());
    const auto target = synced.getChildFile ("UserPresets.xml");
    ASSERT_TRUE (target.replaceWithText (pinnedPresetFile, false, false, nullptr));
    ASSERT_TRUE (userFolder.dataFolder().createDirectory());
    ASSERT_TRUE (target.createSymbolicLink (userFolder.presetFile(), false));
    processor = anotherInstance();

    ASSERT_TRUE (store().savePreset ("Synced"));

    // The save writes through the link to the target rather than replacing the link with a regular
    // file.
    EXPECT_TRUE (userFolder.presetFile().isSymbolicLink()) << "the link is kept";
    EXPECT_EQ (userFolder.presetFile().getLinkedTarget(), target);
    EXPECT_TRUE (target.loadFileAsString().contains ("name=\"Synced\""));
    // Counted in the target's folder, where a write through the link would leave its temporary
    // file.
    EXPECT_EQ (dataFilesIn (synced), 1) << "no temporary file left beside the target";
    EXPECT_EQ (anotherInstance()->getUserPresets().getPresetNames(),
               juce::StringArray (juce::String ("Warm Vox"), umlautName, juce::String ("Synced")));
}

//==============================================================================
namespace
{
/** A list of presets with one bare "&" in a name, as a hand edit leaves it: unreadable as XML. */
std::string damagedListOf (int presets)
{
    // The same declaration and layout as the pinned file, so only the bare ampersand makes the
    // text unreadable.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<UserPresets>\r\n";

    for (int i = 0; i < presets; ++i)
    {
        // Preset 3 is the one with a bare "&"; all others are named "Preset" followed by their
        // index.
        text += "  <Preset name=\"" + std::string (i == 3 ? "Bass & Drums" : "Preset " + std::to_string (i))
                + "\">\r\n    <PARAMETERS>\r\n";

        // Twenty PARAM lines per preset, to give the file a predictable size.
        for (int p = 0; p < 20; ++p)
            text += "      <PARAM id=\"param" + std::to_string (p) + "\" value=\"1.0\"/>\r\n";

        text += "    </PARAMETERS>\r\n  </Preset>\r\n";
    }

    return text + "</UserPresets>\r\n";
}
} // namespace

TEST_F (UserPresetStoreTest, aDamagedFileOnANearlyFullDiskIsKeptWholeOnceAndTheUserToldOnce)
{
    // A 64 KB tmpfs, which is 16 pages of 4 KB.
    const ScopedSmallDisk disk (userFolder.dataFolder(), 64);

    if (! disk.isMounted())
        GTEST_SKIP() << "no right to mount a small file system here";

    // Six 4 KB pages: the file and one copy fit beside the new list, a third copy does not.
    const auto original = damagedListOf (26);
    // 20480 and 24576 are five and six 4 KB pages, so the file takes exactly six pages: the file
    // and a backup take 12 of the 16 pages, and one more six-page copy would need 18.
    ASSERT_GT (original.size(), 20480u);
    ASSERT_LE (original.size(), 24576u);
    writePresetBytes (original);

    processor = anotherInstance(); // keeps the damaged file in the backup; a second copy would not fit
    // The notice is handed out once and then cleared.
    EXPECT_TRUE (store().takeDamagedFileNotice());
    EXPECT_FALSE (store().takeDamagedFileNotice()) << "told once";

    ASSERT_TRUE (store().savePreset ("New"));
    // The backup holds all the original bytes although the disk was nearly full.
    EXPECT_EQ (bytesOf (userFolder.backupFile()), original) << "all 26 presets are in the backup";
    // The save goes back over the same damaged file, which must not raise a new notice.
    EXPECT_FALSE (store().takeDamagedFileNotice()) << "the same damaged file, not told again";
    EXPECT_EQ (anotherInstance()->getUserPresets().getPresetNames(), names ({ "New" }));
}

TEST_F (UserPresetStoreTest, aSaveOntoADamagedFileFailsUntilItsBackupIsCompleteAndAGoodBackupStays)
{
    const auto oldBackup = damagedListOf (6);
    // Twenty presets of twenty parameter lines each come to far more than 8192 bytes, so a backup
    // of this file cannot be written under the limit below.
    const auto damaged = damagedListOf (20);
    writePresetBytes (damaged);
    ASSERT_TRUE (userFolder.backupFile().replaceWithData (oldBackup.data(), oldBackup.size()));

    {
        // The backup of the new damaged file does not fit: nothing may replace the old backup or the file.
        const ScopedFileSizeLimit diskFull (8192);
        processor = anotherInstance();
        EXPECT_FALSE (store().savePreset ("New"));
        // No backup was completed, so the user is not told that a damaged file was set aside.
        EXPECT_FALSE (store().takeDamagedFileNotice()) << "nothing was set aside";
    }

    EXPECT_EQ (bytesOf (userFolder.backupFile()), oldBackup);
    EXPECT_EQ (bytesOf (userFolder.presetFile()), damaged);
    // Two files, the damaged preset file and the old backup, with no temporary file left beside
    // them.
    EXPECT_EQ (dataFilesIn (userFolder.dataFolder()), 2) << "no temporary files left";

    ASSERT_TRUE (store().savePreset ("Later"));
    // Once the limit is lifted, the save first replaces the old backup with the damaged file and
    // only then writes the new list.
    EXPECT_EQ (bytesOf (userFolder.backupFile()), damaged);
    EXPECT_TRUE (store().takeDamagedFileNotice());
    // "New" stayed in memory after its failed save and is written together with "Later".
    EXPECT_EQ (anotherInstance()->getUserPresets().getPresetNames(), names ({ "New", "Later" }));
}

TEST_F (UserPresetStoreTest, namesThatAreNotRegularFilesAreRefusedAtOnceAndNeverWritten)
{
    ASSERT_TRUE (userFolder.dataFolder().createDirectory());
    const auto file = userFolder.presetFile();

    // A FIFO in place of the preset file; a fresh instance must not open it for reading and block.
    ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
    processor = anotherInstance(); // reading a FIFO without a writer would wait for ever
    EXPECT_TRUE (store().getPresetNames().isEmpty());
    // The FIFO is neither read nor replaced by a regular file.
    EXPECT_FALSE (store().savePreset ("New")) << "nothing can be kept of it, so it is not replaced";
    struct stat info
    {};
    ASSERT_EQ (stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));

    ASSERT_TRUE (file.deleteFile());
    // A symbolic link to a device that never ends is also not read and is left as it is.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, false));
    processor = anotherInstance(); // reading a device would never end
    EXPECT_TRUE (store().getPresetNames().isEmpty());
    EXPECT_FALSE (store().savePreset ("New"));
    EXPECT_TRUE (juce::File ("/dev/zero").exists());
    EXPECT_TRUE (file.isSymbolicLink()) << "the link is left alone";
}

TEST_F (UserPresetStoreTest, documentsBeyondTheLimitsAreDamagedAndBackedUp)
{
    std::string wide = "<UserPresets><Preset name=\"x\"";
    // maxXmlAttributesPerElement extra attributes plus "name" give one attribute more than the
    // limit.
    for (int i = 0; i < maxXmlAttributesPerElement; ++i)
        wide += " a" + std::to_string (i) + "=\"1\"";
    wide += "/></UserPresets>";

    std::string many = "<UserPresets>";
    // maxXmlElements empty elements plus the root give one element more than the limit.
    for (int i = 0; i < maxXmlElements; ++i)
        many += "<x/>";
    many += "</UserPresets>";

    // maxFileBytes spaces plus the head and closing tag make the file larger than the store's size
    // limit.
    auto large = std::string (pinnedPresetFileHead) + std::string ((size_t) UserPresetStore::maxFileBytes, ' ')
                 + "</UserPresets>";

    for (const auto* content : { &wide, &many, &large })
    {
        SCOPED_TRACE (content->substr (0, 40));
        writePresetBytes (*content);
        processor = anotherInstance();
        EXPECT_TRUE (store().getPresetNames().isEmpty());
        // Checked by size, since comparing bytes would mean loading a file larger than
        // maxFileBytes.
        EXPECT_EQ (userFolder.backupFile().getSize(), (juce::int64) content->size());
        EXPECT_TRUE (store().takeDamagedFileNotice());
    }
}

TEST_F (UserPresetStoreTest, aSaveKeepsTheFilesPermissionsAndClearsTemporaryFilesLeftByKilledWrites)
{
    ASSERT_TRUE (store().savePreset ("First"));
    // Permissions narrower than the default, so the save below must carry them over to the new
    // file.
    ASSERT_EQ (chmod (userFolder.presetFile().getFullPathName().toRawUTF8(), 0600), 0);

    // Three leftovers that look like temporary files of earlier writes: the first two are aged two
    // minutes below, the third is just written and so looks like a write still going on.
    const auto stale = userFolder.dataFolder().getChildFile ("UserPresets_temp1a2b3c.xml");
    const auto staleBackup = userFolder.dataFolder().getChildFile ("UserPresets.xml_temp4d5e.bak");
    const auto fresh = userFolder.dataFolder().getChildFile ("UserPresets_temp9f8e.xml");

    for (const auto& leftOver : { stale, staleBackup, fresh })
        ASSERT_TRUE (leftOver.replaceWithText ("<UserPresets>"));

    for (const auto& old : { stale, staleBackup })
        ASSERT_TRUE (old.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2)));

    ASSERT_TRUE (store().savePreset ("Second"));

    // The new file keeps mode 0600 instead of taking the default mode of a newly created file.
    EXPECT_EQ (modeOf (userFolder.presetFile()), (mode_t) 0600);
    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (staleBackup.exists());
    EXPECT_TRUE (fresh.exists()) << "a write under way in another process is left alone";
}

TEST_F (UserPresetStoreTest, aFailedSaveTellsAFullDiskFromAFolderThatMayNotBeWritten)
{
    ASSERT_TRUE (store().savePreset ("First"));
    // A 16 KB tmpfs mounted over the data folder after the first save, which hides the file saved
    // before.
    const ScopedSmallDisk disk (userFolder.dataFolder(), 16);

    if (! disk.isMounted())
        GTEST_SKIP() << "no right to mount a small file system here";

    processor = anotherInstance();
    const std::string filler (20000, 'x');
    // 20000 bytes do not fit on 16 KB, so the filler uses up the disk.
    userFolder.dataFolder().getChildFile ("filler").replaceWithData (filler.data(), filler.size());

    EXPECT_FALSE (store().savePreset ("Second"));
    // The failure is reported as a full disk because the space ran out.
    EXPECT_EQ (store().getLastFailure(), UserPresetStore::Failure::diskFull);

    ASSERT_TRUE (userFolder.dataFolder().getChildFile ("filler").deleteFile());
    // With the filler gone there is space again, but the mount is now read-only, so the failure
    // must be reported as not permitted.
    ASSERT_TRUE (disk.makeReadOnly());
    EXPECT_FALSE (store().savePreset ("Third"));
    EXPECT_EQ (store().getLastFailure(), UserPresetStore::Failure::notPermitted);
}

//==============================================================================
// Two processes saving into one folder at the same moment. The test binary runs itself twice with a
// filter that selects only PresetSavingProcess, which does nothing unless the variables below are set.
namespace
{
// Each child saves 100 presets, so 200 names are expected in the end.
constexpr int presetsPerProcess = 100;

juce::File readyMarker (const juce::String& prefix)
{
    // Marker files beside the preset file, by which the processes signal each other.
    return UserPresetStore::getPresetFile().getSiblingFile (prefix + ".ready");
}
} // namespace

TEST (PresetSavingProcess, savesItsShareOfPresets)
{
    // The variable holds the process's prefix, "first" or "second", and decides whether this test
    // does anything.
    const auto* prefix = std::getenv ("TALVEN_SAVING_PROCESS");

    if (prefix == nullptr)
        GTEST_SKIP() << "runs only as a child of twoProcessesSavingAtOnceLoseNothing";

    // The other process's prefix, whose ready marker this process waits for.
    const auto other = juce::String (prefix) == "first" ? "second" : "first";
    TalvenEQAudioProcessor processor;

    // Both start saving only once both are ready, so their saves overlap.
    ASSERT_TRUE (readyMarker (prefix).create());
    // Waits up to 60000 ms for the other process to be ready.
    ASSERT_TRUE (talven::test::waitUntil ([&] { return readyMarker (other).exists(); }, 60000))
        << "the other process never started";

    // Each save must succeed, and its index is reported if one fails.
    for (int i = 0; i < presetsPerProcess; ++i)
        ASSERT_TRUE (processor.getUserPresets().savePreset (juce::String (prefix) + " " + juce::String (i))) << i;
}

// Holds the preset folder's lock in a process of its own until told to let go.
TEST (PresetLockHoldingProcess, holdsTheFolderLock)
{
    if (std::getenv ("TALVEN_HOLD_PRESET_LOCK") == nullptr)
        GTEST_SKIP() << "runs only as a child of aSaveWhileAnotherProcessHoldsTheFolderSaysSo";

    const platform::FolderLock lock (UserPresetStore::getPresetFile().getParentDirectory(), 0);
    ASSERT_TRUE (lock.isHeld());
    ASSERT_TRUE (readyMarker ("holder").create());

    // Holds the lock until the parent creates the release marker, for at most 60000 ms.
    ASSERT_TRUE (talven::test::waitUntil ([] { return readyMarker ("release").exists(); }, 60000))
        << "never told to let go";
}

TEST_F (UserPresetStoreTest, aSaveWhileAnotherProcessHoldsTheFolderSaysSo)
{
    ASSERT_TRUE (userFolder.dataFolder().createDirectory());
    // Set while the child starts, so the child inherits it and its filtered test runs instead of
    // skipping.
    const talven::test::ScopedEnvironmentVariable role ("TALVEN_HOLD_PRESET_LOCK", "1");
    juce::ChildProcess holder;
    ASSERT_TRUE (holder.start (
        juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                            "--gtest_filter=PresetLockHoldingProcess.*" }));

    // On a time-out the child's output is printed to show why it never became ready.
    ASSERT_TRUE (talven::test::waitUntil ([] { return readyMarker ("holder").exists(); }, 60000))
        << holder.readAllProcessOutput();

    EXPECT_FALSE (store().savePreset ("Waiting")); // gives up after the lock's time-out
    // The lock held by the other process is reported as folderBusy, not as a disk or permission
    // failure.
    EXPECT_EQ (store().getLastFailure(), UserPresetStore::Failure::folderBusy);

    ASSERT_TRUE (readyMarker ("release").create());
    // If the child does not finish within 60000 ms, 1 is used as its exit code so that the check
    // fails.
    EXPECT_EQ (holder.waitForProcessToFinish (60000) ? holder.getExitCode() : 1u, 0u);
    // With the lock released the save succeeds, and the last failure is reset to none.
    EXPECT_TRUE (store().savePreset ("Later"));
    EXPECT_EQ (store().getLastFailure(), UserPresetStore::Failure::none);
}

TEST_F (UserPresetStoreTest, twoProcessesSavingAtOnceLoseNothing)
{
    ASSERT_TRUE (userFolder.dataFolder().createDirectory());
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    std::vector<std::unique_ptr<juce::ChildProcess>> children;

    for (auto* prefix : { "first", "second" })
    {
        // Scoped to this iteration, so each child starts with its own prefix.
        const talven::test::ScopedEnvironmentVariable role ("TALVEN_SAVING_PROCESS", prefix);
        children.push_back (std::make_unique<juce::ChildProcess>());
        ASSERT_TRUE (children.back()->start (juce::StringArray { self, "--gtest_filter=PresetSavingProcess.*" }));
    }

    for (auto& child : children)
    {
        // Reading all output waits for the child to finish, so its exit code is final when it is
        // read.
        const auto output = child->readAllProcessOutput();
        EXPECT_EQ (child->getExitCode(), 0u) << output;
    }

    const auto saved = anotherInstance()->getUserPresets().getPresetNames();
    // Both children's 100 presets must all be in the file, 200 names, so no save overwrote the
    // other's.
    EXPECT_EQ (saved.size(), 2 * presetsPerProcess);

    for (auto* prefix : { "first", "second" })
        for (int i = 0; i < presetsPerProcess; ++i)
            EXPECT_TRUE (saved.contains (juce::String (prefix) + " " + juce::String (i))) << prefix << " " << i;
}
} // namespace talven
