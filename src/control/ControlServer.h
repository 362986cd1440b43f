#pragma once

#include "ControlAccess.h"
#include "ControlAddress.h"
#include "ControlLimits.h"
#include "HttpMessage.h"
#include "MediaFolders.h"
#include "SheetCache.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocketServer>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ControlStage;
class HttpConnection;
class QTcpServer;
class QWebSocket;

// The remote control: an HTTP API over the stage in the scene file's
// JSON, a WebSocket telling the scene after every change, and the
// control panel page. It runs in the thread that draws the frames, on
// sockets that never block: each request's work is done at once, between
// two frames, so a change shows on the next frame and the frames never
// wait on the network. Who may ask and how much is decided from a
// request's headers, before its body is read.
class ControlServer : public QObject {
    Q_OBJECT
public:
    // Borrows the stage, which outlives the server.
    explicit ControlServer(ControlStage* stage, const ControlLimits& limits = {}, QObject* parent = nullptr);
    ~ControlServer() override;

    // Folders beyond the scene's own whose files requests may name.
    void setMediaFolders(std::vector<std::string> folders) { m_media = MediaFolders(std::move(folders)); }
    // Listens at where; token (empty: none) is then needed by every API
    // request. False, with the reason, when it cannot listen or the token
    // is too short.
    bool start(const ControlAddress& where, const std::string& token, std::string& reason);
    // Where it listens, with the port the system chose for port 0.
    const ControlAddress& address() const { return m_address; }
    bool needsToken() const { return m_access && m_access->needsToken(); }
    // The folders requests may name files in, the scene's own first.
    std::vector<std::string> mediaFolders() const;
    // Clients listening to the events now.
    int eventClients() const { return static_cast<int>(m_clients.size()); }

    // Tells every events client the scene as it stands now.
    void tellScene();

private:
    void acceptConnections();
    void screen(HttpConnection* connection, const HttpRequest& request);
    void respond(HttpConnection* connection, const HttpRequest& request);
    ControlAccess::Verdict verdict(const HttpRequest& request) const;
    int failurePause(const QHostAddress& peer);
    // Empty when the answer comes later, from a scene being prepared.
    std::optional<HttpReply> answer(HttpConnection* connection, const HttpRequest& request);
    std::optional<HttpReply> sceneRequest(HttpConnection* connection, const HttpRequest& request);
    HttpReply textRequest(const HttpRequest& request, const QStringList& parts);
    HttpReply mediaRequest(const HttpRequest& request);
    std::optional<HttpReply> dataRequest(HttpConnection* connection, const HttpRequest& request, const QStringList& parts);
    // The change a PUT or PATCH asks for, unless If-Match names a revision
    // the scene has moved on from.
    std::optional<HttpReply> change(HttpConnection* connection, const HttpRequest& request, const QJsonValue& scene);
    std::optional<HttpReply> replaceScene(HttpConnection* connection, const QJsonValue& scene);
    void sceneOnAir(HttpConnection* connection, bool onAir, const std::vector<std::string>& warnings);
    HttpReply sceneReply(const std::vector<std::string>& warnings = {});
    void send(HttpConnection* connection, HttpReply reply);
    std::optional<HttpReply> outsideMedia(const QJsonObject& scene) const;
    QByteArray etag() const;
    void acceptEvents();
    void send(QWebSocket* client, const QString& scene);
    void lookForChanges();

    ControlStage* m_stage;
    ControlLimits m_limits;
    MediaFolders m_media;
    SheetCache m_sheets;
    ControlAddress m_address;
    std::optional<ControlAccess> m_access;
    std::unique_ptr<QTcpServer> m_listener;
    std::vector<HttpConnection*> m_connections;
    QWebSocketServer m_events;
    std::vector<QWebSocket*> m_clients;
    // Requests that would change the stage, waiting while a scene is
    // prepared, in the order they came; each connection has one at most.
    std::deque<std::pair<QPointer<HttpConnection>, HttpRequest>> m_waiting;
    // Dialogs and Open change the stage in place, so the events look for
    // changes a few times a second while anyone listens.
    QTimer m_changes;
    std::string m_told;
    // Wrong tokens by client address.
    struct Failures {
        int count = 0;
        qint64 last = 0;
        qint64 next = 0;
    };
    std::map<QString, Failures> m_failures;
    QElapsedTimer m_clock;
};
