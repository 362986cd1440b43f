#pragma once

#include "ControlLimits.h"
#include "HttpMessage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <http_parser.h>

#include <memory>

class QTcpSocket;

// One client's connection to the remote control, read with http_parser.
// A request's line and headers are looked at before its body is read:
// the server may refuse it there (headersArrived), let its body be read
// (readBody) or take the socket for a WebSocket (handOver). Its body is
// counted as it comes and cut at the limit; then requestArrived asks for
// the answer, which may come later. Every wait is bounded by the limits.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    // Owns socket from here on.
    HttpConnection(QTcpSocket* socket, const ControlLimits& limits, QObject* parent = nullptr);
    ~HttpConnection() override;

    // Waiting for a request, with nothing being sent: the first to go
    // when there are too many connections.
    bool idle() const;
    // How long it has been idle.
    qint64 idleFor() const { return m_idleSince.elapsed(); }

    // Answers to headersArrived, each once.
    void readBody();
    // Answers and closes; the rest of the request is thrown away unread.
    void refuse(const HttpReply& reply);
    // The socket leaves the connection, which then goes; the request is
    // still unread in it.
    QTcpSocket* handOver();

    // The answer to requestArrived.
    void reply(const HttpReply& reply);
    // Closes at once.
    void close();

signals:
    void headersArrived(HttpConnection* connection, const HttpRequest& request);
    void requestArrived(HttpConnection* connection, const HttpRequest& request);
    void closed(HttpConnection* connection);

private:
    enum class State { Idle, Head, Screening, Body, Answering, Draining, Gone };

    void readMore();
    void readHead();
    void readBodyBytes();
    void feedBody(const QByteArray& bytes);
    void startRequest();
    void setState(State state, int deadlineMs);
    void timedOut();
    // Sends what is left, then closes, within waitMs.
    void finishWith(int waitMs);
    void finish();
    void drained();

    static int onUrl(http_parser* parser, const char* at, size_t length);
    static int onHeaderField(http_parser* parser, const char* at, size_t length);
    static int onHeaderValue(http_parser* parser, const char* at, size_t length);
    static int onHeadersComplete(http_parser* parser);
    static int onBody(http_parser* parser, const char* at, size_t length);
    static int onMessageComplete(http_parser* parser);

    QTcpSocket* m_socket;
    ControlLimits m_limits;
    http_parser m_parser {};
    http_parser_settings m_settings {};
    State m_state = State::Idle;
    HttpRequest m_request;
    QByteArray m_url;
    bool m_inValue = false;
    bool m_tooLarge = false;
    bool m_complete = false;
    bool m_finished = false;
    // Bytes the parser has seen that are still in the socket (the head is
    // only peeked, so that a WebSocket can be handed over whole).
    qint64 m_peeked = 0;
    // Bytes read past the end of a request: the start of the next one.
    QByteArray m_carried;
    QTimer m_deadline;
    QElapsedTimer m_idleSince;
};
