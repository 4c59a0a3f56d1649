/*
 * Unit tests for the vector, matrix and scalar helpers, checked against hand-worked values. Vector
 * operations and scalar shaping functions run from tables, and each case carries a name so a
 * failure shows which one broke. Matrix tests pin down the column-major layout, the multiplication
 * order, multiplying into one of the inputs, and how a point is transformed. Only
 * MultiplyMatchesGl needs a GL context; it compares multiplyMatrix with the fixed-function matrix
 * stack.
 */
#include "gfx/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/gl.h"
#include "tests/support/gl_context.h"

namespace {

// A float constant, so angle arithmetic stays in float, as the functions under test do.
constexpr float kPi = 3.14159265358979f;

// Absolute tolerance on each component. Rotations by kPi * 0.5 leave values like 1e-8 where the
// exact answer is 0.
void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Column-major identity with the offset in elements 12 to 14, the layout glLoadMatrixf reads.
Matrix translation(float x, float y, float z) {
    Matrix m;
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// A matrix with sixteen distinct entries, so any transposition shows.
Matrix numbered(float base) {
    // Entry i holds base + i. For example, numbered(1) runs from 1 at m[0] to 16 at m[15], so an
    // index mix-up changes the value.
    Matrix m;
    for (int i = 0; i < 16; ++i) m.m[i] = base + static_cast<float>(i);
    return m;
}

// [SECTION] Vectors

TEST(VecmathLayout, VectorsAreConsecutiveFloats) {
    const float storage[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    Vec4 v;
    // Checks at compile time that Vec4 is exactly four floats with no padding, so the memcpy maps
    // storage[0] to x and storage[3] to w.
    static_assert(sizeof v == sizeof storage);
    std::memcpy(&v, storage, sizeof v);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.w, 4.0f);
    EXPECT_EQ(Vec3{}.x, 0.0f);  // zero by default
}

// compute is deferred in a std::function so that each case runs inside its own SCOPED_TRACE.
struct VectorCase {
    const char* name;
    std::function<Vec3()> compute;
    Vec3 expected;
};

TEST(VecmathVector, OperationsTable) {
    const Vec3 a{1.0f, 2.0f, 3.0f};
    const Vec3 b{-4.0f, 5.0f, 0.5f};
    // The expected cross product of a and b works out to (-14, -12.5, 13).
    const std::vector<VectorCase> cases = {
        {"cross",
         [&] { return cross(a, b); },
         {2.0f * 0.5f - 3.0f * 5.0f, 3.0f * -4.0f - 1.0f * 0.5f, 1.0f * 5.0f - 2.0f * -4.0f}},
        {"cross x by y is z",
         [] {
             return cross({1, 0, 0}, {0, 1, 0});
         },
         {0, 0, 1}},
        // Twice the area, winding decides the side.
        {"triangleNormal",
         [] {
             // The expected value equals (b - a) x (c - a). The edges from the first vertex are
             // (2,0,0) and (0,3,0), whose cross product is (0,0,6), twice the triangle's area of
             // 3. Swapping the last two vertices flips the sign.
             return triangleNormal({1, 1, 0}, {3, 1, 0}, {1, 4, 0});
         },
         {0, 0, 6}},
        {"triangleNormal reversed",
         [] {
             return triangleNormal({1, 1, 0}, {1, 4, 0}, {3, 1, 0});
         },
         {0, 0, -6}},
        {"normalize",
         [] {
             // A 3-4-5 vector, so the unit result is exact: (3/5, 0, 4/5).
             Vec3 v{3, 0, 4};
             normalize(v);
             return v;
         },
         {0.6f, 0.0f, 0.8f}},
        {"normalize zero stays zero",
         [] {
             // A zero vector must come back as zero, not NaN from dividing by a zero length.
             Vec3 v{};
             normalize(v);
             return v;
         },
         {0, 0, 0}},
        {"set scalar",
         [] {
             Vec3 v{1, 2, 3};
             set(v, 7.0f);
             return v;
         },
         {7, 7, 7}},
        {"set components",
         [] {
             Vec3 v;
             set(v, 1, 2, 3);
             return v;
         },
         {1, 2, 3}},
        {"addComponents",
         [&] {
             Vec3 v = a;
             addComponents(v, 1, -1, 2);
             return v;
         },
         {2, 1, 5}},
        {"scaleComponents",
         [&] {
             Vec3 v = a;
             scaleComponents(v, 2, -1, 0.5f);
             return v;
         },
         {2, -2, 1.5f}},
        {"scale",
         [&] {
             Vec3 v = a;
             scale(v, -2.0f);
             return v;
         },
         {-2, -4, -6}},
        {"add",
         [&] {
             Vec3 v = a;
             add(v, b);
             return v;
         },
         {-3, 7, 3.5f}},
        {"sub",
         [&] {
             Vec3 v = a;
             sub(v, b);
             return v;
         },
         {5, -3, 2.5f}},
    };
    for (const VectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectVec3Near(c.compute(), c.expected);
    }
    // 1*-4 + 2*5 + 3*0.5 = 7.5.
    EXPECT_FLOAT_EQ(dot(a, b), -4.0f + 10.0f + 1.5f);
    // sqrt(9 + 16 + 144) = 13, and a zero vector has length exactly 0.
    EXPECT_FLOAT_EQ(length({3, 4, 12}), 13.0f);
    EXPECT_EQ(length({}), 0.0f);
}

struct RotateCase {
    int axis;
    float angle;
    Vec3 input;
    Vec3 expected;
};

TEST(VecmathVector, RotateAxisSignConventions) {
    const float quarter = kPi * 0.5f;
    // Worked case for axis 0 at a quarter turn on (5,1,0): y' = 0*1 + 1*0 = 0 and z' = 0*0 - 1*1 =
    // -1, giving (5,0,-1). At kPi, axis 2 negates x and y.
    const RotateCase cases[] = {
        // axis 0: y' = cos*y + sin*z, z' = cos*z - sin*y
        {0, quarter, {5, 1, 0}, {5, 0, -1}},
        {0, quarter, {5, 0, 1}, {5, 1, 0}},
        // axis 1: x' = cos*x + sin*z, z' = cos*z - sin*x
        {1, quarter, {1, 5, 0}, {0, 5, -1}},
        {1, quarter, {0, 5, 1}, {1, 5, 0}},
        // axis 2: x' = cos*x - sin*y, y' = sin*x + cos*y
        {2, quarter, {1, 0, 5}, {0, 1, 5}},
        {2, quarter, {0, 1, 5}, {-1, 0, 5}},
        {2, kPi, {1, 2, 3}, {-1, -2, 3}},
        {0, 0.0f, {1, 2, 3}, {1, 2, 3}},
        // Any other axis zeroes the vector.
        {3, quarter, {1, 2, 3}, {0, 0, 0}},
        {-1, 0.0f, {1, 2, 3}, {0, 0, 0}},
    };
    for (const RotateCase& c : cases) {
        // The trace names the axis and angle, because the cases themselves have no names.
        SCOPED_TRACE("axis " + std::to_string(c.axis) + " angle " + std::to_string(c.angle));
        Vec3 v = c.input;
        rotateAxis(v, c.axis, c.angle);
        expectVec3Near(v, c.expected);
    }
}

TEST(VecmathVector, RotateAroundIsRodrigues) {
    // About z it turns x towards y, like rotateAxis about axis 2.
    Vec3 p{1, 0, 0};
    // A positive angle about +z turns x towards y, the same as the axis 2 formula.
    rotateAround(p, {0, 0, 1}, kPi * 0.5f);
    expectVec3Near(p, {0, 1, 0});

    // About x it turns the other way from rotateAxis about axis 0.
    const Vec3 start{0.3f, -1.2f, 2.0f};
    // By the axis 0 formulas, a positive angle turns y towards -z. So rotateAround by +0.7 about x
    // must match rotateAxis by -0.7.
    Vec3 viaRodrigues = start;
    Vec3 viaAxis = start;
    rotateAround(viaRodrigues, {1, 0, 0}, 0.7f);
    rotateAxis(viaAxis, 0, -0.7f);
    expectVec3Near(viaRodrigues, viaAxis);

    // The component along the axis is kept; the length is kept.
    const float r = 1.0f / std::sqrt(3.0f);
    const Vec3 axis{r, r, r};
    Vec3 q{2, -1, 0.5f};
    const float along = dot(q, axis);
    const float before = length(q);
    rotateAround(q, axis, 1.1f);
    EXPECT_NEAR(dot(q, axis), along, 1e-5f);
    EXPECT_NEAR(length(q), before, 1e-5f);
}

// [SECTION] Matrices

TEST(VecmathMatrix, MultiplyIsColumnMajorAndAllowsAliasing) {
    // A uniform scale by 2 with a homogeneous 1 in m[15]. The other entries are taken from
    // Matrix's default value.
    Matrix scale2;
    scale2.m[0] = scale2.m[5] = scale2.m[10] = 2.0f;
    scale2.m[15] = 1.0f;
    const Matrix move = translation(1, 2, 3);

    Matrix moveAfterScale;
    // multiplyMatrix(a, b, out) produces a * b, so b acts on a point first. Here the offset stays
    // (1,2,3) and the diagonal is 2.
    multiplyMatrix(move, scale2, moveAfterScale);  // translate(scale(p))
    EXPECT_EQ(moveAfterScale.m[0], 2.0f);
    EXPECT_EQ(moveAfterScale.m[12], 1.0f);
    EXPECT_EQ(moveAfterScale.m[14], 3.0f);

    Matrix scaleAfterMove;
    // Reversed order: the translation is scaled too, so m[12] = 2 and m[14] = 6.
    multiplyMatrix(scale2, move, scaleAfterMove);  // scale(translate(p))
    EXPECT_EQ(scaleAfterMove.m[12], 2.0f);
    EXPECT_EQ(scaleAfterMove.m[14], 6.0f);

    // out[c*4+r] = sum a[k*4+r] * b[c*4+k], checked on one element by hand.
    const Matrix a = numbered(1.0f);
    const Matrix b = numbered(-3.0f);
    Matrix product;
    multiplyMatrix(a, b, product);
    // Element index 9 is row 1, column 2: the sum over k of a.m[k*4+1] * b.m[8+k].
    const float expected = a.m[1] * b.m[8] + a.m[5] * b.m[9] + a.m[9] * b.m[10] + a.m[13] * b.m[11];
    EXPECT_FLOAT_EQ(product.m[2 * 4 + 1], expected);

    // The output is also the first input. The result must still equal product, so a must not be
    // overwritten while it is still being read.
    Matrix aliased = a;
    multiplyMatrix(aliased, b, aliased);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(aliased.m[i], product.m[i]) << i;

    Matrix copy;
    copyMatrix(copy, a);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(copy.m[i], a.m[i]);
}

TEST(VecmathMatrix, MultiplyMatchesGl) {
    // glMultMatrixf multiplies the current matrix on the right, so GL computes a * b too. The
    // tolerance allows for products that reach several hundred.
    ASSERT_TRUE(testing_support::ensureHiddenGlContext());
    const Matrix a = numbered(0.5f);
    const Matrix b = numbered(-2.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(a.m);
    glMultMatrixf(b.m);
    Matrix fromGl;
    glGetFloatv(GL_MODELVIEW_MATRIX, fromGl.m);
    Matrix ours;
    multiplyMatrix(a, b, ours);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(ours.m[i], fromGl.m[i], 1e-3f) << i;
    // Restores an identity modelview, because other suites share this context.
    glLoadIdentity();
}

TEST(VecmathMatrix, RowsAndPointTransform) {
    const Matrix m = numbered(0.0f);
    // Row 1 comes from elements 1, 5, 9 and 13. Row index 4 is out of range and gives an all-zero
    // Vec4.
    const Vec4 row1 = matrixRow(m, 1);
    EXPECT_EQ(row1.x, 1.0f);
    EXPECT_EQ(row1.y, 5.0f);
    EXPECT_EQ(row1.z, 9.0f);
    EXPECT_EQ(row1.w, 13.0f);
    const Vec4 outside = matrixRow(m, 4);
    EXPECT_EQ(outside.x, 0.0f);
    EXPECT_EQ(outside.w, 0.0f);

    const Matrix move = translation(10, 20, 30);
    Vec4 point{1, 2, 3, 1};
    // With w = 1, the offset column is added: (1,2,3) becomes (11,22,33).
    transformPoint(point, move);
    EXPECT_EQ(point.x, 11.0f);
    EXPECT_EQ(point.y, 22.0f);
    EXPECT_EQ(point.z, 33.0f);
    EXPECT_EQ(point.w, 0.0f);  // w is cleared afterwards

    // With w = 0 only the rotation part applies (light directions).
    Vec4 direction{1, 2, 3, 0};
    transformPoint(direction, move);
    EXPECT_EQ(direction.x, 1.0f);
    EXPECT_EQ(direction.z, 3.0f);

    // All three rows, not a transpose.
    Vec4 v{1, 1, 1, 1};
    // With numbered(0), m[c*4+r] = c*4+r, so x = 24, y = 28 and z = 32. A transposed product would
    // give x = 0+1+2+3 = 6.
    transformPoint(v, numbered(0.0f));
    EXPECT_EQ(v.x, 0.0f + 4.0f + 8.0f + 12.0f);
    EXPECT_EQ(v.y, 1.0f + 5.0f + 9.0f + 13.0f);
    EXPECT_EQ(v.z, 2.0f + 6.0f + 10.0f + 14.0f);
}

// [SECTION] Scalar shaping functions

struct ScalarCase {
    // Each case stores its computed result, so every function call runs when the table is built.
    const char* name;
    float actual;
    float expected;
};

TEST(VecmathScalar, EdgeCaseTable) {
    const float quarter = 0.25f;
    // The falloff polynomial 1 - 22/9 r^2 + 17/9 r^4 - 4/9 r^6 at r = 0.25. At r = 0.5 it gives
    // exactly 0.5, and at r = 1 it gives 0.
    const float softAtQuarter = 1.0f - 22.0f / 9.0f * quarter * quarter + 17.0f / 9.0f * std::pow(quarter, 4.0f) -
                                4.0f / 9.0f * std::pow(quarter, 6.0f);
    // Expected values from the table: softFalloff is 1 for negative r and 0 from R on. The ramps
    // step at their start when the length is 0. rampPulse rises over [0,1], holds until 2, then
    // falls over 1. fractWrap maps -2 to 1 but 2 to 0. signedIntPower gives |x| when n <= 0, and
    // with a nonzero flag it puts back x's sign even for even powers. angleOf(-1,-1) is 5pi/4,
    // outside (-pi, pi].
    const ScalarCase cases[] = {
        {"softFalloff(0, 1)", softFalloff(0.0f, 1.0f), 1.0f},
        {"softFalloff(0.5, 1)", softFalloff(0.5f, 1.0f), 0.5f},
        {"softFalloff(0.25, 1)", softFalloff(0.25f, 1.0f), softAtQuarter},
        {"softFalloff(1, 1)", softFalloff(1.0f, 1.0f), 0.0f},
        {"softFalloff(2, 1)", softFalloff(2.0f, 1.0f), 0.0f},
        {"softFalloff(-1, 1)", softFalloff(-1.0f, 1.0f), 1.0f},
        {"softFalloff(1, 4) scales by R", softFalloff(1.0f, 4.0f), softAtQuarter},
        {"softFalloff R <= r", softFalloff(0.5f, 0.25f), 0.0f},
        {"softFalloff R = 0, r < 0", softFalloff(-1.0f, 0.0f), 1.0f},
        {"clamp01(-0.5)", clamp01(-0.5f), 0.0f},
        {"clamp01(0.3)", clamp01(0.3f), 0.3f},
        {"clamp01(7)", clamp01(7.0f), 1.0f},
        {"stepNonNegative(0)", stepNonNegative(0.0f), 1.0f},
        {"stepNonNegative(-1e-6)", stepNonNegative(-1e-6f), 0.0f},
        {"rampOn before", rampOn(0.9f, 1.0f, 2.0f), 0.0f},
        {"rampOn middle", rampOn(2.0f, 1.0f, 2.0f), 0.5f},
        {"rampOn end", rampOn(3.0f, 1.0f, 2.0f), 1.0f},
        {"rampOn length 0 before", rampOn(0.999f, 1.0f, 0.0f), 0.0f},
        {"rampOn length 0 at start", rampOn(1.0f, 1.0f, 0.0f), 1.0f},
        {"rampOff before", rampOff(0.0f, 1.0f, 2.0f), 1.0f},
        {"rampOff middle", rampOff(1.5f, 1.0f, 2.0f), 0.75f},
        {"rampOff end", rampOff(3.5f, 1.0f, 2.0f), 0.0f},
        {"rampOff length 0 at start", rampOff(1.0f, 1.0f, 0.0f), 0.0f},
        {"rampPulse rising", rampPulse(0.5f, 0.0f, 1.0f, 2.0f, 1.0f), 0.5f},
        {"rampPulse plateau", rampPulse(1.5f, 0.0f, 1.0f, 2.0f, 1.0f), 1.0f},
        {"rampPulse falling", rampPulse(2.25f, 0.0f, 1.0f, 2.0f, 1.0f), 0.75f},
        {"rampPulse after", rampPulse(4.0f, 0.0f, 1.0f, 2.0f, 1.0f), 0.0f},
        {"fractWrap(-2)", fractWrap(-2.0f), 1.0f},
        {"fractWrap(2)", fractWrap(2.0f), 0.0f},
        {"fractWrap(-0.25)", fractWrap(-0.25f), 0.75f},
        {"fractWrap(1.75)", fractWrap(1.75f), 0.75f},
        {"fractWrap(0)", fractWrap(0.0f), 0.0f},
        {"signedIntPower(3, keep, -2)", signedIntPower(3, 1, -2.0f), -8.0f},
        {"signedIntPower(2, keep, -2)", signedIntPower(2, 1, -2.0f), -4.0f},
        {"signedIntPower(3, drop, -2)", signedIntPower(3, 0, -2.0f), 8.0f},
        {"signedIntPower(0) is |x|", signedIntPower(0, 0, -3.0f), 3.0f},
        {"signedIntPower(-5) is |x|", signedIntPower(-5, 1, 3.0f), 3.0f},
        {"signedIntPower(40, 2)", signedIntPower(40, 0, 2.0f), 1099511627776.0f},
        {"signedIntPower huge n of 0.5", signedIntPower(2000000000, 0, 0.5f), 0.0f},
        {"signedIntPower huge n of 1", signedIntPower(2000000000, 1, -1.0f), -1.0f},
        {"signedPow(keep, -8, 1/3)", signedPow(1, -8.0f, 1.0f / 3.0f), -2.0f},
        {"signedPow(drop, -8, 1/3)", signedPow(0, -8.0f, 1.0f / 3.0f), 2.0f},
        {"signedPow(keep, 3, 2)", signedPow(1, 3.0f, 2.0f), 9.0f},
        {"angleOf(1, -1)", angleOf(1.0f, -1.0f), 3.0f * kPi / 4.0f},
        {"angleOf(-1, -1)", angleOf(-1.0f, -1.0f), 5.0f * kPi / 4.0f},
        {"angleOf(1, 1)", angleOf(1.0f, 1.0f), kPi / 4.0f},
        {"angleOf(-1, 1)", angleOf(-1.0f, 1.0f), -kPi / 4.0f},
        {"angleOf(1, 0)", angleOf(1.0f, 0.0f), kPi / 2.0f},
        {"angleOf(0, 0)", angleOf(0.0f, 0.0f), kPi / 2.0f},
        {"angleOf(-1, 0)", angleOf(-1.0f, 0.0f), -kPi / 2.0f},
    };
    // The tolerance is relative above 1: 1e-6 * max(1, |expected|). For 2^40 that allows about
    // 1.1e6.
    for (const ScalarCase& c : cases)
        EXPECT_NEAR(c.actual, c.expected, 1e-6f * std::fmax(1.0f, std::fabs(c.expected))) << c.name;
}

TEST(VecmathScalar, ZeroTakesTheNegativeSign) {
    // Zero counts as negative for the kept sign: the result is -0.
    EXPECT_TRUE(std::signbit(signedPow(1, 0.0f, 2.0f)));
    EXPECT_TRUE(std::signbit(signedIntPower(2, 1, 0.0f)));
    // Without the flag, the sign of the zero result is positive.
    EXPECT_FALSE(std::signbit(signedPow(0, 0.0f, 2.0f)));
}

TEST(VecmathScalar, SoftFalloffFallsMonotonically) {
    // Samples 101 points from 0 to 1 in steps of 0.01. Each value may exceed the one before it by
    // at most 1e-6 and must not go below -1e-6.
    float previous = 1.0f;
    for (int i = 0; i <= 100; ++i) {
        const float value = softFalloff(static_cast<float>(i) / 100.0f, 1.0f);
        EXPECT_LE(value, previous + 1e-6f) << i;
        EXPECT_GE(value, -1e-6f) << i;
        previous = value;
    }
}

}  // namespace
