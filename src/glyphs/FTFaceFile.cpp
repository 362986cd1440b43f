#include "FTFaceFile.h"

#include "FTSession.h"
#include "WholeFile.h"

#include <charconv>
#include <string>
#include <string_view>

namespace {

// The face number at the end of "file#number", or -1.
FT_Long FaceNumber(std::string_view path, std::size_t hash)
{
    const std::string_view digits = path.substr(hash + 1);
    long number = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || digits.front() == '-' || error != std::errc() || end != digits.data() + digits.size()
        || number > 0x7FFFFFFF)
        return -1;
    return number;
}

}

const char* FaceFailureText(FaceFailure failure)
{
    switch (failure) {
    case FaceFailure::NotAFont:
        return "not a font file that can be read";
    case FaceFailure::NoSuchFace:
        return "the file has no face of that number";
    case FaceFailure::NoOutlines:
        return "a bitmap font, without the outlines that logos and text are drawn from";
    case FaceFailure::NotAFile:
        return "not a regular file";
    case FaceFailure::TooLarge:
    {
        WholeFile tooLarge;
        tooLarge.failure = WholeFile::Failure::TooLarge;
        static const std::string text = tooLarge.reason(kFontFileLimit, "a font file");
        return text.c_str();
    }
    case FaceFailure::None:
    case FaceFailure::Unreadable:
        break;
    }
    return "";
}

FTFaceFile::FTFaceFile(FTSession* session) : m_engineObject(session ? session : defaultSession()) {}

FTFaceFile::~FTFaceFile()
{
    close();
}

bool FTFaceFile::open(const char* path)
{
    close();
    m_failure = FaceFailure::Unreadable;
    if (!path || !m_engineObject || !m_engineObject->engine())
        return false;
    if (openFace(path, 0))
        return true;
    // A file of that very name comes first, so that every path that opened
    // before face numbers were written still opens the same.
    const std::string_view whole(path);
    const std::size_t hash = whole.rfind('#');
    if (m_failure != FaceFailure::Unreadable || hash == std::string_view::npos)
        return false;
    const FT_Long number = FaceNumber(whole, hash);
    return number >= 0 && openFace(std::string(whole.substr(0, hash)).c_str(), number);
}

bool FTFaceFile::openFace(const char* file, FT_Long index)
{
    WholeFile read = ReadWholeFile(file, kFontFileLimit);
    if (!read.ok()) {
        // A folder (the font folder of an empty font file name) is as
        // unreadable as a missing file.
        m_failure = read.failure == WholeFile::Failure::NotAFile ? FaceFailure::NotAFile
                    : read.failure == WholeFile::Failure::TooLarge ? FaceFailure::TooLarge
                                                                    : FaceFailure::Unreadable;
        return false;
    }
    // The face reads the bytes where they lie for as long as it is open,
    // so they are in their place before it opens.
    m_fileBytes = std::move(read.bytes);
    FT_Face face = nullptr;
    const FT_Error error = FT_New_Memory_Face(m_engineObject->engine(),
                                              reinterpret_cast<const FT_Byte*>(m_fileBytes.data()),
                                              static_cast<FT_Long>(m_fileBytes.size()), index, &face);
    if (error != 0) {
        close();
        m_failure = error == FT_Err_Invalid_Argument && index != 0 ? FaceFailure::NoSuchFace : FaceFailure::NotAFont;
        return false;
    }
    FTFacePtr owned(face);
    // Logos scale outlines to 90 points and fill them; a bitmap strike
    // offers neither.
    if (!FT_IS_SCALABLE(face)) {
        owned.reset();
        close();
        m_failure = FaceFailure::NoOutlines;
        return false;
    }
    m_faceHandle = std::move(owned);
    m_failure = FaceFailure::None;
    return chooseCharMap();
}

void FTFaceFile::close()
{
    m_faceHandle.reset();
    m_fileBytes.clear();
    m_fileBytes.shrink_to_fit();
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
