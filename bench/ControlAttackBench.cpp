// The remote control attacked, in the window on the demo scene, while the
// stage's frames are timed: refused uploads of 300 MiB (without the token,
// over the length limit, and chunked), then 2,000 silent connections held
// open while a real client asks for the scene, then a scene at the live
// limits put on (as many blocks and logos as allowed, each block in a size
// of its own). Reports the process's peak memory under each upload against
// its resting size, the real client's answer times before and during the
// flood, the heavy scene's answer time, and the frame rate in each part
// and throughout.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/control_attack_bench [SCENE]
#include "CMainFrame.h"
#include "CVelmoraApp.h"
#include "CVelmoraView.h"
#include "ControlServer.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The token is handed to StartRemoteControl and carried by timedRequest and by two of the three
// uploads, so those requests hold the right token and the first upload does not.
const std::string kToken(64, 'b');

// Converts to fractional milliseconds, so 1,500 µs gives 1.5 rather than being rounded to a whole
// unit.
double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the vector by value so the caller's order survives the sort, and picks by truncation at
// index p·(n−1): with 40 values p=0.5 gives index 19 (19.5 rounded down), 0.99 gives 38, 1.0 the
// largest; no values gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// A field of /proc/self/status, in MiB.
double statusMiB(const char* field)
{
    // The field name includes its colon; a line matches only where it starts with that name, and
    // the number after it is in kB. For example, "VmRSS:   204800 kB" skips name plus one
    // character, stod reads 204800 past the whitespace and stops at " kB", giving 200.0 MiB. A
    // missing field or unreadable file gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field) + 1)) / 1024.0;
    }
    return 0;
}

// The peak is counted again from the present size.
void resetPeak()
{
    // Writing 5 to clear_refs makes the kernel reset VmHWM to the current resident size, so a
    // later VmHWM read shows the highest point reached since this call, for the whole process.
    std::ofstream("/proc/self/clear_refs") << "5";
}

int connectTo(quint16 port)
{
    // Returns −1 if either the socket or the connect fails, closing the socket in the second case.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket < 0 || ::connect(socket, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        if (socket >= 0)
            ::close(socket);
        return -1;
    }
    // No delay, so small requests go out at once; the 5 s timeouts make a stalled send or recv
    // fail instead of blocking the attacker thread for good.
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval wait{5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    return socket;
}

// Sends head, then up to bodyBytes of body (chunked when asked) until the
// server stops taking it; returns the status line it answered with.
std::string upload(quint16 port, const std::string& head, std::size_t bodyBytes, bool chunked)
{
    // The head goes out once, whatever it answers; MSG_NOSIGNAL turns a closed peer into an error
    // return rather than a SIGPIPE that would end the process.
    const int socket = connectTo(port);
    if (socket < 0)
        return "no connection";
    ::send(socket, head.data(), head.size(), MSG_NOSIGNAL);
    // 64 KiB pieces, so 300 MiB is 4,800 of them; when chunked, each is framed by the hex size
    // line "10000\r\n" before it and CRLF after it.
    const std::string piece(1 << 16, 'x');
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    // Stops at the first send that fails or times out, which is how a server that refuses or
    // closes early cuts the body short.
    for (std::size_t sent = 0; sent < bodyBytes; sent += piece.size()) {
        if (chunked && ::send(socket, size, std::strlen(size), MSG_NOSIGNAL) <= 0)
            break;
        if (::send(socket, piece.data(), piece.size(), MSG_NOSIGNAL) <= 0)
            break;
        if (chunked && ::send(socket, "\r\n", 2, MSG_NOSIGNAL) <= 0)
            break;
    }
    // At most 255 bytes are read into the zeroed buffer; a closed, failed or timed‑out recv
    // reports "no answer".
    char answer[256] = {};
    const ssize_t got = ::recv(socket, answer, sizeof answer - 1, 0);
    ::close(socket);
    const std::string text = got > 0 ? std::string(answer, static_cast<std::size_t>(got)) : "no answer";
    // Keeps only the status line, everything before the first '\r'.
    return text.substr(0, text.find('\r'));
}

// A request with the token; the time to the whole answer, or a negative
// number when no 200 came.
double timedRequest(quint16 port, const std::string& method = "GET", const std::string& body = {})
{
    // The clock starts before connect, so connection setup is part of the time.
    const Clock::time_point start = Clock::now();
    const int socket = connectTo(port);
    if (socket < 0)
        return -1;
    // Connection: close makes the server end the stream, which is what ends the read loop below; a
    // stall ends it after the 5 s receive timeout instead.
    const std::string request = method + " /api/scene HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nAuthorization: Bearer " + kToken + "\r\nConnection: close\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
    ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    std::string received;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
        received.append(buffer, static_cast<std::size_t>(got));
    ::close(socket);
    // Only an answer starting with "HTTP/1.1 200" counts; anything else is −1, which failed()
    // counts as unanswered.
    return received.rfind("HTTP/1.1 200", 0) == 0 ? ms(Clock::now() - start) : -1;
}

// A scene at the live limits: 32 blocks printing all their lines, 7,968
// characters in all, each in a size of its own, and 32 logos of 12
// characters.
std::string heavyScene()
{
    // Logos read "HEAVY LOG 10" to "HEAVY LOG 41": two digits each, so every text is 12
    // characters.
    std::string scene = "{\"logos\": [";
    for (int i = 0; i < 32; ++i)
        scene += std::string(i ? ", " : "") + "{\"text\": \"HEAVY LOG " + std::to_string(10 + i) + "\"}";
    scene += "], \"texts\": [";
    // One line of 249 characters per block, 32 × 249 = 7,968, with point sizes 12 to 43 so no two
    // blocks share a size.
    for (int i = 0; i < 32; ++i) {
        scene += std::string(i ? ", " : "") + "{\"lines\": [\"" + std::string(249, 'W') + "\"], \"location\": \"BL\", "
            + "\"pointSize\": " + std::to_string(12 + i) + "}";
    }
    return scene + "]}";
}

}

int main(int argc, char** argv)
{
    // Room for the flood's sockets and the server's.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // The soft limit is raised to the hard one so the 2,000 flood sockets plus the server's ends
    // of them can be opened; return values are not checked.
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    QApplication application(argc, argv);
    const QString scene = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELMORA_DEMO_SCENE);
    CVelmoraApp app;
    app.InitInstance();
    CMainFrame* frame = app.mainFrame();
    CVelmoraView* view = frame->view();
    // The document is opened only once the view's GL is ready, polling events every 50 ms until
    // then.
    while (!view || !view->glReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    frame->OpenDocumentFile(QFileInfo(scene).absoluteFilePath());
    std::string reason;
    // Port 0 lets the system choose a free port; the one actually bound is read back below.
    if (!frame->StartRemoteControl(*ControlAddress::Parse("127.0.0.1:0"), kToken, {}, reason)) {
        std::fprintf(stderr, "control_attack_bench: %s\n", reason.c_str());
        return 1;
    }
    const quint16 port = frame->remoteControl()->address().port;

    std::vector<Clock::time_point> frameEnds;
    // The lambda runs on the GUI thread at each frame timer tick, so frameEnds is only touched
    // there.
    QObject::connect(&view->frameTimer(), &QTimer::timeout, [&] { frameEnds.push_back(Clock::now()); });
    QEventLoop settle;
    // Two seconds of settling, then the recorded frames are dropped so start-up does not count.
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();
    frameEnds.clear();

    // Atomic because the attacker thread sets it while the main thread polls it; report and parts
    // are read only after join.
    std::atomic<bool> done = false;
    const Clock::time_point start = Clock::now();
    std::vector<std::string> report;
    // Where each part began, and the end.
    std::vector<std::pair<const char*, Clock::time_point>> parts;
    std::thread attacker([&] {
        parts.emplace_back("the uploads", Clock::now());
        char line[512];
        const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
        const std::string bearer = "Authorization: Bearer " + kToken + "\r\n";
        // 300 << 20 is 314,572,800 bytes, announced as the Content-Length of the first two
        // uploads.
        const std::size_t huge = std::size_t(300) << 20;
        const std::string length = "Content-Length: " + std::to_string(huge) + "\r\n\r\n";
        struct Upload {
            const char* what;
            std::string head;
            bool chunked;
        };
        const Upload uploads[] = {
            {"no token, 300 MiB by length", "PUT /api/scene HTTP/1.1\r\n" + host + length, false},
            {"the token, 300 MiB by length", "PUT /api/scene HTTP/1.1\r\n" + host + bearer + length, false},
            {"the token, 300 MiB chunked", "PUT /api/scene HTTP/1.1\r\n" + host + bearer
                 + "Transfer-Encoding: chunked\r\n\r\n", true},
        };
        for (const Upload& each : uploads) {
            // Half a second of rest, then the resting size is read and the peak reset, so the peak
            // read afterwards belongs to this upload alone; the second pause lets the server
            // finish with it before that read.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const double resting = statusMiB("VmRSS:");
            resetPeak();
            const Clock::time_point sent = Clock::now();
            const std::string answer = upload(port, each.head, huge, each.chunked);
            const double took = ms(Clock::now() - sent);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            // The figure after "+" is the peak less the resting size, for example a 180.0 MiB peak
            // over 150.0 MiB resting gives +30.0.
            std::snprintf(line, sizeof line, "%-30s %-36s resting %.1f MiB, peak %.1f MiB (+%.1f), %.0f ms",
                          each.what, answer.c_str(), resting, statusMiB("VmHWM:"), statusMiB("VmHWM:") - resting, took);
            report.emplace_back(line);
        }

        parts.emplace_back("the flood", Clock::now());
        std::vector<double> before;
        // Forty baseline GETs 25 ms apart, before any idle connection is open.
        for (int i = 0; i < 40; ++i) {
            before.push_back(timedRequest(port));
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        std::vector<int> flood;
        const Clock::time_point flooding = Clock::now();
        // Connections that fail are not kept, so flood.size() reports how many were really held
        // open; none of them ever sends a byte.
        for (int i = 0; i < 2000; ++i) {
            if (const int socket = connectTo(port); socket >= 0)
                flood.push_back(socket);
        }
        const double floodMs = ms(Clock::now() - flooding);
        std::vector<double> during;
        for (int i = 0; i < 40; ++i) {
            during.push_back(timedRequest(port));
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        const auto failed = [](const std::vector<double>& times) {
            return std::count_if(times.begin(), times.end(), [](double t) { return t < 0; });
        };
        std::snprintf(line, sizeof line,
                      "a real client's GET before the flood: %.1f ms median, %.1f ms at most, %ld unanswered",
                      percentile(before, 0.5), percentile(before, 1.0), failed(before));
        report.emplace_back(line);
        std::snprintf(line, sizeof line,
                      "%zu silent connections opened in %.0f ms; then the GET: %.1f ms median, %.1f ms at most, %ld "
                      "unanswered",
                      flood.size(), floodMs, percentile(during, 0.5), percentile(during, 1.0), failed(during));
        report.emplace_back(line);
        // The flood is closed only after both report lines are written, and a second passes before
        // the next part begins.
        for (const int socket : flood)
            ::close(socket);

        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        parts.emplace_back("the heavy scene", Clock::now());
        // The 2 s wait after the PUT keeps the frames drawn with the heavy scene inside this part.
        const double heavy = timedRequest(port, "PUT", heavyScene());
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        std::snprintf(line, sizeof line, "a scene at the limits put on: answered in %.0f ms", heavy);
        report.emplace_back(line);
        // The unnamed entry only marks where the last part ends; the report loop pairs each entry
        // with the next, so three parts are printed.
        parts.emplace_back("", Clock::now());
        // Set last, after every write to report and parts.
        done = true;
    });
    // Events are handled in 5 ms slices so the frame timer keeps firing during the whole attack.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    attacker.join();
    const double seconds = ms(Clock::now() - start) / 1000;

    std::vector<double> intervals;
    for (std::size_t i = 1; i < frameEnds.size(); ++i)
        intervals.push_back(ms(frameEnds[i] - frameEnds[i - 1]));
    for (const std::string& line : report)
        std::printf("%s\n", line.c_str());
    for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
        std::vector<double> within;
        // A frame belongs to a part when its end falls in [that part's start, the next part's
        // start); its interval reaches back to the previous frame even if that one fell in the
        // part before.
        for (std::size_t i = 1; i < frameEnds.size(); ++i) {
            if (frameEnds[i] >= parts[p].second && frameEnds[i] < parts[p + 1].second)
                within.push_back(ms(frameEnds[i] - frameEnds[i - 1]));
        }
        // The part's length in seconds; frames over it give the rate, for example 250 frames in
        // 10.0 s is 25.0 fps.
        const double length = ms(parts[p + 1].second - parts[p].second) / 1000;
        std::printf("during %s: %zu frames in %.1f s (%.1f fps); frame to frame %.1f ms median, %.1f ms at most\n",
                    parts[p].first, within.size(), length, static_cast<double>(within.size()) / length,
                    percentile(within, 0.5), percentile(within, 1.0));
    }
    std::printf("%zu frames in %.1f s (%.1f fps); frame to frame %.1f ms median, %.1f ms at the 99th percentile, "
                "%.1f ms at most\n",
                frameEnds.size(), seconds, static_cast<double>(frameEnds.size()) / seconds, percentile(intervals, 0.5),
                percentile(intervals, 0.99), percentile(intervals, 1.0));
    return 0;
}
