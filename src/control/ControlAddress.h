#pragma once

#include <QHostAddress>

#include <optional>
#include <string>

// Where the remote control listens: --control's [ADDRESS:]PORT.
struct ControlAddress {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    // 0 lets the system choose a free port.
    quint16 port = 0;

    // "8080", "0.0.0.0:8080", "[::1]:8080", "localhost:8080"; nothing for
    // anything else.
    static std::optional<ControlAddress> Parse(const std::string& text);
    // How a browser reaches it: "http://127.0.0.1:8080/".
    std::string url() const;
};
