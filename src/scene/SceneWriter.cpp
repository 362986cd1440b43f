/*
 * Turns the scene registry and a camera into indented JSON and writes it to disk. A Writer holds
 * the scene's folder, whether logo angles are written and the default face's path. Its scene
 * method walks the stage size, logos, text blocks, background video and camera, leaving out some
 * values that match defaults. Paths go through path, which makes them relative to the folder when
 * they lie inside it. Text and Fingerprint differ only in the folder and the angles flag. Save
 * works out the folder from the target and hands the text to writeAtomically, which writes a
 * temporary file beside the target, syncs it and renames it over.
 */
#include "SceneWriter.h"

#include "AviPlayer.h"
#include "DefaultFace.h"
#include "Logo.h"
#include "SceneRegistry.h"
#include "SystemReason.h"
#include "TextBlock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The shortest decimal that reads back as the same float, so a file says
// 0.7 rather than 0.699999988079071.
double decimal(float value)
{
    // Thirty-two characters is more than any float's shortest form needs.
    char text[32];
    // Without a format, to_chars gives the shortest text that reads back as the same float; 0.7f
    // becomes "0.7", which from_chars then reads as the double 0.7.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    // If to_chars fails, the plain widened value is kept, so the number is never lost.
    double shortest = value;
    if (ec == std::errc())
        std::from_chars(text, end, shortest);
    return shortest;
}

// Each float goes through decimal, so colours and speeds are written as short decimals.
QJsonArray floats(std::initializer_list<float> values)
{
    QJsonArray array;
    for (float value : values)
        array.append(decimal(value));
    return array;
}

QJsonArray ints(std::initializer_list<int> values)
{
    QJsonArray array;
    for (int value : values)
        array.append(value);
    return array;
}

// An angle as the next spin step would first bring it back; a spinning
// logo stands just beyond a full turn for one frame, which a scene file
// does not allow, and looks the same one turn back.
float withinATurn(float angle)
{
    // For example, 361.5 is written as 1.5 and -362 as -2; angles from -360 to 360, 360 included,
    // are kept as they are.
    if (angle > 360)
        return angle - 360;
    if (angle < -360)
        return angle + 360;
    return angle;
}

class Writer {
public:
    // If no default face is found, m_defaultFont stays empty, and every non-empty font path is
    // then written.
    Writer(const std::string& folder, bool angles)
        : m_folder(folder)
        , m_angles(angles)
    {
        std::string fontDir, fontFile;
        if (FindDefaultFace(fontDir, fontFile))
            m_defaultFont = FontPath(fontDir, fontFile);
    }

    QJsonObject scene(const StageCamera& camera) const
    {
        // QJsonObject keeps its keys sorted, so the order of the inserts below does not set the
        // order of keys in the file.
        QJsonObject scene;
        // A stage of the default size is left to the default.
        if (g_stageWidth != kDefaultStageWidth || g_stageHeight != kDefaultStageHeight)
            scene.insert(QStringLiteral("stage"), QJsonArray{g_stageWidth, g_stageHeight});
        // currentLogo is written only with a logo list, since the index has nothing to point at
        // without one.
        if (!g_logoList.empty()) {
            QJsonArray logos;
            for (const auto& logo : g_logoList)
                logos.append(this->logo(*logo));
            scene.insert(QStringLiteral("logos"), logos);
            scene.insert(QStringLiteral("currentLogo"), g_currentLogoIndex);
        }
        if (!g_textList.empty()) {
            QJsonArray texts;
            for (const auto& block : g_textList)
                texts.append(text(*block));
            scene.insert(QStringLiteral("texts"), texts);
        }
        // backgroundFile gives an empty string when there is no background or no registered player
        // has its id, and then the key is left out.
        if (const std::string background = backgroundFile(); !background.empty())
            scene.insert(QStringLiteral("background"), path(background));
        // The camera is always written, each field through decimal, so the 0.001 rotation defaults
        // read back as 0.001.
        QJsonObject view;
        view.insert(QStringLiteral("panX"), decimal(camera.m_panX));
        view.insert(QStringLiteral("panY"), decimal(camera.m_panY));
        view.insert(QStringLiteral("zoom"), decimal(camera.m_zoom));
        view.insert(QStringLiteral("rotX"), decimal(camera.m_rotX));
        view.insert(QStringLiteral("rotY"), decimal(camera.m_rotY));
        scene.insert(QStringLiteral("camera"), view);
        return scene;
    }

private:
    QJsonObject logo(const Logo& logo) const
    {
        QJsonObject entry;
        entry.insert(QStringLiteral("text"), QString::fromStdString(logo.text));
        // The default face is left to the machine that reads the file.
        if (const std::string font = logo.fullFontPath(); font != m_defaultFont)
            entry.insert(QStringLiteral("fontFile"), path(font));
        entry.insert(QStringLiteral("scale"), decimal(logo.scale));
        entry.insert(QStringLiteral("height"), logo.height);
        entry.insert(QStringLiteral("outlineWidth"), decimal(logo.outlineWidth));
        const ColourRGBA& outline = logo.outlineColour;
        const ColourRGBA& fill = logo.fillColour;
        entry.insert(QStringLiteral("outlineColour"), floats({outline.red, outline.green, outline.blue, outline.alpha}));
        entry.insert(QStringLiteral("fillColour"), floats({fill.red, fill.green, fill.blue, fill.alpha}));
        entry.insert(QStringLiteral("spinSpeed"), floats({logo.spinSpeedX, logo.spinSpeedY, logo.spinSpeedZ}));
        // Left out when m_angles is false, as Fingerprint asks.
        if (m_angles)
            entry.insert(QStringLiteral("angle"),
                         floats({withinATurn(logo.angleX), withinATurn(logo.angleY), withinATurn(logo.angleZ)}));
        // The pivot offsets go through ints, not floats, so they are written without decimal
        // rounding.
        entry.insert(QStringLiteral("pivotOffset"), ints({logo.pivotOffsetX, logo.pivotOffsetY, logo.pivotOffsetZ}));
        return entry;
    }

    // The anchor and print method come before posX and posY when read, so
    // the offsets written last are the ones the block gets.
    QJsonObject text(const TextBlock& block) const
    {
        // Indexed by printMethod from 0 to 2; a value outside that range leaves the key out, and
        // so does a location outside 1 to 9.
        static const char* const kPrintMethods[] = {"all", "single", "pan"};
        QJsonObject entry;
        // A block read from a file writes only its file. Otherwise lines, taken from sourceLines,
        // are written when the block has lines or text other than the default. A block left at its
        // default text writes neither.
        if (!block.file.empty())
            entry.insert(QStringLiteral("file"), path(block.file));
        else if (!block.lines.empty() || block.text != TextBlock::kDefaultText)
            entry.insert(QStringLiteral("lines"), lines(block.sourceLines));
        if (const std::string font = block.fullFontPath(); font != m_defaultFont)
            entry.insert(QStringLiteral("fontFile"), path(font));
        entry.insert(QStringLiteral("pointSize"), block.pointSize);
        const ColourRGBA& colour = block.colour;
        entry.insert(QStringLiteral("colour"), floats({colour.red, colour.green, colour.blue, colour.alpha}));
        if (block.printMethod >= 0 && block.printMethod <= 2)
            entry.insert(QStringLiteral("printMethod"), kPrintMethods[block.printMethod]);
        if (block.location >= 1 && block.location <= 9)
            entry.insert(QStringLiteral("location"), TextBlock::kLocationLabels[static_cast<std::size_t>(block.location - 1)]);
        entry.insert(QStringLiteral("posX"), block.posX);
        entry.insert(QStringLiteral("posY"), block.posY);
        entry.insert(QStringLiteral("panSpeed"), block.panSpeed);
        // The fade and active flags are written as booleans: any non-zero value becomes true.
        entry.insert(QStringLiteral("fadeIn"), block.fadeIn != 0);
        entry.insert(QStringLiteral("fadeOut"), block.fadeOut != 0);
        entry.insert(QStringLiteral("fadeStep"), decimal(block.fadeStep));
        entry.insert(QStringLiteral("sentenceTime"), block.sentenceTime);
        entry.insert(QStringLiteral("active"), block.active != 0);
        return entry;
    }

    static QJsonArray lines(const std::vector<std::string>& lines)
    {
        QJsonArray array;
        for (const std::string& line : lines)
            array.append(QString::fromStdString(line));
        return array;
    }

    // Finds the registered player whose id is g_backgroundVideo; 0 means no background.
    static std::string backgroundFile()
    {
        if (g_backgroundVideo == 0)
            return {};
        for (const auto& player : g_aviPlayers) {
            if (player->id == g_backgroundVideo)
                return player->fileName;
        }
        return {};
    }

    // Relative to the scene's folder when the file lies beside or below it.
    QString path(const std::string& file) const
    {
        std::error_code failure;
        // If the absolute path cannot be formed, the path as given is used instead.
        fs::path absolute = fs::absolute(file, failure);
        if (failure)
            absolute = file;
        // Normalising drops "." and ".." parts, so /s/x/../a.ttf compares as /s/a.ttf before the
        // relative check.
        absolute = absolute.lexically_normal();
        if (!m_folder.empty()) {
            const fs::path relative = absolute.lexically_relative(m_folder);
            // With folder /s, the file /s/fonts/a.ttf gives fonts/a.ttf. The file /t/a.ttf gives
            // ../t/a.ttf, whose first part is "..", so the absolute path is written. An empty
            // result, which comes when no relative path exists, also falls back to the absolute
            // path.
            if (!relative.empty() && *relative.begin() != "..")
                return QString::fromStdString(relative.string());
        }
        return QString::fromStdString(absolute.string());
    }

    fs::path m_folder;
    bool m_angles;
    std::string m_defaultFont;
};

std::string json(const QJsonObject& scene)
{
    // The UTF-8 bytes from toJson are copied into the std::string.
    return QJsonDocument(scene).toJson(QJsonDocument::Indented).toStdString();
}

bool failed(std::string& reason, int fd, const std::string& temp)
{
    // errno is saved first, because close and unlink may change it. A missing error is reported as
    // EIO. The function always returns false, so callers can return its result directly.
    const int error = errno;
    if (fd >= 0)
        close(fd);
    if (!temp.empty())
        unlink(temp.c_str());
    reason = SystemReason(error ? error : EIO);
    return false;
}

// A file written beside the target and renamed over it once it is on
// disk, so a failure at any point leaves the old file as it was.
bool writeAtomically(const std::string& path, const std::string& bytes, std::string& reason)
{
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary file is hidden by a leading dot and sits in the target's folder, so the rename
    // stays on one file system; /s/scene.json gives /s/.scene.json.XXXXXX, whose X's mkstemp
    // replaces.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // errno is cleared so that failed reports EIO, not an older error, if mkstemp fails without
    // setting it.
    errno = 0;
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return failed(reason, -1, {});
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat old;
    mode_t mode;
    if (stat(path.c_str(), &old) == 0) {
        // Only the permission bits are kept, including setuid, setgid and sticky; the file-type
        // bits are dropped.
        mode = old.st_mode & 07777;
    } else {
        // umask can be read only by setting it, so it is set to 0 and put straight back; a mask of
        // 022 gives mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // mkstemp creates the file with mode 0600, so without fchmod a saved scene would be readable
    // only by its owner.
    if (fchmod(fd, mode) != 0)
        return failed(reason, fd, temp);
    // A short write carries on from done, EINTR retries the write, and any other error or a zero
    // return stops the save.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return failed(reason, fd, temp);
        done += static_cast<std::size_t>(written);
    }
    // The data is synced before the rename, so the name never points at contents that are not yet
    // on disk.
    if (fsync(fd) != 0)
        return failed(reason, fd, temp);
    // The descriptor is already closed at this point, so failed is given -1 but still removes the
    // temporary file.
    if (close(fd) != 0)
        return failed(reason, -1, temp);
    // rename replaces the target in one step, so readers see either the old file or the new one.
    if (std::rename(temp.c_str(), path.c_str()) != 0)
        return failed(reason, -1, temp);
    // The rename itself lasts once the folder is on disk too.
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}

std::string SceneWriter::Text(const StageCamera& camera, const std::string& folder)
{
    // Angles are included, and paths are relative to folder where they can be.
    return json(Writer(folder, true).scene(camera));
}

std::string SceneWriter::Fingerprint(const StageCamera& camera)
{
    // With an empty folder every path is absolute, and angles are left out, so the result does not
    // depend on where the scene is saved or on how far the logos have spun.
    return json(Writer("", false).scene(camera));
}

bool SceneWriter::Save(const std::string& path, const StageCamera& camera, std::string& reason)
{
    std::error_code failure;
    // The absolute target's parent is the scene's folder. If the absolute path cannot be formed,
    // the given path's parent is used; it may be relative or empty, and an empty folder makes
    // every path absolute.
    fs::path folder = fs::absolute(path, failure).parent_path();
    if (failure)
        folder = fs::path(path).parent_path();
    return writeAtomically(path, Text(camera, folder.lexically_normal().string()), reason);
}

bool SceneWriter::SaveText(const std::string& path, const std::string& text, std::string& reason)
{
    // The text is written as given; nothing checks that it is a valid scene.
    return writeAtomically(path, text, reason);
}
