// The remote control under load, in the window on the demo scene: a
// client in a thread of its own sends 100 requests a second for 10 seconds
// (scene reads, camera patches, Next), while the stage's frames are timed.
// Then: how long after a change's answer the first frame showing it came.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/control_bench [--idle] [SCENE]
//
// --idle sends nothing, for the frames' own figures on the same machine.
#include "CMainFrame.h"
#include "CVelmoraApp.h"
#include "CVelmoraView.h"
#include "ControlServer.h"

#include <QApplication>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// One request on a connection of its own, answered in full; false when it
// was not answered with a 2xx status.
bool exchange(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& body)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                 + "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // Read to the end of the body the head announces.
    QByteArray received;
    while (socket.waitForReadyRead(2000)) {
        received += socket.readAll();
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            continue;
        const QByteArray head = received.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (received.size() >= end + 4 + length)
            break;
    }
    return received.startsWith("HTTP/1.1 2");
}

}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const bool idle = argc > 1 && QByteArray(argv[1]) == "--idle";
    const int sceneArgument = idle ? 2 : 1;
    const QString scene =
        argc > sceneArgument ? QString::fromLocal8Bit(argv[sceneArgument]) : QStringLiteral(VELMORA_DEMO_SCENE);
    CVelmoraApp app;
    app.InitInstance();
    CMainFrame* frame = app.mainFrame();
    CVelmoraView* view = frame->view();
    while (!view || !view->glReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    frame->OpenDocumentFile(QFileInfo(scene).absoluteFilePath());
    std::string reason;
    if (!frame->StartRemoteControl(*ControlAddress::Parse("127.0.0.1:0"), "", {}, reason)) {
        std::fprintf(stderr, "control_bench: %s\n", reason.c_str());
        return 1;
    }
    const quint16 port = frame->remoteControl()->address().port;

    // Frames: when each timer frame ended, and the zoom it drew.
    std::vector<Clock::time_point> frameEnds;
    std::vector<float> frameZooms;
    QObject::connect(&view->frameTimer(), &QTimer::timeout, [&] {
        frameEnds.push_back(Clock::now());
        frameZooms.push_back(view->m_zoom);
    });

    // Settle, then load.
    QEventLoop settle;
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();
    view->resetFrameTimes(false);
    frameEnds.clear();
    frameZooms.clear();

    std::atomic<bool> done = false;
    std::mutex lock;
    std::vector<double> latencies;
    // Changes: when each zoom patch was answered, and its zoom.
    std::vector<std::pair<Clock::time_point, float>> answered;
    int failures = 0;
    const Clock::time_point start = Clock::now();
    std::thread client([&] {
        for (int i = 0; i < 1000; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * i));
            if (idle)
                continue;
            const Clock::time_point sent = Clock::now();
            bool ok = true;
            float zoom = 0;
            switch (i % 4) {
            case 0:
            case 2:
                ok = exchange(port, "GET", "/api/scene", {});
                break;
            case 1:
                zoom = static_cast<float>(i % 40);
                ok = exchange(port, "PATCH", "/api/scene",
                              "{\"camera\": {\"zoom\": " + QByteArray::number(zoom) + "}}");
                break;
            case 3:
                ok = exchange(port, "POST", "/api/texts/0/next", {});
                break;
            }
            const Clock::time_point back = Clock::now();
            std::lock_guard guard(lock);
            latencies.push_back(ms(back - sent));
            failures += ok ? 0 : 1;
            if (i % 4 == 1 && ok)
                answered.emplace_back(back, zoom);
        }
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    client.join();
    const double seconds = ms(Clock::now() - start) / 1000;

    std::vector<double> intervals;
    for (std::size_t i = 1; i < frameEnds.size(); ++i)
        intervals.push_back(ms(frameEnds[i] - frameEnds[i - 1]));
    // The first frame ending after the answer that draws the patched zoom.
    std::vector<double> shownAfter;
    int notNext = 0;
    for (std::size_t k = 0; k < answered.size(); ++k) {
        const auto [when, zoom] = answered[k];
        const auto next = std::find_if(frameEnds.begin(), frameEnds.end(), [&](Clock::time_point end) { return end > when; });
        if (next == frameEnds.end())
            continue;
        // A later change answered before that frame stands in its place.
        const bool overtaken = k + 1 < answered.size() && answered[k + 1].first < *next;
        if (!overtaken && frameZooms[static_cast<std::size_t>(next - frameEnds.begin())] != zoom)
            ++notNext;
        shownAfter.push_back(ms(*next - when));
    }
    const CVelmoraView::FrameTimes& times = view->frameTimes();
    std::printf("%zu requests in %.1f s (%.0f a second), %d failed; answered in %.1f ms median, %.1f ms at the 99th "
                "percentile, %.1f ms at most\n",
                latencies.size(), seconds, static_cast<double>(latencies.size()) / seconds, failures,
                percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0));
    std::printf("%zu frames in %.1f s (%.1f fps); frame to frame %.1f ms median, %.1f to %.1f ms (1st to 99th "
                "percentile), %.1f to %.1f ms at the extremes\n",
                frameEnds.size(), seconds, static_cast<double>(frameEnds.size()) / seconds, percentile(intervals, 0.5),
                percentile(intervals, 0.01), percentile(intervals, 0.99), percentile(intervals, 0.0),
                percentile(intervals, 1.0));
    std::printf("each frame took %.1f ms on average, %.1f ms at most\n",
                times.frames > 1 ? times.laterMs / static_cast<double>(times.frames - 1) : 0.0, times.worstLaterMs);
    std::printf("%zu changes: the next frame ended %.1f ms after the answer at the median, %.1f ms at most; %d not "
                "shown by the next frame\n",
                shownAfter.size(), percentile(shownAfter, 0.5), percentile(shownAfter, 1.0), notNext);
    return 0;
}
