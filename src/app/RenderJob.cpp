#include "RenderJob.h"

#include <QFileInfo>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char kPrefix[] = "velmora render: ";
const char kUsageNote[] = " (see velmora render --help)";
const char kWarning[] = "velmora: warning: ";
// velmora render's status for an output written, but not as the scene
// asked (its background went away or was cut short).
constexpr int kExitIncomplete = 3;

// The last warning velmora render gave, without its prefix.
std::string lastWarning(const QByteArray& errors)
{
    std::string last;
    for (const QByteArray& line : errors.split('\n')) {
        if (line.startsWith(kWarning))
            last = line.mid(static_cast<int>(sizeof kWarning) - 1).toStdString();
    }
    return last;
}

// velmora render's failure: the last line it wrote as its own, without
// the program's name and the pointer to its help.
std::string failureOf(const QByteArray& errors)
{
    std::string last;
    for (const QByteArray& line : errors.split('\n')) {
        if (line.startsWith(kPrefix))
            last = line.mid(static_cast<int>(sizeof kPrefix) - 1).toStdString();
    }
    if (last.ends_with(kUsageNote))
        last.resize(last.size() - (sizeof kUsageNote - 1));
    return last;
}

}

RenderJob::RenderJob(const QString& program, QObject* parent)
    : QObject(parent)
    , m_program(program)
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &RenderJob::readProgress);
    connect(&m_process, &QProcess::finished, this, &RenderJob::ended);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_error = m_output.toStdString() + ": cannot start " + m_program.toStdString() + ": "
                  + m_process.errorString().toStdString();
        m_ended = true;
        emit finished();
    });
}

RenderJob::~RenderJob()
{
    if (!running())
        return;
    // Killing it would leave its temporary files behind.
    m_process.disconnect(this);
    m_process.terminate();
    if (!m_process.waitForFinished(30000))
        m_process.kill();
    m_process.waitForFinished();
}

void RenderJob::start(const std::string& scene, const RenderSettings& settings)
{
    m_output = settings.output;
    m_total = settings.frames;
    m_done = 0;
    m_cancelled = false;
    m_ended = false;
    m_error.clear();
    m_clock.start();
    m_shown.invalidate();
    const pid_t window = getpid();
    m_process.setChildProcessModifier([window] { FollowWindow(window); });
    m_process.start(m_program, settings.arguments());
    if (m_ended)
        return;
    m_process.write(scene.data(), static_cast<qint64>(scene.size()));
    m_process.closeWriteChannel();
}

void RenderJob::FollowWindow(pid_t window)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The window may have gone before the line above.
    if (getppid() != window)
        raise(SIGTERM);
}

void RenderJob::cancel()
{
    if (!running() || m_cancelled)
        return;
    m_cancelled = true;
    // The render stops between frames on this signal and removes what it wrote.
    m_process.terminate();
}

int RenderJob::secondsLeft() const
{
    if (m_done <= 0)
        return 0;
    const double perFrame = static_cast<double>(m_clock.elapsed()) / 1000.0 / m_done;
    return static_cast<int>(perFrame * (m_total - m_done) + 0.5);
}

void RenderJob::readProgress()
{
    int done = m_done;
    while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine().trimmed();
        const qsizetype slash = line.indexOf('/');
        bool valid = false;
        const int value = line.left(slash).toInt(&valid);
        if (slash > 0 && valid)
            done = value;
    }
    if (done == m_done)
        return;
    m_done = done;
    // Small frames come faster than anyone can read; ten updates a second
    // leave the stage and the dialog time to draw.
    if (m_shown.isValid() && m_shown.elapsed() < 100 && m_done < m_total)
        return;
    m_shown.start();
    emit progressed(m_done, m_total);
}

void RenderJob::ended(int exitCode, QProcess::ExitStatus status)
{
    readProgress();
    if (m_ended)
        return;
    m_ended = true;
    if (m_cancelled) {
        emit finished();
        return;
    }
    if (status != QProcess::NormalExit) {
        m_error = m_output.toStdString() + ": the render stopped unexpectedly (" + m_program.toStdString() + " crashed)";
    } else if (exitCode != 0) {
        // An output written but not as the scene asked is there, and the
        // user hears what it lacks.
        const QByteArray errors = m_process.readAllStandardError();
        m_error = exitCode == kExitIncomplete ? lastWarning(errors) : failureOf(errors);
        if (m_error.empty())
            m_error = m_output.toStdString() + ": the render failed with exit status " + std::to_string(exitCode);
    }
    emit finished();
}
