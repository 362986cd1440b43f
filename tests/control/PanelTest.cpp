/*
 * End-to-end tests of the browser control panel and the remote control server. Each test writes a
 * scene as JSON into a temporary folder, opens it in the app, and starts the server on a free
 * local port. It then either drives headless Chromium to the panel and clicks its elements, or
 * sends raw HTTP requests while one of the app's modal dialogs is open. Browser speaks the
 * DevTools protocol over a WebSocket and pairs each reply with its command by id, while request
 * and httpGet write HTTP/1.1 by hand over plain sockets. Results are read back from the scene
 * globals (g_textList, g_logoList, g_currentLogoIndex) and from the rendered framebuffer.
 */
#include "CMainFrame.h"
#include "CVelmoraApp.h"
#include "CVelmoraView.h"
#include "ControlServer.h"
#include "Logo.h"
#include "LogoDialog.h"
#include "Pixels.h"
#include "RecordingServices.h"
#include "SceneRegistry.h"
#include "TextBlock.h"
#include "TextDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <fstream>
#include <functional>

namespace {

// Headless Chromium driven over its DevTools protocol: the panel is
// loaded, and its buttons are pressed with the mouse where they lie.
class Browser {
public:
    // Each step must succeed in turn: launch Chromium, read its DevTools port, find a page target,
    // open a WebSocket to it. On the first failure it returns false and leaves a reason in
    // problem; the destructor still stops the process.
    bool start(std::string& problem)
    {
        m_process.setProgram(QStringLiteral("chromium"));
        // Port 0 lets Chromium choose a free debugging port, which is why the port has to be read
        // back from the profile. The profile lives in a temporary directory, so each Browser
        // starts from an empty one.
        m_process.setArguments({QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                QStringLiteral("--no-default-browser-check"), QStringLiteral("--disable-extensions"),
                                QStringLiteral("--user-data-dir=") + m_profile.path(),
                                QStringLiteral("--remote-debugging-port=0"), QStringLiteral("--remote-allow-origins=*"),
                                QStringLiteral("--window-size=1000,900"), QStringLiteral("about:blank")});
        // Its complaints about the missing desktop bus are no concern here.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(30000)) {
            problem = "chromium does not start: " + m_process.errorString().toStdString();
            return false;
        }
        // Chromium writes the port it chose into its profile.
        QFile active(m_profile.filePath(QStringLiteral("DevToolsActivePort")));
        // The file can exist before the port is written into it, so the wait also requires a
        // nonzero size.
        if (!QTest::qWaitFor([&] { return active.exists() && active.size() > 0; }, 60000)) {
            problem = "chromium opened no DevTools port";
            return false;
        }
        active.open(QIODevice::ReadOnly);
        // Only the first line is read. If that line is not a number, toUInt gives 0 and the
        // /json/list polling below never succeeds.
        const quint16 port = static_cast<quint16>(active.readLine().trimmed().toUInt());
        QString page;
        // /json/list is polled until a target of type page appears. If several pages are listed,
        // the last one wins, because the loop keeps overwriting page.
        const bool listed = QTest::qWaitFor(
            [&] {
                const QJsonArray targets = QJsonDocument::fromJson(httpGet(port, "/json/list")).array();
                for (const QJsonValue& target : targets) {
                    if (target[QStringLiteral("type")].toString() == QStringLiteral("page"))
                        page = target[QStringLiteral("webSocketDebuggerUrl")].toString();
                }
                return !page.isEmpty();
            },
            30000);
        if (!listed) {
            problem = "chromium shows no page";
            return false;
        }
        // Connected before the socket opens, so no reply can arrive unobserved. Messages without
        // an id are protocol events and are dropped; replies are kept until command takes them.
        QObject::connect(&m_devtools, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.contains(QStringLiteral("id")))
                m_results.insert(message[QStringLiteral("id")].toInt(), message);
        });
        m_devtools.open(QUrl(page));
        if (!QTest::qWaitFor([&] { return m_devtools.state() == QAbstractSocket::ConnectedState; }, 30000)) {
            problem = "the DevTools connection does not open";
            return false;
        }
        return true;
    }

    ~Browser()
    {
        m_devtools.close();
        // Asks the process to end, and kills it only if it is still running after 10 s; the second
        // wait reaps the killed process.
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Ids count up from 1, so each reply matches exactly one call. Events keep being processed
    // while it waits. After 30 s without a reply it returns an empty object, and callers then find
    // missing fields rather than an error. take removes the reply, so m_results holds only replies
    // nobody has collected.
    QJsonObject command(const QString& method, const QJsonObject& params = {})
    {
        const int id = ++m_lastId;
        QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
        m_devtools.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        if (!QTest::qWaitFor([&] { return m_results.contains(id); }, 30000))
            return {};
        return m_results.take(id);
    }

    // The value of a script run in the page.
    QJsonValue evaluate(const QString& script)
    {
        // returnByValue sends arrays and objects back as JSON, and awaitPromise yields a promise's
        // resolved value. The reply nests the value as result.result.value; a thrown script or a
        // timed-out command leaves it undefined, which reads as false or null below.
        const QJsonObject reply = command(QStringLiteral("Runtime.evaluate"),
                                          {{"expression", script}, {"returnByValue", true}, {"awaitPromise", true}});
        return reply[QStringLiteral("result")][QStringLiteral("result")][QStringLiteral("value")];
    }

    // Re-runs the condition script until it is true. Each single evaluation may itself wait up to
    // 30 s, so the total can exceed ms.
    bool waitFor(const QString& condition, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return evaluate(condition).toBool(); }, ms);
    }

    // A left click in the middle of the element with id, as a person makes it.
    bool click(const QString& id)
    {
        // The element is first scrolled to the middle of the viewport, so its centre falls inside
        // the 1000x900 window the mouse events address. If no element has that id, the script
        // returns null and click reports false.
        const QJsonValue box = evaluate(QStringLiteral(
            "(() => { const e = document.getElementById('%1'); if (!e) return null; e.scrollIntoView({block: 'center'});"
            " const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()").arg(id));
        if (!box.isArray())
            return false;
        const double x = box[0].toDouble();
        const double y = box[1].toDouble();
        // Move, press, then release, at the same point. The move carries button none because no
        // button is held yet. The replies are not checked, so true only means the element was
        // found.
        for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
            QJsonObject event{{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}};
            if (QString::fromLatin1(type) == QStringLiteral("mouseMoved"))
                event.insert(QStringLiteral("button"), QStringLiteral("none"));
            command(QStringLiteral("Input.dispatchMouseEvent"), event);
        }
        return true;
    }

    // Types text into the element with id in place of what it holds.
    void type(const QString& id, const QString& text)
    {
        // Clicking focuses the field, and select() marks its whole content, so insertText replaces
        // it. For example, a field holding "One" ends up holding only "From the panel". A \n in
        // text becomes a line break in a textarea.
        click(id);
        evaluate(QStringLiteral("document.getElementById('%1').select()").arg(id));
        command(QStringLiteral("Input.insertText"), {{"text", text}});
    }

private:
    // The body of a GET, read to its Content-Length.
    static QByteArray httpGet(quint16 port, const QByteArray& path)
    {
        // The request does not ask the server to close the connection, so the end of the body is
        // found from Content-Length rather than from the socket closing.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
        QByteArray received;
        QByteArray body;
        const bool complete = QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                // The blank line "\r\n\r\n" ends the headers; until it has arrived, keep reading.
                const qsizetype end = received.indexOf("\r\n\r\n");
                if (end < 0)
                    return false;
                const QByteArray head = received.left(end).toLower();
                const qsizetype at = head.indexOf("content-length:");
                // The headers are lowercased so the key matches in any case, and 15 is the length
                // of "content-length:". For a head containing "content-length: 42\r\n", mid takes
                // " 42" and trimmed() gives 42. A reply without the header counts as having an
                // empty body.
                const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                // With the headers ending at index 100 and a length of 42, the body is complete
                // once 100 + 4 + 42 = 146 bytes have arrived.
                if (received.size() < end + 4 + length)
                    return false;
                body = received.mid(end + 4, length);
                return true;
            },
            30000);
        // On timeout the empty result parses to an empty array, so the polling in start simply
        // tries again.
        return complete ? body : QByteArray();
    }

    // Declared first, so it is destroyed last, after the process and socket members. The
    // destructor body has already waited for Chromium to exit by then.
    QTemporaryDir m_profile;
    QProcess m_process;
    QWebSocket m_devtools;
    // Replies keyed by command id that command has not yet taken.
    QMap<int, QJsonObject> m_results;
    int m_lastId = 0;
};

// White pixels on the stage: the text's, as the logos are coloured.
int whitePixels(const Image& image)
{
    // A pixel counts when its first three channels all exceed 200. Channel order does not matter
    // because all three use the same threshold.
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.at(x, y);
            count += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    }
    return count;
}

// One request to the server at port, answered in full; its status.
int request(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& body)
{
    // Connection: close makes the server close the socket when it has answered, so the loop below
    // takes the closed state as the end of the reply.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    socket.write(method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                 + "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray received;
    const bool answered = QTest::qWaitFor(
        [&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        20000);
    // In "HTTP/1.1 200 OK", bytes 9 to 11 are "200", which gives 200. A timeout gives 0, which no
    // test expects.
    return answered ? received.mid(9, 3).toInt() : 0;
}

// Runs act on the dialog a command opens, once it is open.
void withDialog(QAction* command, const std::function<void(QDialog&)>& act)
{
    // The timer is armed before trigger, so it can fire while the command runs its dialog. Until a
    // modal widget is active, it re-arms every 10 ms. act must close the dialog itself; the tests
    // do so by clicking OK.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            act(*dialog);
        else
            timer.start(10);
    });
    timer.start(0);
    command->trigger();
}

class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window must be exposed and the view's GL ready before any test renders or grabs the
        // framebuffer.
        ASSERT_TRUE(m_app.InitInstance());
        m_frame = m_app.mainFrame();
        m_services = std::make_unique<RecordingServices>();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
        ASSERT_NE(m_frame->view(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_frame->view()->glReady(); }, 10000));
    }
    void TearDown() override
    {
        // The services are released before the scene registry is reset, in that order.
        m_services.reset();
        ResetSceneRegistry();
    }

    void open(const std::string& scene)
    {
        // Every call reuses panel.json in the test's folder, so files named relative to the scene,
        // like guests.csv, sit beside it. The temporary ofstream is flushed and closed at the end
        // of its statement, before OpenDocumentFile reads the file.
        const std::string path = m_dir.filePath(QStringLiteral("panel.json")).toStdString();
        std::ofstream(path) << scene;
        m_frame->OpenDocumentFile(QString::fromStdString(path));
    }

    QTemporaryDir m_dir;
    CVelmoraApp m_app;
    CMainFrame* m_frame = nullptr;
    std::unique_ptr<RecordingServices> m_services;
};

// The operator's round: take the second logo, cut to the next line, stop
// the block, write new lines and start it again, all by clicking in the
// panel; the stage follows each click, and the panel follows the stage.
TEST_F(Panel, ClickingThroughThePanelDrivesTheStage)
{
    // Two logos with the first on air, and one block whose lines are a single "I" and sixteen Ws.
    // The two lines differ enough in width that their white pixel counts show which one is on the
    // stage.
    open(R"({"logos": [{"text": "ONE"}, {"text": "TWO"}], "currentLogo": 0,
             "texts": [{"lines": ["I", "WWWWWWWWWWWWWWWW"], "printMethod": "single", "location": "BL",
                        "fadeIn": false, "fadeOut": false, "sentenceTime": 500}]})");
    ASSERT_EQ(g_textList.size(), 1u);
    std::string reason;
    // Port 0 makes the server pick a free port; the panel's URL is read back from the address the
    // server reports.
    ASSERT_TRUE(m_frame->StartRemoteControl(*ControlAddress::Parse("127.0.0.1:0"), "", {}, reason)) << reason;
    const QString url = QString::fromStdString(m_frame->remoteControl()->address().url());

    Browser browser;
    std::string problem;
    ASSERT_TRUE(browser.start(problem)) << problem;
    browser.command(QStringLiteral("Page.navigate"), {{"url", url}});
    // '\\n' in the C++ literal reaches the script as \n, so the textarea must hold both lines on
    // separate lines. The state 'live' shows the panel has connected.
    ASSERT_TRUE(browser.waitFor(QStringLiteral("document.getElementById('state')?.textContent === 'live' && "
                                               "document.getElementById('lines-0')?.value === 'I\\nWWWWWWWWWWWWWWWW'")))
        << "the panel shows the stage's blocks and lines";
    EXPECT_EQ(browser.evaluate(QStringLiteral("document.getElementById('take-0').textContent")).toString(),
              QStringLiteral("On air"));

    // Taking the second logo must change the stage's index and then relabel that take button in
    // the panel.
    ASSERT_TRUE(browser.click(QStringLiteral("take-1")));
    EXPECT_TRUE(QTest::qWaitFor([] { return g_currentLogoIndex == 1; }, 10000));
    EXPECT_TRUE(browser.waitFor(QStringLiteral("document.getElementById('take-1').textContent === 'On air'")));

    // Next: the wide second line replaces the narrow first on the stage.
    g_textList[0]->lineIndex = 0;
    g_sentenceTicks = 0;
    const int narrow = whitePixels(ShownImage(m_frame->view()->grabFramebuffer()));
    ASSERT_TRUE(browser.click(QStringLiteral("next-0")));
    ASSERT_TRUE(QTest::qWaitFor([] { return g_textList[0]->lineIndex == 1; }, 10000));
    const int wide = whitePixels(ShownImage(m_frame->view()->grabFramebuffer()));
    EXPECT_GT(narrow, 0) << "the first line is on the stage";
    // Sixteen Ws against one I: the wide line must light more than four times as many white
    // pixels.
    EXPECT_GT(wide, 4 * narrow) << "the second line is on the stage";

    // The block's button stops it, and the panel then offers Start.
    ASSERT_TRUE(browser.click(QStringLiteral("active-0")));
    EXPECT_TRUE(QTest::qWaitFor([] { return g_textList[0]->active == 0; }, 10000));
    EXPECT_TRUE(browser.waitFor(QStringLiteral("document.getElementById('active-0').textContent === 'Start'")));

    // Only the lines are saved: the block stays stopped (active 0) until active-0 is clicked
    // again, which starts it.
    browser.type(QStringLiteral("lines-0"), QStringLiteral("Anna Berg\nCamera"));
    ASSERT_TRUE(browser.click(QStringLiteral("save-lines-0")));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return g_textList[0]->lines == std::vector<std::string>{"Anna Berg", "Camera"}; }, 10000));
    EXPECT_EQ(g_textList[0]->active, 0) << "the block's other settings stay";
    ASSERT_TRUE(browser.click(QStringLiteral("active-0")));
    EXPECT_TRUE(QTest::qWaitFor([] { return g_textList[0]->active == 1; }, 10000));

    // A change made in the window reaches the panel: the logo dialog's
    // selector takes the first logo.
    QTimer answer;
    // This timer fires inside the dialog's modal loop. It clicks the first logo's selector and
    // then rejects the dialog; even so, the stage's current logo must become 0.
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->findChild<QRadioButton*>(QString::number(LogoDialog::kLogoSelectorIds[0]))->click();
            dialog->reject();
        }
    });
    answer.start(0);
    m_frame->action("ID_LOGO_EDIT")->trigger();
    // trigger has returned by now, so the dialog has closed. The panel must then mark take-0 and
    // show no error in its problem element.
    EXPECT_EQ(g_currentLogoIndex, 0);
    EXPECT_TRUE(browser.waitFor(QStringLiteral("document.getElementById('take-0').textContent === 'On air'")));
    EXPECT_EQ(browser.evaluate(QStringLiteral("document.getElementById('problem').textContent")).toString(), QString());
}

// View > Remote Control... starts it where asked and shows the address.
TEST_F(Panel, TheDialogStartsTheRemoteControlAndShowsWhere)
{
    // The timer fires once without retrying, so the dialog must already be active when it fires.
    // opened records that it was, so a missed dialog fails the test instead of passing silently.
    bool opened = false;
    QTimer timer;
    timer.setSingleShot(true);
    QString shown;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = true;
        // Port 0 again: the label read before rejecting must contain the URL with the port
        // actually chosen. No token was given, so none is needed.
        dialog->findChild<QLineEdit*>(QStringLiteral("address"))->setText(QStringLiteral("127.0.0.1:0"));
        dialog->findChild<QPushButton*>(QStringLiteral("start"))->click();
        shown = dialog->findChild<QLabel*>(QStringLiteral("state"))->text();
        dialog->reject();
    });
    timer.start(0);
    m_frame->action("ID_VIEW_REMOTE_CONTROL")->trigger();
    EXPECT_TRUE(opened);
    ASSERT_NE(m_frame->remoteControl(), nullptr);
    const QString url = QString::fromStdString(m_frame->remoteControl()->address().url());
    EXPECT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:"))) << url.toStdString();
    EXPECT_NE(m_frame->remoteControl()->address().port, 0);
    EXPECT_TRUE(shown.contains(url)) << shown.toStdString();
    EXPECT_FALSE(m_frame->remoteControl()->needsToken());
}


// A second operator's change is not lost to the panel's Save: the panel
// says the block changed elsewhere and lets the operator reload it or
// overwrite it. A change elsewhere to anything else is no conflict.
TEST_F(Panel, ALineEditedElsewhereIsOverwrittenOnlyWhenAsked)
{
    // One block holding "One", and two logos so that the third round can switch the take.
    open(R"({"logos": [{"text": "ONE"}, {"text": "TWO"}], "texts": [{"lines": ["One"], "printMethod": "single"}]})");
    std::string reason;
    ASSERT_TRUE(m_frame->StartRemoteControl(*ControlAddress::Parse("127.0.0.1:0"), "", {}, reason)) << reason;
    const quint16 port = m_frame->remoteControl()->address().port;
    Browser browser;
    std::string problem;
    ASSERT_TRUE(browser.start(problem)) << problem;
    browser.command(QStringLiteral("Page.navigate"),
                    {{"url", QString::fromStdString(m_frame->remoteControl()->address().url())}});
    ASSERT_TRUE(browser.waitFor(QStringLiteral("document.getElementById('state')?.textContent === 'live' && "
                                               "document.getElementById('lines-0')?.value === 'One'")));
    // Script that is true while the block's conflict notice is visible.
    const QString conflictShown = QStringLiteral("!document.getElementById('conflict-0').hidden");
    const auto stageLines = [] { return g_textList.at(0)->lines; };

    // First round: the operator's unsaved edit meets a client's PATCH of the same block. Save must
    // hold back, keep the operator's text, and apply it only after overwrite-0 is clicked.
    browser.type(QStringLiteral("lines-0"), QStringLiteral("From the panel"));
    ASSERT_EQ(request(port, "PATCH", "/api/scene", R"({"texts": [{"lines": ["From a client"], "printMethod": "single"}]})"), 200);
    ASSERT_TRUE(browser.click(QStringLiteral("save-lines-0")));
    ASSERT_TRUE(browser.waitFor(conflictShown)) << "the panel says the block changed elsewhere";
    EXPECT_EQ(stageLines(), std::vector<std::string>{"From a client"}) << "nothing was overwritten unasked";
    EXPECT_EQ(browser.evaluate(QStringLiteral("document.getElementById('lines-0').value")).toString(),
              QStringLiteral("From the panel")) << "the operator's edit is still there";
    ASSERT_TRUE(browser.click(QStringLiteral("overwrite-0")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return stageLines() == std::vector<std::string>{"From the panel"}; }, 20000));
    EXPECT_TRUE(browser.waitFor(QStringLiteral("document.getElementById('conflict-0').hidden")));

    // Second round: the same race, resolved with reload-0, which brings the client's lines into
    // the textarea and leaves the stage unchanged.
    browser.type(QStringLiteral("lines-0"), QStringLiteral("Panel again"));
    ASSERT_EQ(request(port, "PATCH", "/api/scene", R"({"texts": [{"lines": ["Client again"], "printMethod": "single"}]})"), 200);
    ASSERT_TRUE(browser.click(QStringLiteral("save-lines-0")));
    ASSERT_TRUE(browser.waitFor(conflictShown));
    ASSERT_TRUE(browser.click(QStringLiteral("reload-0")));
    EXPECT_TRUE(browser.waitFor(QStringLiteral("document.getElementById('lines-0').value === 'Client again'")));
    EXPECT_EQ(stageLines(), std::vector<std::string>{"Client again"});

    // Third round: the client changes only the current logo, so the block's save goes through with
    // no conflict and logo 1 stays on air.
    browser.type(QStringLiteral("lines-0"), QStringLiteral("Panel third"));
    ASSERT_EQ(request(port, "PATCH", "/api/scene", R"({"currentLogo": 1})"), 200);
    ASSERT_TRUE(browser.click(QStringLiteral("save-lines-0")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return stageLines() == std::vector<std::string>{"Panel third"}; }, 20000));
    EXPECT_EQ(g_currentLogoIndex, 1) << "the other client's take stays";
    EXPECT_FALSE(browser.evaluate(conflictShown).toBool());
}

// The scene's data sheet in the panel: its rows in a table, the row on
// the stage marked; Show puts another on, and the stage and the table
// follow. A block's font is picked from the media folders' fonts.
TEST_F(Panel, TheSheetsRowsAndTheFontsArePickedInThePanel)
{
    // A header row and two data rows; row 1 is Anna Berg, whose cells fill the block's {name} and
    // {role} placeholders.
    std::ofstream(m_dir.filePath(QStringLiteral("guests.csv")).toStdString()) << "name,role\nAnna Berg,Camera\nLee Jo,Sound\n";
    // The copied font in the scene's folder is the one the panel must list among its font options.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                            m_dir.filePath(QStringLiteral("Face.ttf"))));
    open(R"({"texts": [{"lines": ["{name}", "{role}"], "location": "BL"}], "data": {"file": "guests.csv", "row": 1}})");
    ASSERT_EQ(g_textList.size(), 1u);
    ASSERT_EQ(g_textList[0]->lines, (std::vector<std::string>{"Anna Berg", "Camera"}));
    std::string reason;
    ASSERT_TRUE(m_frame->StartRemoteControl(*ControlAddress::Parse("127.0.0.1:0"), "", {}, reason)) << reason;
    Browser browser;
    std::string problem;
    ASSERT_TRUE(browser.start(problem)) << problem;
    browser.command(QStringLiteral("Page.navigate"),
                    {{"url", QString::fromStdString(m_frame->remoteControl()->address().url())}});
    ASSERT_TRUE(browser.waitFor(QStringLiteral("document.getElementById('state')?.textContent === 'live' && "
                                               "document.getElementById('show-row-1')?.textContent === 'On air'")))
        << "the panel lists the rows, the first on the stage";
    // simplified() collapses the spacing innerText leaves between cells, giving the row number,
    // both cells and the row's Show button as one line.
    EXPECT_EQ(browser.evaluate(QStringLiteral("document.getElementById('row-2').innerText")).toString().simplified(),
              QStringLiteral("2 Lee Jo Sound Show"));

    ASSERT_TRUE(browser.click(QStringLiteral("show-row-2")));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return g_textList.at(0)->lines == std::vector<std::string>{"Lee Jo", "Sound"}; }, 20000));
    EXPECT_TRUE(browser.waitFor(QStringLiteral("document.getElementById('row-2').className === 'shown' && "
                                               "document.getElementById('show-row-1').textContent === 'Show'")));

    ASSERT_TRUE(browser.waitFor(QStringLiteral(
        "[...document.getElementById('font-0').options].some(o => o.value === 'Face.ttf')")))
        << "the media folders' fonts are offered";
    // The select's value is set by script, since choosing from a native list cannot be done with
    // the mouse events above. use-font-0 then applies it.
    browser.evaluate(QStringLiteral("document.getElementById('font-0').value = 'Face.ttf'"));
    ASSERT_TRUE(browser.click(QStringLiteral("use-font-0")));
    // The block gets the new font file, and the lines keep the row shown, Lee Jo, rather than
    // returning to row 1.
    EXPECT_TRUE(QTest::qWaitFor([] { return g_textList.at(0)->fontFile.ends_with("Face.ttf"); }, 20000));
    EXPECT_EQ(g_textList.at(0)->lines, (std::vector<std::string>{"Lee Jo", "Sound"})) << "the row shown stays";
    EXPECT_EQ(browser.evaluate(QStringLiteral("document.getElementById('problem').textContent")).toString(), QString());
}

// A dialog open while a client changes the scene gives OK's changes, and
// only those, to the scene as the client left it.
TEST_F(Panel, ADialogsOKAppliesOnlyWhatWasChangedInIt)
{
    // The logo starts with outline width 3 and the block with point size 20. The client requests
    // below send the same values, so only a change made in a dialog can differ from them.
    open(R"({"logos": [{"text": "ONE", "outlineWidth": 3}], "texts": [{"lines": ["Dialog"], "pointSize": 20}]})");
    std::string reason;
    ASSERT_TRUE(m_frame->StartRemoteControl(*ControlAddress::Parse("127.0.0.1:0"), "", {}, reason)) << reason;
    const quint16 port = m_frame->remoteControl()->address().port;

    // Untouched: the client's logo stays on air.
    withDialog(m_frame->action("ID_LOGO_EDIT"), [&](QDialog& dialog) {
        // The PATCH is sent while the dialog is open. OK without edits must leave the client's
        // text and scale in place rather than restoring what the dialog loaded.
        EXPECT_EQ(request(port, "PATCH", "/api/scene", R"({"logos": [{"text": "CLIENT", "scale": 2, "outlineWidth": 3}]})"), 200);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(LogoDialog::IDOK)), Qt::LeftButton);
    });
    ASSERT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(g_logoList[0]->text, "CLIENT");
    EXPECT_EQ(g_logoList[0]->scale, 2.0f);

    // One slider moved: that one value joins the client's logo.
    withDialog(m_frame->action("ID_LOGO_EDIT"), [&](QDialog& dialog) {
        EXPECT_EQ(request(port, "PATCH", "/api/scene", R"({"logos": [{"text": "AGAIN", "scale": 3, "outlineWidth": 3}]})"), 200);
        auto* width = dialog.findChild<QSlider*>(QString::number(LogoDialog::IDC_OUTLINE_WIDTH));
        // Moving the slider to whichever end it is not already at guarantees a change, whatever
        // its current value.
        width->setValue(width->value() == width->maximum() ? width->minimum() : width->maximum());
        QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(LogoDialog::IDOK)), Qt::LeftButton);
    });
    EXPECT_EQ(g_logoList[0]->text, "AGAIN");
    EXPECT_EQ(g_logoList[0]->scale, 3.0f);
    EXPECT_NE(g_logoList[0]->outlineWidth, 3.0f);

    // The text dialog's block replaced by a client's: OK's point size goes
    // to the block in its place, with the client's lines.
    withDialog(m_frame->action("ID_TEXT_EDIT"), [&](QDialog& dialog) {
        // PUT replaces the whole scene while the text dialog is open. OK must carry only the new
        // point size, 40, onto the client's red block, so its lines and colour (green 0) remain
        // the client's.
        EXPECT_EQ(request(port, "PUT", "/api/scene", R"({"texts": [{"lines": ["Replaced"], "pointSize": 20, "colour": [1, 0, 0, 1]}]})"), 200);
        dialog.findChild<QSlider*>(QString::number(TextDialog::IDC_POINT_SIZE))->setValue(40);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(TextDialog::IDOK)), Qt::LeftButton);
    });
    ASSERT_EQ(g_textList.size(), 1u);
    EXPECT_EQ(g_textList[0]->lines, std::vector<std::string>{"Replaced"});
    EXPECT_EQ(g_textList[0]->pointSize, 40);
    EXPECT_EQ(g_textList[0]->colour.green, 0.0f) << "the client's colour stays";
}

}
