#pragma once

#include "Matrix4.h"

// A homogeneous point. Multiplied as a row vector on the left of a
// Matrix4, so a rotation setter's angle turns points clockwise when seen
// from the positive end of its axis.
struct Vector4 {
    Vector4() = default;
    Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    Vector4 operator*(const Matrix4& matrix) const;

    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
};
