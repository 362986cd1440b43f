#include "ControlServer.h"

#include "ControlStage.h"
#include "MergePatch.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>

using Status = QHttpServerResponder::StatusCode;

struct ControlServer::Reply {
    Status status = Status::Ok;
    QByteArray mime;
    QByteArray body;
    std::vector<std::string> warnings;

    static Reply Json(const QJsonDocument& document, Status status = Status::Ok)
    {
        return {status, "application/json", document.toJson(QJsonDocument::Compact), {}};
    }
    // A refusal: one line naming the key and the problem.
    static Reply Problem(Status status, const std::string& line)
    {
        return {status, "text/plain; charset=utf-8", QByteArray::fromStdString(line + "\n"), {}};
    }
};

namespace {

const QByteArray kPanelSecurity = "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                                  "connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'";

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Post:
        return "POST";
    default:
        return "this method";
    }
}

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

}

ControlServer::ControlServer(ControlStage* stage, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_stage(stage)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &ControlServer::acceptEvents);
    connect(&m_changes, &QTimer::timeout, this, &ControlServer::lookForChanges);
}

ControlServer::~ControlServer()
{
    // Closed quietly: nothing here is left to hear of it.
    for (QWebSocket* client : findChildren<QWebSocket*>()) {
        client->disconnect();
        delete client;
    }
}

bool ControlServer::start(const ControlAddress& where, const std::string& token, std::string& reason)
{
    auto server = std::make_unique<QTcpServer>(this);
    if (!server->listen(where.address, where.port)) {
        reason = server->errorString().toStdString();
        return false;
    }
    m_address = where;
    m_address.port = server->serverPort();
    m_access.emplace(m_address.port, token);
    bind(server.release());
    return true;
}

void ControlServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponse response("text/plain; charset=utf-8", request.url().path().toUtf8() + ": no such resource\n",
                                 Status::NotFound);
    response.write(makeResponder(request, socket));
}

bool ControlServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Qt's server upgrades a WebSocket request once it is handled, so one
    // that may go ahead is handled by answering nothing; any other is
    // answered here and left unhandled, which closes the connection.
    const bool upgrade = request.value("Upgrade").toLower() == "websocket";
    if (upgrade && request.url().path() == QStringLiteral("/api/events") && verdict(request).status == 0)
        return true;
    Reply reply = answer(request);
    QHttpServerResponse response(reply.mime, reply.body, reply.status);
    response.addHeader("Cache-Control", "no-store");
    response.addHeader("X-Content-Type-Options", "nosniff");
    if (reply.status == Status::Unauthorized)
        response.addHeader("WWW-Authenticate", "Bearer realm=\"velmora\"");
    if (reply.mime.startsWith("text/html")) {
        response.addHeader("Content-Security-Policy", kPanelSecurity);
        response.addHeader("X-Frame-Options", "DENY");
    }
    for (const std::string& warning : reply.warnings)
        response.addHeader("Warning", warningHeader(warning));
    response.write(makeResponder(request, socket));
    return !upgrade;
}

ControlAccess::Verdict ControlServer::verdict(const QHttpServerRequest& request) const
{
    QByteArray bearer = ControlAccess::Bearer(request.value("Authorization"));
    // A browser cannot give a WebSocket a header, so the events may bear
    // the token in the query, as RFC 6750 allows.
    if (bearer.isEmpty() && request.url().path() == QStringLiteral("/api/events"))
        bearer = request.query().queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded).toUtf8();
    return m_access->check(request.value("Host"), request.value("Origin"), bearer);
}

ControlServer::Reply ControlServer::answer(const QHttpServerRequest& request)
{
    const QString path = request.url().path();
    const bool api = path.startsWith(QStringLiteral("/api/")) || path == QStringLiteral("/api");
    const ControlAccess::Verdict access = verdict(request);
    // The page itself holds nothing secret; everything it does goes through the API.
    if (access.status == 403 || (api && access.status != 0))
        return Reply::Problem(static_cast<Status>(access.status), access.reason);

    if (path == QStringLiteral("/") || path == QStringLiteral("/index.html")) {
        if (request.method() != QHttpServerRequest::Method::Get)
            return Reply::Problem(Status::MethodNotAllowed, "/: only GET is served");
        QFile page(QStringLiteral(":/control/panel.html"));
        page.open(QIODevice::ReadOnly);
        return {Status::Ok, "text/html; charset=utf-8", page.readAll(), {}};
    }
    if (request.body().size() > kMaxBody)
        return Reply::Problem(Status::PayloadTooLarge, "the body is over 1 MiB");
    if (path == QStringLiteral("/api/scene"))
        return sceneRequest(request);
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() >= 4 && parts[1] == QStringLiteral("api") && parts[2] == QStringLiteral("texts"))
        return textRequest(request, parts);
    if (path == QStringLiteral("/api/events"))
        return Reply::Problem(Status::UpgradeRequired, "/api/events: connect with a WebSocket");
    return Reply::Problem(Status::NotFound, path.toStdString() + ": no such resource");
}

ControlServer::Reply ControlServer::sceneRequest(const QHttpServerRequest& request)
{
    std::string problem;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        return Reply::Json(QJsonDocument(m_stage->scene()));
    case QHttpServerRequest::Method::Put: {
        const std::optional<QJsonDocument> scene = parse(request.body(), problem);
        if (!scene)
            return Reply::Problem(Status::BadRequest, problem);
        if (!scene->isObject())
            return Reply::Problem(Status::BadRequest, "expected a JSON object at the top level");
        return replaceScene(scene->object());
    }
    case QHttpServerRequest::Method::Patch: {
        const std::optional<QJsonDocument> patch = parse(request.body(), problem);
        if (!patch)
            return Reply::Problem(Status::BadRequest, problem);
        const QJsonValue value = patch->isObject() ? QJsonValue(patch->object()) : QJsonValue(patch->array());
        return replaceScene(MergePatch(m_stage->scene(), value));
    }
    default:
        return Reply::Problem(Status::MethodNotAllowed,
                              "/api/scene: " + methodName(request.method()).toStdString()
                                  + " is not allowed (GET, PUT or PATCH)");
    }
}

ControlServer::Reply ControlServer::replaceScene(const QJsonValue& scene)
{
    if (!scene.isObject())
        return Reply::Problem(Status::BadRequest, "expected a JSON object at the top level");
    std::string error;
    std::vector<std::string> warnings;
    if (!m_stage->replace(scene.toObject(), error, warnings))
        return Reply::Problem(Status::BadRequest, error);
    tellScene();
    Reply reply = Reply::Json(QJsonDocument(m_stage->scene()));
    reply.warnings = std::move(warnings);
    return reply;
}

// /api/texts/N (GET: its lines) and /api/texts/N/next (POST).
ControlServer::Reply ControlServer::textRequest(const QHttpServerRequest& request, const QStringList& parts)
{
    const QString& number = parts[3];
    bool digits = !number.isEmpty() && number.size() <= 9;
    for (QChar c : number)
        digits = digits && c.isDigit() && c.unicode() < 128;
    const QString path = request.url().path();
    const bool next = parts.size() == 5 && parts[4] == QStringLiteral("next");
    if (!digits || parts.size() > 5 || (parts.size() == 5 && !next))
        return Reply::Problem(Status::NotFound, path.toStdString() + ": no such resource");
    const int index = number.toInt();
    if (index >= m_stage->textCount())
        return Reply::Problem(Status::NotFound, "texts[" + std::to_string(index) + "]: there is no such text block (the stage has "
                                                    + std::to_string(m_stage->textCount()) + ")");
    const QHttpServerRequest::Method wanted = next ? QHttpServerRequest::Method::Post : QHttpServerRequest::Method::Get;
    if (request.method() != wanted)
        return Reply::Problem(Status::MethodNotAllowed, path.toStdString() + ": only " + methodName(wanted).toStdString()
                                                            + " is allowed");
    if (next) {
        m_stage->nextLine(index);
        return {Status::NoContent, {}, {}, {}};
    }
    QJsonArray lines;
    for (const std::string& line : m_stage->lines(index))
        lines.append(QString::fromStdString(line));
    QJsonObject block;
    block.insert(QStringLiteral("lines"), lines);
    return Reply::Json(QJsonDocument(block));
}

// Only upgrades that passed the access check in handleRequest come here.
void ControlServer::acceptEvents()
{
    while (hasPendingWebSocketConnections()) {
        QWebSocket* client = nextPendingWebSocketConnection().release();
        client->setParent(this);
        connect(client, &QWebSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QWebSocket::disconnected, this, [this, client] {
            std::erase(m_clients, client);
            if (m_clients.empty())
                m_changes.stop();
        });
        m_clients.push_back(client);
        client->sendTextMessage(QString::fromUtf8(QJsonDocument(m_stage->scene()).toJson(QJsonDocument::Compact)));
        if (!m_changes.isActive()) {
            m_told = m_stage->fingerprint();
            m_changes.start(200);
        }
    }
}

void ControlServer::tellScene()
{
    if (m_clients.empty())
        return;
    m_told = m_stage->fingerprint();
    const QString scene = QString::fromUtf8(QJsonDocument(m_stage->scene()).toJson(QJsonDocument::Compact));
    for (QWebSocket* client : m_clients)
        client->sendTextMessage(scene);
}

void ControlServer::lookForChanges()
{
    if (m_stage->fingerprint() != m_told)
        tellScene();
}
