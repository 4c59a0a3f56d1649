// Vector math: the small numeric toolkit the renderer, the script built-ins
// and the effects share.
//
// Owns the vector types, the column-major 4x4 Matrix routines and the scalar
// shaping functions (ramps, soft fall-off, wrapping). Everything is plain
// 32-bit float arithmetic on caller-owned values; nothing allocates and
// nothing touches GL (the camera lives in gfx/camera.h).
//
// Rules:
// - Vec2/Vec3/Vec4 are exactly 2/3/4 consecutive floats. They double as the
//   storage of the script types vec2/vec3/vec4, so script storage can be
//   copied into them (and viewed as them) directly.
// - Operations documented "in place" change their first argument.
// - Angles are radians here; only GL rotations take degrees.
#pragma once

#include <type_traits>

struct Vec2 {
    float x = 0.0f, y = 0.0f;
};

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// 16 floats in OpenGL column-major order: row r, column c at m[c * 4 + r],
// exactly what glGetFloatv returns and glLoadMatrixf takes.
struct Matrix {
    float m[16] = {};
};

static_assert(sizeof(Vec2) == 2 * sizeof(float) && std::is_standard_layout_v<Vec2>);
static_assert(sizeof(Vec3) == 3 * sizeof(float) && std::is_standard_layout_v<Vec3>);
static_assert(sizeof(Vec4) == 4 * sizeof(float) && std::is_standard_layout_v<Vec4>);
static_assert(sizeof(Matrix) == 16 * sizeof(float) && std::is_standard_layout_v<Matrix>);

// [SECTION] Vec3 arithmetic

inline Vec3 operator+(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(const Vec3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

inline float dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Square root of dot(a, a).
float length(const Vec3& a);

inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// cross(p1 - p0, p2 - p0), not normalised: its length is twice the area, so
// summing these weights vertex normals by triangle size.
inline Vec3 triangleNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    return cross(p1 - p0, p2 - p0);
}

// In place: a / length(a). A zero vector stays zero (no division by zero).
void normalize(Vec3& a);

// In place: all three components to s, or to (x, y, z).
inline void set(Vec3& a, float s) {
    a = {s, s, s};
}
inline void set(Vec3& a, float x, float y, float z) {
    a = {x, y, z};
}

// In place: a + (x, y, z).
inline void addComponents(Vec3& a, float x, float y, float z) {
    a.x += x;
    a.y += y;
    a.z += z;
}

// In place: (a.x * x, a.y * y, a.z * z).
inline void scaleComponents(Vec3& a, float x, float y, float z) {
    a.x *= x;
    a.y *= y;
    a.z *= z;
}

// In place: a * s.
inline void scale(Vec3& a, float s) {
    a = a * s;
}

// In place: a + b / a - b.
inline void add(Vec3& a, const Vec3& b) {
    a = a + b;
}
inline void sub(Vec3& a, const Vec3& b) {
    a = a - b;
}

// In place: rotation about principal axis 0 (x), 1 (y) or 2 (z) by angle
// radians, with the engine's sign conventions:
//   axis 0: y' = cos*y + sin*z, z' = cos*z - sin*y
//   axis 1: x' = cos*x + sin*z, z' = cos*z - sin*x
//   axis 2: x' = cos*x - sin*y, y' = sin*x + cos*y
// Any other axis index sets a to (0, 0, 0).
void rotateAxis(Vec3& a, int axis, float angle);

// In place: rotation of p about the unit axis u by angle radians (Rodrigues):
// p*cos + (u x p)*sin + u*(u.p)*(1 - cos). u is not normalised here.
void rotateAround(Vec3& p, const Vec3& u, float angle);

// [SECTION] Matrices

void copyMatrix(Matrix& dst, const Matrix& src);

// out = a * b (column-major: out[c*4+r] = sum over k of a[k*4+r] * b[c*4+k]).
// out may be a or b.
void multiplyMatrix(const Matrix& a, const Matrix& b, Matrix& out);

// Row r of m as (m[r], m[4+r], m[8+r], m[12+r]): the form eye-linear
// texture-generation planes want. A row outside 0..3 gives (0, 0, 0, 0).
Vec4 matrixRow(const Matrix& m, int r);

// In place: v.xyz = first three rows of m times (x, y, z, w); then v.w = 0.
void transformPoint(Vec4& v, const Matrix& m);

// [SECTION] Scalar shaping functions

// Smooth fall-off from 1 at r <= 0 to 0 at r >= R:
// 1 - 22/9 q^2 + 17/9 q^4 - 4/9 q^6 with q = r / R in between.
float softFalloff(float r, float R);

// x limited to [0, 1].
float clamp01(float x);

// 1 when x >= 0, else 0.
float stepNonNegative(float x);

// 0 before start, rising linearly to 1 over length, then 1. A length of 0 or
// less jumps straight to 1 at start.
float rampOn(float t, float start, float length);

// 1 before start, falling linearly to 0 over length, then 0.
float rampOff(float t, float start, float length);

// rampOn(t, onStart, onLength) * rampOff(t, offStart, offLength).
float rampPulse(float t, float onStart, float onLength, float offStart, float offLength);

// Wraps x into (0, 1] for negative x and [0, 1) otherwise: fractWrap(-0.25)
// is 0.75, fractWrap(-2) is 1, fractWrap(2) is 0.
float fractWrap(float x);

// |x| multiplied by itself to the integer power n (n <= 1 gives |x|); with
// keepSign non-zero the result takes the sign of x (0 counts as negative).
float signedIntPower(int n, int keepSign, float x);

// pow(|x|, e), times the sign of x (0 counts as negative) when keepSign is
// non-zero: signedPow(1, -8, 1/3) is -2.
float signedPow(int keepSign, float x, float e);

// Angle of the point (x, y) in [-pi/2, 3pi/2): +-pi/2 on the y axis (+ for
// y >= 0), atan(y/x) for x > 0, atan(y/x) + pi for x < 0.
float angleOf(float y, float x);
