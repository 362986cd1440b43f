/*
 * Treats the vector as a row on the left of the matrix: output j sums each input i times element
 * (i, j).
 */
#include "Vector4.h"

Vector4 Vector4::operator*(const Matrix4& matrix) const
{
    const float in[4] = {x, y, z, w};
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * matrix(0, j) + in[1] * matrix(1, j) + in[2] * matrix(2, j) + in[3] * matrix(3, j);
    return {out[0], out[1], out[2], out[3]};
}
