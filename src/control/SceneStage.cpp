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
    QJsonObject written = QJsonDocument::fromJson(QByteArray::fromStdString(SceneWriter::Text(camera(), folder()))).object();
    if (!m_data.isUndefined())
        written.insert(QStringLiteral("data"), m_data);
    return written;
}

std::string SceneStage::fingerprint() const
{
    return SceneWriter::Fingerprint(camera()) + QJsonDocument(QJsonArray{m_data}).toJson(QJsonDocument::Compact).toStdString();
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

// A scene accepted, off the stage until it is prepared.
struct SceneStage::Accepted {
    StageContents contents;
    StageCamera camera;
    // As asked, and as loaded (without the clip when the one playing stays).
    QJsonObject asked;
    QJsonObject loaded;
    bool keepBackground = false;
    // The stage when the scene was accepted: what the new scene leaves as
    // it was is matched against it, and it must still be there.
    QJsonObject before;
    std::string fingerprint;
    double pixelsUp = 0;
    OnAir onAir;
};

SceneStage::SceneStage() = default;

SceneStage::~SceneStage()
{
    if (m_worker.joinable())
        m_worker.join();
}

double SceneStage::pixelsUp(int, int) const
{
    return 1;
}

void SceneStage::prepare(StageContents& contents, double pixelsUp) const
{
    for (const auto& block : contents.texts) {
        if (block->active)
            block->prepare(pixelsUp);
    }
    if (contents.currentLogo >= 0 && static_cast<std::size_t>(contents.currentLogo) < contents.logos.size())
        contents.logos[static_cast<std::size_t>(contents.currentLogo)]->prepare();
}

ControlStage::Replaced SceneStage::replace(const QJsonObject& incoming, std::string& error,
                                           std::vector<std::string>& warnings, OnAir onAir)
{
    finishPreparing();
    if (error = overLimitAsked(incoming); !error.empty())
        return Replaced::OverLimit;
    auto accepted = std::make_unique<Accepted>();
    accepted->asked = incoming;
    accepted->before = scene();
    accepted->fingerprint = fingerprint();
    accepted->loaded = incoming;
    // The clip playing stays, without starting over, when the scene names it still.
    const QString backgroundKey = QStringLiteral("background");
    accepted->keepBackground = g_backgroundVideo != 0 && incoming.contains(backgroundKey)
        && incoming.value(backgroundKey) == accepted->before.value(backgroundKey);
    if (accepted->keepBackground)
        accepted->loaded.remove(backgroundKey);

    // The scene is loaded and taken off again within this call: the
    // frames never see it half made, and go on with the scene before.
    const std::string path = scenePath().empty() ? std::string("-") : scenePath();
    beginLoad();
    Replaced outcome = Replaced::Preparing;
    {
        KeptMessages messages;
        StageContents onStage = StageContents::Take();
        std::string failure;
        const bool loaded = SceneFile::Load(path, QJsonDocument(accepted->loaded).toJson(QJsonDocument::Compact).toStdString(),
                                            accepted->camera, failure);
        if (loaded)
            error = overLimitLoaded();
        if (!loaded || !error.empty()) {
            const std::string prefix = (path == "-" ? std::string("<stdin>") : path) + ": ";
            if (!loaded)
                error = failure.starts_with(prefix) ? failure.substr(prefix.size()) : failure;
            outcome = loaded ? Replaced::OverLimit : Replaced::Refused;
        } else {
            accepted->contents = StageContents::Take();
            // The new scene's clip stays open for it, off the stage.
            onStage.players.insert(accepted->contents.background);
        }
        // Whatever a refused load made goes here, with the context current.
        onStage.restore();
        warnings = std::move(messages.messages);
    }
    endLoad();
    if (outcome != Replaced::Preparing)
        return outcome;
    accepted->pixelsUp = pixelsUp(accepted->contents.stageWidth, accepted->contents.stageHeight);
    if (!onAir) {
        prepare(accepted->contents, accepted->pixelsUp);
        putOnAir(*accepted);
        return Replaced::Done;
    }
    accepted->onAir = std::move(onAir);
    m_accepted = std::move(accepted);
    const std::uint64_t number = ++m_acceptedNumber;
    m_worker = std::thread([this, number, work = m_accepted.get()] {
        prepare(work->contents, work->pixelsUp);
        QMetaObject::invokeMethod(
            &m_home,
            [this, number] {
                if (number == m_acceptedNumber)
                    finishPreparing();
            },
            Qt::QueuedConnection);
    });
    return Replaced::Preparing;
}

void SceneStage::finishPreparing()
{
    if (!m_accepted)
        return;
    m_worker.join();
    const std::unique_ptr<Accepted> accepted = std::move(m_accepted);
    // A dialog or Open changed the stage meanwhile: putting the scene on
    // now would undo that without a word.
    const bool current = fingerprint() == accepted->fingerprint;
    if (current)
        putOnAir(*accepted);
    else
        giveUp(*accepted);
    accepted->onAir(current);
}

void SceneStage::putOnAir(Accepted& accepted)
{
    beginLoad();
    {
        StageContents old = StageContents::Take();
        accepted.contents.restore();
        // What the new scene leaves as it was stays as it is, mid-line and mid-turn.
        const QJsonArray oldLogos = accepted.before.value(QStringLiteral("logos")).toArray();
        const QJsonArray newLogos = accepted.loaded.value(QStringLiteral("logos")).toArray();
        KeepMatching(old.logos, g_logoList, [&](std::size_t from, std::size_t to) {
            const QJsonObject wanted = newLogos[static_cast<qsizetype>(to)].toObject();
            const QJsonValue was = oldLogos[static_cast<qsizetype>(from)];
            const bool sameAngle = !wanted.contains(QStringLiteral("angle"))
                || wanted.value(QStringLiteral("angle")) == was.toObject().value(QStringLiteral("angle"));
            return sameAngle && standing(was) == standing(wanted);
        });
        const QJsonArray oldTexts = accepted.before.value(QStringLiteral("texts")).toArray();
        const QJsonArray newTexts = accepted.loaded.value(QStringLiteral("texts")).toArray();
        // Each block counts its lines by the stage's clock, which goes on
        // for the blocks kept.
        if (KeepMatching(old.texts, g_textList, [&](std::size_t from, std::size_t to) {
                return oldTexts[static_cast<qsizetype>(from)] == newTexts[static_cast<qsizetype>(to)];
            }))
            g_sentenceTicks = old.sentenceTicks;
        // A block kept shows the fields of the row shown now, which may be another.
        if (old.dataRow != g_dataRow) {
            for (const auto& block : g_textList)
                block->refillFields();
        }
        if (accepted.keepBackground)
            g_backgroundVideo = old.background;
        // Clips the scene no longer plays go, as on Open.
        std::erase_if(g_aviPlayers, [](const auto& player) { return player->id != g_backgroundVideo; });
        LogoFontReport().reset();
        TextFontReport().reset();
        setCamera(accepted.camera);
        m_data = accepted.asked.value(QStringLiteral("data"));
        // The old scene's logos, blocks and clips go here, with the context current.
    }
    endLoad();
    replaced(accepted.asked);
}

void SceneStage::giveUp(Accepted& accepted)
{
    beginLoad();
    const std::uint32_t clip = accepted.contents.background;
    if (clip != 0 && clip != g_backgroundVideo)
        std::erase_if(g_aviPlayers, [clip](const auto& player) { return player->id == clip; });
    accepted.contents = {};
    endLoad();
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
