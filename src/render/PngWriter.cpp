#include "PngWriter.h"

#include <QImage>
#include <QSaveFile>
#include <QString>

#include <cstring>
#include <filesystem>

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
    if (!image.save(&file, "PNG")) {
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

bool PngWriter::write(const std::uint8_t* rgba, int index, std::string& error)
{
    if (m_output.kind == OutputKind::PngSequence) {
        const std::string name = m_output.frameName(index);
        // A sequence is a folder of its own, made on the way.
        const std::filesystem::path folder = std::filesystem::path(name).parent_path();
        if (!folder.empty() && folder != m_folder) {
            std::error_code failure;
            std::filesystem::create_directories(folder, failure);
            if (failure) {
                error = folder.string() + ": cannot make the folder: " + failure.message();
                return false;
            }
            m_folder = folder;
        }
        StageTime time(m_stats, RenderStats::Encode);
        return WriteFile(name, rgba, m_format, error);
    }
    const std::size_t size = static_cast<std::size_t>(m_format.width) * static_cast<std::size_t>(m_format.height) * 4;
    m_last.assign(rgba, rgba + size);
    return true;
}

bool PngWriter::finish(std::string& error)
{
    if (m_output.kind == OutputKind::PngSequence)
        return true;
    if (m_last.empty()) {
        error = m_output.path + ": no frame was rendered";
        return false;
    }
    StageTime time(m_stats, RenderStats::Encode);
    return WriteFile(m_output.path, m_last.data(), m_format, error);
}
