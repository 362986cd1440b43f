/*
 * Runs one client connection through a state machine (Idle, Head, Screening, Body, Answering,
 * Draining, Gone), with one single-shot timer bounding Idle, Head, Body and Draining. The head is
 * only peeked from the socket and fed to http_parser, whose static callbacks fill m_request and
 * pause the parser when the headers end, so headersArrived can be answered by readBody, refuse or
 * handOver. readBody alone takes the peeked head out of the socket; the body is then read in
 * pieces until the message ends. A finished message pauses the parser again, and any bytes past it
 * wait in m_carried for the next request.
 */
#include "HttpConnection.h"

#include <QTcpSocket>

#include <algorithm>
#include <climits>
#include <utility>

#include <sys/socket.h>

namespace {

// Read from the socket a piece at a time, so that a body costs no more
// memory than the limit however it arrives.
constexpr qint64 kPiece = 64 << 10;

// parser->data is set to the connection in startRequest, so every callback can find its connection
// from the parser alone.
HttpConnection* connectionOf(http_parser* parser)
{
    return static_cast<HttpConnection*>(parser->data);
}

}

HttpConnection::HttpConnection(QTcpSocket* socket, const ControlLimits& limits, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_limits(limits)
{
    // The socket is deleted along with the connection unless handOver clears its parent first.
    m_socket->setParent(this);
    // Qt holds no more of what a client sends than this; the rest waits in
    // the system until it is read.
    m_socket->setReadBufferSize(std::max(kPiece, m_limits.maxHead + 1));
    // The callbacks are set once; startRequest resets only the parser, and the settings stay the
    // same for every request.
    m_settings.on_url = &HttpConnection::onUrl;
    m_settings.on_header_field = &HttpConnection::onHeaderField;
    m_settings.on_header_value = &HttpConnection::onHeaderValue;
    m_settings.on_headers_complete = &HttpConnection::onHeadersComplete;
    m_settings.on_body = &HttpConnection::onBody;
    m_settings.on_message_complete = &HttpConnection::onMessageComplete;
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpConnection::timedOut);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::drained);
    startRequest();
    setState(State::Idle, m_limits.idleMs);
}

HttpConnection::~HttpConnection()
{
    // The socket is deleted later as a child, when this object's members are already gone, so it
    // must not signal back into them.
    if (m_socket)
        m_socket->disconnect(this);
}

bool HttpConnection::idle() const
{
    // A pipelined request in m_carried, or an answer still being sent, keeps the connection from
    // counting as idle.
    return m_state == State::Idle && m_carried.isEmpty() && m_socket->bytesToWrite() == 0;
}

void HttpConnection::startRequest()
{
    // Reinitialising clears the pause and nread from the last request. m_peeked goes back to 0
    // because the last head was skipped out of the socket and its body was read, so the socket now
    // starts with new bytes.
    http_parser_init(&m_parser, HTTP_REQUEST);
    m_parser.data = this;
    m_request = HttpRequest();
    m_request.peer = m_socket->peerAddress();
    m_url.clear();
    m_inValue = false;
    m_tooLarge = false;
    m_complete = false;
    m_peeked = 0;
}

// A deadlineMs of 0 stops the timer, so Screening and Answering wait with no bound here while the
// server decides.
void HttpConnection::setState(State state, int deadlineMs)
{
    m_state = state;
    if (state == State::Idle)
        m_idleSince.start();
    if (deadlineMs > 0)
        m_deadline.start(deadlineMs);
    else
        m_deadline.stop();
}

void HttpConnection::readMore()
{
    switch (m_state) {
    case State::Idle:
    case State::Head:
        readHead();
        break;
    case State::Body:
        readBodyBytes();
        break;
    case State::Draining:
        // Once the answer is final, whatever the client still sends is thrown away so it cannot
        // fill the buffer.
        m_socket->skip(m_socket->bytesAvailable());
        break;
    case State::Screening:
    case State::Answering:
    case State::Gone:
        // Left waiting in the socket, which holds little.
        break;
    }
}

void HttpConnection::readHead()
{
    if (m_state == State::Idle) {
        // A readyRead that brings nothing must not start the headers deadline.
        if (m_carried.isEmpty() && m_socket->bytesAvailable() == 0)
            return;
        setState(State::Head, m_limits.headersMs);
    }
    std::size_t fed = 0;
    if (!m_carried.isEmpty()) {
        // Bytes carried over from the last read are parsed first; when the parser pauses at the
        // end of the headers, the rest (body bytes) stays in m_carried.
        fed = http_parser_execute(&m_parser, &m_settings, m_carried.constData(), static_cast<std::size_t>(m_carried.size()));
        m_carried.remove(0, static_cast<qsizetype>(fed));
    } else {
        // Each peek starts again at the front of the socket; skipping m_peeked bytes means each
        // byte reaches the parser only once.
        const QByteArray seen = m_socket->peek(std::min(m_socket->bytesAvailable(), m_limits.maxHead + 1));
        const QByteArray fresh = seen.mid(m_peeked);
        fed = http_parser_execute(&m_parser, &m_settings, fresh.constData(), static_cast<std::size_t>(fresh.size()));
        m_peeked += static_cast<qint64>(fed);
    }
    const http_errno error = HTTP_PARSER_ERRNO(&m_parser);
    // A pause this early comes from onHeadersComplete, so the head is whole. The URL is built only
    // now because it can arrive in several pieces.
    if (error == HPE_PAUSED) {
        m_request.url = QUrl(QString::fromUtf8(m_url));
        m_request.upgrade = m_parser.upgrade != 0;
        setState(State::Screening, 0);
        emit headersArrived(this, m_request);
        return;
    }
    if (error != HPE_OK) {
        refuse(HttpReply::Problem(400, std::string("not an HTTP request: ") + http_errno_description(error)));
        return;
    }
    // nread also counts carried bytes, and m_peeked counts socket bytes. The peek is capped at
    // maxHead + 1, so an unfinished head stalls at maxHead + 1 bytes seen, which is over the
    // limit, rather than waiting for bytes the peek would never show.
    if (m_parser.nread > static_cast<std::uint32_t>(m_limits.maxHead) || m_peeked > m_limits.maxHead) {
        refuse(HttpReply::Problem(431, "the request line and headers are over " + SizeText(m_limits.maxHead)));
        return;
    }
    // The carried bytes were the start of a request; the socket may hold more.
    if (fed > 0 && m_socket->bytesAvailable() > m_peeked)
        readHead();
}

void HttpConnection::readBody()
{
    // readBody works only from Screening, so a second call does nothing.
    if (m_state != State::Screening)
        return;
    // The head was only peeked, so it is taken out now; the body follows it in the socket.
    m_socket->skip(m_peeked);
    m_peeked = 0;
    http_parser_pause(&m_parser, 0);
    setState(State::Body, m_limits.requestMs);
    // A client that waits to be told it may send the body.
    if (m_request.value("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    // Body bytes may already be in m_carried or in the socket, and no further readyRead may arrive
    // for them.
    readBodyBytes();
}

void HttpConnection::readBodyBytes()
{
    while (m_state == State::Body) {
        // m_carried is emptied as it is taken; otherwise at most kPiece bytes are read. The loop
        // ends when no bytes are left or when feedBody leaves the Body state.
        QByteArray piece = m_carried.isEmpty() ? m_socket->read(kPiece) : std::exchange(m_carried, {});
        if (piece.isEmpty())
            return;
        feedBody(piece);
    }
}

void HttpConnection::feedBody(const QByteArray& bytes)
{
    const std::size_t fed = http_parser_execute(&m_parser, &m_settings, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const http_errno error = HTTP_PARSER_ERRNO(&m_parser);
    // When onBody returns nonzero the parser also reports an error, so the flag is checked first
    // to answer 413 rather than 400.
    if (m_tooLarge) {
        refuse(HttpReply::Problem(413, "the body is over " + SizeText(m_limits.maxBody)));
        return;
    }
    if (error != HPE_OK && error != HPE_PAUSED) {
        refuse(HttpReply::Problem(400, std::string("not an HTTP request: ") + http_errno_description(error)));
        return;
    }
    if (!m_complete)
        return;
    // The parser paused at the end of the message; everything past fed belongs to the next
    // request.
    m_carried = bytes.mid(static_cast<qsizetype>(fed));
    setState(State::Answering, 0);
    emit requestArrived(this, m_request);
}

void HttpConnection::reply(const HttpReply& reply)
{
    if (m_state != State::Answering)
        return;
    // http_should_keep_alive looks at the HTTP version and the Connection header; an upgrade
    // request closes as well.
    const bool close = !http_should_keep_alive(&m_parser) || m_request.upgrade;
    m_socket->write(reply.bytes(close));
    if (close) {
        // The answer goes out in its own time, up to the idle time.
        finishWith(m_limits.idleMs);
        return;
    }
    // startRequest leaves m_carried alone, so a pipelined request survives into the next cycle.
    startRequest();
    setState(State::Idle, m_limits.idleMs);
    // A request sent before this answer was asked for.
    if (!m_carried.isEmpty() || m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::readMore, Qt::QueuedConnection);
}

void HttpConnection::refuse(const HttpReply& reply)
{
    // A deadline that fires after a refusal writes nothing more.
    if (m_state == State::Gone || m_state == State::Draining)
        return;
    m_socket->write(reply.bytes(true));
    finishWith(m_limits.drainMs);
}

void HttpConnection::finishWith(int waitMs)
{
    m_carried.clear();
    // Unread request bytes go with m_carried. drained is called directly because, if nothing is
    // waiting to be written, bytesWritten never fires.
    m_socket->skip(m_socket->bytesAvailable());
    setState(State::Draining, waitMs);
    drained();
}

// Once the last answer is sent, the client is told there is no more; what
// it still sends is read and thrown away until it closes or the time is
// up, so that it reads the answer rather than a reset connection.
void HttpConnection::drained()
{
    if (m_state == State::Draining && m_socket->bytesToWrite() == 0)
        ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
}

QTcpSocket* HttpConnection::handOver()
{
    // The whole request must still be unread in the socket for its new owner, which is not so when
    // its bytes were carried over from a previous read.
    if (m_state != State::Screening || !m_carried.isEmpty())
        return nullptr;
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    // Without a parent, deleteLater on the connection leaves the socket to the caller.
    socket->setParent(nullptr);
    setState(State::Gone, 0);
    emit closed(this);
    deleteLater();
    return socket;
}

void HttpConnection::close()
{
    if (m_socket)
        m_socket->abort();
    finish();
}

void HttpConnection::timedOut()
{
    switch (m_state) {
    case State::Idle:
        close();
        break;
    case State::Head:
        // Integer seconds: a headersMs of 1500 reads "within 1 s".
        refuse(HttpReply::Problem(408, "no whole request line and headers within "
                                           + std::to_string(m_limits.headersMs / 1000) + " s"));
        break;
    case State::Body:
        refuse(HttpReply::Problem(408, "no whole request within " + std::to_string(m_limits.requestMs / 1000) + " s"));
        break;
    default:
        close();
        break;
    }
}

void HttpConnection::finish()
{
    // Both close and the socket's disconnected signal can reach here; the flag keeps closed from
    // being emitted twice.
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    m_state = State::Gone;
    if (m_socket)
        m_socket->disconnect(this);
    emit closed(this);
    deleteLater();
}

int HttpConnection::onUrl(http_parser* parser, const char* at, size_t length)
{
    // The URL can arrive split over several parser calls, so the pieces are appended.
    connectionOf(parser)->m_url.append(at, static_cast<qsizetype>(length));
    return 0;
}

int HttpConnection::onHeaderField(http_parser* parser, const char* at, size_t length)
{
    HttpConnection* self = connectionOf(parser);
    // A field after a value, or the first field, starts a new pair; fields in a row are pieces of
    // one name, so "Cont" then "ent-Type" join.
    if (self->m_inValue || self->m_request.headers.isEmpty())
        self->m_request.headers.emplaceBack();
    self->m_inValue = false;
    self->m_request.headers.last().first.append(at, static_cast<qsizetype>(length));
    return 0;
}

int HttpConnection::onHeaderValue(http_parser* parser, const char* at, size_t length)
{
    HttpConnection* self = connectionOf(parser);
    self->m_inValue = true;
    // A field always comes first, so last() exists.
    self->m_request.headers.last().second.append(at, static_cast<qsizetype>(length));
    return 0;
}

int HttpConnection::onHeadersComplete(http_parser* parser)
{
    HttpConnection* self = connectionOf(parser);
    self->m_request.method = http_method_str(static_cast<http_method>(parser->method));
    // ULLONG_MAX is http_parser's mark for no Content-Length; chunked bodies leave length at -1,
    // and the value is clamped to LLONG_MAX to fit qint64.
    if (parser->content_length != ULLONG_MAX && (parser->flags & F_CHUNKED) == 0)
        self->m_request.length = static_cast<qint64>(std::min<std::uint64_t>(parser->content_length, LLONG_MAX));
    for (auto& [name, value] : self->m_request.headers)
        value = value.trimmed();
    // Looked at before a byte of the body is read.
    http_parser_pause(parser, 1);
    return 0;
}

int HttpConnection::onBody(http_parser* parser, const char* at, size_t length)
{
    HttpConnection* self = connectionOf(parser);
    // Checked before appending, so the body never goes over the limit: with maxBody 1000, 900
    // bytes held and a 200-byte piece, 1100 > 1000 and the parser is stopped by returning 1.
    if (self->m_request.body.size() + static_cast<qint64>(length) > self->m_limits.maxBody) {
        self->m_tooLarge = true;
        return 1;
    }
    self->m_request.body.append(at, static_cast<qsizetype>(length));
    return 0;
}

int HttpConnection::onMessageComplete(http_parser* parser)
{
    connectionOf(parser)->m_complete = true;
    // Pausing keeps the next pipelined request unparsed; feedBody carries its bytes.
    http_parser_pause(parser, 1);
    return 0;
}
