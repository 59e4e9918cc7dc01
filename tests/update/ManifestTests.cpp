/*
 * Tests UpdateChecker's static parsing helpers without any network. Candidate versions are
 * compared with a running "1.0.4", and parseVersion's part-by-part reading is pinned down.
 * parseManifest receives JSON for the key "eq" to cover the shape of an entry, the schema, the
 * format of the version, deep nesting and oversized numbers, and UTF-16 input. Each case checks
 * only the returned UpdateResult.
 */
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

namespace talven
{
namespace
{
struct VersionCase
{
    const char* candidate;
    bool newerThanRunning;
};

class NewerThanRunning : public testing::TestWithParam<VersionCase>
{};

TEST_P (NewerThanRunning, comparesNumericallyPartByPart)
{
    EXPECT_EQ (UpdateChecker::isNewerVersion (GetParam().candidate, "1.0.4"), GetParam().newerThanRunning)
        << GetParam().candidate;
}

INSTANTIATE_TEST_SUITE_P (Versions, NewerThanRunning,
                          testing::Values (VersionCase { "1.0.5", true }, VersionCase { "1.0.10", true },
                                           VersionCase { "1.1", true }, VersionCase { "2", true },
                                           VersionCase { "1.0.4", false }, VersionCase { "1.0.4.9", false },
                                           VersionCase { "v1.0.5", false }, VersionCase { "1.0.3", false },
                                           VersionCase { "0.9.99", false }, VersionCase { "", false },
                                           VersionCase { "99999999999999999999.0.0", true },
                                           VersionCase { "-2147483648.0.0", false }));

// A part that starts without digits reads as 0. For example, "v1" gives 0. Signs and a leading
// space are accepted, as " 2 " and "+3beta" show. Only three parts are kept, and the missing ones
// are 0.
TEST (ParseVersion, takesEachPartsLeadingIntegerAndDefaultsToZero)
{
    using V = std::array<int, 3>;
    EXPECT_EQ (UpdateChecker::parseVersion ("v1.0.5"), (V { 0, 0, 5 }));
    EXPECT_EQ (UpdateChecker::parseVersion (" 2 .+3beta.-1"), (V { 2, 3, -1 }));
    EXPECT_EQ (UpdateChecker::parseVersion ("1..7"), (V { 1, 0, 7 }));
    EXPECT_EQ (UpdateChecker::parseVersion ("1"), (V { 1, 0, 0 }));
    EXPECT_EQ (UpdateChecker::parseVersion ("4.5.6.7"), (V { 4, 5, 6 }));
    EXPECT_EQ (UpdateChecker::parseVersion ("99999999999.1"), (V { std::numeric_limits<int>::max(), 1, 0 }));
}

// Every manifest test reads the entry under "eq" and compares it against running version 1.0.4.
UpdateResult parse (const juce::String& json)
{
    return UpdateChecker::parseManifest (json, "eq", "1.0.4");
}

TEST (ParseManifest, reportsANewerVersionWithItsAddressAndNotes)
{
    // The entry under "other" and the "pro" entry are ignored, even though their versions are
    // higher; only eq.free is read.
    const auto answer = parse (R"({"schema":2,"other":{"free":{"version":"9.0"}},
                                   "eq":{"pro":{"version":"7.0.0"},
                                         "free":{"version":"1.0.5","url":"https://example.invalid/dl","notes":"a\nb"}}})");
    EXPECT_TRUE (answer.hasUpdate);
    EXPECT_EQ (answer.version, "1.0.5");
    EXPECT_EQ (answer.url, "https://example.invalid/dl");
    EXPECT_EQ (answer.notes, "a\nb");
}

TEST (ParseManifest, schemaIsOptionalAndReadLeniently)
{
    const juce::String entry = R"("eq":{"free":{"version":"1.0.5"}})";

    // Going by these cases, a schema is refused only when it reads as a number of 3 or more,
    // including a quoted "3" and values past any integer; 2.9, text and arrays pass.
    for (const juce::String schema : { "", "\"schema\":2,", "\"schema\":\"2\",", "\"schema\":2.9,", "\"schema\":\"x\",",
                                       "\"schema\":[],", "\"schema\":-5," })
        EXPECT_TRUE (parse ("{" + schema + entry + "}").hasUpdate) << schema;

    for (const juce::String schema :
         { "\"schema\":3,", "\"schema\":\"3\",", "\"schema\":1e300,", "\"schema\":99999999999999999999," })
        EXPECT_FALSE (parse ("{" + schema + entry + "}").hasUpdate) << schema;
}

TEST (ParseManifest, givesNothingForMissingOrWronglyTypedEntries)
{
    // Among these are a wrong-case key, a top-level array, a bare string, HTML and a document cut
    // short; each one yields no update.
    for (const char* json :
         { R"({"eq":{"pro":{"version":"1.0.5"}}})", R"({"eq":{"free":"1.0.5"}})", R"({"eq":["free"]})",
           R"({"eq":"free"})", R"({"eq":{"free":{"url":"https://example.invalid"}}})",
           R"({"eq":{"free":{"version":"1.0.4"}}})", R"({"eq":{"free":{"version":{"major":2}}}})",
           R"({"eq":{"free":{"version":["2.0.0"]}}})", R"({"EQ":{"free":{"version":"1.0.5"}}})",
           R"([{"eq":{"free":{"version":"1.0.5"}}}])", R"("eq")", "42", "", "<html>Not Found</html>",
           R"({"eq":{"free":{"version":"1.0.5")" })
        EXPECT_FALSE (parse (json).hasUpdate) << json;
}

TEST (ParseManifest, refusesHostileDocumentsWithoutParsingThem)
{
    // Deep enough to exhaust a thread's stack in a recursive parser, and an integer past int64.
    const auto deep = juce::String::repeatedString ("[", 200000) + juce::String::repeatedString ("]", 200000);
    EXPECT_FALSE (parse (deep).hasUpdate);
    // One number too large for int64 anywhere in the document refuses all of it, not just that
    // field.
    EXPECT_FALSE (parse (R"({"eq":{"free":{"version":"1.0.5","size":123456789012345678901234}}})").hasUpdate);

    // The same characters inside strings are only text.
    const auto answer = parse (
        R"({"eq":{"free":{"version":"1.0.5","notes":"[[[[[[[[[[[[[[[[[[[[ 123456789012345678901234 \" {{{{{{{{{{{{{{{{{{{{"}}})");
    EXPECT_TRUE (answer.hasUpdate);
    EXPECT_TRUE (answer.notes.startsWith ("[[[[")) << answer.notes;
}

TEST (ParseManifest, takesOnlyShortVersionsOfDigitsAndDots)
{
    const auto withVersion = [] (const juce::String& version) {
        return parse (R"({"eq":{"free":{"version":")" + version + R"("}}})").hasUpdate;
    };

    // "20" plus fifteen ".0" is 2 + 30 = 32 characters, exactly maxVersionLength; one more digit
    // is refused below.
    const auto longest = "20" + juce::String::repeatedString (".0", 15);
    ASSERT_EQ (longest.length(), UpdateChecker::maxVersionLength);
    EXPECT_TRUE (withVersion (longest));

    // Shown to the user and kept in the session when skipped: anything else is refused.
    for (const auto& version : { longest + "0", juce::String::repeatedString ("9", 60000), juce::String ("1.0.5-beta"),
                                 juce::String ("1.0.5 "), juce::String (" 1.0.5"), juce::String ("1,0,5"),
                                 juce::String::fromUTF8 (u8"１.0.5"), juce::String ("2.0\n") })
        EXPECT_FALSE (withVersion (version)) << version.substring (0, 40);
}

TEST (ParseManifest, readsScalarsAsTextAndStructuresAsEmpty)
{
    // The numeric version 2 is turned into the text "2", while the object url and array notes
    // become empty strings.
    const auto answer = parse (R"({"eq":{"free":{"version":2,"url":{"href":"https://x"},"notes":["a"]}}})");
    EXPECT_TRUE (answer.hasUpdate);
    EXPECT_EQ (answer.version, "2");
    EXPECT_EQ (answer.url, "");
    EXPECT_EQ (answer.notes, "");

    // Here 1.5 is newer than 1.0.4, and the boolean true reads back as "1".
    EXPECT_EQ (parse (R"({"eq":{"free":{"version":1.5,"notes":true}}})").notes, "1");
}

TEST (ParseManifest, readsUtf16WithByteOrderMarkAsTheCheckerDecodesIt)
{
    const juce::String json = juce::String::fromUTF8 (u8R"({"eq":{"free":{"version":"1.0.6","notes":"直した"}}})");

    juce::MemoryOutputStream utf16;
    // FF FE is the little-endian UTF-16 byte order mark; writeShort then adds each code unit
    // little-endian, and createStringFromData uses the mark to decode.
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);
    for (auto p = json.toUTF16(); ! p.isEmpty(); ++p)
        utf16.writeShort ((short) *p);

    const auto text = juce::String::createStringFromData (utf16.getData(), (int) utf16.getDataSize());
    const auto answer = parse (text);
    EXPECT_TRUE (answer.hasUpdate);
    EXPECT_EQ (answer.version, "1.0.6");
    EXPECT_EQ (answer.notes, juce::String::fromUTF8 (u8"直した"));
}
} // namespace
} // namespace talven
