#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QUrl>

#include <string>

// One request as the remote control's connections read it.
struct HttpRequest {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer;
    bool upgrade = false;
    // The body's Content-Length; -1 without one (none, or chunked).
    qint64 length = -1;

    // The first header of that name (any case); empty when not sent.
    QByteArray value(const QByteArray& name) const;
};

// One answer. Content-Length and Connection are the connection's to add.
struct HttpReply {
    int status = 200;
    QByteArray mime;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // A refusal: one line naming the key and the problem.
    static HttpReply Problem(int status, const std::string& line);
    // Status line, headers and body, as sent; close adds Connection: close.
    QByteArray bytes(bool close) const;
};
