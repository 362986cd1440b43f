#pragma once

#include <QByteArray>

#include <string>

// Who may drive the stage. A request naming another host (a web page
// reached through a name that was made to point here) or carrying
// another page's origin is refused, so that a page open in the operator's
// browser cannot drive the titler; with a token, a request must bear it.
class ControlAccess {
public:
    // Fewer characters than this are too few to keep anyone out.
    static constexpr std::size_t kShortestToken = 16;

    // token empty: none is asked for.
    ControlAccess(quint16 port, std::string token);

    struct Verdict {
        // 0 when let in, else the HTTP status: 403 or 401.
        int status = 0;
        std::string reason;
    };
    // host, origin: the request's Host and Origin headers (empty when not
    // sent); bearer: the token it bears, from its Authorization header or,
    // where a browser cannot set one, its access_token query.
    Verdict check(const QByteArray& host, const QByteArray& origin, const QByteArray& bearer) const;
    // The token of an Authorization header's "Bearer TOKEN"; empty if none.
    static QByteArray Bearer(const QByteArray& authorization);

    // A new token: 32 random bytes from the system, as 64 hex digits.
    static std::string NewToken();
    // Equal, in a time that does not depend on where they differ.
    static bool SameSecret(const QByteArray& given, const std::string& secret);

    bool needsToken() const { return !m_token.empty(); }

private:
    bool ownHost(const QByteArray& host) const;

    quint16 m_port;
    std::string m_token;
};
