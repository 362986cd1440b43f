#include "CoverageRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Vertex {
    double x;
    double y;
};
using Polygon = std::vector<Vertex>;

void add(CoverageRaster& raster, const Polygon& polygon)
{
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vertex& a = polygon[i];
        const Vertex& b = polygon[(i + 1) % polygon.size()];
        raster.addEdge(a.x, a.y, b.x, b.y);
    }
}

// Whether (x, y) is inside polygon by the even-odd rule.
bool insideOf(const Polygon& polygon, double x, double y)
{
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vertex& a = polygon[i];
        const Vertex& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// The share of pixel (px, py) inside polygon, by 64 by 64 samples.
double sampled(const Polygon& polygon, int px, int py)
{
    constexpr int kSide = 64;
    int inside = 0;
    for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i)
            inside += insideOf(polygon, px + (i + 0.5) / kSide, py + (j + 0.5) / kSide);
    }
    return inside / double(kSide * kSide);
}

// Shapes whose every pixel's share is known: on whole pixels, on half
// pixels, slanting at any angle, and hanging off the region on every side.
TEST(CoverageRaster, GivesEachPixelTheShareTheShapeCovers)
{
    const struct {
        const char* what;
        Polygon polygon;
    } cases[] = {
        {"a square on whole pixels", {{2, 2}, {6, 2}, {6, 5}, {2, 5}}},
        {"a square on half pixels", {{2.5, 2.5}, {6.5, 2.5}, {6.5, 5.5}, {2.5, 5.5}}},
        {"a thin sliver", {{1, 3.2}, {9, 3.3}, {9, 3.45}, {1, 3.35}}},
        {"a triangle, wound the other way", {{1.3, 1.1}, {4.2, 8.7}, {8.9, 2.4}}},
        {"a steep wedge", {{4.1, 0.2}, {4.6, 9.8}, {4.3, 9.9}}},
        {"a star", {{5, 9.5}, {6.1, 6.2}, {9.6, 6.2}, {6.8, 4.1}, {7.9, 0.7}, {5, 2.8}, {2.1, 0.7}, {3.2, 4.1},
                    {0.4, 6.2}, {3.9, 6.2}}},
        {"off every side", {{-3.5, -2.25}, {14.2, -1.5}, {13.7, 12.1}, {-2.2, 11.6}}},
        {"reaching in from the left", {{-40, 1.5}, {5.5, 4.25}, {-40, 8.75}}},
        {"far beyond the region", {{-1e9, -1e9}, {1e9, -1e9}, {3.5, 1e9}}},
    };
    CoverageRaster raster;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        raster.reset(0, 0, 10, 10);
        add(raster, c.polygon);
        raster.resolve(CoverageRaster::Rule::EvenOdd);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x)
                EXPECT_NEAR(raster.row(y)[x], sampled(c.polygon, x, y), 0.016) << "pixel " << x << "," << y;
        }
    }
}

// A region placed anywhere on the grid gives the pixels there.
TEST(CoverageRaster, RegionsAreTheirPartOfTheGrid)
{
    const Polygon triangle{{11.3, 21.1}, {14.2, 28.7}, {18.9, 22.4}};
    CoverageRaster whole;
    whole.reset(0, 0, 30, 30);
    add(whole, triangle);
    whole.resolve(CoverageRaster::Rule::EvenOdd);
    CoverageRaster part;
    part.reset(12, 20, 5, 6);
    add(part, triangle);
    part.resolve(CoverageRaster::Rule::EvenOdd);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_FLOAT_EQ(part.row(y)[x], whole.row(20 + y)[12 + x]) << x << "," << y;
    }
}

// Shapes wound over one another: the even-odd rule leaves a counter
// open where two contours overlap; summing counts the overlap twice.
TEST(CoverageRaster, RulesTellOverlapsApart)
{
    const Polygon outer{{1, 1}, {9, 1}, {9, 9}, {1, 9}};
    const Polygon inner{{3.5, 3.5}, {6.5, 3.5}, {6.5, 6.5}, {3.5, 6.5}};
    const Polygon innerReversed{{3.5, 3.5}, {3.5, 6.5}, {6.5, 6.5}, {6.5, 3.5}};
    const struct {
        const char* what;
        const Polygon& second;
        CoverageRaster::Rule rule;
        float centre;
        float edge;
    } cases[] = {
        {"even-odd, same way", inner, CoverageRaster::Rule::EvenOdd, 0, 0.5f},
        {"even-odd, other way", innerReversed, CoverageRaster::Rule::EvenOdd, 0, 0.5f},
        {"summed, same way", inner, CoverageRaster::Rule::Summed, 2, 1.5f},
        {"summed, other way", innerReversed, CoverageRaster::Rule::Summed, 0, 0.5f},
    };
    CoverageRaster raster;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        raster.reset(0, 0, 10, 10);
        add(raster, outer);
        add(raster, c.second);
        raster.resolve(c.rule);
        EXPECT_NEAR(raster.row(4)[4], c.centre, 1e-5);
        // Pixel 3 is half inside the inner square.
        EXPECT_NEAR(raster.row(4)[3], c.edge, 1e-5);
        EXPECT_NEAR(raster.row(2)[2], 1, 1e-5);
        EXPECT_NEAR(raster.row(0)[0], 0, 1e-5);
    }
}

// Edges that are not numbers, lie flat, or miss the region add nothing,
// and an empty region takes edges without harm.
TEST(CoverageRaster, BadEdgesAddNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CoverageRaster raster;
    raster.reset(0, 0, 4, 4);
    raster.addEdge(nan, 0, 2, 3);
    raster.addEdge(1, inf, 2, 3);
    raster.addEdge(0, 2, 3, 2);
    raster.addEdge(1, 5, 2, 9);
    raster.addEdge(1, -9, 2, -1);
    raster.addEdge(5, 0, 9, 4);
    raster.resolve(CoverageRaster::Rule::Summed);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(raster.row(y)[x], 0) << x << "," << y;
    }
    raster.reset(0, 0, 0, 0);
    raster.addEdge(-1, -1, 1, 1);
    raster.resolve(CoverageRaster::Rule::EvenOdd);
    EXPECT_EQ(raster.height(), 0);
}

}
