#include "ControlAccess.h"
#include "ControlAddress.h"
#include "ControlServer.h"
#include "Logo.h"
#include "MergePatch.h"
#include "RecordingServices.h"
#include "SceneRegistry.h"
#include "SceneStage.h"
#include "StageFrame.h"
#include "TextBlock.h"

#include <gtest/gtest.h>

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

struct Response {
    int status = 0;
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// A stage loaded with kScene and a server over it; requests go over a
// real socket, with exactly the headers a test gives.
class ControlServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage::ResetScene();
        std::string error;
        std::vector<std::string> warnings;
        ASSERT_TRUE(m_stage.replace(QJsonDocument::fromJson(kScene).object(), error, warnings)) << error;
    }
    void TearDown() override
    {
        m_server.reset();
        stage::ResetScene();
    }

    void start(const std::string& token = {})
    {
        m_server = std::make_unique<ControlServer>(&m_stage);
        std::string reason;
        ASSERT_TRUE(m_server->start(*ControlAddress::Parse("127.0.0.1:0"), token, reason)) << reason;
        m_port = m_server->address().port;
        m_host = "127.0.0.1:" + QByteArray::number(m_port);
    }

    Response send(const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                  const QList<QPair<QByteArray, QByteArray>>& headers = {}, bool withHost = true)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        QByteArray request = method + " " + path + " HTTP/1.1\r\n";
        if (withHost)
            request += "Host: " + m_host + "\r\n";
        for (const auto& [name, value] : headers)
            request += name + ": " + value + "\r\n";
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        socket.write(request);
        QByteArray received;
        Response response;
        const bool complete = QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                const qsizetype end = received.indexOf("\r\n\r\n");
                if (end < 0)
                    return false;
                response.head = received.left(end);
                const qsizetype length = Response{0, response.head, {}}.header("Content-Length").toLongLong();
                if (received.size() < end + 4 + length)
                    return false;
                response.body = received.mid(end + 4, length);
                return true;
            },
            10000);
        EXPECT_TRUE(complete) << method.constData() << " " << path.constData() << ": no whole response";
        response.status = response.head.mid(9, 3).toInt();
        return response;
    }

    SceneStage m_stage;
    std::unique_ptr<ControlServer> m_server;
    quint16 m_port = 0;
    QByteArray m_host;
};

QByteArray json(const char* text)
{
    return QByteArray(text);
}

TEST_F(ControlServerTest, EachEndpointDoesWhatItSays)
{
    start();
    const TextBlock* block = g_textList.at(0).get();

    Response scene = send("GET", "/api/scene");
    ASSERT_EQ(scene.status, 200) << scene.body.constData();
    EXPECT_EQ(scene.header("Content-Type"), "application/json");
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
    EXPECT_EQ(g_textList[0]->active, 0);
    EXPECT_EQ(g_textList[0]->printMethod, TextBlock::PrintAllLines) << "a new list replaces the old whole";

    Response read = send("GET", "/api/texts/0");
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.json()[QStringLiteral("lines")].toArray(), QJsonArray({"Anna", "Berg"}));

    Response put = send("PUT", "/api/scene", json(R"({"logos": [{"text": "NEW", "scale": 2}], "camera": {"zoom": 5}})"));
    ASSERT_EQ(put.status, 200) << put.body.constData();
    ASSERT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(g_logoList[0]->text, "NEW");
    EXPECT_EQ(g_logoList[0]->scale, 2.0f);
    EXPECT_TRUE(g_textList.empty()) << "PUT replaces the stage, as Open does";
    EXPECT_EQ(send("GET", "/api/scene").json()[QStringLiteral("camera")][QStringLiteral("zoom")].toDouble(), 5.0);
}

// A logo taken out of the list leaves the others turning where they were,
// whatever place they move to.
TEST_F(ControlServerTest, LogosLeftAlonePlayOnWhenAnotherGoes)
{
    start();
    ASSERT_EQ(g_logoList.size(), 2u);
    const Logo* second = g_logoList[1].get();
    const QJsonObject scene = send("GET", "/api/scene").json();
    QJsonObject patch;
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
        const QJsonValue target = QJsonDocument::fromJson(c.target).object();
        const QJsonValue patch = QJsonDocument::fromJson(c.patch).object();
        EXPECT_EQ(MergePatch(target, patch), QJsonValue(QJsonDocument::fromJson(c.result).object()));
    }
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
        {"DELETE", "/api/scene", "", 405, "/api/scene: this method is not allowed (GET, PUT or PATCH)\n"},
        {"GET", "/api/texts/0/next", "", 405, "/api/texts/0/next: only POST is allowed\n"},
        {"PUT", "/api/scene", QByteArray(ControlServer::kMaxBody + 1, ' '), 413, "the body is over 1 MiB\n"},
    };
    const std::string before = m_stage.fingerprint();
    const TextBlock* block = g_textList.at(0).get();
    g_textList[0]->lineIndex = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + c.path.toStdString() + " " + c.body.left(60).toStdString());
        const Response response = send(c.method, c.path, c.body);
        EXPECT_EQ(response.status, c.status);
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
        if (c.status == 401) {
            EXPECT_EQ(response.header("WWW-Authenticate"), "Bearer realm=\"velmora\"");
        }
        if (c.status != 200) {
            EXPECT_EQ(response.body.indexOf("\"logos\""), -1) << "nothing of the scene is told";
        }
    }
    // A refused change changes nothing.
    const std::string before = m_stage.fingerprint();
    EXPECT_EQ(send("PATCH", "/api/scene", R"({"currentLogo": 1})").status, 401);
    EXPECT_EQ(send("POST", "/api/texts/0/next", {}, {{"Origin", "http://evil.example.com"}, {"Authorization", bearer}}).status,
              403);
    EXPECT_EQ(m_stage.fingerprint(), before);
    EXPECT_EQ(g_textList[0]->lineIndex, 0);

    // The panel page holds no secret and is served without the token, in
    // a frame of no other page.
    const Response panel = send("GET", "/");
    EXPECT_EQ(panel.status, 200);
    EXPECT_TRUE(panel.header("Content-Type").startsWith("text/html"));
    EXPECT_NE(panel.body.indexOf("/api/events"), -1);
    EXPECT_NE(panel.header("Content-Security-Policy").indexOf("frame-ancestors 'none'"), -1);
    EXPECT_EQ(send("GET", "/", {}, {{"Host", "evil.example.com:" + port}}, false).status, 403);
}

TEST_F(ControlServerTest, WithoutATokenThisComputerGetsIn)
{
    start();
    EXPECT_EQ(send("GET", "/api/scene").status, 200);
    EXPECT_FALSE(m_server->needsToken());
}

TEST(ControlAccess, TokensAreLongRandomAndComparedWhole)
{
    const std::string first = ControlAccess::NewToken();
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(ControlAccess::NewToken(), first);
    EXPECT_TRUE(ControlAccess::SameSecret(QByteArray::fromStdString(first), first));
    EXPECT_FALSE(ControlAccess::SameSecret(QByteArray::fromStdString(first.substr(0, 63)), first));
    EXPECT_FALSE(ControlAccess::SameSecret(QByteArray::fromStdString(first + "0"), first));
    EXPECT_FALSE(ControlAccess::SameSecret({}, first));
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
    QObject::connect(&client, &QWebSocket::textMessageReceived,
                     [&](const QString& message) { told.append(QJsonDocument::fromJson(message.toUtf8()).object()); });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(m_port)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 1; }, 10000));
    EXPECT_EQ(told[0], m_stage.scene());

    EXPECT_EQ(send("PATCH", "/api/scene", R"({"currentLogo": 1})").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 2; }, 10000));
    EXPECT_EQ(told[1][QStringLiteral("currentLogo")].toInt(), 1);

    // As the text dialog would change it.
    g_textList[0]->pointSize = 33;
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 3; }, 10000));
    EXPECT_EQ(told[2][QStringLiteral("texts")][0][QStringLiteral("pointSize")].toInt(), 33);

    // Next moves within the lines; the scene itself stays, so nothing is told.
    EXPECT_EQ(send("POST", "/api/texts/0/next").status, 204);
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
    const QByteArray withToken = "/api/events?access_token=" + QByteArray::fromStdString(token);
    const QList<QPair<QByteArray, QByteArray>> upgrade = {
        {"Upgrade", "websocket"}, {"Connection", "Upgrade"}, {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
        {"Sec-WebSocket-Version", "13"}};
    struct Case {
        const char* what;
        QByteArray path;
        QByteArray origin;
        int status;
    };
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

}
