#include "FillFont.h"

#include "FTGlyphTable.h"
#include "FTGlyphVectorizer.h"
#include "FTSizedFace.h"
#include "GlyphTessellator.h"
#include "LogoFace.h"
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
    if (!SizeLogoFace(m_face, points, m_sizedFace, m_glyphs))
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
