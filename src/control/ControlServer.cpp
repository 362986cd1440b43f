#include "ControlServer.h"

#include "ControlStage.h"
#include "DataSheet.h"
#include "HttpConnection.h"
#include "MergePatch.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>

namespace {

const QByteArray kPanelSecurity = "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                                  "connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'";

// Connections the system may hold for the server before it takes them,
// so that a burst of them does not make a client wait to connect again.
constexpr int kListenBacklog = 1024;
// An events client has nothing to say; what it sends anyway is kept small.
constexpr qint64 kMostFromEventsClient = 64 << 10;
constexpr int kEventsSendBuffer = 64 << 10;
// Wrong tokens from an address are forgotten after this long without one,
// and so many addresses are remembered at most.
constexpr qint64 kFailuresForgotten = 10 * 60 * 1000;
constexpr std::size_t kMostFailingAddresses = 4096;

// The body as JSON, or the problem in the scene reader's words.
std::optional<QJsonDocument> parse(const QByteArray& body, std::string& problem)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (document.isNull()) {
        problem = "not valid JSON at byte " + std::to_string(error.offset) + ": " + error.errorString().toStdString();
        return std::nullopt;
    }
    return document;
}

QByteArray warningHeader(const std::string& text)
{
    QByteArray quoted = QByteArray::fromStdString(text);
    quoted.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', ' ').replace('\r', ' ');
    return "199 velmora \"" + quoted + "\"";
}

HttpReply json(const QJsonDocument& document, int status = 200)
{
    return {status, "application/json", document.toJson(QJsonDocument::Compact), {}};
}

bool isApi(const QString& path)
{
    return path.startsWith(QStringLiteral("/api/")) || path == QStringLiteral("/api");
}

// Every key of a scene that names a file, with its value.
std::vector<std::pair<std::string, std::string>> namedFiles(const QJsonObject& scene)
{
    std::vector<std::pair<std::string, std::string>> files;
    const auto add = [&](const std::string& key, const QJsonValue& value) {
        // An empty name is the scene reader's to refuse.
        if (value.isString() && !value.toString().isEmpty())
            files.emplace_back(key, value.toString().toStdString());
    };
    add("background", scene.value(QStringLiteral("background")));
    // A data sheet: "data": "sheet.csv" or {"file": "sheet.csv", "row": 3}.
    add("data", scene.value(QStringLiteral("data")));
    add("data.file", scene.value(QStringLiteral("data")).toObject().value(QStringLiteral("file")));
    for (const char* list : {"logos", "texts"}) {
        const QJsonArray entries = scene.value(QLatin1String(list)).toArray();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const std::string where = std::string(list) + "[" + std::to_string(i) + "].";
            add(where + "fontFile", entries[i].toObject().value(QStringLiteral("fontFile")));
            add(where + "file", entries[i].toObject().value(QStringLiteral("file")));
        }
    }
    return files;
}

}

ControlServer::ControlServer(ControlStage* stage, const ControlLimits& limits, QObject* parent)
    : QObject(parent)
    , m_stage(stage)
    , m_limits(limits)
    , m_events(QStringLiteral("velmora"), QWebSocketServer::NonSecureMode)
{
    // Its sockets count among the server's own.
    m_events.setParent(this);
    m_events.setMaxPendingConnections(m_limits.maxEventClients);
    connect(&m_events, &QWebSocketServer::newConnection, this, &ControlServer::acceptEvents);
    connect(&m_changes, &QTimer::timeout, this, &ControlServer::lookForChanges);
    m_clock.start();
}

ControlServer::~ControlServer()
{
    // Closed quietly: nothing here is left to hear of it.
    for (QWebSocket* client : m_clients) {
        client->disconnect();
        delete client;
    }
    for (HttpConnection* connection : m_connections) {
        connection->disconnect(this);
        delete connection;
    }
}

bool ControlServer::start(const ControlAddress& where, const std::string& token, std::string& reason)
{
    if (!token.empty() && token.size() < ControlAccess::kShortestToken) {
        reason = "the token is shorter than " + std::to_string(ControlAccess::kShortestToken) + " characters";
        return false;
    }
    auto listener = std::make_unique<QTcpServer>();
    listener->setListenBacklogSize(kListenBacklog);
    if (!listener->listen(where.address, where.port)) {
        reason = listener->errorString().toStdString();
        return false;
    }
    m_address = where;
    m_address.port = listener->serverPort();
    m_access.emplace(m_address.port, token);
    connect(listener.get(), &QTcpServer::pendingConnectionAvailable, this, &ControlServer::acceptConnections);
    m_listener = std::move(listener);
    return true;
}

std::vector<std::string> ControlServer::mediaFolders() const
{
    std::vector<std::string> folders;
    for (const std::filesystem::path& folder : m_media.folders(m_stage->folder()))
        folders.push_back(folder.string());
    return folders;
}

void ControlServer::acceptConnections()
{
    // A flood is taken a slice at a time, the frames going on in between.
    constexpr int kAcceptSlice = 64;
    for (int taken = 0; taken < kAcceptSlice; ++taken) {
        QTcpSocket* socket = m_listener->nextPendingConnection();
        if (!socket)
            return;
        if (static_cast<int>(m_connections.size()) >= m_limits.maxConnections) {
            // Room is made by closing the connection idle longest; with
            // none idle, the newcomer is turned away.
            HttpConnection* oldest = nullptr;
            for (HttpConnection* connection : m_connections) {
                if (connection->idle() && (!oldest || connection->idleFor() > oldest->idleFor()))
                    oldest = connection;
            }
            if (!oldest) {
                socket->abort();
                delete socket;
                continue;
            }
            oldest->close();
        }
        auto* connection = new HttpConnection(socket, m_limits, this);
        m_connections.push_back(connection);
        connect(connection, &HttpConnection::headersArrived, this, &ControlServer::screen);
        connect(connection, &HttpConnection::requestArrived, this, &ControlServer::respond);
        connect(connection, &HttpConnection::closed, this,
                [this](HttpConnection* gone) { std::erase(m_connections, gone); });
    }
    if (m_listener->hasPendingConnections())
        QTimer::singleShot(0, this, &ControlServer::acceptConnections);
}

// Who asks and how much is decided here, before the body is read.
void ControlServer::screen(HttpConnection* connection, const HttpRequest& request)
{
    const QString path = request.url.path();
    const bool events = path == QStringLiteral("/api/events");
    const ControlAccess::Verdict access = verdict(request);
    // The page itself holds nothing secret; everything it does goes through the API.
    if (access.status == 403 || (access.status != 0 && (isApi(path) || request.upgrade))) {
        HttpReply refusal = HttpReply::Problem(access.status, access.reason);
        if (access.status != 401) {
            connection->refuse(refusal);
            return;
        }
        refusal.headers.emplaceBack("WWW-Authenticate", "Bearer realm=\"velmora\"");
        // Wrong tokens from one address are answered ever more slowly;
        // the wait is a timer, so nothing else waits with it.
        const int pause = failurePause(request.peer);
        if (pause == 0)
            connection->refuse(refusal);
        else
            QTimer::singleShot(pause, connection, [connection, refusal] { connection->refuse(refusal); });
        return;
    }
    if (request.upgrade) {
        if (!events || request.method != "GET") {
            connection->refuse(HttpReply::Problem(404, path.toStdString() + ": no WebSocket here"));
            return;
        }
        if (eventClients() >= m_limits.maxEventClients) {
            connection->refuse(HttpReply::Problem(503, "/api/events: " + std::to_string(m_limits.maxEventClients)
                                                           + " clients already listen"));
            return;
        }
        QTcpSocket* socket = connection->handOver();
        if (!socket) {
            connection->refuse(HttpReply::Problem(400, "/api/events: a WebSocket needs a connection of its own"));
            return;
        }
        socket->setParent(this);
        // What the system holds for a client that does not read stays small
        // too; the backlog counts the rest.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kEventsSendBuffer);
        // The whole handshake is in the socket already: the events server
        // answers it at once, and frees the socket when it fails.
        m_events.handleConnection(socket);
        return;
    }
    if (request.length > m_limits.maxBody) {
        connection->refuse(HttpReply::Problem(413, "the body is over " + SizeText(m_limits.maxBody)));
        return;
    }
    connection->readBody();
}

void ControlServer::respond(HttpConnection* connection, const HttpRequest& request)
{
    // Changes wait for the scene being prepared, so that each is made on
    // the scene the one before it left, and answered in turn.
    if (m_stage->preparing() && request.method != "GET") {
        m_waiting.emplace_back(connection, request);
        return;
    }
    if (std::optional<HttpReply> reply = answer(connection, request))
        send(connection, std::move(*reply));
}

void ControlServer::send(HttpConnection* connection, HttpReply reply)
{
    reply.headers.emplaceBack("Cache-Control", "no-store");
    reply.headers.emplaceBack("X-Content-Type-Options", "nosniff");
    if (reply.mime.startsWith("text/html")) {
        reply.headers.emplaceBack("Content-Security-Policy", kPanelSecurity);
        reply.headers.emplaceBack("X-Frame-Options", "DENY");
    }
    connection->reply(reply);
}

ControlAccess::Verdict ControlServer::verdict(const HttpRequest& request) const
{
    QByteArray bearer = ControlAccess::Bearer(request.value("Authorization"));
    // A browser cannot give a WebSocket a header, so the events may bear
    // the token in the query, as RFC 6750 allows.
    if (bearer.isEmpty() && request.url.path() == QStringLiteral("/api/events"))
        bearer = QUrlQuery(request.url).queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded).toUtf8();
    return m_access->check(request.value("Host"), request.value("Origin"), bearer);
}

int ControlServer::failurePause(const QHostAddress& peer)
{
    const qint64 now = m_clock.elapsed();
    if (m_failures.size() >= kMostFailingAddresses)
        std::erase_if(m_failures, [now](const auto& entry) { return now - entry.second.last > kFailuresForgotten; });
    if (m_failures.size() >= kMostFailingAddresses)
        m_failures.clear();
    Failures& failures = m_failures[peer.toString()];
    if (now - failures.last > kFailuresForgotten)
        failures = {};
    failures.last = now;
    if (++failures.count <= m_limits.freeFailures)
        return 0;
    // One answer per pause, however many wait; none waits longer than ten.
    const qint64 pause = m_limits.failurePauseMs;
    failures.next = std::min(std::max(now, failures.next) + pause, now + 10 * pause);
    return static_cast<int>(failures.next - now);
}

std::optional<HttpReply> ControlServer::answer(HttpConnection* connection, const HttpRequest& request)
{
    const QString path = request.url.path();
    if (path == QStringLiteral("/") || path == QStringLiteral("/index.html")) {
        if (request.method != "GET")
            return HttpReply::Problem(405, "/: only GET is served");
        QFile page(QStringLiteral(":/control/panel.html"));
        page.open(QIODevice::ReadOnly);
        return HttpReply{200, "text/html; charset=utf-8", page.readAll(), {}};
    }
    if (path == QStringLiteral("/api/scene"))
        return sceneRequest(connection, request);
    if (path == QStringLiteral("/api/media"))
        return mediaRequest(request);
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() >= 3 && parts[1] == QStringLiteral("api") && parts[2] == QStringLiteral("data"))
        return dataRequest(connection, request, parts);
    if (parts.size() >= 4 && parts[1] == QStringLiteral("api") && parts[2] == QStringLiteral("texts"))
        return textRequest(request, parts);
    if (path == QStringLiteral("/api/events"))
        return HttpReply::Problem(426, "/api/events: connect with a WebSocket");
    return HttpReply::Problem(404, path.toStdString() + ": no such resource");
}

// The scene's revision: it changes whenever what GET gives does.
QByteArray ControlServer::etag() const
{
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(m_stage->fingerprint()),
                                                     QCryptographicHash::Sha256);
    return '"' + hash.toHex().left(32) + '"';
}

std::optional<HttpReply> ControlServer::sceneRequest(HttpConnection* connection, const HttpRequest& request)
{
    if (request.method == "GET")
        return sceneReply();
    if (request.method != "PUT" && request.method != "PATCH")
        return HttpReply::Problem(405, "/api/scene: " + request.method.toStdString()
                                           + " is not allowed (GET, PUT or PATCH)");
    std::string problem;
    const std::optional<QJsonDocument> body = parse(request.body, problem);
    if (!body)
        return HttpReply::Problem(400, problem);
    if (request.method == "PUT") {
        if (!body->isObject())
            return HttpReply::Problem(400, "expected a JSON object at the top level");
        return change(connection, request, body->object());
    }
    const QJsonValue patch = body->isObject() ? QJsonValue(body->object()) : QJsonValue(body->array());
    return change(connection, request, MergePatch(m_stage->scene(), patch));
}

std::optional<HttpReply> ControlServer::change(HttpConnection* connection, const HttpRequest& request,
                                               const QJsonValue& scene)
{
    // A change made from a scene read before another client's change
    // would undo that change without a word.
    if (const QByteArray wanted = request.value("If-Match"); !wanted.isEmpty()) {
        const QByteArray now = etag();
        bool matches = false;
        for (const QByteArray& tag : wanted.split(','))
            matches = matches || tag.trimmed() == "*" || tag.trimmed() == now;
        if (!matches) {
            HttpReply refusal = HttpReply::Problem(412, "If-Match: the scene has changed since; it is now " + now.toStdString());
            refusal.headers.emplaceBack("ETag", now);
            return refusal;
        }
    }
    return replaceScene(connection, scene);
}

// A file the scene names that it did not name before must be inside the
// media folders; one it names already is the operator's own choice.
std::optional<HttpReply> ControlServer::outsideMedia(const QJsonObject& scene) const
{
    const std::string base = m_stage->folder();
    std::vector<std::string> kept;
    for (const auto& [key, file] : namedFiles(m_stage->scene()))
        kept.push_back(file);
    for (const auto& [key, file] : namedFiles(scene)) {
        if (std::find(kept.begin(), kept.end(), file) != kept.end())
            continue;
        if (const std::string why = m_media.refusal(file, base); !why.empty())
            return HttpReply::Problem(403, key + ": " + file + " " + why);
    }
    return std::nullopt;
}

std::optional<HttpReply> ControlServer::replaceScene(HttpConnection* connection, const QJsonValue& scene)
{
    if (!scene.isObject())
        return HttpReply::Problem(400, "expected a JSON object at the top level");
    if (std::optional<HttpReply> refusal = outsideMedia(scene.toObject()))
        return *refusal;
    std::string error;
    auto warnings = std::make_shared<std::vector<std::string>>();
    // The stage outlives the server, which may go first.
    const auto onAir = [self = QPointer<ControlServer>(this), asker = QPointer<HttpConnection>(connection),
                        warnings](bool done) {
        if (self)
            self->sceneOnAir(asker, done, *warnings);
    };
    switch (m_stage->replace(scene.toObject(), error, *warnings, onAir)) {
    case ControlStage::Replaced::Refused:
        return HttpReply::Problem(400, error);
    case ControlStage::Replaced::OverLimit:
        return HttpReply::Problem(422, error);
    case ControlStage::Replaced::Preparing:
        return std::nullopt;
    case ControlStage::Replaced::Done:
        break;
    }
    tellScene();
    return sceneReply(*warnings);
}

// The answer to a change is the scene on the stage, once it is there.
void ControlServer::sceneOnAir(HttpConnection* connection, bool onAir, const std::vector<std::string>& warnings)
{
    if (onAir)
        tellScene();
    if (connection) {
        send(connection, onAir ? sceneReply(warnings)
                               : HttpReply::Problem(409, "the scene on the stage changed while this one was being "
                                                         "laid out; nothing was replaced"));
    }
    while (!m_waiting.empty() && !m_stage->preparing()) {
        auto [waiting, request] = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (waiting)
            respond(waiting, request);
    }
}

HttpReply ControlServer::sceneReply(const std::vector<std::string>& warnings)
{
    HttpReply reply = json(QJsonDocument(m_stage->scene()));
    reply.headers.emplaceBack("ETag", etag());
    for (const std::string& warning : warnings)
        reply.headers.emplaceBack("Warning", warningHeader(warning));
    return reply;
}

HttpReply ControlServer::mediaRequest(const HttpRequest& request)
{
    if (request.method != "GET")
        return HttpReply::Problem(405, "/api/media: only GET is allowed");
    return json(QJsonDocument(m_media.list(m_stage->folder())));
}

// /api/data (GET: the scene's data sheet) and /api/data/rows/N/show
// (POST: row N, from 1, on the stage).
std::optional<HttpReply> ControlServer::dataRequest(HttpConnection* connection, const HttpRequest& request,
                                                    const QStringList& parts)
{
    const std::string path = request.url.path().toStdString();
    const bool show = parts.size() == 6 && parts[3] == QStringLiteral("rows") && parts[5] == QStringLiteral("show");
    if (parts.size() != 3 && !show)
        return HttpReply::Problem(404, path + ": no such resource");
    const QByteArray wanted = show ? "POST" : "GET";
    if (request.method != wanted)
        return HttpReply::Problem(405, path + ": only " + wanted.toStdString() + " is allowed");

    const QJsonObject scene = m_stage->scene();
    const QJsonValue data = scene.value(QStringLiteral("data"));
    const QString named = data.isObject() ? data.toObject().value(QStringLiteral("file")).toString() : data.toString();
    const int shown = data.isObject() ? data.toObject().value(QStringLiteral("row")).toInt(1) : 1;
    if (named.isEmpty()) {
        if (show)
            return HttpReply::Problem(404, "data: the scene has no data sheet");
        return json(QJsonDocument(QJsonObject{{"file", QJsonValue::Null}, {"columns", QJsonArray()},
                                              {"rows", QJsonArray()}, {"shown", QJsonValue::Null}}));
    }
    std::string problem;
    const DataSheet* sheet = m_sheets.read(named.toStdString(), m_stage->folder(), problem);
    if (!sheet)
        return HttpReply::Problem(422, "data: " + problem);

    if (show) {
        const QString& number = parts[4];
        bool digits = !number.isEmpty() && number.size() <= 9;
        for (QChar c : number)
            digits = digits && c.isDigit() && c.unicode() < 128;
        const std::size_t row = digits ? number.toULong() : 0;
        if (row < 1 || row > sheet->rowCount())
            return HttpReply::Problem(404, "data.row: there is no row " + number.toStdString() + " (the sheet has "
                                               + std::to_string(sheet->rowCount()) + ", from 1)");
        // A row shown is a change of the scene like any other: a revision
        // of its own, one step to undo, told to every client.
        return change(connection, request,
                      MergePatch(scene, QJsonObject{{"data", QJsonObject{{"file", named}, {"row", static_cast<int>(row)}}}}));
    }
    QJsonArray columns;
    for (const std::string& column : sheet->columns())
        columns.append(QString::fromStdString(column));
    QJsonArray rows;
    for (std::size_t i = 0; i < sheet->rowCount(); ++i) {
        const DataRow values = sheet->row(i);
        QJsonArray row;
        for (const std::string& column : sheet->columns()) {
            const auto found = values.find(column);
            row.append(QString::fromStdString(found == values.end() ? std::string() : found->second));
        }
        rows.append(row);
    }
    return json(QJsonDocument(QJsonObject{{"file", named}, {"columns", columns}, {"rows", rows}, {"shown", shown}}));
}

// /api/texts/N (GET: its lines) and /api/texts/N/next (POST).
HttpReply ControlServer::textRequest(const HttpRequest& request, const QStringList& parts)
{
    const QString& number = parts[3];
    bool digits = !number.isEmpty() && number.size() <= 9;
    for (QChar c : number)
        digits = digits && c.isDigit() && c.unicode() < 128;
    const std::string path = request.url.path().toStdString();
    const bool next = parts.size() == 5 && parts[4] == QStringLiteral("next");
    if (!digits || parts.size() > 5 || (parts.size() == 5 && !next))
        return HttpReply::Problem(404, path + ": no such resource");
    const int index = number.toInt();
    if (index >= m_stage->textCount())
        return HttpReply::Problem(404, "texts[" + std::to_string(index) + "]: there is no such text block (the stage has "
                                           + std::to_string(m_stage->textCount()) + ")");
    const QByteArray wanted = next ? "POST" : "GET";
    if (request.method != wanted)
        return HttpReply::Problem(405, path + ": only " + wanted.toStdString() + " is allowed");
    if (next) {
        m_stage->nextLine(index);
        return {204, {}, {}, {}};
    }
    QJsonArray lines;
    for (const std::string& line : m_stage->lines(index))
        lines.append(QString::fromStdString(line));
    QJsonObject block;
    block.insert(QStringLiteral("lines"), lines);
    return json(QJsonDocument(block));
}

// Only upgrades that passed the access check in screen come here.
void ControlServer::acceptEvents()
{
    while (m_events.hasPendingConnections()) {
        QWebSocket* client = m_events.nextPendingConnection();
        client->setParent(this);
        client->setMaxAllowedIncomingMessageSize(kMostFromEventsClient);
        client->setMaxAllowedIncomingFrameSize(kMostFromEventsClient);
        connect(client, &QWebSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QWebSocket::disconnected, this, [this, client] {
            std::erase(m_clients, client);
            if (m_clients.empty())
                m_changes.stop();
        });
        m_clients.push_back(client);
        send(client, QString::fromUtf8(QJsonDocument(m_stage->scene()).toJson(QJsonDocument::Compact)));
        if (!m_changes.isActive()) {
            m_told = m_stage->fingerprint();
            m_changes.start(200);
        }
    }
}

// A client that does not read what it is told is dropped before what
// waits for it grows past the backlog.
void ControlServer::send(QWebSocket* client, const QString& scene)
{
    client->sendTextMessage(scene);
    if (client->bytesToWrite() > m_limits.eventsBacklog)
        client->abort();
}

void ControlServer::tellScene()
{
    if (m_clients.empty())
        return;
    m_told = m_stage->fingerprint();
    const QString scene = QString::fromUtf8(QJsonDocument(m_stage->scene()).toJson(QJsonDocument::Compact));
    // Sending may drop a client, which leaves the list.
    const std::vector<QWebSocket*> clients = m_clients;
    for (QWebSocket* client : clients)
        send(client, scene);
}

void ControlServer::lookForChanges()
{
    if (m_stage->fingerprint() != m_told)
        tellScene();
}
