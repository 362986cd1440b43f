#pragma once

#include "RenderDialog.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>

#include <string>
#include <sys/types.h>

// A render of a scene by velmora render in a process of its own. The
// scene lives in the process's globals and draws in an OpenGL context, so
// a render beside the running stage needs a process, with its own scene
// and its own headless context. It reads a snapshot of the scene on
// standard input, so edits made on the stage meanwhile do not reach it.
class RenderJob : public QObject {
    Q_OBJECT
public:
    // program is velmora itself.
    explicit RenderJob(const QString& program, QObject* parent = nullptr);
    // Stops a render still running and waits while it removes what it wrote.
    ~RenderJob() override;

    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;

    // Starts rendering scene (a scene file's text, its paths absolute).
    void start(const std::string& scene, const RenderSettings& settings);
    // Asks the render to stop; it removes what it wrote, then finishes.
    void cancel();
    // Run in the render's process between fork and exec: when window (the
    // process that started it) is gone, the render is stopped as Cancel
    // stops it, so that it removes its unfinished file, however the window
    // ended. Only calls that are safe there.
    static void FollowWindow(pid_t window);

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Whether finished has been sent for the last start.
    bool hasEnded() const { return m_ended; }
    int framesDone() const { return m_done; }
    // Seconds the frames not yet done should take, from the pace so far.
    int secondsLeft() const;
    bool cancelled() const { return m_cancelled; }
    // Why the render failed, as velmora render words it; empty when it
    // is done or was cancelled.
    const std::string& error() const { return m_error; }

signals:
    void progressed(int done, int total);
    void finished();

private:
    void readProgress();
    void ended(int exitCode, QProcess::ExitStatus status);

    QString m_program;
    QProcess m_process;
    QElapsedTimer m_clock;
    // Since progress was last sent.
    QElapsedTimer m_shown;
    QString m_output;
    int m_total = 0;
    int m_done = 0;
    bool m_cancelled = false;
    bool m_ended = true;
    std::string m_error;
};
