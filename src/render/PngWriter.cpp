#include "PngWriter.h"

#include "HiddenTemporary.h"
#include "SystemReason.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Writes bytes to path through a hidden file beside it, renamed into place
// when complete; a failure says why in the system's words and leaves
// nothing behind. The file gets the mode any new file gets.
bool writeWhole(const std::string& path, const QByteArray& bytes, std::string& error)
{
    std::string temporary;
    int file = -1;
    if (HiddenTemporary::MakeFile(path, temporary))
        file = open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (file < 0) {
        const int reason = errno;
        if (!temporary.empty())
            unlink(temporary.c_str());
        error = path + ": cannot write in its folder: " + SystemReason(reason);
        return false;
    }
    const char* at = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    int reason = 0;
    while (left > 0 && reason == 0) {
        const ssize_t written = write(file, at, left);
        if (written < 0 && errno != EINTR)
            reason = errno;
        else if (written > 0) {
            at += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    if (close(file) != 0 && reason == 0)
        reason = errno;
    if (reason != 0) {
        unlink(temporary.c_str());
        error = path + ": cannot write: " + SystemReason(reason);
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = errno;
        unlink(temporary.c_str());
        error = path + ": cannot move the finished file into place: " + SystemReason(reason);
        return false;
    }
    return true;
}

}

bool PngWriter::WriteFile(const std::string& path, const std::uint8_t* rgba, const FrameFormat& format,
                          std::string& error)
{
    const QImage image(rgba, format.width, format.height, format.width * 4,
                       format.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    // Encoded in memory first, where writing cannot fail: a file that
    // cannot take the bytes is then told once, in the system's words,
    // and the encoder has no failed write of its own to complain of.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    // Qt maps quality 50 to zlib level 4: half the time of the default
    // level for files a few per cent larger. At the default, a sequence's
    // frames took longer to write than to draw.
    writer.setQuality(50);
    if (!writer.write(image)) {
        error = path + ": cannot encode the PNG image: " + writer.errorString().toStdString();
        return false;
    }
    return writeWhole(path, encoded, error);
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
    // What a killed render left here long ago goes first.
    HiddenTemporary::Sweep(folder.string());
    std::string pattern;
    if (!HiddenTemporary::MakeFolder(folder.string(), pattern)) {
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

std::string PngWriter::asideName(int index) const
{
    return (m_waiting / (std::to_string(index) + ".earlier.png")).string();
}

bool PngWriter::moveSequenceIntoPlace(std::string& error)
{
    // What each frame's name held before, set aside in the waiting folder
    // until the whole sequence is in place, so that a frame that cannot
    // take its name puts every name back as it was.
    struct Moved {
        std::string name;
        bool setAside = false;
    };
    std::vector<Moved> moved;
    std::vector<std::filesystem::path> madeFolders;
    const auto takeBack = [&] {
        for (int k = static_cast<int>(moved.size()) - 1; k >= 0; --k) {
            std::rename(moved[k].name.c_str(), waitingName(k).c_str());
            if (moved[k].setAside)
                std::rename(asideName(k).c_str(), moved[k].name.c_str());
        }
        std::error_code ignored;
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it)
            std::filesystem::remove(*it, ignored);
    };
    std::filesystem::path folder;
    for (int k = 0; k < m_frames; ++k) {
        const std::string name = m_output.frameName(k);
        // A pattern in a folder's name puts frames in folders of their own.
        const std::filesystem::path frameFolder = std::filesystem::path(name).parent_path();
        if (!frameFolder.empty() && frameFolder != folder) {
            std::error_code failure;
            std::vector<std::filesystem::path> missing;
            for (std::filesystem::path at = frameFolder; !at.empty() && !std::filesystem::exists(at, failure);
                 at = at.parent_path())
                missing.insert(missing.begin(), at);
            std::filesystem::create_directories(frameFolder, failure);
            if (failure) {
                error = name + ": cannot make its folder: " + SystemReason(failure.value());
                takeBack();
                return false;
            }
            madeFolders.insert(madeFolders.end(), missing.begin(), missing.end());
            folder = frameFolder;
        }
        // A folder under the frame's name stays where it is: the frame
        // cannot take that name.
        struct stat info {};
        Moved frame{name, lstat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)};
        if (frame.setAside && std::rename(name.c_str(), asideName(k).c_str()) != 0) {
            const int reason = errno;
            error = name + ": cannot set the earlier frame aside: " + SystemReason(reason);
            takeBack();
            return false;
        }
        if (std::rename(waitingName(k).c_str(), name.c_str()) != 0) {
            const int reason = errno;
            if (frame.setAside)
                std::rename(asideName(k).c_str(), name.c_str());
            error = name + ": cannot move the finished frame into place: " + SystemReason(reason);
            takeBack();
            return false;
        }
        moved.push_back(frame);
    }
    return true;
}

bool PngWriter::finish(std::string& error)
{
    if (m_output.kind == OutputKind::PngSequence) {
        if (m_frames == 0) {
            error = m_output.path + ": no frame was rendered";
            return false;
        }
        StageTime time(m_stats, RenderStats::Encode);
        if (!moveSequenceIntoPlace(error))
            return false;
        std::error_code ignored;
        // The earlier render's frames that were set aside go with it.
        std::filesystem::remove_all(m_waiting, ignored);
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
