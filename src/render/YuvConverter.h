#pragma once

#include "PixelCanvas.h"

#include <cstddef>
#include <cstdint>

// Converts full-range RGBA frames into limited-range 4:2:0 YUV, the
// planes H.264 encoders take, with the BT.601 or BT.709 matrix. Each
// chroma sample is the mean of the 2 by 2 pixels it covers. Integer
// arithmetic, rounded to nearest: black gives 16, 128, 128 and white
// 235, 128, 128 exactly.
class YuvConverter {
public:
    enum class Matrix { BT601, BT709 };

    explicit YuvConverter(Matrix matrix);

    Matrix matrix() const { return m_matrix; }
    // The weights convert uses, for blending straight into YUV.
    YuvWeights weights() const;

    // rgba points at the top row; rgbaStride may be negative for frames
    // stored bottom row first. Odd widths and heights repeat the last
    // column or row into the last chroma sample.
    void convert(const std::uint8_t* rgba, std::ptrdiff_t rgbaStride, int width, int height,
                 std::uint8_t* const planes[3], const int linesizes[3]) const;

private:
    Matrix m_matrix;
    // Weights of red, green and blue, scaled by 2^16.
    int m_y[3];
    int m_u[3];
    int m_v[3];
};
