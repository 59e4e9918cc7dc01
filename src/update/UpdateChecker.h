#pragma once

#include "core/ProductLinks.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

namespace talven
{
/** The answer of the update check: either empty (no update) or a complete answer. */
struct UpdateResult
{
    bool hasUpdate = false;
    juce::String version;
    juce::String url; ///< the download page; it comes from the network, so whoever opens it must vet it
    juce::String notes;
};

/** Asks the update manifest once, on a background thread, whether a newer version of this edition exists,
    and keeps the answer. It never shows anything; the editor polls getResult.

    startCheck, getResult and the destructor run on the message thread; run is the checker's own thread. */
class UpdateChecker : public juce::Thread
{
public:
    /** The build's own version. */
    static const char* const runningVersion;
    static constexpr const char* productKey = "eq";
    static constexpr const char* editionKey = "free";

    /** Manifest documents at or above this size are not read to their end and give no answer. */
    static constexpr size_t maxManifestBytes = 65536;

    /** The whole check (redirects, connections and reading) gives up after this long. */
    static constexpr int checkTimeLimitMs = 10000;

    /** The longest version text a manifest may name; it is shown to the user and kept in the session. */
    static constexpr int maxVersionLength = 32;

    /** Does not start anything; the address is only replaced by tests. */
    explicit UpdateChecker (const juce::URL& manifestAddress = juce::URL (links::updateManifest));

    /** Cancels a pending request and waits up to 5 s for the thread. */
    ~UpdateChecker() override;

    /** Starts the check once per checker; later calls do nothing. With TALVEN_UPDATE_TEST set to a version it
        answers at once from the environment without any network access. */
    void startCheck();

    /** A copy of the answer, taken under the result lock. */
    UpdateResult getResult() const;

    /** The first three dot-separated parts of a version as integers (each part's leading integer; missing
        parts and parts without digits read as 0). */
    static std::array<int, 3> parseVersion (const juce::String& text);

    /** True when version a is newer than version b. */
    static bool isNewerVersion (const juce::String& a, const juce::String& b);

    /** Where a redirect from the given address leads, given the reply's "Location"; nothing unless that
        is an https address, so that no redirect can take the check off an encrypted connection. */
    static std::optional<juce::URL> redirectTarget (const juce::URL& from, const juce::String& location);

    /** The answer a manifest document gives for a product's free edition against the running version;
        empty for anything that is not a well-formed, supported manifest naming a newer version of at
        most maxVersionLength digits and dots. */
    static UpdateResult parseManifest (const juce::String& text, const juce::String& product,
                                       const juce::String& currentVersion);

private:
    void run() override;

    void answerFromTestVersion (const juce::String& testVersion);
    void cancelActiveStream();

    /** The whole manifest document, or nothing when it could not be read completely. */
    std::optional<juce::MemoryBlock> downloadManifest (double deadline);

    /** One request without redirects: the document, the address a permitted redirect leads to, or neither. */
    struct Reply
    {
        std::optional<juce::MemoryBlock> document;
        std::optional<juce::URL> redirect;
    };
    Reply request (const juce::URL& address, double deadline);
    std::optional<juce::MemoryBlock> readWhole (juce::WebInputStream& stream, double deadline);

    const juce::URL manifestAddress;
    juce::CriticalSection resultLock;
    UpdateResult result;
    std::atomic<bool> started { false };
    std::unique_ptr<juce::WebInputStream> activeStream;
    juce::CriticalSection streamLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
} // namespace talven
