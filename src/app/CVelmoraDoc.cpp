#include "CVelmoraDoc.h"

#include "AviPlayer.h"
#include "FontOpenReport.h"
#include "Logo.h"
#include "SceneFile.h"
#include "SceneRegistry.h"
#include "SceneWriter.h"
#include "ShapeFont.h"
#include "StageContents.h"
#include "TextBlock.h"

#include <algorithm>

void CVelmoraDoc::OnNewDocument(const StageCamera& camera)
{
    m_pathName.clear();
    m_saved = SceneWriter::Fingerprint(camera);
}

bool CVelmoraDoc::OnOpenDocument(const std::string& path, StageCamera& camera, std::string& reason)
{
    StageContents old = StageContents::Take();
    StageCamera loaded;
    std::string error;
    if (!SceneFile::LoadFile(path, loaded, error)) {
        old.restore();
        // The message names the file already.
        const std::string prefix = path + ": ";
        reason = error.starts_with(prefix) ? error.substr(prefix.size()) : error;
        return false;
    }
    // The old scene's videos go with it.
    std::erase_if(g_aviPlayers, [](const auto& player) { return player->id != g_backgroundVideo; });
    g_logoGlyphs.clear();
    LogoFontReport().reset();
    TextFontReport().reset();
    camera = loaded;
    m_pathName = path;
    m_saved = SceneWriter::Fingerprint(camera);
    return true;
}

bool CVelmoraDoc::OnSaveDocument(const std::string& path, const StageCamera& camera, std::string& reason)
{
    if (!SceneWriter::Save(path, camera, reason))
        return false;
    m_pathName = path;
    m_saved = SceneWriter::Fingerprint(camera);
    return true;
}

bool CVelmoraDoc::IsModified(const StageCamera& camera) const
{
    return SceneWriter::Fingerprint(camera) != m_saved;
}

std::string CVelmoraDoc::GetTitle() const
{
    if (m_pathName.empty())
        return "Untitled";
    const std::size_t slash = m_pathName.find_last_of('/');
    return slash == std::string::npos ? m_pathName : m_pathName.substr(slash + 1);
}
