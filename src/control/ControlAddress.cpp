/*
 * Parses --control's [ADDRESS:]PORT into a listening address and port, and writes one back as the
 * URL a browser uses.
 */
#include "ControlAddress.h"

#include <QString>

#include <charconv>

namespace {

std::optional<quint16> portNumber(const std::string& text)
{
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text such as "80x"; empty text and signs fail too.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

}

std::optional<ControlAddress> ControlAddress::Parse(const std::string& text)
{
    ControlAddress parsed;
    // The last colon splits host from port; an unbracketed host that still holds a colon, such as
    // "::1:8080", is refused.
    const std::size_t colon = text.rfind(':');
    std::string host;
    // With no colon the whole text is the port, and the address stays localhost.
    std::string portText = text;
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        else if (host.find(':') != std::string::npos)
            return std::nullopt;
        // Mapped before parsing, since setAddress takes only literal addresses.
        if (host == "localhost")
            host = "127.0.0.1";
        if (!parsed.address.setAddress(QString::fromStdString(host)))
            return std::nullopt;
    }
    const std::optional<quint16> number = portNumber(portText);
    if (!number)
        return std::nullopt;
    parsed.port = *number;
    return parsed;
}

std::string ControlAddress::url() const
{
    QString host = address.toString();
    // Brackets keep an IPv6 address's colons apart from the port's.
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QStringLiteral("[") + host + QStringLiteral("]");
    return "http://" + host.toStdString() + ":" + std::to_string(port) + "/";
}
