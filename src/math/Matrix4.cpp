/*
 * Fills a row-major matrix. SetIdentity resets every cell, while SetScale and the rotation setters
 * overwrite only the diagonal or the four cells of their plane, from one cosine and sine pair.
 */
#include "Matrix4.h"

#include "MathUtil.h"

#include <cmath>

namespace {

// Cosine and sine are taken in double precision and only then narrowed.
void cosSin(float degrees, float& c, float& s)
{
    // At 90 degrees the cosine is near 0 and the sine is 1, so SetRotationZ puts -1 at (0, 1) and
    // 1 at (1, 0).
    const double radians = DegToRad(degrees);
    c = static_cast<float>(std::cos(radians));
    s = static_cast<float>(std::sin(radians));
}

}

void Matrix4::SetIdentity()
{
    for (float& element : m)
        element = 0;
    m[0] = m[5] = m[10] = m[15] = 1;
}

void Matrix4::SetScale(float sx, float sy, float sz)
{
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
}

void Matrix4::SetRotationX(float degrees)
{
    float c, s;
    cosSin(degrees, c, s);
    m[4 * 1 + 1] = c;
    m[4 * 1 + 2] = -s;
    m[4 * 2 + 1] = s;
    m[4 * 2 + 2] = c;
}

void Matrix4::SetRotationY(float degrees)
{
    float c, s;
    cosSin(degrees, c, s);
    m[4 * 0 + 0] = c;
    m[4 * 0 + 2] = s;
    m[4 * 2 + 0] = -s;
    m[4 * 2 + 2] = c;
}

void Matrix4::SetRotationZ(float degrees)
{
    float c, s;
    cosSin(degrees, c, s);
    m[4 * 0 + 0] = c;
    m[4 * 0 + 1] = -s;
    m[4 * 1 + 0] = s;
    m[4 * 1 + 1] = c;
}
