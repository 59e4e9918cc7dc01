#include "update/UpdateChecker.h"

#include "platform/Environment.h"

#include <cmath>
#include <limits>

namespace talven
{
namespace
{
constexpr int connectionTimeoutMs = 4000;
constexpr int maxRedirects = 2;
// A read returns only once its chunk is full (or the stream ends or the network code gives up on a
// connection slower than 100 bytes/s), so small chunks let the time limit be checked often.
constexpr int readChunkBytes = 64;

/** The leading integer of a version part, after optional white space and sign. Saturates instead of
    overflowing, since the text comes from the network. */
int leadingInteger (const juce::String& part)
{
    auto p = part.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    constexpr auto limit = (juce::int64) std::numeric_limits<int>::max();
    juce::int64 value = 0;

    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        value = std::min (value * 10 + (c - '0'), limit);

    return (int) (negative ? -value : value);
}

/** "schema" is read as an integer, absent meaning 2. Numbers are compared as numbers rather than cast,
    since a huge or fractional value from the network must not overflow an int. */
bool isSupportedSchema (const juce::var& schema)
{
    if (schema.isString())
        return leadingInteger (schema.toString()) <= 2;

    return std::trunc ((double) schema) <= 2.0;
}

/** Scalars as their text; objects and arrays as empty text rather than JUCE's "Object 0x…" placeholder. */
juce::String textOf (const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return value.toString();

    return {};
}

/** JUCE's JSON parser recurses once per nesting level and accumulates a number's digits in an int64 with
    no overflow check, so a hostile document could exhaust the thread's stack or overflow. A document nested
    deeper than any manifest or holding a digit run longer than an int64 can take is refused unparsed. */
bool isSafeToParse (const juce::String& json)
{
    constexpr int maxDepth = 16;
    constexpr int maxDigits = 18;
    int depth = 0, digits = 0;
    bool inString = false, escaped = false;

    for (auto p = json.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            inString = escaped || c != '"';
            escaped = ! escaped && c == '\\';
            continue;
        }

        digits = (c >= '0' && c <= '9') ? digits + 1 : 0;

        if (digits > maxDigits)
            return false;

        if (c == '"')
            inString = true;
        else if ((c == '[' || c == '{') && ++depth > maxDepth)
            return false;
        else if (c == ']' || c == '}')
            --depth;
    }

    return true;
}

/** Digits and dots only, and short: anything else is no version this maker publishes. */
bool isPlainVersion (const juce::String& version)
{
    return version.length() <= UpdateChecker::maxVersionLength && version.containsOnly ("0123456789.");
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

juce::String testModeNotes()
{
    return juce::String::fromUTF8 (u8"・これは表示の確認用です（通信していません）") + "\n"
           + juce::String::fromUTF8 (u8"・TALVEN_UPDATE_TEST を外せば出なくなります");
}

bool isSuccessStatus (int status)
{
    return status >= 200 && status < 300;
}

bool isRedirectStatus (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
} // namespace

const char* const UpdateChecker::runningVersion = JucePlugin_VersionString;

UpdateChecker::UpdateChecker (const juce::URL& address)
    : juce::Thread ("TalvenUpdateCheck"),
      manifestAddress (address)
{}

UpdateChecker::~UpdateChecker()
{
    signalThreadShouldExit();
    cancelActiveStream();
    stopThread (5000);
    activeStream.reset();
}

void UpdateChecker::startCheck()
{
    if (started.exchange (true))
        return;

    const auto testVersion = platform::environmentVariable ("TALVEN_UPDATE_TEST").value_or (juce::String());

    if (testVersion.isEmpty())
        startThread (juce::Thread::Priority::background);
    else
        answerFromTestVersion (testVersion);
}

void UpdateChecker::answerFromTestVersion (const juce::String& testVersion)
{
    const auto notes = platform::environmentVariable ("TALVEN_UPDATE_TEST_NOTES");

    const juce::ScopedLock sl (resultLock);
    result = { isNewerVersion (testVersion, runningVersion), testVersion, links::shopPage,
               notes.has_value() ? *notes : testModeNotes() };
}

UpdateResult UpdateChecker::getResult() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}

void UpdateChecker::cancelActiveStream()
{
    // Closing the connection is what unblocks a thread stuck in connect or read.
    const juce::ScopedLock sl (streamLock);

    if (activeStream != nullptr)
        activeStream->cancel();
}

void UpdateChecker::run()
{
    const auto document = downloadManifest (now() + checkTimeLimitMs);

    if (! document.has_value() || threadShouldExit())
        return;

    const auto text = juce::String::createStringFromData (document->getData(), (int) document->getSize());

    if (text.isEmpty())
        return;

    const auto answer = parseManifest (text, productKey, runningVersion);

    if (answer.hasUpdate)
    {
        const juce::ScopedLock sl (resultLock);
        result = answer;
    }
}

std::optional<juce::MemoryBlock> UpdateChecker::downloadManifest (double deadline)
{
    // The framework's network code follows redirects to any scheme, so they are followed here instead.
    auto address = manifestAddress;

    for (int redirects = 0; ! threadShouldExit() && now() < deadline; ++redirects)
    {
        auto reply = request (address, deadline);

        if (! reply.redirect.has_value())
            return std::move (reply.document);

        if (redirects == maxRedirects)
            return std::nullopt;

        address = *reply.redirect;
    }

    return std::nullopt;
}

UpdateChecker::Reply UpdateChecker::request (const juce::URL& address, double deadline)
{
    // A connection may not outlast what is left of the whole check.
    const auto timeout = juce::jlimit (1, connectionTimeoutMs, (int) (deadline - now()));
    auto newRequest = std::make_unique<juce::WebInputStream> (address, false);
    newRequest->withConnectionTimeout (timeout).withNumRedirectsToFollow (0);

    juce::WebInputStream* stream = nullptr;

    {
        // Checked under the lock so that the destructor either sees this request and cancels it, or
        // has already asked the thread to exit before the request is made visible.
        const juce::ScopedLock sl (streamLock);

        if (threadShouldExit() || now() >= deadline)
            return {};

        activeStream = std::move (newRequest);
        stream = activeStream.get();
    }

    Reply reply;

    if (stream->connect (nullptr) && ! stream->isError())
    {
        const auto status = stream->getStatusCode();

        // An error page is refused by its status even when its body happens to look like a manifest.
        if (isSuccessStatus (status))
            reply.document = readWhole (*stream, deadline);
        else if (isRedirectStatus (status))
            reply.redirect = redirectTarget (address, stream->getResponseHeaders().getValue ("Location", {}));
    }

    const juce::ScopedLock sl (streamLock);
    activeStream.reset();
    return reply;
}

std::optional<juce::URL> UpdateChecker::redirectTarget (const juce::URL& from, const juce::String& location)
{
    const auto trimmed = location.trim();
    juce::String target;

    if (trimmed.startsWith ("//"))
        target = from.getScheme() + ":" + trimmed;
    else if (trimmed.startsWithChar ('/'))
        target = from.getScheme() + "://" + from.getDomain()
                 + (from.getPort() > 0 ? ":" + juce::String (from.getPort()) : juce::String()) + trimmed;
    else
        target = trimmed;

    const juce::URL url (target);

    if (! url.getScheme().equalsIgnoreCase ("https") || url.getDomain().isEmpty())
        return std::nullopt;

    return url;
}

std::optional<juce::MemoryBlock> UpdateChecker::readWhole (juce::WebInputStream& stream, double deadline)
{
    juce::MemoryBlock bytes;
    char chunk[readChunkBytes];

    while (! threadShouldExit() && ! stream.isExhausted() && bytes.getSize() < maxManifestBytes)
    {
        // A server that sends a trickle keeps every read short but could hold the thread for minutes.
        if (now() >= deadline)
            return std::nullopt;

        const auto numRead = stream.read (chunk, (int) sizeof (chunk));

        if (numRead <= 0)
            break;

        bytes.append (chunk, (size_t) numRead);
    }

    // A document cut at the limit or by the time limit is refused as a whole: a cut that happens to
    // leave valid JSON (trailing padding, say) must not be taken as the manifest.
    if (bytes.getSize() >= maxManifestBytes || now() >= deadline)
        return std::nullopt;

    return bytes;
}

std::array<int, 3> UpdateChecker::parseVersion (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, ".", {});
    std::array<int, 3> numbers {};

    for (int i = 0; i < (int) numbers.size() && i < parts.size(); ++i)
        numbers[(size_t) i] = leadingInteger (parts[i]);

    return numbers;
}

bool UpdateChecker::isNewerVersion (const juce::String& a, const juce::String& b)
{
    return parseVersion (a) > parseVersion (b);
}

UpdateResult UpdateChecker::parseManifest (const juce::String& text, const juce::String& product,
                                           const juce::String& currentVersion)
{
    if (! isSafeToParse (text))
        return {};

    const auto root = juce::JSON::parse (text);

    if (! root.isObject() || ! isSupportedSchema (root.getProperty ("schema", 2)))
        return {};

    const auto productEntry = root.getProperty (product, {});

    if (! productEntry.isObject())
        return {};

    const auto edition = productEntry.getProperty (editionKey, {});

    if (! edition.isObject())
        return {};

    const auto version = textOf (edition.getProperty ("version", {}));

    if (version.isEmpty() || ! isPlainVersion (version) || ! isNewerVersion (version, currentVersion))
        return {};

    return { true, version, textOf (edition.getProperty ("url", {})), textOf (edition.getProperty ("notes", {})) };
}
} // namespace talven
