#include "Logo.h"
#include "LogoRaster.h"
#include "SceneRegistry.h"
#include "StageFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Point {
    double x;
    double y;
};

// The stage at rest at 720x576: seen with a 55-degree field of view from
// the distance at which it fills the frame.
ClipMatrix stageMatrix()
{
    const double distance = 288 / std::tan(27.5 * std::numbers::pi / 180);
    const double n = 0.01;
    const double f = 2000;
    const double r = 360 * n / distance;
    const double t = 288 * n / distance;
    ClipMatrix m{};
    m[0] = n / r;
    m[5] = n / t;
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    // Then the eye moved to the stage's centre line.
    m[12] = m[0] * -360;
    m[13] = m[5] * -288;
    m[14] += m[10] * -distance;
    m[15] = distance;
    return m;
}

const Viewport kViewport{0, 0, 720, 576};

// The logo's geometry as it lands on the frame, worked out here on its
// own: each glyph's contours, and each line of the outline as the band
// OpenGL widens it to.
struct Geometry {
    std::vector<std::vector<std::vector<Point>>> glyphs;
    struct Band {
        Point a;
        Point b;
        bool across;
    };
    std::vector<Band> bands;
    double half = 0;
};

Point toFrame(const ClipMatrix& m, const float* p)
{
    double c[4];
    for (int row = 0; row < 4; ++row)
        c[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    return {(c[0] / c[3] + 1) / 2 * 720, (c[1] / c[3] + 1) / 2 * 576};
}

Geometry geometry(const Logo& logo, const ClipMatrix& m)
{
    Geometry g;
    const auto& points = logo.shape.placedPoints();
    const auto& firsts = logo.shape.contourFirsts();
    const auto& counts = logo.shape.contourCounts();
    const auto& entries = logo.shape.entryContours();
    for (std::size_t e = 0; e + 1 < entries.size(); ++e) {
        g.glyphs.emplace_back();
        for (int c = entries[e]; c < entries[e + 1]; ++c) {
            std::vector<Point> contour;
            for (int k = 0; k < counts[c]; ++k)
                contour.push_back(toFrame(m, &points[static_cast<std::size_t>(firsts[c] + k) * 3]));
            for (std::size_t k = 0; k < contour.size(); ++k) {
                const Point a = contour[k];
                const Point b = contour[(k + 1) % contour.size()];
                g.bands.push_back({a, b, std::fabs(b.x - a.x) >= std::fabs(b.y - a.y)});
            }
            g.glyphs.back().push_back(std::move(contour));
        }
    }
    g.half = logo.outlineWidth / 2;
    return g;
}

struct Edge {
    Point a;
    Point b;
};

// Whether (x, y) is inside a glyph, of whose edges those that reach its
// row are given, by the even-odd rule.
bool insideGlyph(const std::vector<Edge>& edges, double x, double y)
{
    bool inside = false;
    for (const Edge& edge : edges) {
        const Point& a = edge.a;
        const Point& b = edge.b;
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

bool insideBand(const Geometry::Band& band, double half, double x, double y)
{
    // Along the line's major axis between its ends, within half the width
    // across the other.
    const Point& a = band.a;
    const Point& b = band.b;
    if (band.across) {
        if (x < std::min(a.x, b.x) || x >= std::max(a.x, b.x))
            return false;
        return std::fabs(y - (a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x))) < half;
    }
    if (y < std::min(a.y, b.y) || y >= std::max(a.y, b.y))
        return false;
    return std::fabs(x - (a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y))) < half;
}

struct Shares {
    double fill;
    double outline;
};

// The fill's and the outline's shares of every pixel of box, by 16 by 16
// samples a pixel: a sample in any glyph is fill, one in any band but in
// no glyph outline.
std::vector<Shares> sampled(const Geometry& g, PixelBox box)
{
    constexpr int kSide = 16;
    std::vector<Shares> shares(static_cast<std::size_t>(box.width * box.height), Shares{0, 0});
    for (int py = 0; py < box.height; ++py) {
        const double y0 = box.y + py;
        // Only what reaches this row.
        std::vector<std::vector<Edge>> glyphs;
        for (const auto& glyph : g.glyphs) {
            glyphs.emplace_back();
            for (const auto& contour : glyph) {
                for (std::size_t k = 0; k < contour.size(); ++k) {
                    const Point& a = contour[k];
                    const Point& b = contour[(k + 1) % contour.size()];
                    if (std::max(a.y, b.y) >= y0 && std::min(a.y, b.y) <= y0 + 1)
                        glyphs.back().push_back({a, b});
                }
            }
        }
        std::vector<const Geometry::Band*> bands;
        for (const auto& band : g.bands) {
            if (std::max(band.a.y, band.b.y) + g.half >= y0 && std::min(band.a.y, band.b.y) - g.half <= y0 + 1)
                bands.push_back(&band);
        }
        for (int px = 0; px < box.width; ++px) {
            int fill = 0;
            int outline = 0;
            for (int j = 0; j < kSide; ++j) {
                for (int i = 0; i < kSide; ++i) {
                    const double x = box.x + px + (i + 0.5) / kSide;
                    const double y = y0 + (j + 0.5) / kSide;
                    bool filled = false;
                    for (const auto& glyph : glyphs)
                        filled = filled || insideGlyph(glyph, x, y);
                    if (filled) {
                        ++fill;
                        continue;
                    }
                    for (const auto* band : bands) {
                        if (insideBand(*band, g.half, x, y)) {
                            ++outline;
                            break;
                        }
                    }
                }
            }
            shares[static_cast<std::size_t>(py * box.width + px)] = {fill / double(kSide * kSide),
                                                                     outline / double(kSide * kSide)};
        }
    }
    return shares;
}

class LogoRasterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage::ResetScene();
        createLogo();
        g_currentLogoIndex = 0;
        m_logo = g_logoList.back().get();
        m_logo->fontPath.clear();
        m_logo->fontDir.clear();
        m_logo->fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        // Pure colours, opaque: the red is the outline's share of a pixel,
        // the green the fill's.
        m_logo->outlineColour = {1, 0, 0, 1};
        m_logo->fillColour = {0, 1, 0, 1};
    }
    void TearDown() override { stage::ResetScene(); }

    Logo* m_logo = nullptr;
};

// Whether the centre of pixel i of box lies within reach of a joint of two
// outline lines, where the lines overlap: there a pixel partly covered
// twice counts that part twice.
bool nearJoint(const Geometry& g, PixelBox box, std::size_t i)
{
    const double x = box.x + static_cast<double>(i % static_cast<std::size_t>(box.width)) + 0.5;
    const double y = box.y + static_cast<double>(i / static_cast<std::size_t>(box.width)) + 0.5;
    for (const auto& band : g.bands) {
        if (std::hypot(band.a.x - x, band.a.y - y) <= g.half + 1)
            return true;
    }
    return false;
}

// Against a finely sampled picture of the same geometry, the logo's fill
// and outline shares are exact: within 0.02 on average over the pixels it
// touches, and away from the outline's joints no pixel off by more than a
// quarter, in several poses and outline widths.
TEST_F(LogoRasterTest, CoversEachPixelByTheShareItsShapesCover)
{
    const struct {
        const char* what;
        const char* text;
        float width;
        float angles[3];
        float scale;
    } cases[] = {
        {"face on", "Velmora", 3, {0, 0, 0}, 1},
        {"turned", "Sg@", 2, {0, 50, 0}, 1},
        {"tipped and tilted, thick", "Qa", 6, {30, -20, 15}, 1.4f},
        {"hairline", "e", 0.2f, {0, 0, 10}, 1},
    };
    const ClipMatrix matrix = stageMatrix();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_logo->text = c.text;
        m_logo->outlineWidth = c.width;
        m_logo->angleX = c.angles[0];
        m_logo->angleY = c.angles[1];
        m_logo->angleZ = c.angles[2];
        m_logo->scale = c.scale;
        m_logo->place();
        const PixelBox box = LogoPixels(m_logo->placedBox(), m_logo->outlineWidth, matrix, kViewport,
                                        PixelBox{0, 0, 720, 576});
        ASSERT_FALSE(box.empty());
        LogoRaster raster;
        std::vector<std::uint8_t> pixels;
        raster.draw(*m_logo, matrix, kViewport, box, pixels);
        const Geometry g = geometry(*m_logo, matrix);
        const std::vector<Shares> reference = sampled(g, box);

        double sum = 0;
        int touched = 0;
        double largest = 0;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const double fill = pixels[i * 4 + 1] / 255.0;
            const double outline = pixels[i * 4] / 255.0;
            if (fill == 0 && outline == 0 && reference[i].fill == 0 && reference[i].outline == 0)
                continue;
            const double off = std::max(std::fabs(fill - reference[i].fill), std::fabs(outline - reference[i].outline));
            sum += off;
            ++touched;
            if (!nearJoint(g, box, i))
                largest = std::max(largest, off);
        }
        ASSERT_GT(touched, 100);
        EXPECT_LT(sum / touched, 0.02);
        EXPECT_LE(largest, 0.25);
    }
}

}
