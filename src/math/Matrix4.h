#pragma once

// A 4 by 4 single-precision matrix, row-major: element (r, c) lives at
// index 4 * r + c. The setters write only their own entries, so what a
// matrix holds after a setter depends on what it held before; callers
// that want a pure rotation call SetIdentity first.
class Matrix4 {
public:
    Matrix4() = default;

    void SetIdentity();
    void SetScale(float sx, float sy, float sz);
    void SetRotationX(float degrees);
    void SetRotationY(float degrees);
    void SetRotationZ(float degrees);

    float operator()(int row, int column) const { return m[4 * row + column]; }

    float m[16] = {};
};
