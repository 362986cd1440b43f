/*
 * Loads a JSON scene file into the stage globals, logos, text blocks, camera and background.
 * Reader does the typed reads. It records the first problem as "FILE: KEY: PROBLEM" and collects
 * every path the scene names, made absolute against the scene's folder. Load resets the globals,
 * then reads the sections in a fixed order: stage and data come before the texts and logos that
 * depend on them. Smaller entry points read only the stage size or the data sheet's path, and
 * report the fields no column filled.
 */
#include "SceneFile.h"

#include "DataFields.h"
#include "DataSheet.h"
#include "ShownSheet.h"
#include "DuplicateKey.h"
#include "NearestWord.h"

#include "AviPlayer.h"
#include "GetFontFile.h"
#include "Logo.h"
#include "SceneRegistry.h"
#include "Services.h"
#include "TextBlock.h"
#include "WholeFile.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace {

// The text files the scene loaded last could not read.
std::vector<std::string> g_unreadTextFiles;

// The most logos, and the most text blocks, one scene makes: far more than a
// title has, while each one costs memory and time to make
// (docs/robustness.md).
constexpr qsizetype kMostEntries = 1000;

// Builds dotted keys for messages, such as "logos[2]" + "face" into "logos[2].face".
std::string join(const std::string& where, const char* name)
{
    return where.empty() ? name : where + "." + name;
}

// Reads typed values out of JSON objects, reporting the first problem as
// "FILE: KEY: PROBLEM".
class Reader {
public:
    // "-" stands for standard input; its relative paths are resolved against the working
    // directory.
    explicit Reader(const std::string& path)
        : m_path(path == "-" ? "<stdin>" : path)
    {
        // Absolute, so that a relative path means the same file however
        // the scene's own path was given, and wherever it is used from.
        std::filesystem::path folder = path == "-" ? "" : std::filesystem::path(path).parent_path();
        if (folder.empty())
            folder = ".";
        // If absolute() fails, the folder stays as given, which may be relative.
        std::error_code failure;
        const std::filesystem::path absolute = std::filesystem::absolute(folder, failure);
        if (!failure)
            folder = absolute.lexically_normal();
        m_folder = folder.string();
        if (!m_folder.empty() && m_folder.back() != '/')
            m_folder += '/';
    }

    // Always returns false, so callers can write return fail(...). An empty key leaves just "FILE:
    // PROBLEM".
    bool fail(const std::string& key, const std::string& problem)
    {
        m_error = m_path + ": " + (key.empty() ? "" : key + ": ") + problem;
        return false;
    }

    bool onlyKeys(const QJsonObject& object, const std::string& where, std::initializer_list<const char*> known)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool found = false;
            for (const char* name : known)
                found = found || it.key() == QLatin1String(name);
            if (found)
                continue;
            const std::string given = it.key().toStdString();
            // NearestWord proposes one of the known keys, and the message includes it only when it
            // returns one.
            const std::string nearest = NearestWord(given, std::vector<std::string>(known.begin(), known.end()));
            return fail(join(where, given.c_str()),
                        nearest.empty() ? "unknown key" : "unknown key (did you mean \"" + nearest + "\"?)");
        }
        return true;
    }

    // A missing key leaves out unchanged, so the field keeps its default.
    template <typename T>
    bool number(const QJsonObject& object, const std::string& where, const char* name, T& out, double min, double max)
    {
        const QJsonValue value = object.value(QLatin1String(name));
        return value.isUndefined() || number(value, join(where, name), out, min, max);
    }

    template <typename T>
    bool number(const QJsonValue& value, const std::string& key, T& out, double min, double max)
    {
        if (!value.isDouble())
            return fail(key, "expected a number");
        const double d = value.toDouble();
        // The range is checked before the cast, so the value fits T whenever [min, max] does.
        if (!std::isfinite(d) || d < min || d > max)
            return fail(key, "out of range (" + format(min) + " to " + format(max) + ")");
        // For whole-number targets, 2.5 is rejected rather than truncated to 2.
        if constexpr (std::is_integral_v<T>) {
            if (d != std::floor(d))
                return fail(key, "expected a whole number");
        }
        out = static_cast<T>(d);
        return true;
    }

    bool string(const QJsonObject& object, const std::string& where, const char* name, std::string& out)
    {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isUndefined())
            return true;
        if (!value.isString())
            return fail(join(where, name), "expected a string");
        out = value.toString().toStdString();
        return true;
    }

    // Writes 1 or 0 into an int, matching the int flags it fills.
    bool boolean(const QJsonObject& object, const std::string& where, const char* name, int& out)
    {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isUndefined())
            return true;
        if (!value.isBool())
            return fail(join(where, name), "expected true or false");
        out = value.toBool() ? 1 : 0;
        return true;
    }

    // One of the given words; out is its position among them plus first.
    bool choice(const QJsonObject& object, const std::string& where, const char* name,
                const std::vector<std::string>& words, int first, int& out)
    {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isUndefined())
            return true;
        const std::string key = join(where, name);
        std::string list;
        // The list of quoted words is built before the checks so both messages can show it.
        for (const std::string& word : words)
            list += (list.empty() ? "\"" : ", \"") + word + "\"";
        if (!value.isString())
            return fail(key, "expected one of " + list);
        const std::string given = value.toString().toStdString();
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i] == given) {
                out = first + static_cast<int>(i);
                return true;
            }
        }
        return fail(key, "expected one of " + list);
    }

    // Text drawn on the stage, in UTF-8.
    bool text(const QJsonObject& object, const std::string& where, const char* name, std::string& out,
              std::size_t limit)
    {
        const QJsonValue value = object.value(QLatin1String(name));
        return value.isUndefined() || utf8Text(value, join(where, name), out, limit);
    }

    bool utf8Text(const QJsonValue& value, const std::string& key, std::string& out, std::size_t limit)
    {
        if (!value.isString())
            return fail(key, "expected a string");
        const QString given = value.toString();
        // The limit counts UTF-16 code units of the QString, before conversion to UTF-8.
        if (static_cast<std::size_t>(given.size()) > limit)
            return fail(key, "longer than the " + std::to_string(limit) + " characters allowed");
        const std::string utf8 = given.toStdString();
        if (utf8.find('\0') != std::string::npos)
            return fail(key, "a NUL character (U+0000) cannot be drawn");
        out = utf8;
        return true;
    }

    // Three or four numbers in a fixed order, each within [min, max].
    template <typename T, std::size_t N>
    bool numbers(const QJsonObject& object, const std::string& where, const char* name, T* (&out)[N], double min,
                 double max)
    {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isUndefined())
            return true;
        const std::string key = join(where, name);
        if (!value.isArray() || value.toArray().size() != static_cast<qsizetype>(N))
            return fail(key, "expected an array of " + std::to_string(N) + " numbers");
        const QJsonArray array = value.toArray();
        for (std::size_t i = 0; i < N; ++i) {
            if (!number(array[static_cast<qsizetype>(i)], key + "[" + std::to_string(i) + "]", *out[i], min, max))
                return false;
        }
        return true;
    }

    // A path from the scene, made absolute against the scene file's folder,
    // and noted as a file the scene reads.
    std::string resolve(const std::string& path)
    {
        // Absolute paths and an empty path are kept as given. Every call appends to m_named, which
        // Load hands back as the files the scene reads.
        const std::string resolved = path.empty() || path.front() == '/' ? path : m_folder + path;
        m_named.push_back(resolved);
        return resolved;
    }

    const std::string& error() const { return m_error; }
    const std::vector<std::string>& named() const { return m_named; }

private:
    // Default stream formatting, so 100000 prints as "100000" and 1e6 as "1e+06".
    static std::string format(double value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }

public:
    // An array of lines drawn on the stage, in UTF-8.
    bool textLines(const QJsonObject& object, const std::string& where, const char* name,
                   std::vector<std::string>& out)
    {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isUndefined())
            return true;
        const std::string key = join(where, name);
        if (!value.isArray())
            return fail(key, "expected an array of strings");
        const QJsonArray array = value.toArray();
        // out is sized to the array before the lines are checked, so a failure leaves it partly
        // filled.
        out.resize(static_cast<std::size_t>(array.size()));
        for (qsizetype i = 0; i < array.size(); ++i) {
            // A block's own lines are bounded as a text file is.
            if (!utf8Text(array[i], key + "[" + std::to_string(i) + "]", out[static_cast<std::size_t>(i)], kTextFileLimit))
                return false;
        }
        return true;
    }

private:
    std::string m_path;
    std::string m_folder;
    std::string m_error;
    std::vector<std::string> m_named;
};

// Loaded as "load avi file" loads it; a file that cannot be played is an
// error, not a scene quietly left without its background.
bool readBackground(Reader& reader, const QJsonValue& value)
{
    if (!value.isString())
        return reader.fail("background", "expected a string (a video file)");
    const std::string file = value.toString().toStdString();
    if (file.empty())
        return reader.fail("background", "expected a video file name");
    const std::string path = reader.resolve(file);
    std::string reason;
    g_backgroundVideo = CAvi::Load(path, &reason);
    if (g_backgroundVideo == 0)
        return reader.fail("background", path + ": " + reason);
    return true;
}

// The sheet and row the scene is filled from: "data": "sheet.csv", or
// "data": {"file": "sheet.csv", "row": 3}, rows from 1. Read before the
// logos and texts, whose fields it fills.
bool readData(Reader& reader, const QJsonValue& value, const DataChoice* choice)
{
    std::string file;
    std::size_t row = 1;
    if (value.isString()) {
        file = value.toString().toStdString();
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (!reader.onlyKeys(object, "data", {"file", "row"}) || !reader.string(object, "data", "file", file)
            || !reader.number(object, "data", "row", row, 1, static_cast<double>(DataSheet::kMostRows)))
            return false;
    } else if (!value.isUndefined()) {
        return reader.fail("data", "expected a sheet's file name, or an object with \"file\" and \"row\"");
    }
    // An object with no "file" fails here even when choice would supply the sheet.
    if (!value.isUndefined() && file.empty())
        return reader.fail("data", "expected a data sheet's file name");
    std::string path = file.empty() ? std::string() : reader.resolve(file);
    // A sheet from choice is used exactly as given and is not resolved or added to the named
    // files.
    if (choice && !choice->sheet.empty())
        path = choice->sheet;
    if (choice && choice->row != 0)
        row = choice->row;
    if (path.empty() && choice && choice->row != 0)
        return reader.fail("data", "names no data sheet to take the row from");
    if (path.empty())
        return true;
    std::string error;
    const std::optional<DataSheet> sheet = ShownSheet::Read(path, error);
    if (!sheet)
        return reader.fail("data", error);
    // row is at least 1 on both paths, so only the upper bound needs checking. With 3 rows, row 4
    // is reported as "out of range (1 to 3 in PATH)".
    if (row > sheet->rowCount())
        return reader.fail("data.row", sheet->rowCount() == 0
                                           ? path + " has no rows"
                                           : "out of range (1 to " + std::to_string(sheet->rowCount()) + " in " + path + ")");
    g_dataRow = sheet->row(row - 1);
    g_dataSource = DataSource{path, row - 1};
    return true;
}

// Read before the texts, whose anchors lay out on the stage's size.
bool readStage(Reader& reader, const QJsonValue& value)
{
    if (!value.isArray() || value.toArray().size() != 2)
        return reader.fail("stage", "expected an array of 2 numbers (width and height in stage units)");
    const QJsonArray size = value.toArray();
    return reader.number(size[0], "stage[0]", g_stageWidth, kSmallestStage, kLargestStage)
        && reader.number(size[1], "stage[1]", g_stageHeight, kSmallestStage, kLargestStage);
}

bool readCamera(Reader& reader, const QJsonValue& value, StageCamera& camera)
{
    if (!value.isObject())
        return reader.fail("camera", "expected an object");
    const QJsonObject object = value.toObject();
    // Each camera key is optional and only bounded to ±1e6.
    constexpr double kFar = 1e6;
    return reader.onlyKeys(object, "camera", {"panX", "panY", "zoom", "rotX", "rotY"})
        && reader.number(object, "camera", "panX", camera.m_panX, -kFar, kFar)
        && reader.number(object, "camera", "panY", camera.m_panY, -kFar, kFar)
        && reader.number(object, "camera", "zoom", camera.m_zoom, -kFar, kFar)
        && reader.number(object, "camera", "rotX", camera.m_rotX, -kFar, kFar)
        && reader.number(object, "camera", "rotY", camera.m_rotY, -kFar, kFar);
}

// The file of a face, as the dialogs look it up; false names the key.
bool lookUpFace(Reader& reader, const std::string& where, const std::string& face, std::string& fontFile)
{
    std::string displayName;
    // An empty face is reported before the font lookup runs.
    if (face.empty())
        return reader.fail(join(where, "face"), "must not be empty");
    if (!GetFontFile(face.c_str(), displayName, fontFile))
        return reader.fail(join(where, "face"), "no installed font face is called \"" + face + "\"");
    return true;
}

// One logo, made as "createLogo" makes it and then given the entry's
// values, within the ranges the logo dialogs allow.
bool readLogo(Reader& reader, const QJsonValue& value, const std::string& where)
{
    if (!value.isObject())
        return reader.fail(where, "expected an object");
    const QJsonObject object = value.toObject();
    if (!reader.onlyKeys(object, where,
                         {"text", "face", "fontFile", "scale", "height", "outlineWidth", "outlineColour",
                          "fillColour", "spinSpeed", "angle", "pivotOffset"}))
        return false;
    // The "either, not both" rule is checked before any logo is created.
    if (object.contains(QLatin1String("face")) && object.contains(QLatin1String("fontFile")))
        return reader.fail(where, "give either face or fontFile, not both");

    // The logo is appended before its values are read; on failure it stays in g_logoList with
    // whatever values were read by then.
    createLogo();
    Logo& logo = *g_logoList.back();
    std::string face;
    std::string fontFile;
    float* outline[] = {&logo.outlineColour.red, &logo.outlineColour.green, &logo.outlineColour.blue,
                        &logo.outlineColour.alpha};
    float* fill[] = {&logo.fillColour.red, &logo.fillColour.green, &logo.fillColour.blue, &logo.fillColour.alpha};
    float* spin[] = {&logo.spinSpeedX, &logo.spinSpeedY, &logo.spinSpeedZ};
    float* angle[] = {&logo.angleX, &logo.angleY, &logo.angleZ};
    int* pivot[] = {&logo.pivotOffsetX, &logo.pivotOffsetY, &logo.pivotOffsetZ};
    if (!reader.text(object, where, "text", logo.text, kLogoTextLimit) || !reader.string(object, where, "face", face)
        || !reader.string(object, where, "fontFile", fontFile)
        || !reader.number(object, where, "scale", logo.scale, 0, 5)
        || !reader.number(object, where, "height", logo.height, 0, 20)
        || !reader.number(object, where, "outlineWidth", logo.outlineWidth, 0, 10)
        || !reader.numbers(object, where, "outlineColour", outline, 0, 1)
        || !reader.numbers(object, where, "fillColour", fill, 0, 1)
        || !reader.numbers(object, where, "spinSpeed", spin, -10, 10)
        || !reader.numbers(object, where, "angle", angle, -360, 360)
        || !reader.numbers(object, where, "pivotOffset", pivot, -100, 100))
        return false;
    // Only a given "face" is looked up. A "fontFile" then replaces it, and the two cannot both be
    // given.
    if (object.contains(QLatin1String("face")) && !lookUpFace(reader, where, face, logo.fontFile))
        return false;
    if (!fontFile.empty())
        logo.fontFile = reader.resolve(fontFile);
    // fontPath is worked out last, from whichever font the entry chose.
    logo.fontPath = logo.fullFontPath();
    return true;
}

bool readLogos(Reader& reader, const QJsonObject& scene)
{
    const QJsonValue logos = scene.value(QLatin1String("logos"));
    if (!logos.isUndefined()) {
        if (!logos.isArray())
            return reader.fail("logos", "expected an array");
        const QJsonArray array = logos.toArray();
        // The cap is checked before any logo is made.
        if (array.size() > kMostEntries)
            return reader.fail("logos", "more than the " + std::to_string(kMostEntries) + " entries allowed");
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!readLogo(reader, array[i], "logos[" + std::to_string(i) + "]"))
                return false;
        }
    }
    const QJsonValue current = scene.value(QLatin1String("currentLogo"));
    if (current.isUndefined())
        return true;
    if (g_logoList.empty())
        return reader.fail("currentLogo", "there are no logos to choose from");
    // Valid indices are 0 to the logo count minus 1; with 3 logos, 3 is out of range.
    return reader.number(current, "currentLogo", g_currentLogoIndex, 0, static_cast<double>(g_logoList.size() - 1));
}

// One text block, made as "load text file" makes it and then given the
// entry's values, within the ranges the text dialogs allow. A text file
// that cannot be read is told and the block keeps its default text, as in
// the window.
bool readText(Reader& reader, const QJsonValue& value, const std::string& where, std::size_t& textBytes)
{
    if (!value.isObject())
        return reader.fail(where, "expected an object");
    const QJsonObject object = value.toObject();
    if (!reader.onlyKeys(object, where,
                         {"file", "lines", "face", "fontFile", "pointSize", "colour", "printMethod", "location", "posX",
                          "posY", "panSpeed", "fadeIn", "fadeOut", "fadeStep", "sentenceTime", "active"}))
        return false;
    if (object.contains(QLatin1String("face")) && object.contains(QLatin1String("fontFile")))
        return reader.fail(where, "give either face or fontFile, not both");
    if (object.contains(QLatin1String("file")) && object.contains(QLatin1String("lines")))
        return reader.fail(where, "give either file or lines, not both");

    // As with logos, the block is appended before its entry is read.
    g_textList.push_back(std::make_unique<TextBlock>());
    TextBlock& block = *g_textList.back();
    std::string file;
    std::vector<std::string> lines;
    std::string face;
    std::string fontFile;
    // The defaults mark what was not given: printMethod keeps the block's own value, location 0
    // means no anchor, and active starts at 1.
    int printMethod = block.printMethod;
    int location = 0;
    int active = 1;
    float* colour[] = {&block.colour.red, &block.colour.green, &block.colour.blue, &block.colour.alpha};
    constexpr double kFar = 10000;
    if (!reader.string(object, where, "file", file) || !reader.textLines(object, where, "lines", lines)
        || !reader.string(object, where, "face", face)
        || !reader.string(object, where, "fontFile", fontFile)
        || !reader.number(object, where, "pointSize", block.pointSize, 0, 50)
        || !reader.numbers(object, where, "colour", colour, 0, 1)
        || !reader.choice(object, where, "printMethod", {"all", "single", "pan"}, 0, printMethod)
        || !reader.choice(object, where, "location", {std::begin(TextBlock::kLocationLabels),
                                                       std::end(TextBlock::kLocationLabels)}, 1, location)
        || !reader.number(object, where, "panSpeed", block.panSpeed, 0, 30)
        || !reader.boolean(object, where, "fadeIn", block.fadeIn)
        || !reader.boolean(object, where, "fadeOut", block.fadeOut)
        || !reader.number(object, where, "fadeStep", block.fadeStep, 0.04, 1)
        || !reader.number(object, where, "sentenceTime", block.sentenceTime, 4, 500)
        || !reader.boolean(object, where, "active", active))
        return false;
    if (object.contains(QLatin1String("face")) && !lookUpFace(reader, where, face, block.fontFile))
        return false;
    if (!fontFile.empty())
        block.fontFile = reader.resolve(fontFile);
    block.fontPath = block.fullFontPath();

    // Method and anchor are applied only after the font is set.
    if (object.contains(QLatin1String("printMethod")))
        block.choosePrintMethod(printMethod);
    // The anchor is applied before posX and posY are read, so an explicit position overrides the
    // anchor's.
    if (location != 0)
        block.chooseLocation(location);
    if (!reader.number(object, where, "posX", block.posX, -kFar, kFar)
        || !reader.number(object, where, "posY", block.posY, -kFar, kFar))
        return false;
    block.active = active;

    if (object.contains(QLatin1String("file"))) {
        if (file.empty())
            return reader.fail(join(where, "file"), "expected a text file name");
        std::string error;
        // An unreadable file is shown in a message box and recorded, but the scene still loads.
        if (!block.loadLines(reader.resolve(file), error)) {
            g_unreadTextFiles.push_back(reader.resolve(file));
            CurrentServices().messageBox(error, "");
        }
        // Each file is within its limit, but a short scene could name one
        // many times over; the line ends count as the bytes they were.
        textBytes += block.text.size() + block.lines.size();
        // Shifting the byte limit right by 20 shows it in MiB.
        if (textBytes > kSceneTextLimit)
            return reader.fail(join(where, "file"), "the scene's text files together are larger than the "
                                                        + std::to_string(kSceneTextLimit >> 20) + " MiB allowed");
    }
    // Inline lines replace the block's text; file and lines cannot both be given.
    if (object.contains(QLatin1String("lines")))
        block.setLines(std::move(lines));
    return true;
}

bool readTexts(Reader& reader, const QJsonValue& texts)
{
    if (!texts.isArray())
        return reader.fail("texts", "expected an array");
    const QJsonArray array = texts.toArray();
    if (array.size() > kMostEntries)
        return reader.fail("texts", "more than the " + std::to_string(kMostEntries) + " entries allowed");
    // The byte total runs across all text entries, so the scene-wide limit covers files named many
    // times.
    std::size_t textBytes = 0;
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!readText(reader, array[i], "texts[" + std::to_string(i) + "]", textBytes))
            return false;
    }
    return true;
}

}

bool SceneFile::Load(const std::string& path, const std::string& text, StageCamera& camera, std::string& error,
                     std::vector<std::string>* files, const DataChoice* data)
{
    Reader reader(path);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parseError);
    // Every later step runs only while ok holds, so the first problem is the one reported.
    bool ok = true;
    if (document.isNull())
        ok = reader.fail("", "not valid JSON at byte " + std::to_string(parseError.offset) + ": "
                                 + parseError.errorString().toStdString());
    else if (!document.isObject())
        ok = reader.fail("", "expected a JSON object at the top level");
    else if (const std::string twice = FirstDuplicateKey(text); !twice.empty())
        ok = reader.fail(twice, "given more than once");
    // When the JSON is invalid or not an object, the document's object is empty; ok is already
    // false by then.
    const QJsonObject scene = document.object();
    ok = ok && reader.onlyKeys(scene, "", {"stage", "data", "logos", "currentLogo", "texts", "background", "camera"});
    // The globals are reset even when loading has already failed, so a failed load does not leave
    // the last scene's stage or data row behind.
    g_stageWidth = kDefaultStageWidth;
    g_stageHeight = kDefaultStageHeight;
    g_dataRow.reset();
    g_dataSource.reset();
    g_unreadTextFiles.clear();
    if (ok && scene.contains(QLatin1String("stage")))
        ok = readStage(reader, scene.value(QLatin1String("stage")));
    // readData also runs when there is no "data" key, so that a sheet from the data choice still
    // applies.
    ok = ok && readData(reader, scene.value(QLatin1String("data")), data);
    ok = ok && readLogos(reader, scene);
    if (ok && scene.contains(QLatin1String("texts")))
        ok = readTexts(reader, scene.value(QLatin1String("texts")));
    if (ok && scene.contains(QLatin1String("camera")))
        ok = readCamera(reader, scene.value(QLatin1String("camera")), camera);
    if (ok && scene.contains(QLatin1String("background")))
        ok = readBackground(reader, scene.value(QLatin1String("background")));
    if (!ok)
        error = reader.error();
    // The named files are returned even on failure, listing the paths resolved up to the problem.
    if (files)
        *files = reader.named();
    return ok;
}

// Applies Load's rules for "data" to find the sheet's path but reports nothing: invalid JSON, a
// missing key or an empty name all give an empty string.
std::string SceneFile::DataSheetPath(const std::string& path, const std::string& text)
{
    Reader reader(path);
    const QJsonValue data = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object().value(QLatin1String("data"));
    const QJsonValue file = data.isObject() ? data.toObject().value(QLatin1String("file")) : data;
    if (!file.isString() || file.toString().isEmpty())
        return {};
    return reader.resolve(file.toString().toStdString());
}

const std::vector<std::string>& SceneFile::UnreadTextFiles()
{
    return g_unreadTextFiles;
}

// Empty when no row is shown. Otherwise lists each field no column filled, once each in the order
// first met, as "{name}, {date}". Blocks are checked on their source lines, so fields already
// filled do not hide missing ones.
std::string SceneFile::UnfilledFields()
{
    if (!g_dataRow)
        return {};
    std::vector<std::string> missing;
    for (const auto& logo : g_logoList)
        FillFields(logo->getText(), *g_dataRow, &missing);
    for (const auto& block : g_textList) {
        for (const std::string& line : block->sourceLines)
            FillFields(line, *g_dataRow, &missing);
    }
    std::string list;
    for (const std::string& name : missing)
        list += (list.empty() ? "{" : ", {") + name + "}";
    return list;
}

// readStage writes the globals, so they are saved, set to defaults for the read, and restored
// afterwards. Invalid JSON gives an empty object, and the default size comes back with true.
bool SceneFile::StageSize(const std::string& path, const std::string& text, int& width, int& height,
                          std::string& error)
{
    const std::int32_t keptWidth = g_stageWidth;
    const std::int32_t keptHeight = g_stageHeight;
    g_stageWidth = kDefaultStageWidth;
    g_stageHeight = kDefaultStageHeight;
    Reader reader(path);
    const QJsonObject scene = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    const bool ok = !scene.contains(QLatin1String("stage")) || readStage(reader, scene.value(QLatin1String("stage")));
    width = g_stageWidth;
    height = g_stageHeight;
    g_stageWidth = keptWidth;
    g_stageHeight = keptHeight;
    if (!ok)
        error = reader.error();
    return ok;
}

bool SceneFile::LoadFile(const std::string& path, StageCamera& camera, std::string& error,
                         std::vector<std::string>* files)
{
    std::string text;
    // No data choice is passed, so the scene's own "data" decides the row.
    return ReadFile(path, text, error) && Load(path, text, camera, error, files);
}

bool SceneFile::ReadFile(const std::string& path, std::string& text, std::string& error)
{
    // "-" reads standard input, capped at the same kSceneFileLimit as a file.
    WholeFile read = path == "-" ? ReadWholeStream(STDIN_FILENO, kSceneFileLimit) : ReadWholeFile(path, kSceneFileLimit);
    if (!read.ok()) {
        error = (path == "-" ? "<stdin>" : path) + ": " + read.reason(kSceneFileLimit, "a scene file");
        return false;
    }
    text = std::move(read.bytes);
    return true;
}
