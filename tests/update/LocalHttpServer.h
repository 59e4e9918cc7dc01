#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace talven::test
{
/** A minimal HTTP/1.1 server on 127.0.0.1 and a free port, answering one request per connection from a
    handler on its own thread. A reply can also stall: the connection is accepted and then left silent
    until the server is destroyed; or trickle: its body is sent a little at a time, at a given rate,
    until it is all sent, the client goes away or the server is destroyed. */
class LocalHttpServer : private juce::Thread
{
public:
    struct Reply
    {
        int status = 200;
        juce::MemoryBlock body;
        juce::String extraHeaders; ///< each line ending in "\r\n"
        bool stall = false;
        int trickleBytesPerSecond = 0; ///< 0 sends the body at once
    };

    using Handler = std::function<Reply (const juce::String& path)>;

    explicit LocalHttpServer (Handler handler);
    ~LocalHttpServer() override;

    /** "http://127.0.0.1:<port>" followed by the path. */
    juce::URL urlFor (const juce::String& path) const;

    int getRequestCount() const { return requestCount.load(); }

    static Reply text (const juce::String& body, int status = 200);
    static Reply stalled();

private:
    void run() override;
    void answer (std::unique_ptr<juce::StreamingSocket> client);
    static juce::String readRequestPath (juce::StreamingSocket& client);
    void trickle (juce::StreamingSocket& client, const juce::MemoryBlock& body, int bytesPerSecond);

    juce::StreamingSocket listener;
    Handler handler;
    std::vector<std::unique_ptr<juce::StreamingSocket>> stalledClients;
    std::atomic<int> requestCount { 0 };
};
} // namespace talven::test
