/*
 * Tests UpdateChecker end to end against a LocalHttpServer on loopback. startCheck runs the check
 * on the checker's own thread. The tests wait for that thread to exit before they read getResult
 * and the server's request count. The cases cover valid and invalid manifests, servers that stall
 * or trickle, redirects that are not followed and the static redirectTarget rules, a single start,
 * prompt cancelling on destruction, and a test mode driven by the environment that answers without
 * the network. ScopedEnvironmentVariable sets or unsets a variable for its scope.
 */
#include "support/ScopedEnvironmentVariable.h"
#include "support/WaitUntil.h"
#include "update/LocalHttpServer.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

namespace talven
{
namespace
{
using talven::test::LocalHttpServer;
using talven::test::ScopedEnvironmentVariable;

int countThreadsOfThisProcess()
{
    // The count depends on /proc, where each thread of the process has a directory under
    // /proc/self/task.
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

/** Whether the process comes down to at most the given number of threads. A thread that has been told to stop
    and has left its work still takes a moment to vanish from the system's list, longer on a busy
    machine, so the count is awaited (within a generous bound) rather than read once. */
bool threadCountFallsTo (int expected)
{
    return talven::test::waitUntil ([expected] { return countThreadsOfThisProcess() <= expected; });
}

bool waitUntilFinished (UpdateChecker& checker, int timeoutMs = 15000)
{
    // waitForThreadToExit returns false if the thread is still running when the timeout ends.
    return checker.waitForThreadToExit (timeoutMs);
}

juce::String manifestFor (const juce::String& version, const juce::String& schema = "2")
{
    // For example, manifestFor ("1.0.5") gives {"schema":2,"eq":{"free":{"version":"1.0.5",…}}},
    // the shape that parseManifest reads.
    return R"({"schema":)" + schema + R"(,"eq":{"free":{"version":")" + version
           + R"(","url":"https://example.invalid/download","notes":"Faster drawing"}}})";
}

class UpdateCheckerOverHttp : public testing::Test
{
protected:
    // Loopback requests must never be routed through a proxy a machine might have configured.
    ScopedEnvironmentVariable noProxy { "no_proxy", "127.0.0.1,localhost" };
    // std::nullopt unsets the variable, so test mode set on the machine cannot stand in for the
    // real request.
    ScopedEnvironmentVariable noTestMode { "TALVEN_UPDATE_TEST", std::nullopt };

    static UpdateResult checkAgainst (const LocalHttpServer::Reply& reply)
    {
        // The reply is captured by value, so the handler returns a fresh copy for each request.
        LocalHttpServer server ([reply] (const juce::String&) { return reply; });
        UpdateChecker checker (server.urlFor ("/orvexworks/talven-updates/main/latest.json"));
        checker.startCheck();
        EXPECT_TRUE (waitUntilFinished (checker));
        // Exactly one request shows the checker neither retries nor follows anything.
        EXPECT_EQ (server.getRequestCount(), 1);
        return checker.getResult();
    }
};

TEST_F (UpdateCheckerOverHttp, reportsANewerVersionFromTheManifest)
{
    const auto answer = checkAgainst (LocalHttpServer::text (manifestFor ("1.0.5")));
    EXPECT_TRUE (answer.hasUpdate);
    EXPECT_EQ (answer.version, "1.0.5");
    EXPECT_EQ (answer.url, "https://example.invalid/download");
    EXPECT_EQ (answer.notes, "Faster drawing");
}

TEST_F (UpdateCheckerOverHttp, givesNoAnswerForDocumentsThatAreNotAValidNewerManifest)
{
    auto padded = LocalHttpServer::text (manifestFor ("1.0.5"));
    // The space padding keeps the JSON valid, so only the body's size can make this case fail.
    padded.body.append (juce::String::repeatedString (" ", 70000).toRawUTF8(), 70000);

    const std::pair<const char*, LocalHttpServer::Reply> cases[] = {
        { "same version", LocalHttpServer::text (manifestFor (UpdateChecker::runningVersion)) },
        { "schema 3", LocalHttpServer::text (manifestFor ("1.0.5", "3")) },
        { "404 page", LocalHttpServer::text ("<html>Not Found</html>", 404) },
        { "500 with a manifest body", LocalHttpServer::text (manifestFor ("1.0.5"), 500) },
        { "empty document", LocalHttpServer::text ({}) },
        { "over 64 KiB", padded },
    };

    for (const auto& [name, reply] : cases)
        EXPECT_FALSE (checkAgainst (reply).hasUpdate) << name;
}

TEST_F (UpdateCheckerOverHttp, givesUpOnAServerThatNeverAnswers)
{
    // A stalled connection must still let the thread finish within the 15 s wait, with an empty
    // result.
    const auto answer = checkAgainst (LocalHttpServer::stalled());
    EXPECT_FALSE (answer.hasUpdate);
    EXPECT_TRUE (answer.version.isEmpty());
}

TEST_F (UpdateCheckerOverHttp, givesUpOnAServerThatSendsATrickle)
{
    // Fast enough for the network code's own low-speed limit; the whole manifest would take five minutes.
    auto reply = LocalHttpServer::text (manifestFor ("1.0.5") + juce::String::repeatedString (" ", 60000));
    // At 200 bytes per second, 20-byte steps every 100 ms, the 60000-plus bytes would take about
    // five minutes; the 60 s wait shows the checker's overall limit ends it.
    reply.trickleBytesPerSecond = 200;
    LocalHttpServer server ([reply] (const juce::String&) { return reply; });
    UpdateChecker checker (server.urlFor ("/orvexworks/talven-updates/main/latest.json"));
    checker.startCheck();

    EXPECT_TRUE (waitUntilFinished (checker, 60000))
        << "the check gives up after " << UpdateChecker::checkTimeLimitMs << " ms in all";
    EXPECT_FALSE (checker.getResult().hasUpdate);
}

TEST_F (UpdateCheckerOverHttp, aRedirectToPlainHttpShowsNoNotice)
{
    LocalHttpServer plain ([] (const juce::String&) { return LocalHttpServer::text (manifestFor ("1.0.5")); });

    // Absolute, as a hostile or broken server would send it; relative, from a plain-http address.
    for (const auto& location :
         { plain.urlFor ("/latest.json").toString (false), juce::String ("/served/latest.json") })
    {
        LocalHttpServer redirector ([location] (const juce::String& path) {
            // This path answers only if the relative redirect were followed; a request count of 1
            // shows it was not.
            if (path == "/served/latest.json")
                return LocalHttpServer::text (manifestFor ("1.0.5"));

            auto reply = LocalHttpServer::text ({}, 302);
            reply.extraHeaders = "Location: " + location + "\r\n";
            return reply;
        });

        UpdateChecker checker (redirector.urlFor ("/latest.json"));
        checker.startCheck();
        ASSERT_TRUE (waitUntilFinished (checker));
        EXPECT_FALSE (checker.getResult().hasUpdate) << location;
        EXPECT_EQ (redirector.getRequestCount(), 1) << location << ": the redirect is not followed";
    }

    EXPECT_EQ (plain.getRequestCount(), 0);
}

TEST (UpdateCheckerRedirects, leadOnlyToHttpsAddresses)
{
    const juce::URL from ("https://updates.example.com:8443/orvexworks/latest.json");
    // Whitespace is trimmed and the scheme's case kept. A path keeps the host and port 8443, a
    // scheme-relative address gets https, and a bare file name is refused.
    const std::pair<const char*, const char*> cases[] {
        { "https://cdn.example.com/latest.json", "https://cdn.example.com/latest.json" },
        { "  HTTPS://cdn.example.com/latest.json ", "HTTPS://cdn.example.com/latest.json" },
        { "/moved/latest.json", "https://updates.example.com:8443/moved/latest.json" },
        { "//mirror.example.com/latest.json", "https://mirror.example.com/latest.json" },
        { "http://cdn.example.com/latest.json", nullptr },
        { "ftp://cdn.example.com/latest.json", nullptr },
        { "file:///etc/passwd", nullptr },
        { "latest.json", nullptr },
        { "", nullptr },
    };

    for (const auto& [location, expected] : cases)
    {
        const auto target = UpdateChecker::redirectTarget (from, location);
        EXPECT_EQ (target.has_value(), expected != nullptr) << location;

        if (target.has_value() && expected != nullptr)
        {
            EXPECT_EQ (target->toString (false), juce::String (expected)) << location;
        }
    }

    EXPECT_FALSE (
        UpdateChecker::redirectTarget (juce::URL ("http://updates.example.com/latest.json"), "/moved").has_value())
        << "a relative redirect keeps the scheme it came from";
}

TEST (UpdateCheckerVersion, isTheBuildsOwnVersion)
{
    // JucePlugin_VersionString is the build's version macro, so the checker compares against the
    // version being built.
    EXPECT_STREQ (UpdateChecker::runningVersion, JucePlugin_VersionString);
}

TEST_F (UpdateCheckerOverHttp, startsOnlyOnce)
{
    LocalHttpServer server ([] (const juce::String&) { return LocalHttpServer::text (manifestFor ("1.0.5")); });
    UpdateChecker checker (server.urlFor ("/latest.json"));
    checker.startCheck();
    // A second start while the first check runs, and another after it has finished, are both
    // ignored.
    checker.startCheck();
    ASSERT_TRUE (waitUntilFinished (checker));
    checker.startCheck();
    // The server counts a request before answering it: a second run would be counted once it ended.
    ASSERT_TRUE (waitUntilFinished (checker));
    EXPECT_EQ (server.getRequestCount(), 1);
}

TEST_F (UpdateCheckerOverHttp, destroyingWhileTheServerStallsCancelsPromptlyAndLeavesNoThread)
{
    LocalHttpServer server ([] (const juce::String&) { return LocalHttpServer::stalled(); });
    // Counted after the server exists, so its thread is already included in the baseline.
    const auto threadsBefore = countThreadsOfThisProcess();

    auto checker = std::make_unique<UpdateChecker> (server.urlFor ("/latest.json"));
    checker->startCheck();

    ASSERT_TRUE (talven::test::waitUntil ([&] { return server.getRequestCount() > 0; })) << "the request";
    ASSERT_EQ (server.getRequestCount(), 1);
    // The check adds exactly one thread to the process.
    EXPECT_EQ (countThreadsOfThisProcess(), threadsBefore + 1);

    const auto start = juce::Time::getMillisecondCounter();
    // Destroying the checker must cancel the blocked request within 5 s and leave no thread
    // behind.
    checker.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u);
    EXPECT_TRUE (threadCountFallsTo (threadsBefore))
        << countThreadsOfThisProcess() << " threads, " << threadsBefore << " before";
}

TEST_F (UpdateCheckerOverHttp, destroyingBeforeTheThreadRunsMakesNoRequest)
{
    LocalHttpServer server ([] (const juce::String&) { return LocalHttpServer::text (manifestFor ("1.0.5")); });
    {
        UpdateChecker checker (server.urlFor ("/latest.json"));
    }
    juce::Thread::sleep (100); // a fixed time: proves no request comes meanwhile
    EXPECT_EQ (server.getRequestCount(), 0);
}

class UpdateCheckerTestMode : public testing::Test
{
protected:
    /** A server that would count any request: test mode must not make one. */
    LocalHttpServer server { [] (const juce::String&) { return LocalHttpServer::text (manifestFor ("9.9.9")); } };

    // The variables are restored when this helper returns. In test mode startCheck answers before
    // returning, so the thread is never running.
    UpdateResult answerWith (std::optional<const char*> version, std::optional<const char*> notes)
    {
        ScopedEnvironmentVariable testVersion ("TALVEN_UPDATE_TEST", version);
        ScopedEnvironmentVariable testNotes ("TALVEN_UPDATE_TEST_NOTES", notes);
        UpdateChecker checker (server.urlFor ("/latest.json"));
        checker.startCheck();
        EXPECT_FALSE (checker.isThreadRunning());
        return checker.getResult();
    }
};

TEST_F (UpdateCheckerTestMode, answersFromTheEnvironmentWithoutNetwork)
{
    const auto answer = answerWith ("1.0.5", std::nullopt);
    EXPECT_TRUE (answer.hasUpdate);
    EXPECT_EQ (answer.version, "1.0.5");
    // When the notes variable is unset, the notes fall back to the fixed text shown, and the url
    // is always links::shopPage.
    EXPECT_EQ (answer.url, talven::links::shopPage);
    EXPECT_EQ (answer.notes, juce::String::fromUTF8 (u8"・これは表示の確認用です（通信していません）\n"
                                                     u8"・TALVEN_UPDATE_TEST を外せば出なくなります"));
    EXPECT_EQ (server.getRequestCount(), 0);
}

TEST_F (UpdateCheckerTestMode, notesVariableSetButEmptyGivesEmptyNotes)
{
    // A notes variable that is set but empty gives empty notes, unlike an unset one.
    EXPECT_EQ (answerWith ("1.0.5", "").notes, "");
    EXPECT_EQ (answerWith ("1.0.5", "Line 1\nLine 2").notes, "Line 1\nLine 2");
}

TEST_F (UpdateCheckerTestMode, runningVersionGivesNoUpdate)
{
    const auto answer = answerWith (UpdateChecker::runningVersion, std::nullopt);
    EXPECT_FALSE (answer.hasUpdate);
    EXPECT_EQ (server.getRequestCount(), 0);
}

TEST_F (UpdateCheckerTestMode, emptyVariableMeansARealCheck)
{
    // This fixture does not clear proxies itself, so no_proxy is set here. An empty
    // TALVEN_UPDATE_TEST counts as unset, so the real request returns 9.9.9.
    ScopedEnvironmentVariable noProxy { "no_proxy", "127.0.0.1,localhost" };
    ScopedEnvironmentVariable testVersion ("TALVEN_UPDATE_TEST", "");
    UpdateChecker checker (server.urlFor ("/latest.json"));
    checker.startCheck();
    ASSERT_TRUE (waitUntilFinished (checker));
    EXPECT_EQ (server.getRequestCount(), 1);
    EXPECT_EQ (checker.getResult().version, "9.9.9");
}
} // namespace
} // namespace talven
