/*
 * Tests YuvConverter, which turns RGBA rows into planar Y, U and V with chroma at half width and
 * half height. Planes allocates the three planes and passes them to the converter. It either
 * starts at the top row or, with a negative stride, starts at the last row and steps upward.
 * reference computes the studio-range values in floating point for the converter's output to be
 * compared against.
 */
#include "YuvConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Planes {
    // Chroma sizes round up, e.g. 5 by 3 gives 3 by 2 = 6 samples; line sizes equal the plane
    // widths, with no padding.
    Planes(int width, int height)
        : y(static_cast<std::size_t>(width * height), 0)
        , u(static_cast<std::size_t>(((width + 1) / 2) * ((height + 1) / 2)), 0)
        , v(u.size(), 0)
        , linesizes{width, (width + 1) / 2, (width + 1) / 2}
    {
    }
    std::vector<std::uint8_t> y, u, v;
    int linesizes[3];

    // For bottomUp the pointer starts at the last row and the stride is negative. For width 5 and
    // height 3 the stride is 20, so reading starts at byte 40 and moves back 20 bytes per row.
    void fill(const YuvConverter& converter, const std::vector<std::uint8_t>& rgba, int width, int height,
              bool bottomUp = false)
    {
        std::uint8_t* const planes[3] = {y.data(), u.data(), v.data()};
        const std::ptrdiff_t stride = 4 * width;
        if (bottomUp)
            converter.convert(rgba.data() + stride * (height - 1), -stride, width, height, planes, linesizes);
        else
            converter.convert(rgba.data(), stride, width, height, planes, linesizes);
    }
};

std::vector<std::uint8_t> solid(int width, int height, std::array<int, 3> rgb)
{
    // Every byte starts at 255, and only the RGB bytes are overwritten, so alpha stays opaque.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(4 * width * height), 255);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<std::uint8_t>(rgb[c]);
    }
    return rgba;
}

// The studio-range formulas, in floating point.
std::array<double, 3> reference(std::array<double, 3> rgb, YuvConverter::Matrix matrix)
{
    const double kr = matrix == YuvConverter::Matrix::BT709 ? 0.2126 : 0.299;
    const double kb = matrix == YuvConverter::Matrix::BT709 ? 0.0722 : 0.114;
    // Example, blue under BT.601: luma = 0.114 × 255 = 29.07, giving Y = 16 + 29.07 × 219/255 ≈ 41
    // and U = 128 + (225.93/1.772) × 224/255 ≈ 240.
    const double luma = kr * rgb[0] + (1 - kr - kb) * rgb[1] + kb * rgb[2];
    return {16 + luma * 219 / 255, 128 + (rgb[2] - luma) / (2 * (1 - kb)) * 224 / 255,
            128 + (rgb[0] - luma) / (2 * (1 - kr)) * 224 / 255};
}

}

// Solid colours through both matrices: within rounding of the formulas,
// and the ends of the range exact.
TEST(YuvConverter, SolidColoursMatchTheStudioRangeFormulas)
{
    const std::array<int, 3> colours[] = {{0, 0, 0},     {255, 255, 255}, {128, 128, 128}, {255, 0, 0},
                                          {0, 255, 0},   {0, 0, 255},     {200, 100, 50},  {17, 230, 140}};
    for (const auto matrix : {YuvConverter::Matrix::BT601, YuvConverter::Matrix::BT709}) {
        const YuvConverter converter(matrix);
        for (const auto& colour : colours) {
            SCOPED_TRACE(::testing::Message() << "709: " << (matrix == YuvConverter::Matrix::BT709) << " rgb "
                                              << colour[0] << "," << colour[1] << "," << colour[2]);
            Planes planes(4, 2);
            planes.fill(converter, solid(4, 2, colour), 4, 2);
            const std::array<double, 3> expected = reference({double(colour[0]), double(colour[1]), double(colour[2])}, matrix);
            // A tolerance of 0.51 lets each sample round either way from the exact value.
            for (std::uint8_t y : planes.y)
                EXPECT_NEAR(y, expected[0], 0.51);
            for (std::uint8_t u : planes.u)
                EXPECT_NEAR(u, expected[1], 0.51);
            for (std::uint8_t v : planes.v)
                EXPECT_NEAR(v, expected[2], 0.51);
        }
    }
    // Black and white must land exactly on 16 and 235, with chroma exactly 128.
    const YuvConverter converter(YuvConverter::Matrix::BT601);
    for (const auto& [colour, y] : {std::pair{std::array<int, 3>{0, 0, 0}, 16}, {{255, 255, 255}, 235}}) {
        Planes planes(2, 2);
        planes.fill(converter, solid(2, 2, colour), 2, 2);
        EXPECT_EQ(planes.y[0], y);
        EXPECT_EQ(planes.u[0], 128);
        EXPECT_EQ(planes.v[0], 128);
    }
}

// Each chroma sample is the mean of its own 2 by 2 pixels, rows are taken
// in the order given, and an odd last column and row stand in for their
// missing neighbours.
TEST(YuvConverter, ChromaCoversItsOwnPixelsInEitherRowOrder)
{
    // A 5 by 3 image has a 3 by 2 chroma grid, so its last chroma column covers one pixel column
    // and its last chroma row covers one pixel row.
    const int width = 5;
    const int height = 3;
    std::vector<std::uint8_t> rgba = solid(width, height, {0, 0, 0});
    auto set = [&](int x, int y, std::array<int, 3> rgb) {
        for (int c = 0; c < 3; ++c)
            rgba[static_cast<std::size_t>(4 * (y * width + x) + c)] = static_cast<std::uint8_t>(rgb[c]);
    };
    // Top-left block: two blue pixels of four. Last column: white. Last row: red.
    set(0, 0, {0, 0, 255});
    set(1, 1, {0, 0, 255});
    for (int y = 0; y < height; ++y)
        set(4, y, {255, 255, 255});
    for (int x = 0; x < 4; ++x)
        set(x, 2, {255, 0, 0});
    const YuvConverter converter(YuvConverter::Matrix::BT601);
    for (const bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom row first" : "top row first");
        std::vector<std::uint8_t> stored = rgba;
        if (bottomUp) {
            // Rows are stored in reverse, so reading from the last stored row upward gives the
            // same picture as the top-first case.
            for (int y = 0; y < height; ++y)
                std::copy_n(rgba.begin() + 4 * width * y, 4 * width, stored.begin() + 4 * width * (height - 1 - y));
        }
        Planes planes(width, height);
        planes.fill(converter, stored, width, height, bottomUp);
        // Block (0, 0) covers pixels (0..1, 0..1), with two blue pixels out of four; this averages
        // to blue 127.5.
        EXPECT_NEAR(planes.u[0], reference({0, 0, 127.5}, YuvConverter::Matrix::BT601)[1], 0.51);
        EXPECT_EQ(planes.u[1], 128) << "a black block";
        // u[2] covers only column 4, which is white in both rows, so its chroma is neutral.
        EXPECT_EQ(planes.u[2], 128) << "the white last column";
        EXPECT_EQ(planes.y[4], 235);
        // v[3] starts the second chroma row, which covers only the red row 2.
        EXPECT_NEAR(planes.v[3], reference({255, 0, 0}, YuvConverter::Matrix::BT601)[2], 0.51) << "the red last row";
        // y[10] is the first pixel of row 2, which is red.
        EXPECT_NEAR(planes.y[2 * width], reference({255, 0, 0}, YuvConverter::Matrix::BT601)[0], 0.51);
    }
}
