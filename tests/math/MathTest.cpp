/*
 * Checks the matrix, vector and scalar helpers by their results. A default Matrix4 is all zeros,
 * SetIdentity resets every entry, storage is row-major, and each rotation setter writes only the
 * four entries of its plane, so a scale set earlier survives on the axis it leaves alone. Vectors
 * multiply as rows on the left of a matrix, positive angles have a fixed sign convention, and Lerp
 * is not clamped.
 */
#include "MathUtil.h"
#include "Matrix4.h"
#include "Vector4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A tolerance of 1e-6 absorbs the rounding of sin and cos at 90 degrees, where zeros and ones may
// not come out exact.
void expectVector(const Vector4& v, float x, float y, float z, float w)
{
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
    EXPECT_NEAR(v.w, w, 1e-6f);
}

TEST(Matrix4, StartsAllZeroNotIdentity)
{
    const Matrix4 m;
    for (float element : m.m)
        EXPECT_EQ(element, 0.0f);
    expectVector(Vector4(3, 4, 5, 1) * m, 0, 0, 0, 0);
}

TEST(Matrix4, IdentityClearsEverythingElse)
{
    Matrix4 m;
    m.SetRotationZ(30);
    m.SetScale(7, 8, 9);
    // Rotation and scale are set first, so SetIdentity must overwrite both diagonal and
    // off-diagonal entries rather than fill an empty matrix.
    m.SetIdentity();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m(r, c), r == c ? 1.0f : 0.0f) << r << "," << c;
}

TEST(Matrix4, StorageIsRowMajor)
{
    Matrix4 m;
    m.SetRotationZ(90);
    // (0,1) = -sin lives at index 1, (1,0) = sin at index 4.
    EXPECT_NEAR(m.m[1], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[4], 1.0f, 1e-6f);
}

TEST(Matrix4, ScaleAfterIdentity)
{
    Matrix4 m;
    m.SetIdentity();
    m.SetScale(2, 3, 4);
    expectVector(Vector4(1, 1, 1, 1) * m, 2, 3, 4, 1);
}

// Each setter writes only its own four entries: the diagonal entry it does
// not own keeps the scale set before it.
TEST(Matrix4, RotationSettersKeepTheScaleOfTheirAxis)
{
    struct Case {
        const char* name;
        void (Matrix4::*rotate)(float);
        Vector4 in;
        Vector4 expected;
    };
    const Case cases[] = {
        {"X keeps (0,0)", &Matrix4::SetRotationX, {1, 0, 0, 1}, {2, 0, 0, 1}},
        {"X turns y to -z", &Matrix4::SetRotationX, {0, 1, 0, 1}, {0, 0, -1, 1}},
        {"Y keeps (1,1)", &Matrix4::SetRotationY, {0, 1, 0, 1}, {0, 3, 0, 1}},
        {"Y turns x to z", &Matrix4::SetRotationY, {1, 0, 0, 1}, {0, 0, 1, 1}},
        {"Z keeps (2,2)", &Matrix4::SetRotationZ, {0, 0, 1, 1}, {0, 0, 4, 1}},
        {"Z turns x to -y", &Matrix4::SetRotationZ, {1, 0, 0, 1}, {0, -1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 m;
        m.SetIdentity();
        m.SetScale(2, 3, 4);
        (m.*c.rotate)(90);
        // For X at 90 degrees, (1,0,0,1) meets only row 0, which X rotation leaves holding the
        // scale 2, giving (2,0,0,1).
        expectVector(c.in * m, c.expected.x, c.expected.y, c.expected.z, c.expected.w);
    }
}

TEST(Matrix4, PositiveAngleTurnsClockwiseSeenFromTheAxis)
{
    Matrix4 m;
    m.SetIdentity();
    m.SetRotationZ(90);
    // Z at +90 sends x to -y and at -90 to +y.
    expectVector(Vector4(1, 0, 0, 1) * m, 0, -1, 0, 1);
    m.SetRotationZ(-90);
    expectVector(Vector4(1, 0, 0, 1) * m, 0, 1, 0, 1);
}

TEST(Vector4, ProductIsRowVectorTimesMatrix)
{
    Matrix4 m;
    // Entries 1 to 16 fill rows in order, so component 0 is 1*1 + 2*5 + 3*9 + 4*13 = 90.
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i + 1);
    // Component j is x*M(0,j) + y*M(1,j) + z*M(2,j) + w*M(3,j).
    expectVector(Vector4(1, 2, 3, 4) * m, 90, 100, 110, 120);
    expectVector(Vector4(), 0, 0, 0, 0);
}

TEST(MathUtil, DegToRad)
{
    EXPECT_FLOAT_EQ(DegToRad(180), 3.14159265f);
    EXPECT_FLOAT_EQ(DegToRad(90), 1.57079633f);
    EXPECT_FLOAT_EQ(DegToRad(0), 0);
    EXPECT_FLOAT_EQ(DegToRad(-360), -6.28318531f);
}

TEST(MathUtil, LerpIsNotClamped)
{
    EXPECT_FLOAT_EQ(Lerp(3, 7, 0), 3);
    EXPECT_FLOAT_EQ(Lerp(3, 7, 1), 7);
    EXPECT_FLOAT_EQ(Lerp(3, 7, 0.5f), 5);
    // Factors outside 0 to 1 extrapolate, consistent with 3 + (7-3)*t: t=2 gives 11 and t=-1 gives
    // -1.
    EXPECT_FLOAT_EQ(Lerp(3, 7, 2), 11);
    EXPECT_FLOAT_EQ(Lerp(3, 7, -1), -1);
}

}
