#include "update/LocalHttpServer.h"

namespace talven::test
{
LocalHttpServer::LocalHttpServer (Handler h)
    : juce::Thread ("LocalHttpServer"),
      handler (std::move (h))
{
    // Port 0 lets the system choose a free port; urlFor reads the chosen one back with
    // getBoundPort.
    listener.createListener (0, "127.0.0.1");
    startThread();
}

LocalHttpServer::~LocalHttpServer()
{
    // The thread is stopped before the listener is closed, so run never polls a closed socket;
    // stalled sockets close later, with the members.
    signalThreadShouldExit();
    stopThread (5000);
    listener.close();
}

juce::URL LocalHttpServer::urlFor (const juce::String& path) const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path);
}

LocalHttpServer::Reply LocalHttpServer::text (const juce::String& body, int status)
{
    Reply reply;
    reply.status = status;
    // Only the UTF-8 bytes are appended, with no terminating zero, so Content-Length counts the
    // body exactly.
    reply.body.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
    return reply;
}

LocalHttpServer::Reply LocalHttpServer::stalled()
{
    Reply reply;
    reply.stall = true;
    return reply;
}

void LocalHttpServer::run()
{
    while (! threadShouldExit())
    {
        // The 50 ms poll bounds how long the loop takes to notice threadShouldExit when no client
        // connects.
        if (listener.waitUntilReady (true, 50) != 1)
            continue;

        if (std::unique_ptr<juce::StreamingSocket> client { listener.waitForNextConnection() })
            answer (std::move (client));
    }
}

void LocalHttpServer::answer (std::unique_ptr<juce::StreamingSocket> client)
{
    const auto path = readRequestPath (*client);
    // The request is counted before the handler runs and before any reply, so a test polling
    // getRequestCount sees even a stalled request.
    ++requestCount;
    const auto reply = handler (path);

    if (reply.stall)
    {
        // The socket is kept but never written to, so the client waits until the server is
        // destroyed.
        stalledClients.push_back (std::move (client));
        return;
    }

    // The head ends with a blank line; extraHeaders must end each of its lines with "\r\n" to keep
    // that shape.
    const auto head = "HTTP/1.1 " + juce::String (reply.status) + " Status\r\n"
                      + "Content-Length: " + juce::String ((juce::int64) reply.body.getSize()) + "\r\n"
                      + "Connection: close\r\n" + reply.extraHeaders + "\r\n";

    client->write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());

    if (reply.trickleBytesPerSecond > 0)
        trickle (*client, reply.body, reply.trickleBytesPerSecond);
    else
        client->write (reply.body.getData(), (int) reply.body.getSize());
}

void LocalHttpServer::trickle (juce::StreamingSocket& client, const juce::MemoryBlock& body, int bytesPerSecond)
{
    constexpr int stepsPerSecond = 10;
    // For example, 200 bytes per second gives 20-byte writes every 100 ms; under 10 bytes per
    // second the step stays at one byte.
    const auto step = (size_t) juce::jmax (1, bytesPerSecond / stepsPerSecond);

    for (size_t sent = 0; sent < body.getSize() && ! threadShouldExit(); sent += step)
    {
        const auto size = juce::jmin (step, body.getSize() - sent);

        // A short write means the client has gone, so the rest of the body is dropped.
        if (client.write (static_cast<const char*> (body.getData()) + sent, (int) size) != (int) size)
            return;

        juce::Thread::sleep (1000 / stepsPerSecond);
    }
}

juce::String LocalHttpServer::readRequestPath (juce::StreamingSocket& client)
{
    juce::MemoryOutputStream request;

    // Reads until the blank line after the headers, until 2 s pass with no data, or until the
    // connection ends; meanwhile no other connection is served.
    while (! request.toString().contains ("\r\n\r\n") && client.waitUntilReady (true, 2000) == 1)
    {
        char chunk[1024];
        const auto numRead = client.read (chunk, (int) sizeof (chunk), false);

        if (numRead <= 0)
            break;

        request.write (chunk, (size_t) numRead);
    }

    // "GET /path HTTP/1.1"
    return request.toString()
        .upToFirstOccurrenceOf ("\r\n", false, false)
        .fromFirstOccurrenceOf (" ", false, false)
        .upToFirstOccurrenceOf (" ", false, false);
}
} // namespace talven::test
