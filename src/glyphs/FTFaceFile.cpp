#include "FTFaceFile.h"

#include "FTSession.h"

FTFaceFile::FTFaceFile(FTSession* session) : m_engineObject(session ? session : defaultSession()) {}

FTFaceFile::~FTFaceFile()
{
    close();
}

bool FTFaceFile::open(const char* path)
{
    close();
    if (!path || !m_engineObject || !m_engineObject->engine())
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(m_engineObject->engine(), path, 0, &face) != 0)
        return false;
    m_faceHandle.reset(face);
    return chooseCharMap();
}

void FTFaceFile::close()
{
    m_faceHandle.reset();
    m_codeToGlyph.fill(0);
}

std::uint32_t FTFaceFile::glyphIndex(int code) const
{
    if (code < 0 || code > 255)
        code = 0;
    return m_codeToGlyph[static_cast<std::size_t>(code)];
}

bool FTFaceFile::chooseCharMap()
{
    FT_Face face = m_faceHandle.get();
    if (!face)
        return false;

    // The first Unicode map in the face's own order wins.
    FT_CharMap chosen = nullptr;
    for (int i = 0; i < face->num_charmaps; ++i) {
        const FT_CharMap map = face->charmaps[i];
        if ((map->platform_id == 3 && map->encoding_id == 1) || (map->platform_id == 0 && map->encoding_id == 0)) {
            chosen = map;
            break;
        }
    }
    // Without one, the face's first map still shows a symbol font's glyphs.
    if (!chosen && face->num_charmaps > 0)
        chosen = face->charmaps[0];
    if (!chosen || FT_Set_Charmap(face, chosen) != 0)
        return true;

    // A Microsoft symbol map files its characters at 0xF000 and up.
    const bool symbol = chosen->platform_id == 3 && chosen->encoding_id == 0;
    const auto glyphCount = static_cast<std::uint32_t>(face->num_glyphs);
    for (std::uint32_t code = 0; code < 256; ++code) {
        std::uint32_t index = FT_Get_Char_Index(face, code);
        if (index == 0 && symbol)
            index = FT_Get_Char_Index(face, 0xF000 + code);
        m_codeToGlyph[code] = index < glyphCount ? index : 0;
    }
    return true;
}
