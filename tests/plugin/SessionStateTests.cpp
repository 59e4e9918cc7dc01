/*
 * Tests how the processor saves and restores a session: a saved state comes back whole in a fresh
 * instance, including both A/B slots, the preset selection and the tree's extra properties. They
 * also check how the saved program and the selection are reconciled, how malformed, oversized or
 * partial blobs are handled, and that a hand-written session is read and saved back byte for byte.
 * States travel in JUCE's binary XML container, which copyXmlToBinary lays out as a 4-byte magic
 * value, a 4-byte length, the UTF-8 text and a trailing zero byte; the helpers here build, strip
 * or forge that framing. Each test gets a fresh processor, with a listener counting the
 * non-parameter change calls made to the host.
 */
#include <gtest/gtest.h>

#include "core/AnalogMatchedState.h"
#include "core/ParameterValues.h"
#include "core/UntrustedXml.h"
#include "plugin/ProcessorTestSupport.h"
#include "presets/PresetSelection.h"
#include "support/MessagePump.h"
#include "support/ScopedUserDataFolder.h"

#include <memory>

namespace talven
{
namespace
{
/** Counts every "something other than a parameter changed" call to the host. */
struct HostCalls : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // Every call is counted whatever its details say; tests set the count to zero before the step
    // they check.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
    int changes = 0;
};

juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    // Wraps the parsed XML the same way getStateInformation does, trailing zero byte included.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), blob);
    return blob;
}

/** The XML text inside a state container. */
juce::String textOf (const juce::MemoryBlock& blob)
{
    // Drops the 8 header bytes and the trailing zero, so a 100-byte blob yields 91 characters.
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

// Writes the magic and the length exactly as given, then the text with no trailing zero. A test
// can therefore forge a wrong magic or a length that disagrees with the text. MemoryOutputStream
// writes both ints little-endian.
juce::MemoryBlock rawBlob (juce::uint32 magic, juce::int32 length, const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (length);
    out.write (text.data(), text.size());
    return out.getMemoryBlock();
}

// Members are built in declaration order, so the user folder is set up before the processor and
// outlives it. The listener is added after construction and removed before any member is
// destroyed.
class SessionStateTest : public ::testing::Test
{
protected:
    SessionStateTest() { processor->addListener (&host); }
    ~SessionStateTest() override { processor->removeListener (&host); }

    static float valueOf (TalvenEQAudioProcessor& p, const juce::String& id)
    {
        // Reads through the parameter object rather than the tree, which may lag behind it.
        return talven::currentValue (*p.getParameterState().getParameter (id));
    }

    static juce::MemoryBlock save (TalvenEQAudioProcessor& p)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        return blob;
    }

    void restore (const juce::MemoryBlock& blob)
    {
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
    }

    PresetSelection selection() const { return readPresetSelection (processor->getParameterState().state); }

    talven::test::ScopedUserDataFolder userFolder;
    std::unique_ptr<TalvenEQAudioProcessor> processor = std::make_unique<TalvenEQAudioProcessor>();
    HostCalls host;
};
} // namespace

TEST_F (SessionStateTest, aSavedSessionComesBackWholeInAFreshInstance)
{
    // The source ends with slot B live and every parameter away from its default, plus user preset
    // Mine and custom analyser and update properties, so each part of a session has something to
    // show.
    TalvenEQAudioProcessor source;

    // B keeps one setting, A (live after the second toggle) another, so both slots are distinguishable.
    test::setParameter (source, "band1_gain", -4.0f);
    source.selectSlot (1 - source.getActiveSlot());

    // Moves every ranged parameter away from its default: 0.8 normalised when the default is below
    // 0.5, otherwise 0.2. A restore that left any parameter at its default would fail below.
    for (auto* parameter : source.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue() < 0.5f ? 0.8f : 0.2f);

    auto& tree = source.getParameterState().state;
    writePresetSelection ({ PresetSelection::userPreset, "Mine" }, tree, nullptr);
    tree.setProperty ("analyzerPost", false, nullptr);
    tree.setProperty ("analyzerRes", 2, nullptr);
    tree.setProperty ("analyzerSpeed", 1, nullptr);
    tree.setProperty ("analyzerPeak", true, nullptr);
    tree.setProperty ("updateDismissed", "1.0.5", nullptr);

    // Both slots are captured before the save, so the restored slots can be compared against them.
    const auto savedLive = source.getSlots().captureCurrentState();
    const auto savedStored = source.getSlots().getInactiveState();
    restore (save (source));

    for (auto* parameter : source.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        EXPECT_FLOAT_EQ (valueOf (*processor, ranged->paramID), talven::currentValue (*ranged)) << ranged->paramID;
    }

    EXPECT_EQ (selection(), (PresetSelection { PresetSelection::userPreset, "Mine" }));
    EXPECT_EQ (processor->getCurrentProgram(), source.getCurrentProgram());
    for (auto* property : { "analyzerPost", "analyzerRes", "analyzerSpeed", "analyzerPeak", "updateDismissed" })
        EXPECT_EQ (processor->getParameterState().state[property], tree[property]) << property;

    EXPECT_EQ (processor->getActiveSlot(), 1);
    EXPECT_TRUE (processor->getSlots().captureCurrentState().isEquivalentTo (savedLive));
    EXPECT_TRUE (processor->getSlots().getInactiveState().isEquivalentTo (savedStored));

    // Switching back to the stored slot A brings back its band1_gain of -4.
    processor->selectSlot (1 - processor->getActiveSlot());
    EXPECT_FLOAT_EQ (valueOf (*processor, "band1_gain"), -4.0f);
}

TEST_F (SessionStateTest, theProgramFollowsTheSelectionOrTheSavedProgram)
{
    struct Case
    {
        const char* name;
        const char* program;
        const char* selection;
        int expected;
        PresetSelection selected;
    };
    // The cases pin these rules: a saved program is clamped to 0..9; a factory selection in range
    // overrides it; a user selection keeps it. A selection naming no preset we have, such as 42 or
    // -7, reads as PresetSelection {} while the program stays.
    const Case cases[] {
        { "user preset keeps the saved program", "4", R"(presetProgram="-1" presetUser="Mine")", 4, { -1, "Mine" } },
        { "a program above ours becomes the last", "42", R"(presetProgram="-1" presetUser="Mine")", 9, { -1, "Mine" } },
        { "a negative program becomes the first", "-5", R"(presetProgram="-2")", 0, {} },
        { "no selection takes the last program for one above ours", "42", "", 9, { 9, "" } },
        { "no selection takes the first program for a negative one", "-3", "", 0, { 0, "" } },
        { "a factory selection wins", "42", R"(presetProgram="3")", 3, { 3, "" } },
        { "no selection takes the program", "6", "", 6, { 6, "" } },
        { "a selected preset we do not have is no known preset", "4", R"(presetProgram="42")", 4, {} },
        { "nor is one below the user preset's number", "2", R"(presetProgram="-7" presetUser="Mine")", 2, {} },
        { "a missing program is the first", nullptr, "", 0, { 0, "" } },
    };

    for (const auto& c : cases)
    {
        // The attribute is written only when the case gives a program, so the last case has no
        // currentProgram at all.
        const auto program =
            c.program == nullptr ? juce::String() : juce::String (" currentProgram=\"") + c.program + "\"";
        restore (blobOf ("<TalvenState" + program + " abSlot=\"0\">" + "<PARAMETERS " + c.selection
                         + "/><ABInactive/></TalvenState>"));
        EXPECT_EQ (processor->getCurrentProgram(), c.expected) << c.name;
        EXPECT_EQ (selection(), c.selected) << c.name;
        // Even a session lacking the selection leaves presetProgram on the tree after the restore.
        EXPECT_TRUE (processor->getParameterState().state.hasProperty ("presetProgram")) << c.name;
    }
}

TEST_F (SessionStateTest, aStoredSlotNamingAPresetWeDoNotHaveBringsBackNoKnownPreset)
{
    restore (blobOf (R"(<TalvenState currentProgram="5" abSlot="0"><PARAMETERS presetProgram="5" presetUser=""/>)"
                     R"(<ABInactive><PARAMETERS presetProgram="42" presetUser=""/></ABInactive></TalvenState>)"));
    // The stored slot's presetProgram 42 becomes live here; it reads as no known preset and leaves
    // the program at 5.
    processor->selectSlot (1 - processor->getActiveSlot());

    EXPECT_EQ (selection(), PresetSelection {});
    EXPECT_EQ (processor->getCurrentProgram(), 5) << "the host's program stays one we have";
}

TEST_F (SessionStateTest, aSessionTextWithAByteOrderMarkIsRead)
{
    const std::string text =
        "\xef\xbb\xbf<TalvenState currentProgram=\"2\" abSlot=\"1\"><PARAMETERS presetProgram=\"2\">"
        "<PARAM id=\"band1_gain\" value=\"3.0\"/></PARAMETERS><ABInactive/></TalvenState>";
    // The length counts the three byte-order-mark bytes as part of the text.
    restore (rawBlob (0x21324356, (juce::int32) text.size(), text));

    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_EQ (processor->getActiveSlot(), 1);
    EXPECT_FLOAT_EQ (valueOf (*processor, "band1_gain"), 3.0f);
}

TEST_F (SessionStateTest, theBareParameterFormStartsAtSlotAWithBEqualToIt)
{
    processor->setCurrentProgram (4);
    processor->selectSlot (1 - processor->getActiveSlot());
    host.changes = 0;

    // This is the value-tree state's own form. The restore starts at slot A, fills parameters the
    // text omits with their defaults, resets program and selection to 0, copies A into B, and
    // makes no change call to the host.
    restore (blobOf (R"(<PARAMETERS><PARAM id="band2_gain" value="3.5"/></PARAMETERS>)"));

    EXPECT_FLOAT_EQ (valueOf (*processor, "band2_gain"), 3.5f);
    EXPECT_FLOAT_EQ (valueOf (*processor, "hpf_freq"), 20.0f) << "a missing parameter takes its default";
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (selection(), (PresetSelection { 0, {} }));
    EXPECT_EQ (processor->getActiveSlot(), 0);
    EXPECT_TRUE (processor->getSlots().getInactiveState().isEquivalentTo (processor->getSlots().captureCurrentState()));
    EXPECT_EQ (host.changes, 0);
}

TEST_F (SessionStateTest, partialSessionsKeepWhatTheyDoNotMention)
{
    test::setParameter (*processor, "output_gain", 5.0f);
    // A lowercase root holding only attributes leaves output_gain at 5. abSlot 5 ends with slot 1
    // live and the stored slot equal to it, selection 0 included.
    restore (blobOf (R"(<talvenstate currentProgram="7" abSlot="5"/>)"));

    EXPECT_FLOAT_EQ (valueOf (*processor, "output_gain"), 5.0f);
    EXPECT_EQ (processor->getCurrentProgram(), 0) << "the kept selection {0, \"\"} wins";
    EXPECT_EQ (processor->getActiveSlot(), 1);
    EXPECT_TRUE (processor->getSlots().getInactiveState().isEquivalentTo (processor->getSlots().captureCurrentState()));
    EXPECT_EQ (readPresetSelection (processor->getSlots().getInactiveState()).program, 0);

    restore (blobOf (
        R"(<TalvenState><ABInactive><PARAMETERS><PARAM id="band1_q" value="2"/></PARAMETERS></ABInactive></TalvenState>)"));
    EXPECT_EQ (readPresetSelection (processor->getSlots().getInactiveState()), PresetSelection {})
        << "stored slot without a selection";
}

TEST_F (SessionStateTest, outOfRangeAndNonNumericValuesAreMadeLegal)
{
    // Each bad value is forced into range: 1e30 goes to the range end, nan and -3 go to 0, and abc
    // goes to the range start. The unknown id is ignored.
    restore (blobOf (R"(<TalvenState><PARAMETERS>
        <PARAM id="band1_freq" value="1e30"/><PARAM id="band1_gain" value="nan"/>
        <PARAM id="hpf_slope" value="-3"/><PARAM id="band2_q" value="abc"/><PARAM id="unknown" value="9"/>
      </PARAMETERS></TalvenState>)"));

    EXPECT_FLOAT_EQ (valueOf (*processor, "band1_freq"),
                     processor->getParameterState().getParameter ("band1_freq")->getNormalisableRange().end);
    EXPECT_FLOAT_EQ (valueOf (*processor, "band1_gain"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (*processor, "hpf_slope"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (*processor, "band2_q"),
                     processor->getParameterState().getParameter ("band2_q")->getNormalisableRange().start);
}

TEST_F (SessionStateTest, malformedBlobsChangeNothingAndTellTheHostNothing)
{
    test::setParameter (*processor, "band3_gain", 2.0f);
    processor->selectSlot (1 - processor->getActiveSlot());
    // The baseline is band3_gain 2 on slot A, slot B live and the counter at zero. Each case below
    // must keep slot 1 live, program 0 and the counter at 0.
    host.changes = 0;

    const auto valid = save (*processor);
    // The valid save's text without its header or trailing zero. half keeps only its first half,
    // so its closing tags are gone.
    const std::string text (static_cast<const char*> (valid.getData()) + 8, valid.getSize() - 9);
    const auto half = text.substr (0, text.size() / 2);

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };
    // The cases cover a short or empty blob, a wrong header, text that is cut short, not UTF-8 or
    // not well-formed XML, an unknown root, and 100000 nested elements.
    const Case cases[] {
        { "empty", {} },
        { "header only", rawBlob (0x21324356, 10, "") },
        { "nine bytes", rawBlob (0x21324356, 1, "<") },
        { "wrong magic", rawBlob (0x12345678, (int) text.size(), text) },
        { "zero length", rawBlob (0x21324356, 0, text) },
        { "negative length", rawBlob (0x21324356, -20, text) },
        { "truncated text", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "oversized length, truncated text", rawBlob (0x21324356, 0x7fffffff, half) },
        { "garbage", rawBlob (0x21324356, 16, "\x01\x02garbage\xff\xfe\x80!!!!") },
        { "invalid UTF-8", rawBlob (0x21324356, 30, "<TalvenState a=\"\xc3\x28\"/>") },
        { "unknown root", blobOf ("<Other currentProgram=\"5\"/>") },
        { "instruction inside an element",
          rawBlob (0x21324356, 60, "<TalvenState currentProgram=\"5\"><?x?> text</TalvenState>") },
        { "unquoted value", rawBlob (0x21324356, 60, "<TalvenState currentProgram=5><PARAMETERS/></TalvenState>") },
        { "invalid name", rawBlob (0x21324356, 60, "<TalvenState currentProgram=\"5\"><1x/></TalvenState>") },
        { "deep nesting", rawBlob (0x21324356, 300000,
                                   [] {
                                       std::string s;
                                       for (int i = 0; i < 100000; ++i)
                                           s += "<a>";
                                       return s;
                                   }()) },
    };

    const auto before = processor->getParameterState().copyState();
    const auto storedBefore = processor->getSlots().getInactiveState();

    for (const auto& c : cases)
    {
        processor->setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        EXPECT_TRUE (processor->getParameterState().copyState().isEquivalentTo (before)) << c.name;
        EXPECT_TRUE (processor->getSlots().getInactiveState().isEquivalentTo (storedBefore)) << c.name;
        EXPECT_EQ (processor->getActiveSlot(), 1) << c.name;
        EXPECT_EQ (processor->getCurrentProgram(), 0) << c.name;
    }

    EXPECT_EQ (host.changes, 0);

    // The length field may overstate the text: what is present is read.
    processor->selectSlot (1 - processor->getActiveSlot());
    // Slot A is live again with band3_gain 2; the length 0x7fffffff with the full text still
    // restores slot B live, with band3_gain 0.
    restore (rawBlob (0x21324356, 0x7fffffff, text));
    EXPECT_EQ (processor->getActiveSlot(), 1);
    EXPECT_FLOAT_EQ (valueOf (*processor, "band3_gain"), 0.0f);
}

TEST_F (SessionStateTest, statesBeyondTheLimitsAreIgnoredWhole)
{
    // A state past either limit, too many attributes on one element or too much text, is ignored
    // whole, while one exactly at the text limit is read.
    test::setParameter (*processor, "band3_gain", 2.0f);
    const auto before = save (*processor);

    const auto session = [] (const juce::String& attributes, const juce::String& content) {
        return "<TalvenState currentProgram=\"4\"><PARAMETERS" + attributes + "><PARAM id=\"band3_gain\" value=\"-6\"/>"
               + content + "</PARAMETERS></TalvenState>";
    };

    juce::String wide;
    // Builds one attribute more than maxXmlAttributesPerElement, for the PARAMETERS element.
    for (int i = 0; i < maxXmlAttributesPerElement + 1; ++i)
        wide << " a" << i << "=\"1\"";

    const auto padding = juce::String::repeatedString (" ", maxStateTextBytes);
    // Pads the same session so that its length is exactly maxStateTextBytes: the padding is the
    // limit minus the length of the unpadded session.
    const auto justFits =
        session ({}, juce::String::repeatedString (" ", maxStateTextBytes - session ({}, {}).length()));

    for (const auto& text : { session (wide, {}), session ({}, padding) })
    {
        restore (rawBlob (0x21324356, (juce::int32) text.length(), text.toStdString()));
        EXPECT_EQ (textOf (save (*processor)), textOf (before)) << text.substring (0, 60);
    }

    restore (rawBlob (0x21324356, (juce::int32) justFits.length(), justFits.toStdString()));
    EXPECT_FLOAT_EQ (valueOf (*processor, "band3_gain"), -6.0f) << "a state right at the limit is read";
}

TEST_F (SessionStateTest, aSavedStateAlwaysReadsBackEvenWhenUnknownContentGrowsOnWriting)
{
    // Read as 40 KB; written with every ">" escaped it would be four times that, beyond what a restore reads.
    const auto text = R"(<TalvenState currentProgram="3"><PARAMETERS presetProgram="3"><Extra note=")"
                      + juce::String::repeatedString (">", 40000)
                      + R"("/><PARAM id="band1_gain" value="-5"/></PARAMETERS></TalvenState>)";
    restore (rawBlob (0x21324356, (juce::int32) text.length(), text.toStdString()));
    ASSERT_FLOAT_EQ (valueOf (*processor, "band1_gain"), -5.0f);

    const auto saved = save (*processor);
    // The 9 extra bytes are the container's 8-byte header and its trailing zero.
    EXPECT_LE (saved.getSize(), (size_t) maxStateTextBytes + 9);
    EXPECT_FALSE (textOf (saved).contains ("<Extra")) << "dropped rather than make the state unreadable";

    TalvenEQAudioProcessor fresh;
    // A fresh instance reading the save gets band1_gain and program 3, so dropping the unknown
    // element kept the rest readable.
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (valueOf (fresh, "band1_gain"), -5.0f);
    EXPECT_EQ (fresh.getCurrentProgram(), 3);
}

TEST_F (SessionStateTest, aRestoreLeavesNothingToUndo)
{
    const auto blob = save (*processor);
    auto& gain = *processor->getParameterState().getParameter ("band1_gain");
    gain.beginChangeGesture();
    gain.setValueNotifyingHost (0.9f);
    gain.endChangeGesture();
    // A gesture edit plus a slot switch leave something to undo before the restore.
    processor->selectSlot (1 - processor->getActiveSlot());
    ASSERT_TRUE (processor->canUndo());

    restore (blob);
    EXPECT_FALSE (processor->canUndo());

    // A fixed time: proves the value-tree state's timer records nothing afterwards.
    talven::test::pumpMessages (talven::test::valueTreeStateTimerTurnMs);
    EXPECT_FALSE (processor->canUndo());
}

TEST_F (SessionStateTest, valuesAParameterCannotHoldExactlyAreSavedBackAsRestored)
{
    // 915.975341796875 Hz passes through the skewed range as 915.97509765625 Hz.
    const auto text =
        juce::String (R"(<TalvenState currentProgram="0" abSlot="0"><PARAMETERS presetUser="" presetProgram="0">)")
        + R"(<PARAM id="band2_freq" value="915.975341796875"/></PARAMETERS><ABInactive/></TalvenState>)";
    restore (blobOf (text));

    const auto saved = save (*processor);
    const juce::String savedText (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9);
    // The text saved back must hold the exact digits that were restored, even though the parameter
    // itself holds a nearby value.
    EXPECT_TRUE (savedText.contains (R"(<PARAM id="band2_freq" value="915.975341796875"/>)")) << savedText;

    test::setParameter (*processor, "band2_freq", 2000.0f);
    // Reading from the raw pointer relies on the trailing zero that ends the container. The slice
    // runs from band2_freq to the end of its PARAM element.
    const auto live = juce::String (static_cast<const char*> (save (*processor).getData()) + 8)
                          .fromFirstOccurrenceOf ("band2_freq", false, false)
                          .upToFirstOccurrenceOf ("/>", false, false);
    EXPECT_FALSE (live.contains ("915.97")) << "a moved parameter saves its new value: " << live;
}

TEST_F (SessionStateTest, unknownContentOfASessionIsKeptOnceNotCopiedIntoTheOtherSlotOrAPreset)
{
    restore (blobOf (
        R"(<TalvenState currentProgram="0" abSlot="0"><PARAMETERS presetProgram="0" laterSetting="7"><Extra note="later version"/>)"
        R"(<PARAM id="band1_gain" value="2.0"/></PARAMETERS></TalvenState>)"));

    // True only when each marker is present exactly once: indexOf gives -1 for a missing marker,
    // and differs from lastIndexOf when it repeats.
    const auto once = [] (const juce::MemoryBlock& blob) {
        const juce::String text (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);

        for (const auto* unknown : { "<Extra", "laterSetting=" })
            if (text.indexOf (unknown) < 0 || text.indexOf (unknown) != text.lastIndexOf (unknown))
                return false;

        return true;
    };

    EXPECT_TRUE (once (save (*processor))) << "kept in the live settings, not in the stored slot";
    // Copying the live slot into the other one must not duplicate the unknown content.
    processor->copyToOtherSlot();
    EXPECT_TRUE (once (save (*processor)));

    ASSERT_TRUE (processor->getUserPresets().savePreset ("Plain"));
    const auto presetFile = talven::UserPresetStore::getPresetFile().loadFileAsString();
    // A user preset saved now carries neither the unknown element nor the unknown attribute.
    EXPECT_FALSE (presetFile.contains ("Extra") || presetFile.contains ("laterSetting")) << presetFile;
}

//==============================================================================
namespace
{
/** A session saved with slot B live, user preset "Mine" current and factory preset "Warm" in the stored
    slot, written out by hand in the format the plug-in writes: one line, parameters in the order the
    value-tree state keeps them. */
const char* const pinnedSession =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
    "<TalvenState currentProgram=\"1\" abSlot=\"1\">"
    "<PARAMETERS presetUser=\"Mine\" presetProgram=\"-1\" analyzerPost=\"0\" analyzerRes=\"2\" analyzerSpeed=\"1\""
    " analyzerPeak=\"1\" updateCheckOff=\"1\" updateDismissed=\"1.0.5\">"
    "<PARAM id=\"analyzer_enable\" value=\"0.0\"/><PARAM id=\"band1_enable\" value=\"1.0\"/>"
    "<PARAM id=\"band1_freq\" value=\"20.0\"/><PARAM id=\"band1_gain\" value=\"-4.5\"/>"
    "<PARAM id=\"band1_q\" value=\"0.5\"/><PARAM id=\"band2_enable\" value=\"0.0\"/>"
    "<PARAM id=\"band2_freq\" value=\"20.0\"/><PARAM id=\"band2_gain\" value=\"6.0\"/>"
    "<PARAM id=\"band2_q\" value=\"2.0\"/><PARAM id=\"band3_enable\" value=\"1.0\"/>"
    "<PARAM id=\"band3_freq\" value=\"20000.0\"/><PARAM id=\"band3_gain\" value=\"2.5\"/>"
    "<PARAM id=\"band3_q\" value=\"2.0\"/><PARAM id=\"hpf_enable\" value=\"1.0\"/>"
    "<PARAM id=\"hpf_freq\" value=\"20.0\"/><PARAM id=\"hpf_slope\" value=\"3.0\"/>"
    "<PARAM id=\"lpf_enable\" value=\"1.0\"/><PARAM id=\"lpf_freq\" value=\"22000.0\"/>"
    "<PARAM id=\"lpf_slope\" value=\"0.0\"/><PARAM id=\"output_gain\" value=\"-1.5\"/>"
    "</PARAMETERS>"
    "<ABInactive><PARAMETERS presetUser=\"\" presetProgram=\"1\">"
    "<PARAM id=\"analyzer_enable\" value=\"1.0\"/><PARAM id=\"band1_gain\" value=\"2.0\"/>"
    "<PARAM id=\"band3_freq\" value=\"6000.0\"/><PARAM id=\"band3_gain\" value=\"-1.5\"/>"
    "</PARAMETERS></ABInactive>"
    "</TalvenState>";

juce::MemoryBlock containerOf (const std::string& text)
{
    juce::MemoryOutputStream out;
    // Uses the same framing that copyXmlToBinary writes, trailing zero included, so a save can be
    // compared with this blob byte for byte.
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

TEST_F (SessionStateTest, aPinnedSessionLoadsToKnownValuesAndIsSavedBackUnchanged)
{
    const auto blob = containerOf (pinnedSession);
    restore (blob);

    const std::pair<const char*, float> live[] {
        { "analyzer_enable", 0.0f }, { "band1_freq", 20.0f }, { "band1_gain", -4.5f },  { "band1_q", 0.5f },
        { "band2_enable", 0.0f },    { "band2_gain", 6.0f },  { "band2_q", 2.0f },      { "band3_freq", 20000.0f },
        { "band3_gain", 2.5f },      { "band3_q", 2.0f },     { "hpf_enable", 1.0f },   { "hpf_slope", 3.0f },
        { "lpf_enable", 1.0f },      { "lpf_slope", 0.0f },   { "output_gain", -1.5f },
    };
    // After the restore, the live parameters match the hand-written values to within 1e-3 in plain
    // units.
    for (const auto& [id, expected] : live)
        EXPECT_NEAR (valueOf (*processor, id), expected, 1.0e-3f) << id;

    EXPECT_EQ (selection(), (PresetSelection { PresetSelection::userPreset, "Mine" }));
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_EQ (processor->getActiveSlot(), 1);
    EXPECT_EQ (processor->getParameterState().state["analyzerRes"].toString(), "2");
    EXPECT_EQ (processor->getParameterState().state["updateDismissed"].toString(), "1.0.5");

    const auto saved = save (*processor);
    // Compares the saved text, without header and zero, against the hand-written session, XML
    // declaration included.
    EXPECT_EQ (std::string (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9),
               std::string (pinnedSession))
        << "saved back byte for byte";

    // Slot A becomes live, with its stored preset selection {1, ""} and band1_gain 2.
    processor->selectSlot (1 - processor->getActiveSlot());
    EXPECT_EQ (selection(), (PresetSelection { 1, "" }));
    EXPECT_FLOAT_EQ (valueOf (*processor, "band1_gain"), 2.0f);
    EXPECT_FLOAT_EQ (valueOf (*processor, "band2_gain"), 6.0f) << "a slot lacking a parameter leaves it live";
}

TEST_F (SessionStateTest, theAnalogueMatchedChoiceIsKeptWithTheSessionAndOlderSessionsLeaveItOff)
{
    TalvenEQAudioProcessor source;
    EXPECT_FALSE (source.readSettings().analogMatched) << "off in a new instance";
    analogMatched::setOn (source.getParameterState().state, true);
    EXPECT_TRUE (source.readSettings().analogMatched);
    EXPECT_FALSE (source.canUndo()) << "no undo step";
    // The 20 matches the number of PARAM entries in pinnedSession, so the choice was not added as
    // a parameter.
    EXPECT_EQ (source.getParameters().size(), 20) << "not a host parameter";

    restore (save (source));
    EXPECT_TRUE (processor->readSettings().analogMatched);
    EXPECT_TRUE (analogMatched::isOn (processor->getParameterState().state));
    EXPECT_TRUE (textOf (save (*processor)).contains ("analogMatched=\"1\""));

    // A session from before the choice, and one whose value means nothing, load as they always did.
    restore (containerOf (pinnedSession));
    EXPECT_FALSE (processor->readSettings().analogMatched);

    analogMatched::setOn (processor->getParameterState().state, true);
    // It is turned on first, so finding it off afterwards shows the restore replaced it rather
    // than keeping the old value.
    restore (blobOf ("<TalvenState><PARAMETERS analogMatched=\"banana\"/></TalvenState>"));
    EXPECT_FALSE (processor->readSettings().analogMatched);

    // A/B slots do not carry it: it belongs to the instance.
    analogMatched::setOn (processor->getParameterState().state, true);
    processor->selectSlot (1 - processor->getActiveSlot());
    EXPECT_TRUE (processor->readSettings().analogMatched);
}
} // namespace talven
