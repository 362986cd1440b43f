/*
 * Turns full-range RGBA rows into limited-range 4:2:0 planes using fixed-point integer weights.
 * The constructor works out the weights for one matrix once. convert then walks the frame two rows
 * at a time: lumaRow writes both luma rows and chromaRow writes the one chroma row they share,
 * averaging each 2 by 2 block. The offsets hold the 16 or 128 bias plus half a unit, so the final
 * right shift rounds to nearest.
 */
#include "YuvConverter.h"

#include <cmath>

namespace {

constexpr int kShift = 16;
// This is 16 moved up by kShift, plus half of one unit so the shift rounds. For black the weighted
// sum is 0, and (0 + kYOffset) >> 16 gives 16.
constexpr int kYOffset = (16 << kShift) + (1 << (kShift - 1));
// Chroma weights apply to sums of four pixels, so two more bits come off.
constexpr int kChromaShift = kShift + 2;
constexpr int kChromaOffset = (128 << kChromaShift) + (1 << (kChromaShift - 1));

int scaled(double weight)
{
    return static_cast<int>(std::lround(weight * (1 << kShift)));
}

void lumaRow(const std::uint8_t* __restrict rgba, std::uint8_t* __restrict y, int width, const int* weights)
{
    const int r = weights[0];
    const int g = weights[1];
    const int b = weights[2];
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = rgba + 4 * x;
        y[x] = static_cast<std::uint8_t>((r * p[0] + g * p[1] + b * p[2] + kYOffset) >> kShift);
    }
}

// One row of chroma from two rows of pixels; a and b may be the same row.
void chromaRow(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::uint8_t* __restrict u,
               std::uint8_t* __restrict v, int width, const int* uWeights, const int* vWeights)
{
    // pairs counts whole two-pixel blocks, and each block takes 8 bytes of RGBA.
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
        const std::uint8_t* p = a + 8 * x;
        const std::uint8_t* q = b + 8 * x;
        const int red = p[0] + p[4] + q[0] + q[4];
        const int green = p[1] + p[5] + q[1] + q[5];
        const int blue = p[2] + p[6] + q[2] + q[6];
        u[x] = static_cast<std::uint8_t>(
            (uWeights[0] * red + uWeights[1] * green + uWeights[2] * blue + kChromaOffset) >> kChromaShift);
        v[x] = static_cast<std::uint8_t>(
            (vWeights[0] * red + vWeights[1] * green + vWeights[2] * blue + kChromaOffset) >> kChromaShift);
    }
    // An odd width leaves one column over. Doubling it makes four samples again, so the same
    // weights and shift apply. Width 5 gives pairs 2, and the fifth pixel is read at byte 16.
    if (width % 2 != 0) {
        const std::uint8_t* p = a + 8 * pairs;
        const std::uint8_t* q = b + 8 * pairs;
        const int red = 2 * (p[0] + q[0]);
        const int green = 2 * (p[1] + q[1]);
        const int blue = 2 * (p[2] + q[2]);
        u[pairs] = static_cast<std::uint8_t>(
            (uWeights[0] * red + uWeights[1] * green + uWeights[2] * blue + kChromaOffset) >> kChromaShift);
        v[pairs] = static_cast<std::uint8_t>(
            (vWeights[0] * red + vWeights[1] * green + vWeights[2] * blue + kChromaOffset) >> kChromaShift);
    }
}

}

YuvConverter::YuvConverter(Matrix matrix)
    : m_matrix(matrix)
{
    const double kr = matrix == Matrix::BT709 ? 0.2126 : 0.299;
    const double kb = matrix == Matrix::BT709 ? 0.0722 : 0.114;
    const double kg = 1.0 - kr - kb;
    // Full-range 0..255 in; luma 16..235 and chroma 16..240 out.
    const double luma = 219.0 / 255.0;
    const double chroma = 224.0 / 255.0;
    m_y[0] = scaled(luma * kr);
    m_y[1] = scaled(luma * kg);
    m_y[2] = scaled(luma * kb);
    // Greys carry no colour: each row of chroma weights sums to zero.
    m_u[0] = scaled(-chroma * kr / (2 * (1 - kb)));
    m_u[2] = scaled(chroma * 0.5);
    // This weight is derived rather than rounded on its own, so the three weights sum to exactly
    // zero after rounding. Grey input then leaves only kChromaOffset and lands on 128.
    m_u[1] = -m_u[0] - m_u[2];
    m_v[0] = scaled(chroma * 0.5);
    m_v[2] = scaled(-chroma * kb / (2 * (1 - kr)));
    m_v[1] = -m_v[0] - m_v[2];
}

YuvWeights YuvConverter::weights() const
{
    return YuvWeights{{m_y[0], m_y[1], m_y[2]}, {m_u[0], m_u[1], m_u[2]}, {m_v[0], m_v[1], m_v[2]}};
}

void YuvConverter::convert(const std::uint8_t* rgba, std::ptrdiff_t rgbaStride, int width, int height,
                           std::uint8_t* const planes[3], const int linesizes[3]) const
{
    for (int row = 0; row < height; row += 2) {
        const std::uint8_t* a = rgba + rgbaStride * row;
        // For an odd height the last row pairs with itself. Chroma then averages that row twice,
        // and no row past the frame is read.
        const std::uint8_t* b = row + 1 < height ? a + rgbaStride : a;
        std::uint8_t* y = planes[0] + static_cast<std::ptrdiff_t>(linesizes[0]) * row;
        lumaRow(a, y, width, m_y);
        if (row + 1 < height)
            lumaRow(b, y + linesizes[0], width, m_y);
        // There are half as many chroma rows, so row 4 writes chroma row 2. The ptrdiff_t index
        // makes the byte offset a ptrdiff_t product rather than an int one.
        const std::ptrdiff_t chromaRowIndex = row / 2;
        chromaRow(a, b, planes[1] + linesizes[1] * chromaRowIndex, planes[2] + linesizes[2] * chromaRowIndex, width,
                  m_u, m_v);
    }
}
