#pragma once

#include "FTHandles.h"

#include <array>
#include <cstdint>

class FTSession;

// A font file opened as a FreeType face, with the glyph index of each of
// the 256 single-byte character codes. Sized faces and glyphs made from it
// refer to its face: destroy them before closing, reopening or destroying
// the face file.
class FTFaceFile {
public:
    // A null session means defaultSession().
    explicit FTFaceFile(FTSession* session = nullptr);
    virtual ~FTFaceFile();

    FTFaceFile(const FTFaceFile&) = delete;
    FTFaceFile& operator=(const FTFaceFile&) = delete;

    // Closes any open face first. On failure the face file stays closed and
    // every code maps to glyph 0.
    bool open(const char* path);
    void close();
    // The glyph of a code; codes outside 0..255 read as code 0.
    std::uint32_t glyphIndex(int code) const;
    // Null while no file is open.
    FT_Face handle() const { return m_faceHandle.get(); }

private:
    bool chooseCharMap();

    FTSession* m_engineObject;
    FTFacePtr m_faceHandle;
    std::array<std::uint32_t, 256> m_codeToGlyph{};
};
