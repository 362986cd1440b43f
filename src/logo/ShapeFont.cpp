#include "ShapeFont.h"

#include "FTFaceFile.h"
#include "FTGlyphSlot.h"
#include "FTGlyphTable.h"
#include "FTGlyphVectorizer.h"
#include "FTSizedFace.h"
#include "Logo.h"
#include "LogoFace.h"
#include "Matrix4.h"
#include "Vector4.h"

#include <GL/gl.h>

#include <cstring>

std::vector<std::unique_ptr<FTGlyphVectorizer>> g_logoGlyphs;

namespace {

constexpr double kStageCentreX = 360;
constexpr double kStageCentreY = 288;

template <typename Visit>
void forEachPoint(Visit visit)
{
    for (const auto& vectorizer : g_logoGlyphs) {
        for (int c = 0; c < vectorizer->contourCount(); ++c) {
            GlyphContour* contour = vectorizer->contour(c);
            for (int p = 0; p < contour->count; ++p)
                visit(contour->points[p]);
        }
    }
}

}

ShapeFont::ShapeFont() = default;

ShapeFont::~ShapeFont()
{
    destroy();
    m_face = nullptr;
}

bool ShapeFont::create(int points)
{
    destroy();
    return SizeLogoFace(m_face, points, m_sizedFace, m_glyphs);
}

void ShapeFont::destroy()
{
    m_glyphs.reset();
    m_sizedFace.reset();
}

void ShapeFont::output(const char* text)
{
    if (!text)
        return;
    m_penX = 0;
    const std::size_t length = std::strlen(text);
    g_logoGlyphs.resize(std::min(g_logoGlyphs.size(), length));
    while (g_logoGlyphs.size() < length)
        g_logoGlyphs.push_back(std::make_unique<FTGlyphVectorizer>());
    for (std::size_t i = 0; i < length; ++i)
        loadCharacter(static_cast<int>(i), static_cast<unsigned char>(text[i]));
    centre();
    transform();
    drawOutlines();
}

void ShapeFont::loadCharacter(int position, unsigned char code)
{
    FTGlyphVectorizer& vectorizer = *g_logoGlyphs[static_cast<std::size_t>(position)];
    vectorizer.setPrecision(precision);
    FTGlyphSlot* glyph = m_glyphs ? m_glyphs->glyph(code) : nullptr;
    // A character without a glyph keeps no contours and takes no room.
    if (!vectorizer.init(glyph))
        return;
    vectorizer.vectorize();
    for (int c = 0; c < vectorizer.contourCount(); ++c) {
        GlyphContour* contour = vectorizer.contour(c);
        for (int p = 0; p < contour->count; ++p) {
            contour->points[p].x += m_penX;
            contour->points[p].z = 0;
        }
    }
    m_penX += vectorizer.advance();
}

void ShapeFont::centre()
{
    double sumX = 0;
    double sumY = 0;
    double count = 0;
    forEachPoint([&](const GlyphPoint& point) {
        sumX += point.x;
        sumY += point.y;
        count += 1;
    });
    if (count == 0)
        return;
    // The centroid of the points, not of the area: curvy glyphs, having
    // more points, pull the text towards themselves.
    const double dx = kStageCentreX - sumX / count;
    const double dy = kStageCentreY - sumY / count;
    forEachPoint([&](GlyphPoint& point) {
        point.x += dx;
        point.y += dy;
    });
}

void ShapeFont::transform()
{
    // The logo whose fields place the contours: the current one.
    const Logo* logo = CurrentLogo();
    if (!logo)
        return;
    const float s = logo->scale;
    const double px = logo->pivotOffsetX;
    const double py = logo->pivotOffsetY;
    const double pz = logo->pivotOffsetZ;

    // The matrices do not change from point to point; building them once
    // gives the same products.
    Matrix4 scale;
    scale.SetIdentity();
    scale.SetScale(s, static_cast<float>(s + logo->height), s);
    Matrix4 rotateX;
    rotateX.SetIdentity();
    rotateX.SetRotationX(logo->angleX);
    Matrix4 rotateY;
    rotateY.SetIdentity();
    rotateY.SetRotationY(logo->angleY);
    Matrix4 rotateZ;
    rotateZ.SetIdentity();
    rotateZ.SetRotationZ(logo->angleZ);

    forEachPoint([&](GlyphPoint& point) {
        Vector4 u(static_cast<float>(point.x - kStageCentreX - px), static_cast<float>(point.y - kStageCentreY - py),
                  static_cast<float>(point.z - pz), 1);
        u = u * scale;
        u = u * rotateX;
        u = u * rotateY;
        u = u * rotateZ;
        // The sums with the stage centre are single precision, as the
        // vector is.
        point.x = px + static_cast<double>(u.x + 360.0f);
        point.y = py + static_cast<double>(u.y + 288.0f);
        point.z = pz + static_cast<double>(u.z);
    });
}

void ShapeFont::drawOutlines() const
{
    for (const auto& vectorizer : g_logoGlyphs) {
        for (int c = 0; c < vectorizer->contourCount(); ++c) {
            const GlyphContour* contour = vectorizer->contour(c);
            if (contour->count < 1)
                continue;
            glBegin(GL_LINE_LOOP);
            for (int p = 0; p < contour->count; ++p) {
                const GlyphPoint& point = contour->points[p];
                glVertex3f(static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z));
            }
            glEnd();
        }
    }
}
