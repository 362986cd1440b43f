#include "PngWriter.h"

#include "SystemReason.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

bool PngWriter::WriteFile(const std::string& path, const std::uint8_t* rgba, const FrameFormat& format,
                          std::string& error)
{
    const QImage image(rgba, format.width, format.height, format.width * 4,
                       format.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = path + ": cannot write: " + file.errorString().toStdString();
        return false;
    }
    QImageWriter writer(&file, "PNG");
    // Qt maps quality 50 to zlib level 4: half the time of the default
    // level for files a few per cent larger. At the default, a sequence's
    // frames took longer to write than to draw.
    writer.setQuality(50);
    if (!writer.write(image)) {
        file.cancelWriting();
        error = path + ": cannot encode the PNG image";
        return false;
    }
    if (!file.commit()) {
        error = path + ": cannot write: " + file.errorString().toStdString();
        return false;
    }
    return true;
}

PngWriter::~PngWriter()
{
    if (m_finished || m_waiting.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_waiting, ignored);
    // remove takes a folder only when it is empty: one that something else
    // has since put a file in stays.
    for (const std::filesystem::path& folder : m_made)
        std::filesystem::remove(folder, ignored);
}

bool PngWriter::makeWaitingFolder(std::string& error)
{
    const std::filesystem::path folder = std::filesystem::path(m_output.frameName(0)).parent_path();
    if (!folder.empty()) {
        std::error_code failure;
        std::vector<std::filesystem::path> missing;
        for (std::filesystem::path at = folder; !at.empty() && !std::filesystem::exists(at, failure);
             at = at.parent_path())
            missing.push_back(at);
        std::filesystem::create_directories(folder, failure);
        if (failure) {
            error = folder.string() + ": cannot make the folder: " + failure.message();
            return false;
        }
        m_made = std::move(missing);
    }
    std::string pattern = (folder.empty() ? std::string() : folder.string() + "/") + ".velmora-frames-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        const int reason = errno;
        error = (folder.empty() ? std::string(".") : folder.string()) + ": cannot write: " + SystemReason(reason);
        for (const std::filesystem::path& made : m_made) {
            std::error_code ignored;
            std::filesystem::remove(made, ignored);
        }
        m_made.clear();
        return false;
    }
    m_waiting = pattern;
    return true;
}

std::string PngWriter::waitingName(int index) const
{
    return (m_waiting / (std::to_string(index) + ".png")).string();
}

bool PngWriter::write(const std::uint8_t* rgba, int index, std::string& error)
{
    if (m_output.kind == OutputKind::PngSequence) {
        std::string waiting;
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            if (m_waiting.empty() && !makeWaitingFolder(error))
                return false;
            waiting = waitingName(index);
        }
        // Frames are encoded side by side, each into its own file; the
        // stage's time is added up once each is done.
        RenderStats encoding;
        {
            StageTime time(m_stats ? &encoding : nullptr, RenderStats::Encode);
            if (!WriteFile(waiting, rgba, m_format, error)) {
                // Named as the user knows the frame.
                error = m_output.frameName(index) + error.substr(std::min(error.size(), waiting.size()));
                return false;
            }
        }
        const std::lock_guard<std::mutex> hold(m_mutex);
        if (m_stats)
            *m_stats += encoding;
        m_frames = std::max(m_frames, index + 1);
        return true;
    }
    const std::size_t size = static_cast<std::size_t>(m_format.width) * static_cast<std::size_t>(m_format.height) * 4;
    m_last.assign(rgba, rgba + size);
    return true;
}

int PngWriter::concurrentWrites() const
{
    // Compressing a frame takes several times as long as drawing it.
    constexpr unsigned kMostEncoders = 4;
    if (m_output.kind != OutputKind::PngSequence)
        return 1;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMostEncoders));
}

bool PngWriter::finish(std::string& error)
{
    if (m_output.kind == OutputKind::PngSequence) {
        if (m_frames == 0) {
            error = m_output.path + ": no frame was rendered";
            return false;
        }
        StageTime time(m_stats, RenderStats::Encode);
        std::filesystem::path folder;
        for (int k = 0; k < m_frames; ++k) {
            const std::string name = m_output.frameName(k);
            // A pattern in a folder's name puts frames in folders of their own.
            const std::filesystem::path frameFolder = std::filesystem::path(name).parent_path();
            if (!frameFolder.empty() && frameFolder != folder) {
                std::error_code failure;
                std::filesystem::create_directories(frameFolder, failure);
                if (failure) {
                    error = frameFolder.string() + ": cannot make the folder: " + failure.message();
                    return false;
                }
                folder = frameFolder;
            }
            if (std::rename(waitingName(k).c_str(), name.c_str()) != 0) {
                const int reason = errno;
                error = name + ": cannot move the finished frame into place: " + SystemReason(reason);
                return false;
            }
        }
        std::error_code ignored;
        std::filesystem::remove(m_waiting, ignored);
        m_finished = true;
        return true;
    }
    if (m_last.empty()) {
        error = m_output.path + ": no frame was rendered";
        return false;
    }
    StageTime time(m_stats, RenderStats::Encode);
    return WriteFile(m_output.path, m_last.data(), m_format, error);
}
