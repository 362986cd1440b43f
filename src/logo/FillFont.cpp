#include "FillFont.h"

#include "FTGlyphTable.h"
#include "FTGlyphVectorizer.h"
#include "FTSizedFace.h"
#include "GlyphTessellator.h"
#include "ShapeFont.h"

#include <GL/gl.h>

namespace {
constexpr int kCodes = 256;
}

FillFont::FillFont() = default;

FillFont::~FillFont()
{
    destroy();
    m_face = nullptr;
}

bool FillFont::create(int points)
{
    destroy();
    if (points < 1)
        points = 1;
    m_sizedFace = std::make_unique<FTSizedFace>(m_face);
    if (!m_sizedFace->create() || !m_sizedFace->setResolutions(96, 96) || !m_sizedFace->setPointSize(points))
        return false;
    m_glyphs = std::make_unique<FTGlyphTable>(m_sizedFace.get());
    if (!m_glyphs->create())
        return false;
    m_listBase = glGenLists(kCodes);
    if (m_listBase == 0)
        return false;
    m_listFlags = std::make_unique<int[]>(kCodes);
    return true;
}

void FillFont::destroy()
{
    m_listFlags.reset();
    if (m_listBase != 0) {
        glDeleteLists(m_listBase, kCodes);
        m_listBase = 0;
    }
    m_glyphs.reset();
    m_sizedFace.reset();
}

void FillFont::output(const char* text)
{
    if (!text || !created())
        return;
    glPushMatrix();
    for (std::size_t i = 0; text[i] != '\0'; ++i) {
        if (i >= g_logoGlyphs.size())
            break;
        GlyphTessellator tessellator(g_logoGlyphs[i].get());
        tessellator.setPrecision(precision);
        tessellator.tessellate();
    }
    glPopMatrix();
}
