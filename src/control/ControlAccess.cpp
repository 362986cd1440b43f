/*
 * Decides whether a remote-control HTTP request is let in, from its Host, Origin and bearer token,
 * and makes and compares the tokens. check runs its three tests in that order and returns the
 * first refusal. Bearer pulls the token out of an Authorization header, and SameSecret compares it
 * with the configured one.
 */
#include "ControlAccess.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QString>

ControlAccess::ControlAccess(quint16 port, std::string token)
    : m_port(port)
    , m_token(std::move(token))
{
}

// The name a browser used must be this machine's: an address (which no
// other site's name can stand for), localhost, or the machine's own name;
// and the port this server's.
bool ControlAccess::ownHost(const QByteArray& host) const
{
    QByteArray name = host;
    // With no port in Host the default is 80, so "localhost" alone is refused by a server on 8080.
    QByteArray port = "80";
    // A bracketed IPv6 literal: "[::1]:8080" gives the name "::1" and the port "8080"; anything
    // after ']' other than ":PORT" is refused.
    if (name.startsWith('[')) {
        const qsizetype close = name.indexOf(']');
        if (close < 0)
            return false;
        if (close + 1 < name.size()) {
            if (name[close + 1] != ':')
                return false;
            port = name.mid(close + 2);
        }
        name = name.mid(1, close - 1);
    } else if (const qsizetype colon = name.lastIndexOf(':'); colon >= 0) {
        port = name.mid(colon + 1);
        name = name.left(colon);
    }
    bool number = false;
    // An empty or non-numeric port, as in "host:", fails here.
    if (port.toUInt(&number) != m_port || !number)
        return false;
    const QString text = QString::fromLatin1(name).toLower();
    if (text.isEmpty())
        return false;
    // Any text that QHostAddress parses counts as an address, whichever machine it names.
    if (QHostAddress address; address.setAddress(text))
        return true;
    const QString machine = QHostInfo::localHostName().toLower();
    const QString domain = QHostInfo::localDomainName().toLower();
    // Names are compared lower-cased; the fully qualified name is tried only when the system
    // reports a domain.
    return text == QLatin1String("localhost") || text == machine
        || (!domain.isEmpty() && text == machine + QLatin1Char('.') + domain);
}

ControlAccess::Verdict ControlAccess::check(const QByteArray& host, const QByteArray& origin,
                                            const QByteArray& bearer) const
{
    if (!ownHost(host))
        return {403, "the Host header does not name this server"};
    if (!origin.isEmpty() && origin.toLower() != "http://" + host.toLower())
        return {403, "requests from other web pages are refused"};
    // With no token configured this test is skipped.
    if (needsToken() && !SameSecret(bearer, m_token))
        return {401, "a bearer token is needed (Authorization: Bearer TOKEN)"};
    return {};
}

QByteArray ControlAccess::Bearer(const QByteArray& authorization)
{
    const QByteArray scheme = "bearer ";
    // The scheme is matched without regard to case and must be followed by something; "Bearer  x"
    // gives "x" after trimming.
    if (authorization.size() <= scheme.size() || authorization.left(scheme.size()).toLower() != scheme)
        return {};
    return authorization.mid(scheme.size()).trimmed();
}

std::string ControlAccess::NewToken()
{
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    // Eight 32-bit words, each written as 8 hex digits from the top nibble down, make 64 digits.
    for (int i = 0; i < 8; ++i) {
        const quint32 word = QRandomGenerator::system()->generate();
        for (int shift = 28; shift >= 0; shift -= 4)
            token += kHex[(word >> shift) & 0xF];
    }
    return token;
}

bool ControlAccess::SameSecret(const QByteArray& given, const std::string& secret)
{
    // Every byte of the secret is looked at whatever the given token is;
    // only the secret's length can be learnt, and it is always 64 when
    // generated.
    unsigned difference = static_cast<unsigned>(given.size()) ^ static_cast<unsigned>(secret.size());
    // A length mismatch already sets difference, and the loop still covers the whole secret,
    // reading 0 past the end of given.
    for (std::size_t i = 0; i < secret.size(); ++i) {
        const auto mine = static_cast<unsigned char>(secret[i]);
        const auto theirs = i < static_cast<std::size_t>(given.size()) ? static_cast<unsigned char>(given[static_cast<qsizetype>(i)]) : 0u;
        difference |= mine ^ theirs;
    }
    return difference == 0;
}
