/*
 * Free functions for the small vector, matrix and scalar maths of the graphics code. A Matrix is
 * 16 floats in column-major order, m[c * 4 + r], the layout the GL matrix calls read and write,
 * and the functions below index it that way. The scalar functions shape time and distance values
 * into weights between 0 and 1, or into powers with an optional sign.
 */
#include "gfx/vecmath.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// +1 for x > 0, -1 otherwise (zero and NaN count as negative).
float signOf(float x) {
    return x > 0.0f ? 1.0f : -1.0f;
}

}  // namespace

// [SECTION] Vec3

float length(const Vec3& a) {
    return std::sqrt(dot(a, a));
}

void normalize(Vec3& a) {
    const float len = length(a);
    // A zero vector is left unchanged rather than divided by zero.
    if (len == 0.0f) return;
    a.x /= len;
    a.y /= len;
    a.z /= len;
}

void rotateAxis(Vec3& a, int axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The copy lets the second component be computed from the original values rather than the one
    // just rotated.
    const Vec3 v = a;
    switch (axis) {
    case 0:
        a.y = c * v.y + s * v.z;
        a.z = c * v.z - s * v.y;
        break;
    case 1:
        a.x = c * v.x + s * v.z;
        a.z = c * v.z - s * v.x;
        break;
    case 2:
        a.x = c * v.x - s * v.y;
        a.y = s * v.x + c * v.y;
        break;
    default: a = {}; break;
    }
}

void rotateAround(Vec3& p, const Vec3& u, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Rotates p about axis u by angle; u needs unit length for the result to keep p's length.
    p = p * c + cross(u, p) * s + u * (dot(u, p) * (1.0f - c));
}

// [SECTION] Matrices

void copyMatrix(Matrix& dst, const Matrix& src) {
    dst = src;
}

void multiplyMatrix(const Matrix& a, const Matrix& b, Matrix& out) {
    // The product is built in a temporary, so out may be a or b, which bindShadowMap relies on.
    Matrix product;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            // out = a x b: element (r, c) sums row r of a against column c of b.
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + r] * b.m[c * 4 + k];
            product.m[c * 4 + r] = sum;
        }
    }
    out = product;
}

Vec4 matrixRow(const Matrix& m, int r) {
    if (r < 0 || r > 3) return {};
    // Row r takes one element from each column, at a stride of 4.
    return {m.m[r], m.m[4 + r], m.m[8 + r], m.m[12 + r]};
}

void transformPoint(Vec4& v, const Matrix& m) {
    const Vec4 p = v;
    // Only rows 0 to 2 of m are used. p.w weights the translation column, so w = 1 moves a point
    // and w = 0 leaves a direction unmoved.
    v.x = m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12] * p.w;
    v.y = m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13] * p.w;
    v.z = m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14] * p.w;
    v.w = 0.0f;
}

// [SECTION] Scalar shaping functions

float softFalloff(float r, float R) {
    // The weight falls smoothly from 1 at r = 0 to 0 at r = R and stays 0 beyond R.
    if (r >= R) return 0.0f;
    if (r <= 0.0f) return 1.0f;
    const float q = r / R;
    const float q2 = q * q;
    const float q4 = q2 * q2;
    const float q6 = q4 * q2;
    return 1.0f - 2.4444444f * q2 + 1.8888888f * q4 - 0.44444445f * q6;
}

float clamp01(float x) {
    if (x < 0.0f) return 0.0f;
    if (x > 1.0f) return 1.0f;
    return x;
}

float stepNonNegative(float x) {
    return x >= 0.0f ? 1.0f : 0.0f;
}

float rampOn(float t, float start, float length) {
    if (t < start) return 0.0f;
    // Example: t = 3, start = 2, length = 4 gives 0.25. Once t - start reaches length, or when
    // length is 0, the result is 1.
    if (length > t - start) return (t - start) / length;
    return 1.0f;
}

float rampOff(float t, float start, float length) {
    if (t < start) return 1.0f;
    if (length > t - start) return 1.0f - (t - start) / length;
    return 0.0f;
}

float rampPulse(float t, float onStart, float onLength, float offStart, float offLength) {
    // The product of the rise and the fall: 0 before onStart, 1 on the plateau, and 0 again from
    // offStart + offLength on.
    return rampOn(t, onStart, onLength) * rampOff(t, offStart, offLength);
}

float fractWrap(float x) {
    if (x >= 0.0f) return x - std::trunc(x);
    const float n = -x;
    // Negative inputs fold upward: -0.25 gives 1 - 0.25 = 0.75.
    return 1.0f - (n - std::trunc(n));
}

float signedIntPower(int n, int keepSign, float x) {
    // Multiplies |x| by itself n - 1 times. Example: n = 3, x = -2 with keepSign gives 8 x -1 =
    // -8.
    const float a = std::fabs(x);
    float result = a;
    // Once the product stops changing (it reached 0, 1 or infinity) further
    // multiplications cannot change it either, so a huge n costs little there.
    for (int i = 1; i < n; ++i) {
        const float next = result * a;
        if (next == result) break;
        result = next;
    }
    return keepSign ? result * signOf(x) : result;
}

float signedPow(int keepSign, float x, float e) {
    const float result = std::pow(std::fabs(x), e);
    return keepSign ? result * signOf(x) : result;
}

float angleOf(float y, float x) {
    // When x = 0 the angle points straight up or down, and y = 0 counts as up.
    if (x == 0.0f) return y >= 0.0f ? kPi * 0.5f : -kPi * 0.5f;
    const float a = std::atan(y / x);
    // Angles in the left half-plane are shifted by pi: y = 1, x = -1 gives -pi/4 + pi = 3pi/4, so
    // results lie between -pi/2 and 3pi/2.
    return x > 0.0f ? a : a + kPi;
}
