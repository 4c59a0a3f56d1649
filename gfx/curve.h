// Curves: keyed 3D cardinal splines read from small text files.
//
// Owns the Curve record, the curve file reader and the three samplers
// (by normalised parameter, by key time, unit tangent by key time).
//
// Curve file: lines end at line feeds (carriage returns dropped, text after
// the last line feed ignored); each line is split at commas and every piece
// that reads as a number counts, at most six per line.
//   - one number: mode; 1 = closed loop, 2 = open with time as x, others
//     change nothing (the integer part decides: "1.5" is 1);
//   - four or more: a key: time, tension, x, y[, z] (z defaults to 0);
//   - two or three: ignored.
// Keys are expected in increasing time; the last key's time is the period.
//
// Rules:
// - A curve with count 0 is the empty result: every sampler reports false and
//   leaves its output untouched.
// - Samplers never read outside the key arrays, whatever the count, time or
//   parameter (NaN included). Open curves need four keys for the spline;
//   with one to three keys the samplers return the nearest key's point.
// - A file that cannot be used gives the empty curve and one message naming
//   the file (caption kCurveMessageCaption); mended oddities go to the debug
//   log. Nothing here is fatal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "gfx/vecmath.h"

struct CurveKey {
    float time = 0.0f;
    float tension = 0.0f;   // 0: Catmull-Rom; 1: zero end tangents
    float reserved = 0.0f;  // always 0
};

struct Curve {
    std::vector<Vec3> points;    // one per key, file order
    std::vector<CurveKey> keys;  // one per point
    int32_t closed = 0;          // 1: the last point joins the first
    int32_t timeAsX = 0;         // 1: a sample's x is the interpolated key time
    int32_t count = 0;           // number of keys; equals points.size() and keys.size()
};

// Messages shown for unusable files (printf formats: file name, then line).
inline constexpr const char* kCurveMessageCaption = "Error";
inline constexpr const char* kCurveNoKeysMessage = "Curve file %s holds no keys.\n";
inline constexpr const char* kCurveBadNumberMessage = "Curve file %s, line %d: number out of range.\n";

// Reads the curve file through loadFile. A file that is missing (loadFile
// shows its own message), holds no key, or uses a non-finite number gives the
// empty curve.
Curve loadCurve(std::string_view fileName);

// Parses curve file text already in memory; fileName only names it in
// messages. Same outcomes as loadCurve.
Curve parseCurve(std::string_view fileName, const unsigned char* data, size_t size);

// Spline sample by normalised parameter p into out; false (out untouched) for
// the empty curve.
// - Closed: p wraps with p - trunc(p) (so p and p + 1 agree for p >= 0).
// - Open, four keys or more: p = 0 is point 1, p = 1 is point count - 2;
//   beyond that the end segments are extrapolated.
// - Open, one to three keys: the point of key round(p' * (count - 1)) with p'
//   = p limited to [0, 1].
bool curvePoint(const Curve& curve, float p, Vec3& out);

// Sample by key time t (wrapped into one period: the last key's time) into
// out; false (out untouched) for the empty curve. Open curves hold point 1 up
// to key 1's time, pass point k at key k's time and hold point count - 2
// after key count - 2's time; closed curves pass point k at key k's time
// and close the loop between time 0 and key 0's time. Where two keys share
// a time the later key itself is sampled, and a closed curve whose first key
// is at time 0 gives point 0 at whole periods. Open curves with one to three
// keys give the point of the key whose time is nearest the wrapped time.
bool curveAtTime(const Curve& curve, float t, Vec3& out);

// Unit tangent at key time t from the samples 0.01 before and after, into
// out; (0, 0, 0) when both neighbours coincide with the sample (a curve that
// stands still there); false (out untouched) for the empty curve.
bool curveTangentAtTime(const Curve& curve, float t, Vec3& out);
