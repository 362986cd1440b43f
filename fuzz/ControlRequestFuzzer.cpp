#include "ControlAddress.h"
#include "ControlLimits.h"
#include "ControlServer.h"
#include "FuzzSupport.h"
#include "SceneStage.h"
#include "StageFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTcpSocket>

#include <sys/socket.h>

#include <cstdlib>
#include <limits>
#include <memory>

// The remote control: one input is the raw bytes a client sends (request
// line, headers, body; several requests, a WebSocket upgrade, anything),
// taken by a real server over a bare stage through a loopback socket. Its
// first line is also read as --control's [ADDRESS:]PORT. The server's port
// is chosen when it starts, so "@PORT@" in an input stands for it: a seed
// can name the server's own host and get past the host check.
namespace {

const char* const kScene = R"({"logos": [{"text": "ONE"}, {"text": "TWO"}],
    "texts": [{"lines": ["First", "Second"], "printMethod": "single"}]})";

struct Harness {
    int argc = 1;
    char name[16] = "control_request";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    SceneStage stage;
    // Wrong tokens are answered at once, or every input after the first
    // few would wait.
    ControlServer server{&stage, quickRefusals()};

    static ControlLimits quickRefusals()
    {
        ControlLimits limits;
        limits.freeFailures = std::numeric_limits<int>::max();
        return limits;
    }

    void resetStage()
    {
        stage::ResetScene();
        std::string error;
        std::vector<std::string> warnings;
        if (stage.replace(QJsonDocument::fromJson(kScene).object(), error, warnings) != ControlStage::Replaced::Done)
            std::abort();
    }
};

Harness* harness = nullptr;

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Quiet();
    harness = new Harness;
    harness->resetStage();
    std::string reason;
    // The token makes every request go through the bearer check.
    if (!harness->server.start(*ControlAddress::Parse("127.0.0.1:0"), "fuzz-token-of-the-remote-control", reason))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ControlAddress::Parse(bytes.left(bytes.indexOf('\n')).toStdString());
    bytes.replace("@PORT@", QByteArray::number(harness->server.address().port));

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), harness->server.address().port);
    if (!socket.waitForConnected(5000))
        std::abort();
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
    }
    // A whole request is answered within moments; then, or when nothing
    // comes, the end of the input is the end of the client's side, and the
    // server closes: a request cut short never waits for more.
    QElapsedTimer waited;
    waited.start();
    while (socket.bytesAvailable() == 0 && waited.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ::shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR);
    waited.restart();
    while (socket.state() != QAbstractSocket::UnconnectedState && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        socket.readAll();
    }
    socket.abort();
    QCoreApplication::processEvents();
    harness->resetStage();
    return 0;
}
