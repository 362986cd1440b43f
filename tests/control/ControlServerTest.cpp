/*
 * Drives a ControlServer over a real loopback socket and checks what its HTTP API and WebSocket
 * events do to a stage loaded with kScene. Each fixture test loads kScene into a HeldStage in
 * SetUp, calls start to bind the server to a port the system picks, then writes raw HTTP/1.1
 * requests with request and reads one answer with exchange, so the only headers sent are those a
 * case gives. The stage's globals (g_textList, g_logoList, g_currentLogoIndex) are read to see
 * what a request changed, and written to make changes apart from the server. HeldStage can hold
 * the preparing of a new scene, so tests can look at frames and answers while it waits. Plain TEST
 * cases check MergePatch, ControlAccess and ControlAddress on their own.
 */
#include "ControlAccess.h"
#include "ControlAddress.h"
#include "ControlLimits.h"
#include "ControlServer.h"
#include "DataFields.h"
#include "Logo.h"
#include "MergePatch.h"
#include "RecordingServices.h"
#include "SceneRegistry.h"
#include "SceneStage.h"
#include "StageContents.h"
#include "StageFrame.h"
#include "TextBlock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

namespace {

const char* const kScene = R"({
    "logos": [{"text": "ONE"}, {"text": "TWO"}],
    "currentLogo": 0,
    "texts": [{"lines": ["First line", "Second line", "Third line"], "printMethod": "single"}]
})";

// A stage whose preparing of a new scene can be held, so that what the
// frames show meanwhile can be looked at. Not held, it prepares as any.
class HeldStage : public SceneStage {
public:
    // From now on preparing waits until release (10 s at most).
    void hold()
    {
        // A fresh promise for each hold, since a promise's value can be set only once; without it,
        // a hold after a release would find its future already ready and not wait.
        m_release = {};
        // prepare waits on this shared future. Before the first hold it is empty and not valid, so
        // prepare does not wait at all.
        m_released = m_release.get_future().share();
        // Cleared so that started() tells of a prepare begun after this hold, not of one from an
        // earlier change.
        m_started = false;
    }
    // Lets a held prepare go on. It must follow a hold: it sets the value of the promise that hold
    // made, and setting a value twice throws std::future_error.
    void release() { m_release.set_value(); }
    // Tests wait on this to know that the server has accepted a change and begun preparing it.
    bool started() const { return m_started; }

protected:
    // Marks the start, waits while held, then prepares exactly as SceneStage does, so a held
    // change ends as an unheld one would, only later.
    void prepare(StageContents& contents, double pixelsUp) const override
    {
        m_started = true;
        // wait_for caps the hold at 10 s, so a test that fails before release cannot leave the
        // preparing stuck. After release the future stays ready, and later prepares pass straight
        // through until the next hold.
        if (m_released.valid())
            m_released.wait_for(std::chrono::seconds(10));
        SceneStage::prepare(contents, pixelsUp);
    }

private:
    std::promise<void> m_release;
    std::shared_future<void> m_released;
    // Atomic and mutable: the const prepare sets it, and the test polls it through started() while
    // that prepare may be waiting.
    mutable std::atomic<bool> m_started = false;
};

// One HTTP answer as exchange cuts it from the socket: status from the status line, head the bytes
// before the blank line, body exactly Content-Length bytes.
struct Response {
    int status = 0;
    QByteArray head;
    QByteArray body;

    // Finds a header by name, ignoring case. The first matching line wins, and an absent header
    // gives an empty array. Lines split on '\n' still end in '\r', which trimmed() removes.
    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n')) {
            // colon > 0 passes over the status line, which has no colon, and over a line that
            // starts with one.
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    // A body that is not a JSON object, such as a one-line refusal, gives an empty object.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// A stage loaded with kScene and a server over it; requests go over a
// real socket, with exactly the headers a test gives.
class ControlServerTest : public ::testing::Test {
protected:
    // stage::ResetScene runs before kScene is loaded, so each test starts from the same globals
    // whatever the test before left. A failed replace stops the test with the error it gave.
    void SetUp() override
    {
        stage::ResetScene();
        std::string error;
        std::vector<std::string> warnings;
        ASSERT_EQ(m_stage.replace(QJsonDocument::fromJson(kScene).object(), error, warnings), ControlStage::Replaced::Done)
            << error;
    }
    void TearDown() override
    {
        // The server is destroyed first, before the stage it holds a pointer to and before
        // ResetScene clears the scene under it.
        m_server.reset();
        stage::ResetScene();
    }

    // An empty token means none is needed (see WithoutATokenThisComputerGetsIn). The media folders
    // are set before start, so the first request already sees them.
    void start(const std::string& token = {}, const ControlLimits& limits = {}, std::vector<std::string> media = {})
    {
        m_server = std::make_unique<ControlServer>(&m_stage, limits);
        m_server->setMediaFolders(std::move(media));
        std::string reason;
        // Port 0 lets the system choose a free port; address() then gives the one bound, which
        // send and the Host header use.
        ASSERT_TRUE(m_server->start(*ControlAddress::Parse("127.0.0.1:0"), token, reason)) << reason;
        m_port = m_server->address().port;
        // The Host value that requests carry by default. The token test shows another port or
        // another name is refused with 403.
        m_host = "127.0.0.1:" + QByteArray::number(m_port);
    }

    QByteArray request(const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                       const QList<QPair<QByteArray, QByteArray>>& headers = {}, bool withHost = true) const
    {
        QByteArray request = method + " " + path + " HTTP/1.1\r\n";
        // withHost false lets a case give its own Host in headers, or send none.
        if (withHost)
            request += "Host: " + m_host + "\r\n";
        for (const auto& [name, value] : headers)
            request += name + ": " + value + "\r\n";
        return request + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    // Each call opens a fresh connection, so one case's keep-alive or refusal cannot reach the
    // next.
    Response send(const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                  const QList<QPair<QByteArray, QByteArray>>& headers = {}, bool withHost = true)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        return exchange(socket, request(method, path, body, headers, withHost), method + " " + path);
    }

    // Writes bytes as they are and reads one answer.
    static Response exchange(QTcpSocket& socket, const QByteArray& bytes, const QByteArray& what, int waitMs = 10000)
    {
        // bytes may be empty. Then exchange only reads the answer to a request written earlier on
        // the same socket, as the held-change tests do.
        socket.write(bytes);
        QByteArray received;
        Response response;
        // QTest::qWaitFor runs the event loop between checks, so events keep being handled while
        // the test waits for the answer.
        const bool complete = QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                // Nothing is taken until the blank line ends the head.
                const qsizetype end = received.indexOf("\r\n\r\n");
                if (end < 0)
                    return false;
                response.head = received.left(end);
                // Reuses Response::header on a temporary to read Content-Length. With no such
                // header the length is 0, so a head alone is a whole answer. With "Content-Length:
                // 42" and 10 bytes after the blank line, received.size() < end + 4 + 42, so it
                // keeps waiting.
                const qsizetype length = Response{0, response.head, {}}.header("Content-Length").toLongLong();
                if (received.size() < end + 4 + length)
                    return false;
                response.body = received.mid(end + 4, length);
                return true;
            },
            waitMs);
        EXPECT_TRUE(complete) << what.constData() << ": no whole response";
        // For "HTTP/1.1 204 No Content", bytes 9 to 11 are "204". A timeout before any head leaves
        // head empty and status 0, which no case expects.
        response.status = response.head.mid(9, 3).toInt();
        return response;
    }

    HeldStage m_stage;
    std::unique_ptr<ControlServer> m_server;
    quint16 m_port = 0;
    QByteArray m_host;
};

// Marks a literal as a request body; the text is passed as it is, not parsed.
QByteArray json(const char* text)
{
    return QByteArray(text);
}

TEST_F(ControlServerTest, EachEndpointDoesWhatItSays)
{
    // With no token, requests go in with the Host header alone.
    start();
    // Kept to check identity: a patch that leaves this block unchanged must keep the same object,
    // with its line position.
    const TextBlock* block = g_textList.at(0).get();

    Response scene = send("GET", "/api/scene");
    ASSERT_EQ(scene.status, 200) << scene.body.constData();
    EXPECT_EQ(scene.header("Content-Type"), "application/json");
    // GET returns exactly what m_stage.scene() gives.
    EXPECT_EQ(scene.json(), m_stage.scene()) << "the stage as Save writes it";
    EXPECT_EQ(scene.json()[QStringLiteral("texts")][0][QStringLiteral("lines")].toArray().size(), 3);

    // A take changes the logo and nothing else: the lines go on where they were.
    Response take = send("PATCH", "/api/scene", json(R"({"currentLogo": 1})"));
    ASSERT_EQ(take.status, 200) << take.body.constData();
    EXPECT_EQ(g_currentLogoIndex, 1);
    EXPECT_EQ(take.json()[QStringLiteral("currentLogo")].toInt(), 1);
    EXPECT_EQ(g_textList.at(0).get(), block) << "an unchanged block is kept, mid-line";
    EXPECT_EQ(g_logoList.size(), 2u);

    Response next = send("POST", "/api/texts/0/next");
    EXPECT_EQ(next.status, 204) << next.body.constData();
    EXPECT_EQ(g_textList[0]->lineIndex, 1);

    Response lines = send("PATCH", "/api/scene", json(R"({"texts": [{"lines": ["Anna", "Berg"], "active": false}]})"));
    ASSERT_EQ(lines.status, 200) << lines.body.constData();
    EXPECT_EQ(g_textList.at(0)->lines, (std::vector<std::string>{"Anna", "Berg"}));
    // "active": false is stored in the block as 0.
    EXPECT_EQ(g_textList[0]->active, 0);
    // In a merge patch an array replaces the array it meets. The block is rebuilt from "lines" and
    // "active" alone, so kScene's "single" gives way to PrintAllLines.
    EXPECT_EQ(g_textList[0]->printMethod, TextBlock::PrintAllLines) << "a new list replaces the old whole";

    Response read = send("GET", "/api/texts/0");
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.json()[QStringLiteral("lines")].toArray(), QJsonArray({"Anna", "Berg"}));

    // PUT takes the body as the whole scene: parts it does not name, such as texts, are gone
    // rather than kept.
    Response put = send("PUT", "/api/scene", json(R"({"logos": [{"text": "NEW", "scale": 2}], "camera": {"zoom": 5}})"));
    ASSERT_EQ(put.status, 200) << put.body.constData();
    ASSERT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(g_logoList[0]->text, "NEW");
    EXPECT_EQ(g_logoList[0]->scale, 2.0f);
    EXPECT_TRUE(g_textList.empty()) << "PUT replaces the stage, as Open does";
    // camera is not read through a global here, so it is checked with a fresh GET.
    EXPECT_EQ(send("GET", "/api/scene").json()[QStringLiteral("camera")][QStringLiteral("zoom")].toDouble(), 5.0);
}

// A logo taken out of the list leaves the others turning where they were,
// whatever place they move to.
TEST_F(ControlServerTest, LogosLeftAlonePlayOnWhenAnotherGoes)
{
    start();
    ASSERT_EQ(g_logoList.size(), 2u);
    // Pointer to the second logo, compared once the first has been dropped.
    const Logo* second = g_logoList[1].get();
    const QJsonObject scene = send("GET", "/api/scene").json();
    QJsonObject patch;
    // The patch's logos array holds only the second logo's own JSON, as GET gave it. That logo is
    // unchanged and only its place moves.
    patch[QStringLiteral("logos")] = QJsonArray{scene[QStringLiteral("logos")].toArray()[1]};
    const Response removed = send("PATCH", "/api/scene", QJsonDocument(patch).toJson(QJsonDocument::Compact));
    ASSERT_EQ(removed.status, 200) << removed.body.constData();
    ASSERT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(g_logoList[0].get(), second) << "the second logo is kept, mid-turn, now first";
}

// A merge patch: members replace members, null removes, the rest stays.
TEST(MergePatch, FollowsRfc7396)
{
    struct Case {
        const char* target;
        const char* patch;
        const char* result;
    };
    // Each case is a target, a patch and the expected result. A value replaces a value of any
    // kind, and a null removes its member. A null already in the target stays. A nested patch onto
    // a missing member builds objects, and its nulls leave them empty, as in {"a":{"bb":{}}}.
    const Case cases[] = {
        {R"({"a":"b"})", R"({"a":"c"})", R"({"a":"c"})"},
        {R"({"a":"b"})", R"({"b":"c"})", R"({"a":"b","b":"c"})"},
        {R"({"a":"b"})", R"({"a":null})", R"({})"},
        {R"({"a":"b","b":"c"})", R"({"a":null})", R"({"b":"c"})"},
        {R"({"a":["b"]})", R"({"a":"c"})", R"({"a":"c"})"},
        {R"({"a":"c"})", R"({"a":["b"]})", R"({"a":["b"]})"},
        {R"({"a":{"b":"c"}})", R"({"a":{"b":"d","c":null}})", R"({"a":{"b":"d"}})"},
        {R"({"a":[{"b":"c"}]})", R"({"a":[1]})", R"({"a":[1]})"},
        {R"({"e":null})", R"({"a":1})", R"({"e":null,"a":1})"},
        {R"({})", R"({"a":{"bb":{"ccc":null}}})", R"({"a":{"bb":{}}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " + " + c.patch);
        // Both sides are parsed to objects, so results compare by content, not by text or key
        // order.
        const QJsonValue target = QJsonDocument::fromJson(c.target).object();
        const QJsonValue patch = QJsonDocument::fromJson(c.patch).object();
        EXPECT_EQ(MergePatch(target, patch), QJsonValue(QJsonDocument::fromJson(c.result).object()));
    }
    // A patch that is not an object replaces the target whole.
    EXPECT_EQ(MergePatch(QJsonObject{{"a", 1}}, QJsonArray{1, 2}), QJsonValue(QJsonArray{1, 2}));
}

// Every refusal says what is wrong in one line and leaves the stage as it was.
TEST_F(ControlServerTest, RefusalsChangeNothing)
{
    start();
    struct Case {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        int status;
        std::string line;
    };
    // Each case gives what is sent, the status, and the start of the one-line body. The bad-JSON
    // case fixes only the start, since a byte position follows. The 413 body is maxBody + 1
    // spaces, one byte over the limit.
    const Case cases[] = {
        {"PUT", "/api/scene", "{\"logos\": [", 400, "not valid JSON at byte "},
        {"PUT", "/api/scene", "[1, 2]", 400, "expected a JSON object at the top level\n"},
        {"PUT", "/api/scene", R"({"logos": [{"scale": 9}]})", 400, "logos[0].scale: out of range (0 to 5)\n"},
        {"PATCH", "/api/scene", R"({"currentLogo": 7})", 400, "currentLogo: out of range (0 to 1)\n"},
        {"PATCH", "/api/scene", R"({"texts": [{"lines": "one"}]})", 400, "texts[0].lines: expected an array of strings\n"},
        {"PATCH", "/api/scene", R"({"texts": [{"lines": ["ok"]}, {"file": ""}]})", 400,
         "texts[1].file: expected a text file name\n"},
        {"PATCH", "/api/scene", R"({"speed": 1})", 400, "speed: unknown key\n"},
        {"PATCH", "/api/scene", "[1]", 400, "expected a JSON object at the top level\n"},
        {"POST", "/api/texts/1/next", "", 404, "texts[1]: there is no such text block (the stage has 1)\n"},
        {"POST", "/api/texts/x/next", "", 404, "/api/texts/x/next: no such resource\n"},
        {"GET", "/api/logos", "", 404, "/api/logos: no such resource\n"},
        {"DELETE", "/api/scene", "", 405, "/api/scene: DELETE is not allowed (GET, PUT or PATCH)\n"},
        {"GET", "/api/texts/0/next", "", 405, "/api/texts/0/next: only POST is allowed\n"},
        {"PUT", "/api/scene", QByteArray(ControlLimits().maxBody + 1, ' '), 413, "the body is over 1 MiB\n"},
    };
    // The fingerprint stands for the whole stage. It, the block's identity and its line must all
    // be unchanged after every refusal.
    const std::string before = m_stage.fingerprint();
    const TextBlock* block = g_textList.at(0).get();
    g_textList[0]->lineIndex = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + c.path.toStdString() + " " + c.body.left(60).toStdString());
        const Response response = send(c.method, c.path, c.body);
        EXPECT_EQ(response.status, c.status);
        // starts_with, since some lines go on with detail. Counting '\n' checks that the body is a
        // single line.
        EXPECT_TRUE(response.body.toStdString().starts_with(c.line)) << response.body.constData();
        EXPECT_EQ(response.body.count('\n'), 1) << "one line";
        EXPECT_EQ(m_stage.fingerprint(), before);
        EXPECT_EQ(g_textList.at(0).get(), block);
        EXPECT_EQ(g_textList[0]->lineIndex, 2);
    }
}

// Without a token the server is for this computer only; with one, every
// API request bears it. Other hosts' names and other pages' origins are
// refused either way.
TEST_F(ControlServerTest, TokenHostAndOriginDecideWhoGetsIn)
{
    // 64 characters, the length NewToken gives.
    const std::string token(64, 'a');
    start(token);
    const QByteArray bearer = "Bearer " + QByteArray::fromStdString(token);
    const QByteArray port = QByteArray::number(m_port);
    struct Case {
        const char* what;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool withHost;
        int status;
    };
    const Case cases[] = {
        {"no token", {}, true, 401},
        {"a wrong token", {{"Authorization", "Bearer " + QByteArray(64, 'b')}}, true, 401},
        {"a token too short", {{"Authorization", "Bearer aaaa"}}, true, 401},
        {"not a bearer", {{"Authorization", "Basic " + QByteArray(64, 'a')}}, true, 401},
        {"the token", {{"Authorization", bearer}}, true, 200},
        {"the scheme in capitals", {{"Authorization", "BEARER " + QByteArray::fromStdString(token)}}, true, 200},
        {"no Host", {{"Authorization", bearer}}, false, 403},
        {"another site's name", {{"Host", "titler.example.com:" + port}, {"Authorization", bearer}}, false, 403},
        {"another port", {{"Host", "127.0.0.1:1"}, {"Authorization", bearer}}, false, 403},
        {"localhost", {{"Host", "localhost:" + port}, {"Authorization", bearer}}, false, 200},
        {"another page", {{"Origin", "http://evil.example.com"}, {"Authorization", bearer}}, true, 403},
        {"an opaque origin", {{"Origin", "null"}, {"Authorization", bearer}}, true, 403},
        {"the panel's own page", {{"Origin", "http://127.0.0.1:" + port}, {"Authorization", bearer}}, true, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Response response = send("GET", "/api/scene", {}, c.headers, c.withHost);
        EXPECT_EQ(response.status, c.status) << response.body.constData();
        // Every 401 answer names the Bearer scheme and the velmora realm.
        if (c.status == 401) {
            EXPECT_EQ(response.header("WWW-Authenticate"), "Bearer realm=\"velmora\"");
        }
        // No refused answer may carry the scene; "logos" is a key that every scene here has.
        if (c.status != 200) {
            EXPECT_EQ(response.body.indexOf("\"logos\""), -1) << "nothing of the scene is told";
        }
    }
    // A refused change changes nothing.
    const std::string before = m_stage.fingerprint();
    // With no token, the patch is refused before it is looked at.
    EXPECT_EQ(send("PATCH", "/api/scene", R"({"currentLogo": 1})").status, 401);
    EXPECT_EQ(send("POST", "/api/texts/0/next", {}, {{"Origin", "http://evil.example.com"}, {"Authorization", bearer}}).status,
              403);
    EXPECT_EQ(m_stage.fingerprint(), before);
    // Still 0: the refused next did not move the line, and nothing else in this test has.
    EXPECT_EQ(g_textList[0]->lineIndex, 0);

    // The panel page holds no secret and is served without the token, in
    // a frame of no other page.
    const Response panel = send("GET", "/");
    // The panel at / is served without the token.
    EXPECT_EQ(panel.status, 200);
    EXPECT_TRUE(panel.header("Content-Type").startsWith("text/html"));
    // The page's own code names the events path.
    EXPECT_NE(panel.body.indexOf("/api/events"), -1);
    // frame-ancestors 'none' keeps the panel out of other pages' frames.
    EXPECT_NE(panel.header("Content-Security-Policy").indexOf("frame-ancestors 'none'"), -1);
    // Host is still checked for the page: another name gets 403.
    EXPECT_EQ(send("GET", "/", {}, {{"Host", "evil.example.com:" + port}}, false).status, 403);
}

TEST_F(ControlServerTest, WithoutATokenThisComputerGetsIn)
{
    start();
    EXPECT_EQ(send("GET", "/api/scene").status, 200);
    // needsToken is false when start was given an empty token.
    EXPECT_FALSE(m_server->needsToken());
}

TEST(ControlAccess, TokensAreLongRandomAndComparedWhole)
{
    // 64 lowercase hex characters; a second call gives a different one.
    const std::string first = ControlAccess::NewToken();
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(ControlAccess::NewToken(), first);
    EXPECT_TRUE(ControlAccess::SameSecret(QByteArray::fromStdString(first), first));
    // A prefix is not the same, nor is a longer string or an empty one: the whole of both must
    // match.
    EXPECT_FALSE(ControlAccess::SameSecret(QByteArray::fromStdString(first.substr(0, 63)), first));
    EXPECT_FALSE(ControlAccess::SameSecret(QByteArray::fromStdString(first + "0"), first));
    EXPECT_FALSE(ControlAccess::SameSecret({}, first));
    // Bearer takes what follows the scheme, with the trailing space trimmed. With nothing after
    // the scheme it gives an empty string.
    EXPECT_EQ(ControlAccess::Bearer("Bearer abc "), "abc");
    EXPECT_EQ(ControlAccess::Bearer("Bearer"), "");
}

TEST(ControlAddress, ParsesAddressAndPort)
{
    struct Case {
        const char* text;
        const char* url;
    };
    const Case cases[] = {
        {"8080", "http://127.0.0.1:8080/"},
        {"0.0.0.0:9000", "http://0.0.0.0:9000/"},
        {"localhost:80", "http://127.0.0.1:80/"},
        {"[::1]:8080", "http://[::1]:8080/"},
        {"192.168.1.20:0", "http://192.168.1.20:0/"},
        {"", nullptr},
        {"port", nullptr},
        {"65536", nullptr},
        {"-1", nullptr},
        {"host.example:80", nullptr},
        {"::1:8080", nullptr},
        {"1.2.3.4:", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ControlAddress> parsed = ControlAddress::Parse(c.text);
        // A case with a null url expects no value; any other case must parse, with the url given.
        ASSERT_EQ(parsed.has_value(), c.url != nullptr);
        if (parsed) {
            EXPECT_EQ(parsed->url(), c.url);
        }
    }
}

// The events tell the scene at once, then after every change: through
// the API, or made on the stage by anything else (a dialog, Open).
TEST_F(ControlServerTest, EventsTellTheSceneAfterEveryChange)
{
    start();
    QWebSocket client;
    QList<QJsonObject> told;
    // Each text message is parsed and kept in order, so told[i] is the i-th event.
    QObject::connect(&client, &QWebSocket::textMessageReceived,
                     [&](const QString& message) { told.append(QJsonDocument::fromJson(message.toUtf8()).object()); });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(m_port)));
    // The first message comes on connecting, with no change made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 1; }, 10000));
    EXPECT_EQ(told[0], m_stage.scene());

    EXPECT_EQ(send("PATCH", "/api/scene", R"({"currentLogo": 1})").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 2; }, 10000));
    EXPECT_EQ(told[1][QStringLiteral("currentLogo")].toInt(), 1);

    // As the text dialog would change it.
    g_textList[0]->pointSize = 33;
    // The pointSize was written to the global directly, past the server. A third message is still
    // expected within 10 s, so changes made apart from the API are reported too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 3; }, 10000));
    EXPECT_EQ(told[2][QStringLiteral("texts")][0][QStringLiteral("pointSize")].toInt(), 33);

    // Next moves within the lines; the scene itself stays, so nothing is told.
    EXPECT_EQ(send("POST", "/api/texts/0/next").status, 204);
    // 600 ms leaves time for any message to arrive. The line position is not part of the scene, so
    // none does.
    QTest::qWait(600);
    EXPECT_EQ(told.size(), 3);
    client.close();
}

// A refused upgrade is answered as any refused request, before it
// becomes a WebSocket; one let in is told the scene.
TEST_F(ControlServerTest, EventsAreRefusedToOtherPagesAndWithoutTheToken)
{
    const std::string token(64, 'c');
    start(token);
    const QByteArray port = QByteArray::number(m_port);
    // A WebSocket can bear the token in its query, as access_token.
    const QByteArray withToken = "/api/events?access_token=" + QByteArray::fromStdString(token);
    // The headers of a WebSocket upgrade, with a fixed key and version 13.
    const QList<QPair<QByteArray, QByteArray>> upgrade = {
        {"Upgrade", "websocket"}, {"Connection", "Upgrade"}, {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
        {"Sec-WebSocket-Version", "13"}};
    struct Case {
        const char* what;
        QByteArray path;
        QByteArray origin;
        int status;
    };
    // Each refused upgrade must be answered with a plain HTTP status, without the scene.
    const Case cases[] = {
        {"no token", "/api/events", {}, 401},
        {"a wrong token", "/api/events?access_token=" + QByteArray(64, 'd'), {}, 401},
        {"another page", withToken, "http://evil.example.com", 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<QPair<QByteArray, QByteArray>> headers = upgrade;
        if (!c.origin.isEmpty())
            headers.append({"Origin", c.origin});
        const Response response = send("GET", c.path, {}, headers);
        EXPECT_EQ(response.status, c.status) << response.body.constData();
        EXPECT_EQ(response.body.indexOf("\"logos\""), -1);
    }

    // With no Origin, and with the server's own origin, a client bearing the token is let in and
    // gets its first message.
    for (const QByteArray& origin : {QByteArray(), "http://127.0.0.1:" + port}) {
        SCOPED_TRACE(origin.constData());
        QWebSocket client;
        int messages = 0;
        QObject::connect(&client, &QWebSocket::textMessageReceived, [&] { ++messages; });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port) + QString::fromLatin1(withToken)));
        if (!origin.isEmpty())
            request.setRawHeader("Origin", origin);
        client.open(request);
        EXPECT_TRUE(QTest::qWaitFor([&] { return messages == 1; }, 10000));
        client.close();
    }
}


// A folder of media for the server to allow, with a text file, a link
// out of it and a pipe.
class MediaFolder {
public:
    MediaFolder()
    {
        // The folder as built: credits.txt, a plain text file; face.ttf, whose content is not a
        // font, so only its name counts; out.txt, a link to a file outside; in.txt, a link to
        // credits.txt inside; and pipe.txt, a named pipe.
        const std::filesystem::path root = path();
        std::ofstream(root / "credits.txt") << "Anna Berg\nCamera\n";
        std::ofstream(root / "face.ttf") << "not really a font";
        std::filesystem::create_symlink("/etc/hostname", root / "out.txt");
        std::filesystem::create_symlink(root / "credits.txt", root / "in.txt");
        ::mkfifo((root / "pipe.txt").c_str(), 0600);
    }
    std::filesystem::path path() const { return m_dir.path().toStdString(); }
    // Joins without resolving, so a name such as "../../etc/hostname" is passed on as it is.
    std::string file(const char* name) const { return (path() / name).string(); }

private:
    // Removed with its contents when the MediaFolder goes.
    QTemporaryDir m_dir;
};

QByteArray patchOf(const QJsonObject& patch)
{
    // Compact JSON, the form the server gets as a body.
    return QJsonDocument(patch).toJson(QJsonDocument::Compact);
}

QByteArray textFilePatch(const std::string& file)
{
    // {"texts":[{"file":FILE}]}: one block read from a file.
    return patchOf({{"texts", QJsonArray{QJsonObject{{"file", QString::fromStdString(file)}}}}});
}

// Every door refuses before it reads: files outside the media folders,
// bodies too large, requests without the token or from another page, and
// changes made on a scene read before another change. Each refusal names
// what is wrong and leaves the stage as it was.
TEST_F(ControlServerTest, RefusalsBeforeAnythingIsReadOrOpened)
{
    const MediaFolder media;
    const std::string token(32, 't');
    start(token, {}, {media.path().string()});
    const QByteArray bearer = "Bearer " + QByteArray::fromStdString(token);
    // The tag of kScene, read with the token.
    const QByteArray staleTag = send("GET", "/api/scene", {}, {{"Authorization", bearer}}).header("ETag");
    ASSERT_FALSE(staleTag.isEmpty());
    // The scene moves on under the stale tag, and comes back to no other.
    ASSERT_EQ(send("PATCH", "/api/scene", R"({"camera": {"zoom": 3}})", {{"Authorization", bearer}}).status, 200);

    const QByteArray host = "Host: " + m_host + "\r\n";
    const QByteArray authorization = "Authorization: " + bearer + "\r\n";
    // The unread cases join head with huge: a Content-Length of 314572800, that is 300 × 1048576
    // bytes or 300 MiB, with no body after it. An answer can then only come from the headers.
    const QByteArray head = "PUT /api/scene HTTP/1.1\r\n" + host;
    // Only the headers are sent: the answer must come without the body.
    const QByteArray huge = "Content-Length: 314572800\r\n\r\n";
    // A chunked body of 20 chunks of 0x10000 bytes: 20 × 65536 = 1310720 bytes, 1.25 MiB. It is
    // over the limit though no Content-Length says so, and is refused as it comes.
    QByteArray chunked = "PATCH /api/scene HTTP/1.1\r\n" + host + authorization + "Transfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 20; ++i)
        chunked += "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
    chunked += "0\r\n\r\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        int status;
        // The expected line is only a prefix where the rest depends on the path as the server
        // resolves it, on the token's detail, or on the current tag.
        std::string line;
        // Refused from the headers: the connection goes, its body unread.
        bool unread = false;
    };
    // A PATCH with the token and, when one is given, an If-Match of that tag.
    const auto patch = [&](const QByteArray& body, const QByteArray& ifMatch = {}) {
        QList<QPair<QByteArray, QByteArray>> headers = {{"Authorization", bearer}};
        if (!ifMatch.isEmpty())
            headers.emplaceBack("If-Match", ifMatch);
        return request("PATCH", "/api/scene", body, headers);
    };
    // Each file is refused before it is opened: outside the folders, out through a link or "..",
    // under /dev or /proc, or not a plain file. The same holds for data, data.file and fontFile.
    const Case cases[] = {
        {"a file outside", patch(textFilePatch("/etc/hostname")), 403,
         "texts[0].file: /etc/hostname is outside the media folders\n"},
        {"a link out", patch(textFilePatch(media.file("out.txt"))), 403, "texts[0].file: " + media.file("out.txt")
                                                                             + " is outside the media folders\n"},
        {"a way out through ..", patch(textFilePatch(media.file("../../etc/hostname"))), 403, "texts[0].file: "},
        {"a device", patch(patchOf({{"background", "/dev/zero"}})), 403,
         "background: /dev/zero is a system file (under /dev)\n"},
        {"the process's environment", patch(textFilePatch("/proc/self/environ")), 403,
         "texts[0].file: /proc/self/environ is a system file (under /proc)\n"},
        {"a pipe in the folder", patch(textFilePatch(media.file("pipe.txt"))), 403,
         "texts[0].file: " + media.file("pipe.txt") + " is not a plain file (a device, pipe or socket)\n"},
        {"a data sheet outside", patch(patchOf({{"data", "/etc/passwd"}})), 403,
         "data: /etc/passwd is outside the media folders\n"},
        {"a data sheet outside, with its row", patch(patchOf({{"data", QJsonObject{{"file", "/etc/passwd"}, {"row", 1}}}})),
         403, "data.file: /etc/passwd is outside the media folders\n"},
        {"a font outside", patch(patchOf({{"logos", QJsonArray{QJsonObject{{"fontFile", "/etc/ssl/private/key.ttf"}}}}})),
         403, "logos[0].fontFile: /etc/ssl/private/key.ttf is outside the media folders\n"},
        {"too long by its length", head + authorization + huge, 413, "the body is over 1 MiB\n", true},
        {"too long as it comes", chunked, 413, "the body is over 1 MiB\n", true},
        {"no token", head + huge, 401, "a bearer token is needed (Authorization: Bearer TOKEN)\n", true},
        {"a short token", head + "Authorization: Bearer ttt\r\n" + huge, 401, "a bearer token is needed", true},
        {"another page", head + authorization + "Origin: http://evil.example.com\r\n" + huge, 403,
         "requests from other web pages are refused\n", true},
        {"a stale revision", patch(R"({"currentLogo": 1})", staleTag), 412,
         "If-Match: the scene has changed since; it is now \""},
    };
    const std::string before = m_stage.fingerprint();
    const TextBlock* block = g_textList.at(0).get();
    g_textList[0]->lineIndex = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        const Response response = exchange(socket, c.bytes, c.what);
        EXPECT_EQ(response.status, c.status) << response.body.constData();
        EXPECT_TRUE(response.body.toStdString().starts_with(c.line)) << response.body.constData();
        EXPECT_EQ(response.body.count('\n'), 1) << "one line";
        // A request refused from its headers leaves its body unread, so the connection cannot
        // carry another request; its answer says Connection: close.
        if (c.unread) {
            EXPECT_EQ(response.header("Connection"), "close") << "a request refused unread takes its connection along";
        }
        EXPECT_EQ(m_stage.fingerprint(), before);
        EXPECT_EQ(g_textList.at(0).get(), block);
        EXPECT_EQ(g_textList[0]->lineIndex, 2);
    }
}

// Files inside the media folders may be named, links that stay inside
// too; the panel's lists show what there is to pick.
TEST_F(ControlServerTest, MediaFoldersAreListedAndTheirFilesTaken)
{
    const MediaFolder media;
    start({}, {}, {media.path().string()});
    // The listing gives the folders, the text files and the fonts found in them.
    const Response listed = send("GET", "/api/media");
    ASSERT_EQ(listed.status, 200) << listed.body.constData();
    const QJsonObject found = listed.json();
    EXPECT_EQ(found[QStringLiteral("folders")].toArray(), QJsonArray{QString::fromStdString(media.path().string())});
    // credits.txt and in.txt, a link that stays inside, are listed; out.txt and pipe.txt are not.
    EXPECT_EQ(found[QStringLiteral("texts")].toArray(),
              (QJsonArray{QString::fromStdString(media.file("credits.txt")), QString::fromStdString(media.file("in.txt"))}))
        << "neither the link out nor the pipe";
    EXPECT_EQ(found[QStringLiteral("fonts")].toArray(), QJsonArray{QString::fromStdString(media.file("face.ttf"))});

    // Both names are accepted and give credits.txt's two lines, the link read through.
    for (const char* name : {"credits.txt", "in.txt"}) {
        SCOPED_TRACE(name);
        const Response taken = send("PATCH", "/api/scene", textFilePatch(media.file(name)));
        ASSERT_EQ(taken.status, 200) << taken.body.constData();
        EXPECT_EQ(g_textList.at(0)->lines, (std::vector<std::string>{"Anna Berg", "Camera"}));
    }
    // A file the scene names already stays nameable, wherever it is.
    const Response again = send("PATCH", "/api/scene", R"({"currentLogo": 1})");
    // After the loop the scene names in.txt, and a later patch that keeps it in the scene is
    // accepted.
    EXPECT_EQ(again.status, 200) << again.body.constData();
}

// A scene that would take the frame loop more than a frame's time is
// refused whole, naming the limit; the scene on air stays.
TEST_F(ControlServerTest, ScenesOverTheLimitsAreRefused)
{
    const MediaFolder media;
    // A single line one character over the per-frame limit.
    std::ofstream(media.path() / "long.txt") << std::string(SceneStage::kMostCharactersPerFrame + 1, 'x') << "\n";
    start({}, {}, {media.path().string()});
    QJsonArray logos;
    // <= makes one more than allowed; the expected message shows 33 against 32.
    for (std::size_t i = 0; i <= SceneStage::kMostLogos; ++i)
        logos.append(QJsonObject{{"text", "L"}});
    QJsonArray blocks;
    for (std::size_t i = 0; i <= SceneStage::kMostTexts; ++i)
        blocks.append(QJsonObject{{"lines", QJsonArray{"a"}}});
    // Two lines of half the limit plus one. With the 8000 the messages name, that is 4001 each and
    // 8002 in all.
    const QString line(static_cast<qsizetype>(SceneStage::kMostCharactersPerFrame / 2 + 1), QLatin1Char('y'));
    struct Case {
        const char* what;
        QJsonObject patch;
        std::string line;
    };
    // Each case expects 422 and this exact line.
    const Case cases[] = {
        {"too many logos", {{"logos", logos}}, "logos: 33 logos, more than the 32 allowed\n"},
        {"too much logo text", {{"logos", QJsonArray{QJsonObject{{"text", QString(401, QLatin1Char('W'))}}}}},
         "logos: 401 characters of logo text, more than the 400 allowed\n"},
        {"too many blocks", {{"texts", blocks}}, "texts: 33 text blocks, more than the 32 allowed\n"},
        {"all lines too long", {{"texts", QJsonArray{QJsonObject{{"lines", QJsonArray{line, line}}}}}},
         "texts: 8002 characters laid out in a frame, more than the 8000 allowed\n"},
        {"a file too long",
         {{"texts", QJsonArray{QJsonObject{{"file", QString::fromStdString(media.file("long.txt"))},
                                           {"printMethod", "single"}}}}},
         "texts: 8001 characters laid out in a frame, more than the 8000 allowed\n"},
    };
    const std::string before = m_stage.fingerprint();
    const TextBlock* block = g_textList.at(0).get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Response response = send("PATCH", "/api/scene", patchOf(c.patch));
        EXPECT_EQ(response.status, 422);
        EXPECT_EQ(response.body.toStdString(), c.line);
        EXPECT_EQ(m_stage.fingerprint(), before);
        // The block on air is the same object after every refusal.
        EXPECT_EQ(g_textList.at(0).get(), block);
    }
    // Blocks that are off lay nothing out.
    const Response off = send("PATCH", "/api/scene",
                              patchOf({{"texts", QJsonArray{QJsonObject{{"lines", QJsonArray{line, line}}, {"active", false}}}}}));
    // Inactive blocks count for nothing, so the same two lines pass.
    EXPECT_EQ(off.status, 200) << off.body.constData();
}

// Lit pixels of a frame composed now, in the stage's lower left, where
// the blocks of the heavy scene below stand and the first scene has none.
int litInLowerLeft()
{
    // The default view before composing, so a view left by another test cannot move the counted
    // area.
    stage::SetView(stage::View{});
    stage::FrameOptions options;
    // Guides off, so only the scene lights pixels.
    options.guides = false;
    std::vector<std::uint8_t> pixels;
    EXPECT_TRUE(stage::Compose(StageCamera(), options, pixels));
    int lit = 0;
    // pixels holds RGBA values row by row, width pixels to a row, so (y × width + x) × 4 + 1 is
    // green. Counted: pixels in x 40 to 399 and y 440 to 519 whose green is over 64.
    const int width = stage::View{}.width;
    for (int y = 440; y < 520; ++y) {
        for (int x = 40; x < 400; ++x)
            lit += pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 1] > 64 ? 1 : 0;
    }
    return lit;
}

// A scene that takes a while to lay out is laid out beside the frames:
// they go on showing the scene before, requests to read go on being
// answered, and the change is answered once the new scene is on.
TEST_F(ControlServerTest, ASceneIsLaidOutWhileTheOneBeforeStaysOnAir)
{
    start();
    // As many blocks as allowed, each with its own font and size, all
    // lines at once in the lower left.
    QJsonArray blocks;
    // Lines so long that all the blocks together stay just under the frame's limit. With 8000 and
    // 32, that is 8000 / 32 − 1 = 249 characters each, 7968 in all.
    const QString line(static_cast<qsizetype>(SceneStage::kMostCharactersPerFrame / SceneStage::kMostTexts - 1),
                       QLatin1Char('W'));
    for (std::size_t i = 0; i < SceneStage::kMostTexts; ++i)
        blocks.append(QJsonObject{{"lines", QJsonArray{line}}, {"location", "BL"}, {"pointSize", 12 + static_cast<int>(i)}});
    const QByteArray heavy = QJsonDocument(QJsonObject{{"texts", blocks}}).toJson(QJsonDocument::Compact);
    // The first scene shows nothing in the counted area, so a lit pixel there can only come from
    // the heavy scene.
    ASSERT_EQ(litInLowerLeft(), 0);
    // Kept to show that reads go on answering with the scene on air.
    const QByteArray before = send("GET", "/api/scene").header("ETag");

    // Held before the PATCH is sent, so its prepare will wait.
    m_stage.hold();
    QTcpSocket changer;
    changer.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    changer.write(request("PATCH", "/api/scene", heavy));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_stage.started(); }, 10000)) << "the change is accepted";
    QTcpSocket next;
    next.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    // Block 31 exists only in the heavy scene, and kScene has one block, so this succeeds only if
    // it waits for the change before it.
    next.write(request("POST", "/api/texts/31/next"));
    for (int frame = 0; frame < 10; ++frame) {
        // Bumps g_sentenceTicks once for each frame composed.
        g_sentenceTicks += 1;
        EXPECT_EQ(litInLowerLeft(), 0) << "frame " << frame << " shows the scene before";
        QTest::qWait(10);
    }
    EXPECT_EQ(g_textList.size(), 1u);
    const Response reading = send("GET", "/api/scene");
    EXPECT_EQ(reading.header("ETag"), before) << "reads are answered at once, with the scene on air";
    EXPECT_TRUE(changer.readAll().isEmpty()) << "the change is answered when it is on";
    EXPECT_TRUE(next.readAll().isEmpty()) << "a later change waits its turn";

    m_stage.release();
    // With empty bytes, exchange only reads the PATCH answer that the release lets out.
    const Response changed = exchange(changer, {}, "PATCH");
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_NE(changed.header("ETag"), before);
    EXPECT_EQ(g_textList.size(), SceneStage::kMostTexts);
    EXPECT_GT(litInLowerLeft(), 1000) << "the new scene is on";
    const Response moved = exchange(next, {}, "POST next");
    // The queued POST is answered 204, made on the new scene.
    EXPECT_EQ(moved.status, 204) << moved.body.constData() << ": made on the new scene, which has a block 31";
}

// A dialog's change while a scene from the network is prepared is not
// undone by it: the scene is given up, and the client told.
TEST_F(ControlServerTest, ASceneOvertakenWhileItIsPreparedIsGivenUp)
{
    start();
    m_stage.hold();
    QTcpSocket changer;
    changer.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    changer.write(request("PATCH", "/api/scene", R"({"logos": [{"text": "NETWORK"}]})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_stage.started(); }, 10000));
    // A change made directly on the stage while the network scene is held in prepare.
    g_logoList.at(0)->text = "DIALOG";
    m_stage.release();
    const Response given = exchange(changer, {}, "PATCH");
    // The network scene is given up with 409. Nothing is replaced: two logos remain, and the first
    // is still DIALOG.
    EXPECT_EQ(given.status, 409);
    EXPECT_EQ(given.body.toStdString(),
              "the scene on the stage changed while this one was being laid out; nothing was replaced\n");
    ASSERT_EQ(g_logoList.size(), 2u);
    EXPECT_EQ(g_logoList[0]->text, "DIALOG");
}

// The scene's data sheet on air: its rows listed with the one shown, and
// a row shown by its number, as a change like any other.
TEST_F(ControlServerTest, TheSheetsRowsAreListedAndShownByNumber)
{
    const MediaFolder media;
    // A header row and two rows. The second row holds a quoted comma and a quoted line break,
    // which must come back inside their cells.
    std::ofstream(media.path() / "guests.csv") << "name,role,note\nAnna Berg,Camera,\n\"Lee, Jo\",Sound,\"two\nlines\"\n";
    start({}, {}, {media.path().string()});
    const QString sheet = QString::fromStdString(media.file("guests.csv"));

    const Response none = send("GET", "/api/data");
    ASSERT_EQ(none.status, 200) << none.body.constData();
    // With no sheet, file is null and rows is empty.
    EXPECT_TRUE(none.json()[QStringLiteral("file")].isNull());
    EXPECT_EQ(none.json()[QStringLiteral("rows")].toArray(), QJsonArray());
    EXPECT_EQ(send("POST", "/api/data/rows/1/show").body, "data: the scene has no data sheet\n");

    // The logo and the line name columns in braces. Row 1 is shown, so the line becomes "Camera".
    const Response put = send("PUT", "/api/scene", patchOf({{"logos", QJsonArray{QJsonObject{{"text", "{name}"}}}},
                                                            {"texts", QJsonArray{QJsonObject{{"lines", QJsonArray{"{role}"}}}}},
                                                            {"data", QJsonObject{{"file", sheet}, {"row", 1}}}}));
    ASSERT_EQ(put.status, 200) << put.body.constData();
    const Response listed = send("GET", "/api/data");
    ASSERT_EQ(listed.status, 200) << listed.body.constData();
    EXPECT_EQ(listed.json(), (QJsonObject{{"file", sheet},
                                          {"columns", QJsonArray{"name", "role", "note"}},
                                          {"rows", QJsonArray{QJsonArray{"Anna Berg", "Camera", ""},
                                                              QJsonArray{"Lee, Jo", "Sound", "two\nlines"}}},
                                          {"shown", 1}}));
    EXPECT_EQ(g_textList.at(0)->lines, std::vector<std::string>{"Camera"});

    const QByteArray before = send("GET", "/api/scene").header("ETag");
    // Rows count from 1. An If-Match of the current tag passes.
    const Response shown = send("POST", "/api/data/rows/2/show", {}, {{"If-Match", before}});
    ASSERT_EQ(shown.status, 200) << shown.body.constData();
    EXPECT_NE(shown.header("ETag"), before) << "a revision of its own";
    EXPECT_EQ(shown.json()[QStringLiteral("data")][QStringLiteral("row")].toInt(), 2);
    EXPECT_EQ(g_textList.at(0)->lines, std::vector<std::string>{"Sound"});
    // FillFromShownRow fills "{name}" from the row now shown.
    EXPECT_EQ(FillFromShownRow(g_logoList.at(0)->text), "Lee, Jo");
    EXPECT_EQ(send("GET", "/api/data").json()[QStringLiteral("shown")].toInt(), 2);

    struct Case {
        const char* what;
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
        QByteArray line;
    };
    // 0, 3 and "two" are not rows. before is stale after the show above, so that case gets 412.
    // Wrong methods get 405, naming the method allowed.
    const Case cases[] = {
        {"row 0", "POST", "/api/data/rows/0/show", {}, 404, "data.row: there is no row 0 (the sheet has 2, from 1)\n"},
        {"past the last", "POST", "/api/data/rows/3/show", {}, 404, "data.row: there is no row 3 (the sheet has 2, from 1)\n"},
        {"not a number", "POST", "/api/data/rows/two/show", {}, 404, "data.row: there is no row two (the sheet has 2, from 1)\n"},
        {"stale revision", "POST", "/api/data/rows/1/show", {{"If-Match", before}}, 412, {}},
        {"showing by GET", "GET", "/api/data/rows/1/show", {}, 405, "/api/data/rows/1/show: only POST is allowed\n"},
        {"changing the list", "POST", "/api/data", {}, 405, "/api/data: only GET is allowed\n"},
        {"no such path", "GET", "/api/data/rows", {}, 404, "/api/data/rows: no such resource\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Response refused = send(c.method, c.path, {}, c.headers);
        EXPECT_EQ(refused.status, c.status);
        if (!c.line.isEmpty()) {
            EXPECT_EQ(refused.body, c.line);
        }
        // None of these refusals changes the line shown.
        EXPECT_EQ(g_textList.at(0)->lines, std::vector<std::string>{"Sound"});
    }

    // A sheet broken on disk since: the list names the file and why.
    std::ofstream(media.path() / "guests.csv") << "name,role\n\"Anna,Camera\n";
    // The file has been rewritten with a quote that never closes.
    const Response broken = send("GET", "/api/data");
    EXPECT_EQ(broken.status, 422);
    EXPECT_TRUE(broken.body.startsWith("data: " + sheet.toUtf8() + ": ")) << broken.body.constData();
    EXPECT_EQ(g_textList.at(0)->lines, std::vector<std::string>{"Sound"}) << "the row shown stays";
}

// An upgrade that passes the door but is no WebSocket handshake: the
// connection is closed and the server keeps nothing of it, while a real
// events client is still taken.
TEST_F(ControlServerTest, AFailedWebSocketHandshakeLeavesNothingBehind)
{
    start();
    // Counts the server's QTcpSocket children; it must drop to 0 once a failed handshake is
    // closed.
    const auto sockets = [&] { return m_server->findChildren<QTcpSocket*>().size(); };
    // Upgrade headers that get past the door but make no complete handshake.
    const QList<QPair<QByteArray, QByteArray>> upgrade = {{"Connection", "Upgrade"}, {"Upgrade", "websocket"}};
    const struct {
        const char* what;
        QList<QPair<QByteArray, QByteArray>> headers;
    } cases[] = {
        {"no key", upgrade},
        {"a version it does not speak", upgrade + QList<QPair<QByteArray, QByteArray>>{{"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}, {"Sec-WebSocket-Version", "99"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        socket.write(request("GET", "/api/events", {}, c.headers));
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 20000))
            << "the server closes it";
        EXPECT_TRUE(QTest::qWaitFor([&] { return sockets() == 0; }, 20000)) << "and frees it";
        // Neither case counts as an events client.
        EXPECT_EQ(m_server->eventClients(), 0);
    }

    QWebSocket events;
    events.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(m_port)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->eventClients() == 1; }, 20000));
    events.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_server->eventClients() == 0; }, 20000));
}

// GET gives the scene's revision; a change made on it goes through once,
// and the same revision is refused after that.
TEST_F(ControlServerTest, ChangesCarryTheRevisionTheyWereMadeOn)
{
    start();
    const QByteArray first = send("GET", "/api/scene").header("ETag");
    // The ETag is a quoted string.
    ASSERT_TRUE(first.startsWith('"') && first.endsWith('"')) << first.constData();
    const Response taken = send("PATCH", "/api/scene", R"({"currentLogo": 1})", {{"If-Match", first}});
    ASSERT_EQ(taken.status, 200) << taken.body.constData();
    const QByteArray second = taken.header("ETag");
    EXPECT_NE(second, first);
    EXPECT_EQ(send("GET", "/api/scene").header("ETag"), second);

    // A PUT on the first tag after it has moved gets 412 and the current tag back, and nothing is
    // replaced.
    const Response stale = send("PUT", "/api/scene", R"({"logos": [{"text": "GONE"}]})", {{"If-Match", first}});
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(stale.header("ETag"), second) << "the revision to read again";
    EXPECT_EQ(g_logoList.size(), 2u);
    // If-Match may list several tags, and one match is enough; "*" matches any.
    EXPECT_EQ(send("PATCH", "/api/scene", R"({"currentLogo": 0})", {{"If-Match", "\"x\", " + second}}).status, 200);
    EXPECT_EQ(send("PATCH", "/api/scene", R"({"currentLogo": 1})", {{"If-Match", "*"}}).status, 200);
    EXPECT_EQ(g_currentLogoIndex, 1);
}

// HTTP/1.0 and Connection: close end with the answer; HTTP/1.1 keeps the
// connection for the next request, sent even before the first answer.
TEST_F(ControlServerTest, ConnectionsEndWhenTheClientSays)
{
    start();
    // Bytes without Content-Length; the Host line and the blank line are added when they are sent.
    for (const QByteArray& bytes : {QByteArray("GET /api/scene HTTP/1.0\r\n"), QByteArray("GET /api/scene HTTP/1.1\r\nConnection: close\r\n")}) {
        SCOPED_TRACE(bytes.constData());
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        const Response response = exchange(socket, bytes + "Host: " + m_host + "\r\n\r\n", bytes);
        EXPECT_EQ(response.status, 200);
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000));
    }
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    // Two requests written at once, so the second is sent before the first is answered.
    socket.write(request("GET", "/api/texts/0") + request("POST", "/api/texts/0/next"));
    QByteArray received;
    // Waits until the second answer has come; the first answer must come before it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (received += socket.readAll()).contains("HTTP/1.1 204"); }, 10000));
    EXPECT_TRUE(received.startsWith("HTTP/1.1 200")) << received.constData();
    EXPECT_EQ(g_textList[0]->lineIndex, 1);
    // Still connected: HTTP/1.1 keeps the connection.
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
}

// Silent connections go: the oldest when there are too many, all after
// the idle time; one that never finishes its headers is told so. A
// client coming after the flood is answered.
TEST_F(ControlServerTest, AFloodOfIdleConnectionsLocksNoOneOut)
{
    // Small limits so the test runs fast: 32 connections, 500 ms of idle time, 500 ms to finish
    // the headers.
    ControlLimits limits;
    limits.maxConnections = 32;
    limits.idleMs = 500;
    limits.headersMs = 500;
    start({}, limits);
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    // 200 connections that never send a byte.
    for (int i = 0; i < 200; ++i) {
        flood.push_back(std::make_unique<QTcpSocket>());
        flood.back()->connectToHost(QStringLiteral("127.0.0.1"), m_port);
    }
    QTcpSocket halfway;
    halfway.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    // Headers with no blank line at the end, so they are never finished.
    halfway.write("GET /api/scene HTTP/1.1\r\nHost: " + m_host + "\r\n");
    const auto open = [&] {
        return std::count_if(flood.begin(), flood.end(),
                             [](const auto& socket) { return socket->state() != QAbstractSocket::UnconnectedState; });
    };
    // The oldest are closed until at most 32 remain open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return open() <= limits.maxConnections; }, 10000)) << open() << " still open";

    // A new client is still answered after the flood.
    const Response answered = send("GET", "/api/scene");
    EXPECT_EQ(answered.status, 200);

    EXPECT_TRUE(QTest::qWaitFor([&] { return open() == 0; }, 10000)) << "idle connections close after the idle time";
    QByteArray told;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (told += halfway.readAll()).contains("\r\n\r\n"); }, 10000));
    // 408 to the connection that did not finish its headers.
    EXPECT_TRUE(told.startsWith("HTTP/1.1 408")) << told.constData();
}

// An events client that stops reading is dropped once what waits for it
// passes the backlog; the others go on being told.
TEST_F(ControlServerTest, AnEventsClientThatStopsReadingIsDropped)
{
    ControlLimits limits;
    // 256 << 10 = 262144 bytes, or 256 KiB.
    limits.eventsBacklog = 256 << 10;
    start({}, limits);
    // A client of the system's own, whose socket takes little and is
    // never read.
    const int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(stalled, 0);
    // A 4 KiB receive buffer, set before connecting, so this socket holds little of what the
    // server sends and the rest waits on the server's side.
    const int small = 4096;
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Loopback, on the server's port.
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(m_port);
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    const QByteArray handshake = "GET /api/events HTTP/1.1\r\nHost: " + m_host
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
          "Sec-WebSocket-Version: 13\r\n\r\n";
    // The handshake is written, and its answer is never read.
    ASSERT_EQ(::write(stalled, handshake.constData(), static_cast<std::size_t>(handshake.size())), handshake.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->eventClients() == 1; }, 10000));

    QWebSocket reader;
    int told = 0;
    QObject::connect(&reader, &QWebSocket::textMessageReceived, [&] { ++told; });
    reader.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(m_port)));
    // A second client that does read; told counts its messages, 1 on connecting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told == 1; }, 10000));

    // Large scenes, each a change, until the stalled client is dropped.
    QJsonArray blocks;
    // Each block holds 4000 characters but is inactive, so the frame limit does not refuse it.
    // With 32 blocks, each scene message carries about 128000 characters of text.
    for (std::size_t i = 0; i < SceneStage::kMostTexts; ++i)
        blocks.append(QJsonObject{{"lines", QJsonArray{QString(4000, QLatin1Char('z'))}}, {"active", false}});
    int changes = 0;
    // Up to 100 changes, stopping as soon as the stalled client is dropped. The zoom differs each
    // time, so every patch really changes the scene and is sent.
    for (; changes < 100 && m_server->eventClients() > 1; ++changes) {
        const Response changed = send("PATCH", "/api/scene", patchOf({{"texts", blocks}, {"camera", QJsonObject{{"zoom", changes}}}}));
        ASSERT_EQ(changed.status, 200) << changed.body.constData();
    }
    EXPECT_EQ(m_server->eventClients(), 1) << "after " << changes << " changes";
    // The reading client got its first message plus one for each change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return told == changes + 1; }, 10000)) << "the reading client heard every change";
    EXPECT_EQ(send("GET", "/api/scene").status, 200);
    ::close(stalled);
    reader.close();
}

// Wrong tokens from one address are answered ever later, by a timer: the
// frames go on meanwhile. A short token is refused at start.
TEST_F(ControlServerTest, WrongTokensAreSlowedWithoutStoppingTheFrames)
{
    ControlLimits limits;
    limits.freeFailures = 2;
    limits.failurePauseMs = 300;
    const std::string token(20, 'k');
    {
        // A server given a 15-character token is refused at start; 16 is the least.
        ControlServer server(&m_stage);
        std::string reason;
        EXPECT_FALSE(server.start(*ControlAddress::Parse("127.0.0.1:0"), std::string(15, 'k'), reason));
        EXPECT_EQ(reason, "the token is shorter than 16 characters");
    }
    start(token, limits);
    int frames = 0;
    QTimer frameTimer;
    QObject::connect(&frameTimer, &QTimer::timeout, [&] { ++frames; });
    // A 40 ms timer standing for the frames. It ticks only while the event loop runs.
    frameTimer.start(40);
    QElapsedTimer clock;
    clock.start();
    const QList<QPair<QByteArray, QByteArray>> wrong = {{"Authorization", "Bearer " + QByteArray(20, 'x')}};
    // freeFailures is 2, so these two wrong tokens are answered at once.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(send("GET", "/api/scene", {}, wrong).status, 401);
    EXPECT_LT(clock.elapsed(), 600) << "the first few are answered at once";
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QList<QByteArray> answers;
    // Three more wrong tokens, sent together, all past the free ones.
    for (int i = 0; i < 3; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QStringLiteral("127.0.0.1"), m_port);
        sockets.back()->write(request("GET", "/api/scene", {}, wrong));
    }
    const qint64 sent = clock.elapsed();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            int done = 0;
            for (const auto& socket : sockets)
                done += socket->peek(12).startsWith("HTTP/1.1 401") ? 1 : 0;
            return done == 3;
        },
        10000));
    // 300 ms of pause for each answer makes at least 900 ms for three.
    EXPECT_GE(clock.elapsed() - sent, 3 * 300) << "one answer per pause";
    // At least half the timer ticks expected over the wait must have come, so the pauses did not
    // block the loop. Over 1000 ms, 25 ticks are expected and at least 12 are needed.
    EXPECT_GE(frames, static_cast<int>((clock.elapsed() - sent) / 40) / 2) << "the frames went on";
    // The right token is still let in after the failures.
    EXPECT_EQ(send("GET", "/api/scene", {}, {{"Authorization", "Bearer " + QByteArray::fromStdString(token)}}).status, 200);
}

// The token a WebSocket bears in its address is never told back or logged.
TEST_F(ControlServerTest, TheTokenInAnAddressIsNeverWrittenAnywhere)
{
    const std::string token(40, 's');
    // Static because the handler must be a plain function pointer: the lambda captures nothing and
    // reaches the list this way.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { logged.append(message); });
    start(token);
    // The token on a path that does not exist gets 401.
    const Response missing = send("GET", "/api/eventz?access_token=" + QByteArray::fromStdString(token));
    EXPECT_EQ(missing.status, 401);
    const Response refused = send("GET", "/api/events?access_token=" + QByteArray(40, 'w'), {},
                                  {{"Upgrade", "websocket"}, {"Connection", "Upgrade"}});
    EXPECT_EQ(refused.status, 401);
    QWebSocket client;
    int told = 0;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&] { ++told; });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events?access_token=%2").arg(m_port).arg(QString::fromStdString(token))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return told == 1; }, 10000));
    client.close();
    // The old handler is put back before any check, so later messages are handled as before.
    qInstallMessageHandler(before);
    // The answer to the missing path does not repeat the token.
    EXPECT_EQ(missing.body.indexOf(QByteArray::fromStdString(token)), -1);
    // No message logged while the server ran holds the token.
    for (const QString& message : logged)
        EXPECT_FALSE(message.contains(QString::fromStdString(token))) << message.toStdString();
}

}
