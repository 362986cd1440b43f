#include "PixmapFont.h"

#include "FTFaceFile.h"
#include "FTGlyphPixmap.h"
#include "FTPixmapGlyphTable.h"
#include "FTSizedFace.h"
#include "GLContextGeneration.h"
#include "TextEncoding.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The unpack parameters output changes, saved and restored in this order.
constexpr std::array<GLenum, 6> kUnpackParameters{GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST,  GL_UNPACK_ROW_LENGTH,
                                                  GL_UNPACK_SKIP_ROWS,  GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT};

// Strings kept as textures: enough for every line a stage shows at
// once, within a bound on memory.
constexpr std::size_t kMostStrings = 256;
constexpr std::size_t kMostStringPixels = std::size_t{8} << 20;

// Textures of strings whose font went away outside drawing, where the
// context that made them may not be current (Qt makes its own current to
// compose the window): deleted by the next string drawn in that context.
struct OrphanTextures {
    std::vector<GLuint> names;
    std::uint64_t context = 0;
};

PixelCanvas* g_canvas = nullptr;

OrphanTextures& orphanTextures()
{
    static OrphanTextures orphans;
    return orphans;
}

// Moves the raster position by (dx, dy) window pixels.
void moveRaster(float dx, float dy)
{
    glBitmap(0, 0, 0, 0, dx, dy, nullptr);
}

std::uint8_t colourByte(float component)
{
    return static_cast<std::uint8_t>(std::clamp(component, 0.0f, 1.0f) * 255.0);
}

// The first window pixel a pixel rectangle drawn at raster coordinate v
// covers: the first whose centre is not left of (below) v.
int firstPixel(float v)
{
    constexpr float kFar = 1e9f;
    return static_cast<int>(std::ceil(std::clamp(v, -kFar, kFar) - 0.5f));
}

// Puts the glyph pixel s into the image pixel d so that drawing the image
// blends into the frame as drawing the glyphs one after the other would.
void layer(std::uint8_t* d, const std::uint8_t* s)
{
    if (s[3] == 0)
        return;
    if (d[3] == 0) {
        std::copy_n(s, 4, d);
        return;
    }
    const float under = d[3] / 255.0f;
    const float over = s[3] / 255.0f;
    const float both = under + over - under * over;
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<std::uint8_t>((s[c] * over + d[c] * under * (1.0f - over)) / both + 0.5f);
    d[3] = static_cast<std::uint8_t>(both * 255.0f + 0.5f);
}

}

PixmapFont::PixmapFont() = default;

PixmapFont::~PixmapFont()
{
    destroy();
}

bool PixmapFont::create(int points, double xScale, double yScale)
{
    destroy();
    points = std::max(points, 1);
    m_sizedFace = std::make_unique<FTSizedFace>(m_face);
    if (!SizeFace(*m_sizedFace, points, xScale, yScale))
        return false;
    m_glyphs = std::make_unique<FTPixmapGlyphTable>(m_sizedFace.get());
    if (!m_glyphs->create()) {
        m_glyphs.reset();
        return false;
    }
    m_faces = std::make_unique<ShapingFaces>(m_sizedFace.get(), points, xScale, yScale);
    return true;
}

void PixmapFont::destroy()
{
    forgetStrings();
    m_placed.clear();
    m_standInGlyphs.clear();
    m_faces.reset();
    m_glyphs.reset();
    m_sizedFace.reset();
}

FTPixmapGlyphTable* PixmapFont::faceTable(std::size_t n)
{
    if (n == 0)
        return m_glyphs.get();
    FTSizedFace* face = m_faces ? m_faces->face(n) : nullptr;
    if (!face)
        return nullptr;
    if (m_standInGlyphs.size() < n)
        m_standInGlyphs.resize(n);
    std::unique_ptr<FTPixmapGlyphTable>& glyphs = m_standInGlyphs[n - 1];
    if (!glyphs) {
        glyphs = std::make_unique<FTPixmapGlyphTable>(face);
        glyphs->create();
    }
    return glyphs.get();
}

const ShapedLine& PixmapFont::shaped(std::string_view text)
{
    static const ShapedLine kNothing;
    return m_faces ? m_faces->shape(text) : kNothing;
}

int PixmapFont::width(std::string_view text)
{
    if (!m_glyphs)
        return 0;
    const long pixels = shaped(text).advance / 64;
    return pixels > INT_MAX ? INT_MAX : static_cast<int>(std::max(pixels, 0L));
}

long PixmapFont::lineHeight() const
{
    if (!m_glyphs || !m_sizedFace->handle())
        return 0;
    return m_sizedFace->handle()->metrics.height;
}

void PixmapFont::output(int x, int y, std::string_view text)
{
    if (!m_glyphs)
        return;
    glRasterPos2i(0, 0);
    moveRaster(static_cast<float>(x), static_cast<float>(y));
    output(text);
}

namespace {

using UnpackState = std::array<GLint, kUnpackParameters.size()>;

// The pixel-store, enable and pixel-mode state glyphs are drawn in; the
// caller's comes back with restorePixelState.
UnpackState setPixelState()
{
    UnpackState saved{};
    for (std::size_t i = 0; i < kUnpackParameters.size(); ++i)
        glGetIntegerv(kUnpackParameters[i], &saved[i]);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPushAttrib(GL_ENABLE_BIT);
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPixelZoom(1.0f, 1.0f);
    glPixelTransferf(GL_RED_SCALE, 1.0f);
    glPixelTransferf(GL_GREEN_SCALE, 1.0f);
    glPixelTransferf(GL_BLUE_SCALE, 1.0f);
    glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
    glPixelTransferf(GL_RED_BIAS, 0.0f);
    glPixelTransferf(GL_GREEN_BIAS, 0.0f);
    glPixelTransferf(GL_BLUE_BIAS, 0.0f);
    glPixelTransferf(GL_ALPHA_BIAS, 0.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return saved;
}

void restorePixelState(const UnpackState& saved)
{
    glPopAttrib();
    glPopAttrib();
    for (std::size_t i = 0; i < kUnpackParameters.size(); ++i)
        glPixelStorei(kUnpackParameters[i], saved[i]);
}

std::array<int, 4> currentViewport()
{
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return {viewport[0], viewport[1], viewport[2], viewport[3]};
}

std::array<std::uint8_t, 4> currentColour()
{
    std::array<GLfloat, 4> current{};
    glGetFloatv(GL_CURRENT_COLOR, current.data());
    return {colourByte(current[0]), colourByte(current[1]), colourByte(current[2]), colourByte(current[3])};
}

}

void PixmapFont::output(std::string_view text)
{
    if (!m_glyphs)
        return;
    const std::array<std::uint8_t, 4> colour = currentColour();
    const UnpackState saved = setPixelState();
    GLint valid = 0;
    glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    std::array<GLfloat, 4> start{};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, start.data());
    const std::array<float, 2> end = place(start[0], start[1], text, colour, valid != 0, currentViewport());
    // The raster position ends where the glyphs moved it.
    moveRaster(end[0] - start[0], end[1] - start[1]);
    restorePixelState(saved);
}

void PixmapFont::outputAt(float x, float y, std::string_view text)
{
    if (!m_glyphs)
        return;
    const std::array<std::uint8_t, 4> colour = currentColour();
    const UnpackState saved = setPixelState();
    place(x, y, text, colour, true, currentViewport());
    restorePixelState(saved);
}

void PixmapFont::outputAt(float x, float y, std::string_view text, const std::array<float, 4>& colour,
                          const std::array<int, 4>& viewport)
{
    if (!m_glyphs)
        return;
    const std::array<std::uint8_t, 4> bytes{colourByte(colour[0]), colourByte(colour[1]), colourByte(colour[2]),
                                            colourByte(colour[3])};
    if (g_canvas) {
        place(x, y, text, bytes, true, viewport);
        return;
    }
    const UnpackState saved = setPixelState();
    place(x, y, text, bytes, true, viewport);
    restorePixelState(saved);
}

void PixmapFont::outputAt(float x, float y, std::string_view text, const std::array<float, 4>& colour,
                          const std::array<int, 4>& viewport, const ByteSpans& spans,
                          const std::array<float, 4>& markColour)
{
    if (!m_glyphs)
        return;
    const std::array<std::uint8_t, 4> bytes{colourByte(colour[0]), colourByte(colour[1]), colourByte(colour[2]),
                                            colourByte(colour[3])};
    m_markColour = {colourByte(markColour[0]), colourByte(markColour[1]), colourByte(markColour[2]),
                    colourByte(markColour[3])};
    if (g_canvas) {
        place(x, y, text, bytes, true, viewport, spans);
        return;
    }
    const UnpackState saved = setPixelState();
    place(x, y, text, bytes, true, viewport, spans);
    restorePixelState(saved);
}

std::array<float, 2> PixmapFont::place(float x, float y, std::string_view text,
                                       const std::array<std::uint8_t, 4>& colour, bool draw,
                                       const std::array<int, 4>& viewport, const ByteSpans& spans)
{
    // The spans in characters, as the glyphs count them.
    ByteSpans marked;
    for (const auto& [first, end] : spans)
        marked.emplace_back(DecodeUtf8(text.substr(0, std::min(first, text.size()))).size(),
                            DecodeUtf8(text.substr(0, std::min(end, text.size()))).size());
    // Each glyph's box lands where the layout puts its origin, moved by
    // the box's corner, in the frame buffer's own single precision. Glyphs
    // wholly outside the viewport are left out: a long pan line shows only
    // a few of its characters.
    m_placed.clear();
    const ShapedLine& line = shaped(text);
    for (const ShapedGlyph& shapedGlyph : line.glyphs) {
        FTPixmapGlyphTable* table = faceTable(shapedGlyph.face);
        FTGlyphPixmap* glyph = table ? table->glyphPixmap(shapedGlyph.index) : nullptr;
        if (!glyph || glyph->gray.empty())
            continue;
        const int left = firstPixel(x + static_cast<float>(shapedGlyph.x + glyph->xMin) / 64.0f);
        const int bottom = firstPixel(y + static_cast<float>(shapedGlyph.y + glyph->yMin) / 64.0f);
        if (left < viewport[0] + viewport[2] && left + glyph->width > viewport[0] && bottom < viewport[1] + viewport[3]
            && bottom + glyph->rows > viewport[1])
            m_placed.push_back({glyph, left, bottom,
                                std::any_of(marked.begin(), marked.end(), [&](const auto& span) {
                                    return shapedGlyph.character >= span.first && shapedGlyph.character < span.second;
                                })});
    }
    if (draw && !m_placed.empty())
        drawPlaced(text, colour, viewport);
    return {x + static_cast<float>(line.advance) / 64.0f, y};
}

void PixmapFont::drawPlaced(std::string_view text, const std::array<std::uint8_t, 4>& colour,
                            const std::array<int, 4>& viewport)
{
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const PlacedGlyph& placed : m_placed) {
        x0 = std::min(x0, placed.x);
        y0 = std::min(y0, placed.y);
        x1 = std::max(x1, placed.x + placed.glyph->width);
        y1 = std::max(y1, placed.y + placed.glyph->rows);
    }
    x0 = std::max(x0, viewport[0]);
    y0 = std::max(y0, viewport[1]);
    x1 = std::min(x1, viewport[0] + viewport[2]);
    y1 = std::min(y1, viewport[1] + viewport[3]);
    const int width = x1 - x0;
    const int height = y1 - y0;
    // The image depends on where each glyph sits in it, not on where it is
    // drawn: a line that stays put, or moves by whole pixels, is drawn
    // again from its texture.
    for (PlacedGlyph& placed : m_placed) {
        placed.x -= x0;
        placed.y -= y0;
    }

    if (g_canvas) {
        // A frame nobody keeps needs no image.
        if (!g_canvas->pixels)
            return;
        StringImage& image = m_strings[std::string(text)];
        image.lastUse = ++m_stringUses;
        if (remake(image, !image.pixels.empty(), colour, width, height))
            image.pixels = m_image;
        blendRuns(image, x0, y0, *g_canvas);
        evictStrings();
        return;
    }

    // Names from another context are not ours to delete here; they are dropped.
    OrphanTextures& orphans = orphanTextures();
    if (!orphans.names.empty()) {
        if (orphans.context == gl_context::Generation())
            glDeleteTextures(static_cast<GLsizei>(orphans.names.size()), orphans.names.data());
        orphans.names.clear();
    }
    if (m_stringsContext != gl_context::Generation()) {
        // The names belong to a context that is gone or not current.
        for (auto& [string, image] : m_strings)
            image.texture = 0;
        forgetStrings();
        m_stringsContext = gl_context::Generation();
    }
    StringImage& image = m_strings[std::string(text)];
    image.lastUse = ++m_stringUses;
    const bool changed = remake(image, image.texture != 0, colour, width, height);
    if (changed) {
        if (image.texture == 0)
            glGenTextures(1, &image.texture);
        // Drawn from the texture from now on.
        image.pixels.clear();
    }

    // The image's runs as square-on quads over exactly their pixels, its texels
    // taken as they are: the fragments glDrawPixels would make.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_TRANSFORM_BIT | GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, image.texture);
    if (changed) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_image.data());
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    glBegin(GL_QUADS);
    for (const Box& box : image.runs) {
        glTexCoord2f(static_cast<float>(box.left) / w, static_cast<float>(box.bottom) / h);
        glVertex2i(x0 + box.left, y0 + box.bottom);
        glTexCoord2f(static_cast<float>(box.right) / w, static_cast<float>(box.bottom) / h);
        glVertex2i(x0 + box.right, y0 + box.bottom);
        glTexCoord2f(static_cast<float>(box.right) / w, static_cast<float>(box.top) / h);
        glVertex2i(x0 + box.right, y0 + box.top);
        glTexCoord2f(static_cast<float>(box.left) / w, static_cast<float>(box.top) / h);
        glVertex2i(x0 + box.left, y0 + box.top);
    }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();

    evictStrings();
}

bool PixmapFont::remake(StringImage& image, bool present, const std::array<std::uint8_t, 4>& colour, int width,
                        int height)
{
    if (present && image.colour == colour && image.markColour == m_markColour && image.width == width
        && image.height == height && image.placed == m_placed)
        return false;
    compose(colour, width, height);
    m_stringPixels -= static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    m_stringPixels += static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    image.colour = colour;
    image.markColour = m_markColour;
    image.width = width;
    image.height = height;
    image.placed = m_placed;
    image.runs = findRuns(width, height);
    return true;
}

void PixmapFont::SetCanvas(PixelCanvas* canvas)
{
    g_canvas = canvas;
}

// The pixels the quads of drawPlaced cover, texel for pixel; the image's
// rows, like the window's, count from the bottom.
void PixmapFont::blendRuns(const StringImage& image, int x0, int y0, PixelCanvas& canvas)
{
    const long stride = static_cast<long>(image.width) * 4;
    for (const Box& box : image.runs) {
        BlendOnto(canvas, image.pixels.data() + box.bottom * stride + static_cast<long>(box.left) * 4, stride,
                  x0 + box.left, y0 + box.bottom, box.right - box.left, box.top - box.bottom, false);
    }
}

// The image is drawn as the boxes of its runs of glyphs: stretches of
// columns that some glyph's box covers, each as tall as the glyphs in it.
// The pixels between words are clear, and blending clear pixels costs the
// software renderer as much as any other while changing nothing. Runs
// share no column, so no pixel is blended twice.
std::vector<PixmapFont::Box> PixmapFont::findRuns(int width, int height)
{
    m_columnBottom.assign(static_cast<std::size_t>(width), height);
    m_columnTop.assign(static_cast<std::size_t>(width), 0);
    for (const PlacedGlyph& placed : m_placed) {
        const int bottom = std::max(placed.y, 0);
        const int top = std::min(placed.y + placed.glyph->rows, height);
        for (int x = std::max(placed.x, 0); x < std::min(placed.x + placed.glyph->width, width) && bottom < top; ++x) {
            const auto column = static_cast<std::size_t>(x);
            m_columnBottom[column] = std::min(m_columnBottom[column], bottom);
            m_columnTop[column] = std::max(m_columnTop[column], top);
        }
    }
    std::vector<Box> runs;
    for (int x = 0; x < width; ++x) {
        const auto column = static_cast<std::size_t>(x);
        if (m_columnBottom[column] >= m_columnTop[column])
            continue;
        if (runs.empty() || runs.back().right != x)
            runs.push_back({x, m_columnBottom[column], x + 1, m_columnTop[column]});
        Box& run = runs.back();
        run.right = x + 1;
        run.bottom = std::min(run.bottom, m_columnBottom[column]);
        run.top = std::max(run.top, m_columnTop[column]);
    }
    return runs;
}

// Glyphs are layered into one image for the whole string: on a software
// renderer each image drawn costs far more than the pixels it holds.
void PixmapFont::compose(const std::array<std::uint8_t, 4>& colour, int width, int height)
{
    m_image.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (const PlacedGlyph& placed : m_placed) {
        FTGlyphPixmap& glyph = *placed.glyph;
        const std::array<std::uint8_t, 4>& own = placed.marked ? m_markColour : colour;
        const std::uint8_t* image = glyph.coloured(own[0], own[1], own[2], own[3]);
        const int firstRow = std::max(0, -placed.y);
        const int lastRow = std::min(glyph.rows, height - placed.y);
        const int firstColumn = std::max(0, -placed.x);
        const int lastColumn = std::min(glyph.width, width - placed.x);
        for (int row = firstRow; row < lastRow; ++row) {
            const std::uint8_t* from = image + (static_cast<std::size_t>(row) * glyph.cols + firstColumn) * 4;
            std::uint8_t* to = m_image.data()
                + (static_cast<std::size_t>(placed.y + row) * width + (placed.x + firstColumn)) * 4;
            for (int column = firstColumn; column < lastColumn; ++column, from += 4, to += 4)
                layer(to, from);
        }
    }
}

void PixmapFont::forgetStrings()
{
    OrphanTextures& orphans = orphanTextures();
    if (m_stringsContext == gl_context::Generation()) {
        if (orphans.context != m_stringsContext) {
            orphans.names.clear();
            orphans.context = m_stringsContext;
        }
        for (auto& [text, image] : m_strings) {
            if (image.texture != 0)
                orphans.names.push_back(image.texture);
        }
    }
    m_strings.clear();
    m_stringPixels = 0;
}

void PixmapFont::evictStrings()
{
    while (m_strings.size() > 1 && (m_strings.size() > kMostStrings || m_stringPixels > kMostStringPixels)) {
        auto oldest = m_strings.begin();
        for (auto it = m_strings.begin(); it != m_strings.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        if (oldest->second.texture != 0)
            glDeleteTextures(1, &oldest->second.texture);
        m_stringPixels -= static_cast<std::size_t>(oldest->second.width) * static_cast<std::size_t>(oldest->second.height);
        m_strings.erase(oldest);
    }
}
