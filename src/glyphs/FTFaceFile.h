#pragma once

#include "FTHandles.h"

#include <array>
#include <cstdint>
#include <string>

class FTSession;

// Why a face file did not open.
enum class FaceFailure {
    None,
    Unreadable,  // no such file, or it cannot be read
    NotAFile,    // a FIFO, a device or a socket, never read
    TooLarge,    // beyond kFontFileLimit, never read
    NotAFont,    // FreeType reads no font in it
    NoSuchFace,  // the file has no face of the number asked for
    NoOutlines,  // a bitmap font: nothing to outline, fill or scale
};

// The failure in a few words for the user; empty for None and Unreadable,
// where the path alone says it.
const char* FaceFailureText(FaceFailure failure);

// A font file opened as a FreeType face, with the glyph index of each of
// the 256 single-byte character codes. The face is read from a copy of the
// file in memory: a file truncated, replaced or removed while the face is
// in use changes nothing until it is opened again. Sized faces and glyphs made from it
// refer to its face: destroy them before closing, reopening or destroying
// the face file.
class FTFaceFile {
public:
    // A null session means defaultSession().
    explicit FTFaceFile(FTSession* session = nullptr);
    virtual ~FTFaceFile();

    FTFaceFile(const FTFaceFile&) = delete;
    FTFaceFile& operator=(const FTFaceFile&) = delete;

    // Closes any open face first. A path that names no file but ends in "#"
    // and a face number opens that face of the file before it: a face of a
    // collection, or a variable font's named style (the number plus the
    // style's number times 65536), as fontconfig numbers them. Only faces
    // with scalable outlines open. On failure the face file stays closed and
    // every code maps to glyph 0.
    bool open(const char* path);
    void close();
    // The glyph of a code; codes outside 0..255 read as code 0.
    std::uint32_t glyphIndex(int code) const;
    // Null while no file is open.
    FT_Face handle() const { return m_faceHandle.get(); }
    // The FreeType library the face belongs to.
    FTSession* session() const { return m_engineObject; }
    // Why the last open failed; None after a successful one.
    FaceFailure failure() const { return m_failure; }

private:
    bool openFace(const char* file, FT_Long index);
    bool chooseCharMap();

    FTSession* m_engineObject;
    // The file's bytes, which FreeType reads the face from for as long as
    // it is open: declared before the face, so they go after it.
    std::string m_fileBytes;
    FTFacePtr m_faceHandle;
    std::array<std::uint32_t, 256> m_codeToGlyph{};
    FaceFailure m_failure = FaceFailure::None;
};
