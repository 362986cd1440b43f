#include "SceneStage.h"

#include "AviPlayer.h"
#include "FontOpenReport.h"
#include "Logo.h"
#include "SceneFile.h"
#include "SceneRegistry.h"
#include "SceneWriter.h"
#include "Services.h"
#include "ShapeFont.h"
#include "StageContents.h"
#include "TextBlock.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <filesystem>

namespace {

// Messages a load would show in a box, kept to be told in the reply: a
// box waiting for the operator inside a request would let further
// requests in halfway through the load.
class KeptMessages : public Services {
public:
    KeptMessages()
        : m_host(CurrentServices())
    {
        SetCurrentServices(this);
    }
    ~KeptMessages() override { SetCurrentServices(&m_host); }
    KeptMessages(const KeptMessages&) = delete;
    KeptMessages& operator=(const KeptMessages&) = delete;

    void messageBox(const std::string& text, const std::string&) override { messages.push_back(text); }
    std::optional<std::string> openFile(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> saveFile(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    SaveAnswer askToSave(const std::string&, const std::string&) override { return SaveAnswer::Cancel; }
    std::vector<std::string> fontFamilies() override { return m_host.fontFamilies(); }

    std::vector<std::string> messages;

private:
    Services& m_host;
};

// Characters, not bytes, of UTF-8 text.
std::size_t characters(const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string over(const char* key, std::size_t count, const char* what, std::size_t limit)
{
    return std::string(key) + ": " + std::to_string(count) + " " + what + ", more than the " + std::to_string(limit)
        + " allowed";
}

// Before the load: what the scene's JSON says outright.
std::string overLimitAsked(const QJsonObject& scene)
{
    const QJsonArray logos = scene.value(QStringLiteral("logos")).toArray();
    if (static_cast<std::size_t>(logos.size()) > SceneStage::kMostLogos)
        return over("logos", static_cast<std::size_t>(logos.size()), "logos", SceneStage::kMostLogos);
    std::size_t logoCharacters = 0;
    for (const QJsonValue& logo : logos)
        logoCharacters += characters(logo.toObject().value(QStringLiteral("text")).toString().toStdString());
    if (logoCharacters > SceneStage::kMostLogoCharacters)
        return over("logos", logoCharacters, "characters of logo text", SceneStage::kMostLogoCharacters);
    const qsizetype texts = scene.value(QStringLiteral("texts")).toArray().size();
    if (static_cast<std::size_t>(texts) > SceneStage::kMostTexts)
        return over("texts", static_cast<std::size_t>(texts), "text blocks", SceneStage::kMostTexts);
    return {};
}

// After the load: the lines the blocks got, from their files too.
std::string overLimitLoaded()
{
    std::size_t perFrame = 0;
    for (const auto& block : g_textList) {
        if (!block->active)
            continue;
        std::size_t longest = 0;
        std::size_t all = 0;
        for (const std::string& line : block->lines) {
            longest = std::max(longest, characters(line));
            all += characters(line);
        }
        perFrame += block->printMethod == TextBlock::PrintAllLines ? all : longest;
    }
    if (perFrame > SceneStage::kMostCharactersPerFrame)
        return over("texts", perFrame, "characters laid out in a frame", SceneStage::kMostCharactersPerFrame);
    return {};
}

// A logo entry without its angle, which spinning moves on every frame.
QJsonValue standing(const QJsonValue& logo)
{
    QJsonObject entry = logo.toObject();
    entry.remove(QStringLiteral("angle"));
    return entry;
}

}

QJsonObject SceneStage::scene() const
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(SceneWriter::Text(camera(), folder()))).object();
}

std::string SceneStage::fingerprint() const
{
    return SceneWriter::Fingerprint(camera());
}

std::string SceneStage::folder() const
{
    const std::string path = scenePath();
    if (path.empty())
        return {};
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    return (failure ? std::filesystem::path(path) : absolute).parent_path().lexically_normal().string();
}

ControlStage::Replaced SceneStage::replace(const QJsonObject& incoming, std::string& error,
                                           std::vector<std::string>& warnings)
{
    if (error = overLimitAsked(incoming); !error.empty())
        return Replaced::OverLimit;
    const QJsonObject before = scene();
    QJsonObject next = incoming;
    // The clip playing stays, without starting over, when the scene names it still.
    const QString backgroundKey = QStringLiteral("background");
    const bool keepBackground = g_backgroundVideo != 0 && next.contains(backgroundKey)
        && next.value(backgroundKey) == before.value(backgroundKey);
    if (keepBackground)
        next.remove(backgroundKey);

    const std::string path = scenePath().empty() ? std::string("-") : scenePath();
    beginLoad();
    Replaced outcome = Replaced::Done;
    {
        KeptMessages messages;
        StageContents old = StageContents::Take();
        StageCamera camera;
        std::string failure;
        const bool loaded = SceneFile::Load(path, QJsonDocument(next).toJson(QJsonDocument::Compact).toStdString(),
                                            camera, failure);
        if (loaded)
            error = overLimitLoaded();
        if (!loaded || !error.empty()) {
            old.restore();
            const std::string prefix = (path == "-" ? std::string("<stdin>") : path) + ": ";
            if (!loaded)
                error = failure.starts_with(prefix) ? failure.substr(prefix.size()) : failure;
            outcome = loaded ? Replaced::OverLimit : Replaced::Refused;
        } else {
            // What the new scene leaves as it was stays as it is, mid-line and mid-turn.
            const QJsonArray oldLogos = before.value(QStringLiteral("logos")).toArray();
            const QJsonArray newLogos = next.value(QStringLiteral("logos")).toArray();
            KeepMatching(old.logos, g_logoList, [&](std::size_t from, std::size_t to) {
                const QJsonObject wanted = newLogos[static_cast<qsizetype>(to)].toObject();
                const QJsonValue was = oldLogos[static_cast<qsizetype>(from)];
                const bool sameAngle = !wanted.contains(QStringLiteral("angle"))
                    || wanted.value(QStringLiteral("angle")) == was.toObject().value(QStringLiteral("angle"));
                return sameAngle && standing(was) == standing(wanted);
            });
            const QJsonArray oldTexts = before.value(QStringLiteral("texts")).toArray();
            const QJsonArray newTexts = next.value(QStringLiteral("texts")).toArray();
            // Each block counts its lines by the stage's clock, which goes on
            // for the blocks kept.
            if (KeepMatching(old.texts, g_textList, [&](std::size_t from, std::size_t to) {
                    return oldTexts[static_cast<qsizetype>(from)] == newTexts[static_cast<qsizetype>(to)];
                }))
                g_sentenceTicks = old.sentenceTicks;
            if (keepBackground)
                g_backgroundVideo = old.background;
            // Clips the scene no longer plays go, as on Open.
            std::erase_if(g_aviPlayers, [](const auto& player) { return player->id != g_backgroundVideo; });
            LogoFontReport().reset();
            TextFontReport().reset();
            setCamera(camera);
        }
        warnings = std::move(messages.messages);
        // The old scene's logos, blocks and clips go here, with the context current.
    }
    endLoad();
    return outcome;
}

int SceneStage::textCount() const
{
    return static_cast<int>(g_textList.size());
}

std::vector<std::string> SceneStage::lines(int index) const
{
    return g_textList.at(static_cast<std::size_t>(index))->lines;
}

void SceneStage::nextLine(int index)
{
    g_textList.at(static_cast<std::size_t>(index))->nextLine();
}
