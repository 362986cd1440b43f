/*
 * Reads a scene file, which is a JSON object, into a camera and the background video. It stops at
 * the first problem and reports it as the file, the dotted key and the problem. LoadFile reads the
 * whole file, or standard input for "-", and hands the text to Load. Load rejects unknown
 * top-level keys, and for now also the logo and text keys, then reads the camera and then the
 * background. Loading the background video is a side effect of reading it.
 */
#include "SceneFile.h"

#include "AviPlayer.h"
#include "Resource.h"
#include "SceneRegistry.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

// Reports the first problem found as "FILE: KEY: PROBLEM".
class Reader {
public:
    explicit Reader(const std::string& path) : m_path(path == "-" ? "<stdin>" : path) {}

    bool fail(const std::string& key, const std::string& problem)
    {
        // With an empty key the message is just "FILE: PROBLEM", as it is for JSON syntax errors.
        m_error = m_path + ": " + (key.empty() ? "" : key + ": ") + problem;
        return false;
    }

    // Fails on the first key that is not among known and names it with its parent. For example, a
    // camera key "tilt" is reported as "camera.tilt: unknown key".
    bool onlyKeys(const QJsonObject& object, const std::string& where, std::initializer_list<const char*> known)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool found = false;
            for (const char* name : known)
                found = found || it.key() == QLatin1String(name);
            if (!found) {
                const std::string key = where.empty() ? it.key().toStdString() : where + "." + it.key().toStdString();
                return fail(key, "unknown key");
            }
        }
        return true;
    }

    // A missing key leaves out untouched and passes. A present key must hold a finite number
    // within a million either way, so "2" as a string fails, and so does 1e7.
    bool number(const QJsonObject& object, const std::string& where, const char* name, float& out)
    {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isUndefined())
            return true;
        const std::string key = where.empty() ? name : where + "." + name;
        if (!value.isDouble())
            return fail(key, "expected a number");
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 1e6)
            return fail(key, "out of range (at most 1000000 either way)");
        out = static_cast<float>(d);
        return true;
    }

    const std::string& error() const { return m_error; }

private:
    std::string m_path;
    std::string m_error;
};

// A path in a scene file is taken from the scene file's folder unless it
// is absolute; a scene on standard input has the working folder.
std::string resolvePath(const std::string& scenePath, const std::string& path)
{
    // path must not be empty, which readBackground checks first. An absolute path, or any path in
    // a scene read from standard input, is used as it stands. A scene "shows/intro.json" naming
    // "clip.avi" gives "shows/clip.avi", and a scene name with no slash leaves the path unchanged.
    if (scenePath == "-" || path.front() == '/')
        return path;
    const std::size_t slash = scenePath.find_last_of('/');
    return slash == std::string::npos ? path : scenePath.substr(0, slash + 1) + path;
}

// Loaded as "load avi file" loads it; a file that cannot be played is an
// error, not a scene quietly left without its background.
bool readBackground(Reader& reader, const std::string& scenePath, const QJsonValue& value)
{
    if (!value.isString())
        return reader.fail("background", "expected a string (a video file)");
    const std::string file = value.toString().toStdString();
    if (file.empty())
        return reader.fail("background", "expected a video file name");
    const std::string path = resolvePath(scenePath, file);
    std::string reason;
    // Assigned even when loading fails, in which case the result is 0 and the reason is reported
    // with the resolved path.
    g_backgroundVideo = CAvi::Load(path, kBackgroundTextureSize, &reason);
    if (g_backgroundVideo == 0)
        return reader.fail("background", path + ": " + reason);
    return true;
}

bool readCamera(Reader& reader, const QJsonValue& value, StageCamera& camera)
{
    if (!value.isObject())
        return reader.fail("camera", "expected an object");
    const QJsonObject object = value.toObject();
    // Checks the keys first, then reads each number in turn. && stops at the first failure and
    // leaves the later fields as they were.
    return reader.onlyKeys(object, "camera", {"panX", "panY", "zoom", "rotX", "rotY"})
        && reader.number(object, "camera", "panX", camera.m_panX)
        && reader.number(object, "camera", "panY", camera.m_panY)
        && reader.number(object, "camera", "zoom", camera.m_zoom)
        && reader.number(object, "camera", "rotX", camera.m_rotX)
        && reader.number(object, "camera", "rotY", camera.m_rotY);
}

}

bool SceneFile::Load(const std::string& path, const std::string& text, StageCamera& camera, std::string& error)
{
    Reader reader(path);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parseError);
    if (document.isNull()) {
        // The offset is where the parser stopped, counted in bytes of the text.
        reader.fail("", "not valid JSON at byte " + std::to_string(parseError.offset) + ": "
                            + parseError.errorString().toStdString());
        error = reader.error();
        return false;
    }
    if (!document.isObject()) {
        reader.fail("", "expected a JSON object at the top level");
        error = reader.error();
        return false;
    }
    const QJsonObject scene = document.object();
    bool ok = reader.onlyKeys(scene, "", {"logos", "currentLogo", "texts", "background", "camera"});
    // Known but unsupported keys fail after the unknown-key check, so an unknown key is reported
    // ahead of them.
    for (const char* later : {"logos", "currentLogo", "texts"}) {
        if (ok && scene.contains(QLatin1String(later)))
            ok = reader.fail(later, "not supported yet");
    }
    // The camera is read before the background, so a camera error is the one reported, and in that
    // case the video is never loaded.
    if (ok && scene.contains(QLatin1String("camera")))
        ok = readCamera(reader, scene.value(QLatin1String("camera")), camera);
    if (ok && scene.contains(QLatin1String("background")))
        ok = readBackground(reader, path, scene.value(QLatin1String("background")));
    if (!ok)
        error = reader.error();
    return ok;
}

bool SceneFile::LoadFile(const std::string& path, StageCamera& camera, std::string& error)
{
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = path + ": cannot open the scene file";
            return false;
        }
        std::ostringstream contents;
        contents << in.rdbuf();
        // Only a failing stream counts here. An empty file reads as empty text and then fails in
        // Load as not valid JSON.
        if (in.bad()) {
            error = path + ": cannot read the scene file";
            return false;
        }
        text = contents.str();
    }
    return Load(path, text, camera, error);
}
