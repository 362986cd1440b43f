#pragma once

#include "ControlAccess.h"
#include "ControlAddress.h"

#include <QAbstractHttpServer>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ControlStage;
class QWebSocket;

// The remote control: an HTTP API over the stage in the scene file's
// JSON, a WebSocket telling the scene after every change, and the
// control panel page. It runs in the thread that draws the frames and
// does each request's work at once, between two frames, so a change
// shows on the next frame and the frames never wait on the network.
class ControlServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    // Bodies above this are refused unread into the stage.
    static constexpr qsizetype kMaxBody = 1 << 20;

    // Borrows the stage, which outlives the server.
    explicit ControlServer(ControlStage* stage, QObject* parent = nullptr);
    ~ControlServer() override;

    // Listens at where; token (empty: none) is then needed by every API
    // request. False, with the system's reason, when it cannot listen.
    bool start(const ControlAddress& where, const std::string& token, std::string& reason);
    // Where it listens, with the port the system chose for port 0.
    const ControlAddress& address() const { return m_address; }
    bool needsToken() const { return m_access && m_access->needsToken(); }

    // Tells every events client the scene as it stands now.
    void tellScene();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Reply;
    ControlAccess::Verdict verdict(const QHttpServerRequest& request) const;
    Reply answer(const QHttpServerRequest& request);
    Reply sceneRequest(const QHttpServerRequest& request);
    Reply textRequest(const QHttpServerRequest& request, const QStringList& parts);
    Reply replaceScene(const QJsonValue& scene);
    void acceptEvents();
    void lookForChanges();

    ControlStage* m_stage;
    ControlAddress m_address;
    std::optional<ControlAccess> m_access;
    std::vector<QWebSocket*> m_clients;
    // Dialogs and Open change the stage in place, so the events look for
    // changes a few times a second while anyone listens.
    QTimer m_changes;
    std::string m_told;
};
