#pragma once

#include <QtGlobal>

#include <string>

// How much the remote control takes from anyone, and for how long. Named
// here once; docs/robustness.md lists them. Tests shorten the times.
struct ControlLimits {
    // A request body larger than this is refused from its Content-Length,
    // or cut where a chunked one passes it.
    qint64 maxBody = 1 << 20;
    // A request's line and headers together.
    qint64 maxHead = 16 << 10;
    // A connection that has sent no request yet, or nothing since its last
    // answer, is closed after this.
    int idleMs = 30000;
    // From a request's first byte to the end of its headers, and to the end
    // of its body.
    int headersMs = 10000;
    int requestMs = 30000;
    // Connections open at once; a new one past this closes the longest idle.
    int maxConnections = 256;
    // Events clients at once, and how much may wait unsent to one before it
    // is dropped (it may connect again and is told the scene at once).
    int maxEventClients = 32;
    qint64 eventsBacklog = 4 << 20;
    // Wrong tokens from one address: this many are answered at once, each
    // further one waits this long after the one before.
    int freeFailures = 5;
    int failurePauseMs = 1000;
    // After a refusal the rest of the request is read and thrown away for
    // at most this long, so that the client reads the answer rather than a
    // reset connection. A last answer (HTTP/1.0, Connection: close) has
    // the idle time to go out.
    int drainMs = 2000;
};

// A limit's size as a person says it: "1 MiB", "16 KiB".
inline std::string SizeText(qint64 bytes)
{
    if (bytes % (1 << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1 << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}
