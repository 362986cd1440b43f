/*
 * Loads one glyph into a slot. load maps a character code to a glyph index through the face file
 * and hands it to loadIndex, which makes the slot's size current, loads the glyph and keeps an
 * owned copy with its box and metrics.
 */
#include "FTGlyphSlot.h"

#include "FTFaceFile.h"
#include "FTSizedFace.h"

FTGlyphSlot::FTGlyphSlot(FTSizedFace* sizedFace) : m_sizedFace(sizedFace) {}

bool FTGlyphSlot::load(int code)
{
    m_code = code;
    const FTFaceFile* faceFile = m_sizedFace ? m_sizedFace->faceFile() : nullptr;
    // Without a face file the index is 0, and loadIndex then fails at its checks.
    return loadIndex(faceFile ? faceFile->glyphIndex(code) : 0);
}

bool FTGlyphSlot::loadIndex(std::uint32_t index)
{
    // Cleared first so that any failure below leaves the slot empty with zero metrics.
    m_glyphHandle.reset();
    m_metrics = {};
    if (!m_sizedFace || !m_sizedFace->handle() || !m_sizedFace->faceFile())
        return false;
    FT_Face face = m_sizedFace->faceFile()->handle();
    // Activation makes this size the face's current one, so the glyph loads at this size rather
    // than at another sized face's.
    if (!face || !m_sizedFace->activate())
        return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
        return false;
    FT_Glyph glyph = nullptr;
    // FT_Get_Glyph copies the face's shared glyph slot, so the next load on this face does not
    // overwrite this glyph.
    if (FT_Get_Glyph(face->glyph, &glyph) != 0)
        return false;
    m_glyphHandle.reset(glyph);

    FT_BBox box;
    // The glyph is already scaled, so its "unscaled" box is in 26.6 pixels.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_UNSCALED, &box);
    const FT_Glyph_Metrics& metrics = face->glyph->metrics;
    m_metrics.xMin = box.xMin;
    m_metrics.yMin = box.yMin;
    m_metrics.xMax = box.xMax;
    m_metrics.yMax = box.yMax;
    m_metrics.bearingX = metrics.horiBearingX;
    m_metrics.bearingY = metrics.horiBearingY;
    m_metrics.advance = metrics.horiAdvance;
    return true;
}
