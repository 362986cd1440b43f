/*
 * Puts logos and text blocks on the clipboard as indented JSON, both under Velmora's type and as
 * text. Read parses them back and accepts only the keys "logos" and "texts", each an array of
 * objects, with at least one entry in all. Renumbered shifts an entry index in a loading problem
 * so that it counts from the pasted entries.
 */
#include "SceneClipboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>

#include <charconv>

namespace {

const char* const kNothing = "Nothing to paste: the clipboard holds no Velmora logo or text block";

}

const QString SceneClipboard::kMimeType = QStringLiteral("application/x-velmora-scene");

std::unique_ptr<QMimeData> SceneClipboard::Data(const QJsonObject& entries)
{
    const QByteArray json = QJsonDocument(entries).toJson(QJsonDocument::Indented);
    auto data = std::make_unique<QMimeData>();
    data->setData(kMimeType, json);
    data->setText(QString::fromUtf8(json));
    return data;
}

bool SceneClipboard::Read(const QMimeData* data, QJsonObject& entries, std::string& problem)
{
    // Set first, so that each false return without a message of its own says there is nothing to
    // paste.
    problem = kNothing;
    if (!data)
        return false;
    // Velmora's own type comes first; the text is the fallback, so JSON copied from another
    // program pastes too.
    const QByteArray json = data->hasFormat(kMimeType) ? data->data(kMimeType) : data->text().toUtf8();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    qsizetype count = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string key = it.key().toStdString();
        if (key != "logos" && key != "texts") {
            problem = "Cannot paste: " + key + ": only logos and text blocks are pasted";
            return false;
        }
        if (!it.value().isArray()) {
            problem = "Cannot paste: " + key + ": expected an array";
            return false;
        }
        const QJsonArray list = it.value().toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list[i].isObject()) {
                problem = "Cannot paste: " + key + "[" + std::to_string(i) + "]: expected an object";
                return false;
            }
        }
        count += list.size();
    }
    // {"logos": [], "texts": []} passes every check but holds nothing, so it counts as nothing to
    // paste.
    if (count == 0)
        return false;
    entries = object;
    problem.clear();
    return true;
}

std::string SceneClipboard::Renumbered(const std::string& problem, int logosBefore, int textsBefore)
{
    // With logosBefore 3, "logos[5].scale: out of range" becomes "logos[2].scale: out of range"; a
    // problem that starts with neither prefix is returned unchanged.
    for (const auto& [list, before] : {std::pair<std::string, int>{"logos[", logosBefore}, {"texts[", textsBefore}}) {
        if (!problem.starts_with(list))
            continue;
        const char* const first = problem.data() + list.size();
        const char* const last = problem.data() + problem.size();
        int index = 0;
        const auto [end, ec] = std::from_chars(first, last, index);
        // An unparsable index, or one below before (an entry the scene had before the paste),
        // leaves the problem as it was.
        if (ec != std::errc() || end == last || *end != ']' || index < before)
            return problem;
        return list + std::to_string(index - before) + std::string(end, last);
    }
    return problem;
}
