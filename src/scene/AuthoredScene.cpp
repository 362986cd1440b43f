/*
 * Keeps two things apart from the live stage: the scene as authored in m_scene, with paths
 * relative to m_folder where they were, and m_standing, a snapshot of the stage without angles and
 * with absolute paths. Loading calls set m_scene, and then staged takes the snapshot. After each
 * edit, follow compares the snapshot with the stage, copies into m_scene only what changed, and
 * takes a new snapshot. Logos and texts pair by index, so logoRemoved and textRemoved must run
 * before follow. scene, text and moveTo move paths between folders through absoluteIn and pathFor.
 */
#include "AuthoredScene.h"

#include "FontRegistry.h"
#include "GetFontFile.h"
#include "SceneWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

const QString kLogos = QStringLiteral("logos");
const QString kTexts = QStringLiteral("texts");
const QString kAngle = QStringLiteral("angle");
const QString kFace = QStringLiteral("face");
const QString kFontFile = QStringLiteral("fontFile");
const QString kFile = QStringLiteral("file");
const QString kData = QStringLiteral("data");
const QString kBackground = QStringLiteral("background");

// Text that is not valid JSON, or not a JSON object, yields an empty object.
QJsonObject parse(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The stage's scene with absolute paths: with the logos' angles as they
// stand now, and without them, as the stage stands whatever the spin.
QJsonObject liveScene(const StageCamera& camera)
{
    return parse(SceneWriter::Text(camera, {}));
}

QJsonObject withoutAngles(QJsonObject scene)
{
    QJsonArray logos = scene.value(kLogos).toArray();
    if (logos.isEmpty())
        return scene;
    // Qt JSON arrays and objects hold values, so each logo is edited as a copy and written back,
    // and then the array is inserted again.
    for (qsizetype i = 0; i < logos.size(); ++i) {
        QJsonObject logo = logos[i].toObject();
        logo.remove(kAngle);
        logos[i] = logo;
    }
    scene.insert(kLogos, logos);
    return scene;
}

std::string absoluteIn(const std::string& folder, const std::string& path)
{
    // A path that is empty or already absolute (leading '/') stays as it is, and so does any path
    // when there is no folder. Otherwise folder /a/b with ../c.png gives /a/c.png.
    if (path.empty() || path.front() == '/' || folder.empty())
        return path;
    return (fs::path(folder) / path).lexically_normal().string();
}

// Relative to folder when the file lies beside or below it, as the scene
// writer puts it.
QString pathFor(const std::string& folder, const std::string& absolute)
{
    if (!folder.empty() && !absolute.empty() && absolute.front() == '/') {
        const fs::path relative = fs::path(absolute).lexically_normal().lexically_relative(folder);
        // A file outside folder gives a relative form starting with '..', and an empty result
        // means none could be formed; both keep the absolute path. With folder /a, /a/img/x.png
        // gives img/x.png, but /b/x.png stays as it is.
        if (!relative.empty() && *relative.begin() != "..")
            return QString::fromStdString(relative.string());
    }
    return QString::fromStdString(absolute);
}

// Applies change to every path the scene names.
void eachPath(QJsonObject& scene, const std::function<QString(const QString&)>& change)
{
    const auto rewrite = [&](QJsonObject& object, const QString& key) {
        // Only string values are rewritten; a missing key or a key of another type is left alone.
        if (const QJsonValue value = object.value(key); value.isString())
            object.insert(key, change(value.toString()));
    };
    rewrite(scene, kBackground);
    // The data sheet: its name alone, or its file beside the row shown.
    rewrite(scene, kData);
    if (QJsonValue data = scene.value(kData); data.isObject()) {
        QJsonObject sheet = data.toObject();
        rewrite(sheet, kFile);
        scene.insert(kData, sheet);
    }
    for (const QString& list : {kLogos, kTexts}) {
        // A list the scene lacks is skipped, so no empty arrays are added.
        if (!scene.contains(list))
            continue;
        QJsonArray entries = scene.value(list).toArray();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // What is not an entry stays, for loading to refuse.
            if (!entries[i].isObject())
                continue;
            QJsonObject entry = entries[i].toObject();
            rewrite(entry, kFontFile);
            rewrite(entry, kFile);
            entries[i] = entry;
        }
        scene.insert(list, entries);
    }
}

// The name the face lists give the installed face in the file at path,
// when looking that name up finds this very file; empty otherwise.
std::string faceNameOf(const std::string& path)
{
    static const std::string kSuffix = " (TrueType)";
    const std::unique_ptr<FontRegistryKey> key = CurrentFontRegistry().openKey(RegistryRoot::LocalMachine, kFontsKey);
    if (!key)
        return {};
    FontRegistryValue value;
    // Walks the values until key->value fails, keeping those whose data is this path and whose
    // name has the suffix.
    for (std::uint32_t i = 0; key->value(i, value); ++i) {
        if (value.data != path || !value.name.ends_with(kSuffix))
            continue;
        const std::string name = value.name.substr(0, value.name.size() - kSuffix.size());
        std::string displayName;
        std::string file;
        // Looking the name up must lead back to this same file. If it leads to another file, that
        // file owns the name and no name is returned.
        if (GetFontFile(name.c_str(), displayName, file) && file == path)
            return name;
    }
    return {};
}

// A face the user picked: by its name where the name finds it, else by
// its file.
void setFace(QJsonObject& entry, const QJsonValue& fontFile, const std::string& folder)
{
    // Both keys are removed first, so the entry ends with exactly one of them, or with neither
    // when fontFile is not a string.
    entry.remove(kFace);
    entry.remove(kFontFile);
    if (!fontFile.isString())
        return;
    const std::string path = fontFile.toString().toStdString();
    if (const std::string name = faceNameOf(path); !name.empty())
        entry.insert(kFace, QString::fromStdString(name));
    else
        entry.insert(kFontFile, pathFor(folder, path));
}

// An entry the scene did not have, as the stage holds it.
QJsonObject newEntry(QJsonObject live, const std::string& folder)
{
    const QJsonArray angle = live.value(kAngle).toArray();
    // A missing or empty angle also counts as upright, since all_of is true over no values.
    if (std::all_of(angle.begin(), angle.end(), [](const QJsonValue& value) { return value.toDouble() == 0; }))
        live.remove(kAngle);
    if (live.contains(kFile))
        live.insert(kFile, pathFor(folder, live.value(kFile).toString().toStdString()));
    if (live.contains(kFontFile))
        setFace(live, live.value(kFontFile), folder);
    return live;
}

// The authored entry after an edit: the keys whose value the edit changed
// on the stage (was, now) take the stage's value; the rest stay as written.
QJsonObject followEntry(QJsonObject authored, const QJsonObject& was, const QJsonObject& now, const std::string& folder)
{
    QSet<QString> keys;
    for (const QString& key : was.keys())
        keys.insert(key);
    for (const QString& key : now.keys())
        keys.insert(key);
    for (const QString& key : keys) {
        // fontFile is left to setFace below, which chooses between face and fontFile. For example,
        // was {x:1, size:10} and now {x:2, size:10} copy only x, so a size the scene wrote
        // differently stays as written.
        if (key == kFontFile || was.value(key) == now.value(key))
            continue;
        // A missing key reads as undefined, which differs from any present value. So a key the
        // edit dropped from the stage is dropped from the scene, and a key it added is inserted.
        if (!now.contains(key))
            authored.remove(key);
        else if (key == kFile)
            authored.insert(key, pathFor(folder, now.value(key).toString().toStdString()));
        else
            authored.insert(key, now.value(key));
    }
    if (was.value(kFontFile) != now.value(kFontFile))
        setFace(authored, now.value(kFontFile), folder);
    return authored;
}

void removeAt(QJsonObject& scene, const QString& list, std::size_t index)
{
    QJsonArray entries = scene.value(list).toArray();
    const auto at = static_cast<qsizetype>(index);
    if (at >= entries.size())
        return;
    entries.removeAt(at);
    // An emptied list loses its key, as follow also does.
    if (entries.isEmpty())
        scene.remove(list);
    else
        scene.insert(list, entries);
}

}

std::string AuthoredScene::FolderOf(const std::string& path)
{
    std::error_code failure;
    const fs::path absolute = fs::absolute(path, failure);
    // If the path cannot be made absolute it is used as given. For example, /s/show.json gives /s.
    return (failure ? fs::path(path) : absolute).parent_path().lexically_normal().string();
}

void AuthoredScene::opened(const QJsonObject& scene, const std::string& path, const StageCamera& camera)
{
    m_scene = scene;
    m_folder = FolderOf(path);
    // The snapshot must be taken after the new scene is set, or the next follow would count the
    // load itself as an edit.
    staged(camera);
}

void AuthoredScene::staged(const StageCamera& camera)
{
    m_standing = withoutAngles(liveScene(camera));
}

void AuthoredScene::replaced(const QJsonObject& scene, const std::string& base, const StageCamera& camera)
{
    m_scene = scene;
    // With the same folder the paths already name the right files. Otherwise each path is made
    // absolute from base and then relative to this scene's folder, or left absolute while the
    // scene has no folder.
    if (base != m_folder) {
        eachPath(m_scene, [&](const QString& path) {
            return pathFor(m_folder, absoluteIn(base, path.toStdString()));
        });
    }
    staged(camera);
}

void AuthoredScene::takeStage(const StageCamera& camera)
{
    const QJsonObject live = liveScene(camera);
    m_scene = {};
    // The folder is cleared before the entries are built, so pathFor leaves every path absolute.
    m_folder.clear();
    // The snapshot comes from the same live scene, so a follow straight after this finds nothing
    // changed.
    m_standing = withoutAngles(live);
    for (auto it = live.begin(); it != live.end(); ++it) {
        if (it.key() != kLogos && it.key() != kTexts) {
            m_scene.insert(it.key(), it.value());
            continue;
        }
        QJsonArray entries;
        for (const QJsonValue& entry : it.value().toArray())
            entries.append(newEntry(entry.toObject(), m_folder));
        m_scene.insert(it.key(), entries);
    }
}

void AuthoredScene::follow(const StageCamera& camera)
{
    const QJsonObject live = liveScene(camera);
    // now is what gets compared with the snapshot. live keeps the angles, so a new logo starts at
    // the angle it currently shows.
    const QJsonObject now = withoutAngles(live);
    QJsonObject scene = m_scene;
    // Only these four top-level keys follow the stage; other keys, such as data, change only
    // through their own calls.
    for (const QString& key : {QStringLiteral("stage"), QStringLiteral("currentLogo"), kBackground,
                               QStringLiteral("camera")}) {
        if (m_standing.value(key) == now.value(key))
            continue;
        if (!now.contains(key))
            scene.remove(key);
        else if (key == kBackground)
            scene.insert(key, pathFor(m_folder, now.value(key).toString().toStdString()));
        else
            scene.insert(key, now.value(key));
    }
    for (const QString& list : {kLogos, kTexts}) {
        const QJsonArray authored = m_scene.value(list).toArray();
        const QJsonArray was = m_standing.value(list).toArray();
        const QJsonArray stage = now.value(list).toArray();
        const QJsonArray turning = live.value(list).toArray();
        QJsonArray entries;
        // Entries pair by index across scene, snapshot and stage. A stage entry beyond either of
        // the other two becomes new, and scene entries beyond the stage are dropped. With two
        // authored logos and three on stage, the first two follow and the third comes from
        // newEntry.
        for (qsizetype i = 0; i < stage.size(); ++i) {
            if (i < authored.size() && i < was.size())
                entries.append(followEntry(authored[i].toObject(), was[i].toObject(), stage[i].toObject(), m_folder));
            else
                entries.append(newEntry(turning[i].toObject(), m_folder));
        }
        if (entries.isEmpty())
            scene.remove(list);
        else
            scene.insert(list, entries);
    }
    // The snapshot moves on together with the scene, so the next edit is compared against this
    // state.
    m_scene = scene;
    m_standing = now;
}

void AuthoredScene::logoRemoved(std::size_t index)
{
    // Both lists lose the entry, so the later indices still pair up in follow.
    removeAt(m_scene, kLogos, index);
    removeAt(m_standing, kLogos, index);
}

void AuthoredScene::textRemoved(std::size_t index)
{
    removeAt(m_scene, kTexts, index);
    removeAt(m_standing, kTexts, index);
}

void AuthoredScene::startAnglesCleared(std::size_t index)
{
    // Only the scene changes here, because the snapshot holds no angles.
    QJsonArray logos = m_scene.value(kLogos).toArray();
    const auto at = static_cast<qsizetype>(index);
    if (at >= logos.size())
        return;
    QJsonObject logo = logos[at].toObject();
    logo.remove(kAngle);
    logos[at] = logo;
    m_scene.insert(kLogos, logos);
}

QJsonObject AuthoredScene::entry(const QString& list, std::size_t index) const
{
    const QJsonArray entries = m_scene.value(list).toArray();
    const auto at = static_cast<qsizetype>(index);
    if (at >= entries.size())
        return {};
    // The entry is wrapped in a one-entry scene so that eachPath can reach its paths. With no
    // folder, relative paths stay relative.
    QJsonObject one{{list, QJsonArray{entries[at]}}};
    eachPath(one, [&](const QString& path) { return QString::fromStdString(absoluteIn(m_folder, path.toStdString())); });
    return one.value(list).toArray().first().toObject();
}

void AuthoredScene::add(const QJsonObject& entries, const std::string& base)
{
    QJsonObject added;
    for (const QString& list : {kLogos, kTexts}) {
        // Only the two lists are taken; any other keys in entries are ignored.
        if (entries.contains(list))
            added.insert(list, entries.value(list));
    }
    eachPath(added, [&](const QString& path) { return pathFor(m_folder, absoluteIn(base, path.toStdString())); });
    // This is counted before appending, so it is the index of the first added logo. With two logos
    // already present, adding three sets currentLogo to 2.
    const qsizetype logosBefore = m_scene.value(kLogos).toArray().size();
    for (const QString& list : {kLogos, kTexts}) {
        QJsonArray all = m_scene.value(list).toArray();
        for (const QJsonValue& entry : added.value(list).toArray())
            all.append(entry);
        if (!all.isEmpty())
            m_scene.insert(list, all);
    }
    if (!added.value(kLogos).toArray().isEmpty())
        m_scene.insert(QStringLiteral("currentLogo"), logosBefore);
}

QJsonObject AuthoredScene::scene(const std::string& folder) const
{
    // Other folders go through each path's absolute form. An empty folder makes pathFor keep every
    // path absolute.
    if (folder == m_folder)
        return m_scene;
    QJsonObject scene = m_scene;
    eachPath(scene, [&](const QString& path) {
        return pathFor(folder, absoluteIn(m_folder, path.toStdString()));
    });
    return scene;
}

std::string AuthoredScene::dataSheet() const
{
    // scene({}) gives the path in absolute form. The data key may be a bare file name or an object
    // holding file.
    const QJsonValue data = scene({}).value(kData);
    const QJsonValue file = data.isObject() ? data.toObject().value(kFile) : data;
    return file.toString().toStdString();
}

std::size_t AuthoredScene::dataRow() const
{
    const QJsonValue row = m_scene.value(kData).toObject().value(QStringLiteral("row"));
    // A row that is missing, not a number or below 1 reads as row 1. Fractions are cut, so 2.7
    // gives 2.
    return row.isDouble() && row.toDouble() >= 1 ? static_cast<std::size_t>(row.toDouble()) : 1;
}

void AuthoredScene::chooseData(const std::string& sheet, std::size_t row)
{
    QJsonObject data;
    // This always writes the object form, replacing a bare file name.
    data.insert(kFile, pathFor(m_folder, sheet));
    data.insert(QStringLiteral("row"), static_cast<qint64>(row));
    m_scene.insert(kData, data);
}

std::string AuthoredScene::text(const std::string& folder) const
{
    return QJsonDocument(scene(folder)).toJson(QJsonDocument::Indented).toStdString();
}

void AuthoredScene::moveTo(const std::string& folder)
{
    // scene reads m_folder as the source folder, so it must run before m_folder changes.
    m_scene = scene(folder);
    m_folder = folder;
}
