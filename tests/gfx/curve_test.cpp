/*
 * Tests for reading curve text and sampling the resulting curves. The fixture sends every platform
 * message into `messages` for the duration of a test, and `parse` hands a string's bytes and
 * length straight to `parseCurve`. `pointOf` and `atTime` wrap the two samplers and also fail the
 * test when a sampler reports no result. `keyLines` builds key text, with an optional mode line,
 * for the sampling tests. The reading tests check which lines become keys or modes and which
 * inputs yield the empty curve with one error. The sampling and robustness tests check spline
 * values, wrapping, held stretches, tangents, and behaviour on non-finite, huge or random input.
 */
#include "gfx/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "platform/debug_log.h"
#include "platform/message.h"
#include "tests/support/temp_dir.h"

namespace {

// One captured message, holding the caption and the text exactly as the hook received them.
struct Message {
    std::string caption;
    std::string text;
};

// Collects the messages a test causes instead of showing them.
class CurveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook's lambda holds this fixture's pointer, so it must be cleared again in TearDown
        // before the fixture is destroyed.
        platform::setMessageHook([this](const std::string& caption, const std::string& text) {
            messages.push_back({caption, text});
        });
    }
    void TearDown() override {
        platform::setMessageHook(nullptr);
        // One test turns the debug log on; switching it off here keeps that setting from reaching
        // later tests.
        platform::enableDebugLog(false);
    }

    static Curve parse(const std::string& text, const char* name = "test.crv") {
        // The length is passed explicitly, so the text needs no terminator, and bytes such as 0x01
        // or 0xff reach the parser unchanged.
        return parseCurve(name, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }

    std::vector<Message> messages;
};

// Expands a message format with the file name and line number; formats that only use the name
// simply ignore the extra int argument.
std::string formatted(const char* format, const char* name, int line = 0) {
    char text[256];
    std::snprintf(text, sizeof text, format, name, line);
    return text;
}

void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vec3 pointOf(const Curve& curve, float p) {
    // The sentinel makes a failed sample show up in the value comparison as well as in the
    // EXPECT_TRUE.
    Vec3 out{-999, -999, -999};
    EXPECT_TRUE(curvePoint(curve, p, out));
    return out;
}

Vec3 atTime(const Curve& curve, float t) {
    Vec3 out{-999, -999, -999};
    EXPECT_TRUE(curveAtTime(curve, t, out));
    return out;
}

// Keys at times firstTime, firstTime + 1, ... with tension 0 at the given points.
std::string keyLines(const std::vector<Vec3>& points, const char* mode = nullptr, int firstTime = 0) {
    // For example, keyLines({{1, 2, 3}}, "2", 5) gives "2\n5, 0, 1, 2, 3\n": an optional mode
    // line, then time, tension 0, x, y, z.
    std::string text = mode ? std::string(mode) + "\n" : "";
    for (size_t i = 0; i < points.size(); ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%d, 0, %g, %g, %g\n", firstTime + static_cast<int>(i), points[i].x,
                      points[i].y, points[i].z);
        text += line;
    }
    return text;
}

// [SECTION] Reading

struct ModeCase {
    // `text` is placed before a single key line, so only mode lines vary between cases; `closed`
    // and `timeAsX` are the expected flags.
    const char* text;
    int closed;
    int timeAsX;
};

TEST_F(CurveTest, ModeLines) {
    // "1\n2\n" ends with closed 0, so a later mode 2 also clears the closed flag that mode 1 set.
    const ModeCase cases[] = {
        {"", 0, 0},          {"1\n", 1, 0}, {"2\n", 0, 1}, {"3\n", 0, 0}, {"1\n3\n", 1, 0},  // "3" changes nothing
        {"1\n2\n", 0, 1},                                                                    // the last mode line wins
        {"1.5\n", 1, 0},                                                                     // the integer part decides
        {"x, 1, y\n", 1, 0},                                                                 // one number among text
        {"1, 2\n", 0, 0},                                                                    // two numbers: ignored
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The appended key keeps every case non-empty, so none of them hits the no-keys error.
        const Curve curve = parse(std::string(c.text) + "0, 0, 1, 2, 3\n");
        EXPECT_EQ(curve.closed, c.closed);
        EXPECT_EQ(curve.timeAsX, c.timeAsX);
    }
}

TEST_F(CurveTest, KeyLines) {
    const Curve curve = parse(
        "0.5, 0.25, 1, 2\n"             // no z
        "1, 0, 4, 5, 6, 7\n"            // sixth number ignored
        "2, 1, 8, 9, 10, 11, 12\n"      // seventh too
        "a, 3, b, 0.5, 1, 1, 1\n"       // text pieces skipped
        "7, 8, 9\n"                     // three numbers: ignored
        "\r\n"                          // blank line
        "4,\t0.75 ,\r-1,-2e1, 3.5\r\n"  // blanks and carriage returns
        "9, 9, 9, 9, 9");               // after the last line feed: ignored
    // Five of the eight lines become keys; the counter and both vectors must agree on that number.
    ASSERT_EQ(curve.count, 5);
    ASSERT_EQ(curve.points.size(), 5u);
    ASSERT_EQ(curve.keys.size(), 5u);
    EXPECT_EQ(curve.keys[0].time, 0.5f);
    EXPECT_EQ(curve.keys[0].tension, 0.25f);
    expectVec3Near(curve.points[0], {1, 2, 0}, 0.0f);
    expectVec3Near(curve.points[1], {4, 5, 6}, 0.0f);
    expectVec3Near(curve.points[2], {8, 9, 10}, 0.0f);
    EXPECT_EQ(curve.keys[3].time, 3.0f);
    EXPECT_EQ(curve.keys[3].tension, 0.5f);
    expectVec3Near(curve.points[3], {1, 1, 1}, 0.0f);
    EXPECT_EQ(curve.keys[4].time, 4.0f);
    EXPECT_EQ(curve.keys[4].tension, 0.75f);
    expectVec3Near(curve.points[4], {-1, -20, 3.5f}, 0.0f);
    // The reserved field is zero on every key, whatever the line held.
    for (const CurveKey& key : curve.keys) EXPECT_EQ(key.reserved, 0.0f);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CurveTest, TrailingTextAndShortCurvesAreNotedInTheDebugLog) {
    platform::enableDebugLog(true);
    testing::internal::CaptureStderr();
    // The third line has no final line feed, so only two keys remain; the parser notes both facts
    // only in the debug log on stderr.
    parse("0, 0, 1, 1, 1\n1, 0, 2, 2, 2\n2, 0, 3, 3", "short.crv");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("short.crv: text after the last line feed ignored"), std::string::npos) << log;
    EXPECT_NE(log.find("short.crv: open curve with 2 keys"), std::string::npos) << log;
    // Debug-log notes never go through the message hook.
    EXPECT_TRUE(messages.empty());
}

struct BrokenCase {
    const char* text;
    const char* format;
    int line;
};

TEST_F(CurveTest, UnusableFilesGiveTheEmptyCurveAndOneMessage) {
    const BrokenCase cases[] = {
        {"", kCurveNoKeysMessage, 0},
        {"1\n2, 3\n", kCurveNoKeysMessage, 0},
        {"0, 0, 1, 2, 3", kCurveNoKeysMessage, 0},  // its only key has no line feed
        {"\x01\x02garbage\xff\n", kCurveNoKeysMessage, 0},
        {"0, 0, 1, 2, 3\n1, 0, nan, 2, 3\n", kCurveBadNumberMessage, 2},
        {"0, 0, 1, 2, 3\n1, 0, 1, 2, 3\n2, 0, 1, 2, inf\n", kCurveBadNumberMessage, 3},
        {"1e39\n0, 0, 1, 2, 3\n", kCurveBadNumberMessage, 1},
        {"-inf, 0, 1, 2\n", kCurveBadNumberMessage, 1},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, so every case must produce exactly one message of its own.
        messages.clear();
        const Curve curve = parse(c.text, "broken.crv");
        EXPECT_EQ(curve.count, 0);
        EXPECT_TRUE(curve.points.empty());
        EXPECT_TRUE(curve.keys.empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "Error");
        EXPECT_EQ(messages[0].text, formatted(c.format, "broken.crv", c.line));
    }
    // Non-finite numbers on ignored lines do not matter.
    messages.clear();
    // A line with only two numbers is ignored before its values are checked, so its nan and inf
    // raise no error.
    EXPECT_EQ(parse("nan, inf\n0, 0, 1, 2, 3\n").count, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CurveTest, LoadCurveReadsThroughTheDataPack) {
    testing_support::TempDir dir;
    // With the temporary directory as the working directory, the relative name resolves inside it;
    // the data pack is reset before and after.
    testing_support::ScopedCwd cwd(dir.path());
    resetDataPack();
    // Mode line "2" must come through the data pack as timeAsX = 1.
    dir.write("path.crv", keyLines({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, "2"));
    const Curve curve = loadCurve("path.crv");
    EXPECT_EQ(curve.count, 4);
    EXPECT_EQ(curve.timeAsX, 1);

    const Curve missing = loadCurve("missing.crv");
    EXPECT_EQ(missing.count, 0);
    // The missing file yields empty data, yet the parser adds no no-keys message of its own.
    ASSERT_EQ(messages.size(), 1u);  // the data pack's own message only
    EXPECT_NE(messages[0].text.find("missing.crv"), std::string::npos);
    resetDataPack();
}

// [SECTION] Sampling

TEST_F(CurveTest, EmptyCurveLeavesOutputsUntouched) {
    const Curve empty;
    Vec3 out{7, 8, 9};
    // With no keys, each sampler returns false and leaves `out` untouched, so {7, 8, 9} must
    // survive all three calls.
    EXPECT_FALSE(curvePoint(empty, 0.5f, out));
    EXPECT_FALSE(curveAtTime(empty, 0.5f, out));
    EXPECT_FALSE(curveTangentAtTime(empty, 0.5f, out));
    expectVec3Near(out, {7, 8, 9}, 0.0f);
}

TEST_F(CurveTest, OpenCurveRunsFromPointOneToPointCountMinusTwo) {
    // Five points make two segments, P1 to P2 and P2 to P3, so each covers half of p: p = 0.5
    // lands exactly on P2.
    const Curve curve = parse(keyLines({{0, 0, 0}, {1, 1, 0}, {2, 3, 1}, {3, 6, 2}, {4, 10, 3}}));
    expectVec3Near(pointOf(curve, 0.0f), curve.points[1]);
    expectVec3Near(pointOf(curve, 0.5f), curve.points[2]);
    expectVec3Near(pointOf(curve, 1.0f), curve.points[3]);
    // Beyond 1 the last segment continues rather than stopping.
    EXPECT_GT(pointOf(curve, 1.2f).x, curve.points[3].x);
    // Below 0 the first segment's polynomial runs at negative u.
    EXPECT_LT(pointOf(curve, -0.1f).x, curve.points[1].x);
}

TEST_F(CurveTest, FourKeysAtTimesZeroToThree) {
    const Curve curve = parse(keyLines({{0, 0, 0}, {1, 2, 0}, {2, 4, 1}, {3, 0, 5}}));
    // Four keys leave one segment, P1 to P2, spanning times 1 to 2, so time 1.5 is its middle, p =
    // 0.5. The period is the last key's time, 3.
    expectVec3Near(atTime(curve, 1.5f), pointOf(curve, 0.5f));
    expectVec3Near(atTime(curve, 0.5f), curve.points[1]);
    expectVec3Near(atTime(curve, 3.0f), curve.points[1]);  // wraps to 0
    expectVec3Near(atTime(curve, 2.5f), curve.points[2]);  // last stretch holds point count - 2
    expectVec3Near(atTime(curve, 4.5f), atTime(curve, 1.5f));
}

TEST_F(CurveTest, CatmullRomThroughCollinearPointsIsUniform) {
    // With evenly spaced collinear points and tension 0 the spline moves at constant speed: three
    // segments from x = 1 to x = 4 give x = 1 + 3p.
    const Curve curve = parse(keyLines({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}));
    for (int i = 0; i <= 20; ++i) {
        const float p = static_cast<float>(i) / 20.0f;
        SCOPED_TRACE(p);
        expectVec3Near(pointOf(curve, p), {1.0f + 3.0f * p, 0, 0});
    }
    // By time: key time equals x here.
    for (float t : {2.0f, 2.25f, 3.5f}) {
        SCOPED_TRACE(t);
        expectVec3Near(atTime(curve, t), {t, 0, 0});
    }
}

TEST_F(CurveTest, TensionOneGivesZeroEndTangents) {
    // Tension 1 on every key makes both end tangents zero, leaving only the Hermite blend between
    // P1 and P2.
    const Curve curve = parse(
        "0, 1, 0, 0, 0\n"
        "1, 1, 1, 0, 0\n"
        "2, 1, 2, 0, 0\n"
        "3, 1, 3, 0, 0\n");
    // s = 0: 1 + 3u^2 - 2u^3.
    expectVec3Near(pointOf(curve, 0.25f), {1.0f + 0.15625f, 0, 0});
    // At u = 0.5: 3(0.25) − 2(0.125) = 0.5, so x = 1.5. At u = 0.25 the same blend gives 0.1875 −
    // 0.03125 = 0.15625.
    expectVec3Near(pointOf(curve, 0.5f), {1.5f, 0, 0});
}

TEST_F(CurveTest, TensionIsInterpolatedBetweenTheSegmentKeys) {
    // Tension 1 at key 1 and 0 at key 2: T = (1 - u), s = 0.5 * u.
    const Curve curve = parse(
        "0, 0, 0, 0, 0\n"
        "1, 1, 1, 0, 0\n"
        "2, 0, 2, 0, 0\n"
        "3, 0, 3, 0, 0\n");
    // With P0..P3 at x = 0..3 and u = 0.25, s = 0.125. The three terms are 0.0625, 2.25 × 0.0625 =
    // 0.140625 and −1.5 × 0.015625 = −0.0234375, so x ≈ 1.1796875.
    const float u = 0.25f;
    const float s = 0.5f - 0.5f * (1.0f - u);
    const float expected = 1.0f + u * s * 2.0f + u * u * ((s - 3.0f) + (3.0f - 2.0f * s) * 2.0f - s * 3.0f) +
                           u * u * u * ((2.0f - s) + (s - 2.0f) * 2.0f + s * 3.0f);
    EXPECT_NEAR(pointOf(curve, u).x, expected, 1e-6f);
}

TEST_F(CurveTest, TimeAsXReplacesXByTheKeyTime) {
    // The x values 50, −7, 99 and 3 are replaced by the times 0, 10, 20 and 30, so x runs from 10
    // to 20 along the P1 to P2 segment.
    const Curve curve = parse(
        "2\n"
        "0, 0, 50, 0, 0\n"
        "10, 0, -7, 1, 0\n"
        "20, 0, 99, 2, 0\n"
        "30, 0, 3, 3, 0\n");
    ASSERT_EQ(curve.timeAsX, 1);
    for (float p : {0.0f, 0.3f, 0.75f, 1.0f}) EXPECT_NEAR(pointOf(curve, p).x, 10.0f + 10.0f * p, 1e-4f) << p;
    EXPECT_NEAR(atTime(curve, 15.0f).x, 15.0f, 1e-4f);
    // The y values 0 to 3 are evenly spaced, so at the middle of the segment y is 1.5.
    EXPECT_NEAR(atTime(curve, 15.0f).y, 1.5f, 1e-4f);
}

TEST_F(CurveTest, ClosedCurveRepeatsEveryWholeParameter) {
    // Closed with five keys: p repeats every 1. Key 0 sits at p = (0 − 1) / 5 = −0.2, which is 0.8
    // after wrapping.
    const Curve curve = parse(keyLines({{0, 0, 0}, {4, 1, 0}, {3, 5, 2}, {-1, 3, 1}, {-2, 1, -1}}, "1"));
    ASSERT_EQ(curve.closed, 1);
    for (float p : {0.0f, 0.1f, 0.37f, 0.5f, 0.93f}) {
        SCOPED_TRACE(p);
        expectVec3Near(pointOf(curve, p + 1.0f), pointOf(curve, p), 1e-4f);
        expectVec3Near(pointOf(curve, p + 3.0f), pointOf(curve, p), 1e-4f);
    }
    // Key k sits at p = (k - 1) / count: the segment from P1 starts there.
    expectVec3Near(pointOf(curve, 0.0f), curve.points[1]);
    expectVec3Near(pointOf(curve, 0.8f), curve.points[0]);
}

TEST_F(CurveTest, ClosedCurveReachesEachKeyAtItsTime) {
    // Keys at times 1 to 5; the period is 5 and the stretch from 0 to 1 closes
    // the loop from the last key to the first.
    const Curve curve = parse(keyLines({{0, 0, 0}, {4, 1, 0}, {3, 5, 2}, {-1, 3, 1}, {-2, 1, -1}}, "1", 1));
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        expectVec3Near(atTime(curve, static_cast<float>(k + 1)), curve.points[k], 1e-4f);
        expectVec3Near(atTime(curve, static_cast<float>(k + 6)), curve.points[k], 1e-4f);
    }
    expectVec3Near(atTime(curve, 0.0f), curve.points[4], 1e-4f);
    // Halfway through the closing stretch lies between the last and first key.
    Vec3 closing;
    // P4 sits at p = 0.6 and P0 at 0.8, so p = 0.7 is the middle of the closing stretch, matching
    // time 0.5.
    ASSERT_TRUE(curvePoint(curve, 0.7f, closing));
    expectVec3Near(atTime(curve, 0.5f), closing, 1e-4f);
}

TEST_F(CurveTest, ClosedCurveAtWholePeriodsWithFirstKeyAtZeroGivesPointZero) {
    // Four keys at times 0 to 3 give a period of 3; each of 0, 3, 6 and −3 wraps to time 0, which
    // is key 0.
    const Curve curve = parse(keyLines({{1, 2, 3}, {4, 1, 0}, {3, 5, 2}, {-1, 3, 1}}, "1"));
    for (float t : {0.0f, 3.0f, 6.0f, -3.0f}) {
        SCOPED_TRACE(t);
        const Vec3 sample = atTime(curve, t);
        expectVec3Near(sample, curve.points[0], 1e-4f);
    }
}

TEST_F(CurveTest, UnorderedAndEqualKeyTimesStayFinite) {
    // Negative period and equal last times: the search ends on two keys with
    // the same time, which must not divide by zero.
    const char* texts[] = {
        "1\n-5, 0, 1, 0, 0\n-3, 0, 2, 0, 0\n-3, 0, 3, 0, 0\n-3, 0, 4, 0, 0\n",
        "1\n0, 0, 1, 0, 0\n1, 0, 2, 0, 0\n1, 0, 3, 0, 0\n1, 0, 4, 0, 0\n",
        "1\n3, 0, 1, 0, 0\n1, 0, 2, 0, 0\n2, 0, 3, 0, 0\n0, 0, 4, 0, 0\n",
        "0, 0, 1, 0, 0\n5, 0, 2, 0, 0\n1, 0, 3, 0, 0\n1, 0, 4, 0, 0\n2, 0, 5, 0, 0\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Curve curve = parse(text);
        // Covers −5 to 5 in steps of 0.25 (41 samples). Only finiteness is checked, because
        // unordered times have no defined shape.
        for (int i = -20; i <= 20; ++i) {
            const float t = static_cast<float>(i) * 0.25f;
            const Vec3 sample = atTime(curve, t);
            EXPECT_TRUE(std::isfinite(sample.x) && std::isfinite(sample.y) && std::isfinite(sample.z)) << t;
        }
    }
}

TEST_F(CurveTest, FewerThanFourKeysGiveTheNearestKey) {
    const std::vector<Vec3> all = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
    // Below four keys an open curve does not interpolate: p ≤ 0 and NaN give the first key, and p
    // ≥ 1 gives the last.
    for (size_t count = 1; count <= 3; ++count) {
        SCOPED_TRACE(count);
        const Curve curve = parse(keyLines(std::vector<Vec3>(all.begin(), all.begin() + count)));
        ASSERT_EQ(curve.count, static_cast<int>(count));
        const Vec3& first = curve.points.front();
        const Vec3& last = curve.points.back();
        expectVec3Near(pointOf(curve, -5.0f), first, 0.0f);
        expectVec3Near(pointOf(curve, 0.0f), first, 0.0f);
        expectVec3Near(pointOf(curve, 1.0f), last, 0.0f);
        expectVec3Near(pointOf(curve, 7.0f), last, 0.0f);
        expectVec3Near(pointOf(curve, NAN), first, 0.0f);
        // By time (times 0, 1, 2; the period is the last key's time).
        expectVec3Near(atTime(curve, 0.0f), first, 0.0f);
        if (count == 3) {
            // By time the nearest key wins: 0.9 is nearer time 1 than time 0, and 1.6 is nearer
            // time 2 than time 1.
            expectVec3Near(atTime(curve, 0.9f), curve.points[1], 0.0f);
            expectVec3Near(atTime(curve, 1.6f), curve.points[2], 0.0f);
        }
        // The sentinel must be overwritten: a held key gives a zero tangent, a moving one gives a
        // unit vector.
        Vec3 tangent{5, 5, 5};
        EXPECT_TRUE(curveTangentAtTime(curve, 0.5f, tangent));
        const float len = length(tangent);
        EXPECT_TRUE(len == 0.0f || std::fabs(len - 1.0f) < 1e-5f) << len;
    }
    // Closed curves with few keys still use the wrapping spline.
    for (size_t count = 1; count <= 3; ++count) {
        SCOPED_TRACE(count);
        const Curve curve = parse(keyLines(std::vector<Vec3>(all.begin(), all.begin() + count), "1"));
        for (float p : {-1.5f, 0.0f, 0.4f, 0.99f, 2.0f}) EXPECT_TRUE(std::isfinite(pointOf(curve, p).x)) << p;
        for (float t : {0.0f, 0.5f, 1.0f, 1.7f, 2.0f}) EXPECT_TRUE(std::isfinite(atTime(curve, t).x)) << t;
    }
    // A single closed key at a negative time: the wrapped time lies after it,
    // and the search for a later key must stop at the only one there is.
    const Curve single = parse("1\n-1, 0, 4, 5, 6\n");
    for (float t : {0.5f, 0.25f, 3.0f}) expectVec3Near(atTime(single, t), {4, 5, 6});
}

TEST_F(CurveTest, TangentIsTheUnitDirectionOfTravel) {
    // Keys at times 0 to 5 along y; at time 2.5 the spline runs from P2 toward P3, which is
    // straight up.
    const Curve curve = parse(keyLines({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0}}));
    Vec3 tangent;
    ASSERT_TRUE(curveTangentAtTime(curve, 2.5f, tangent));
    expectVec3Near(tangent, {0, 1, 0});
    // At the start of a held stretch only the backward neighbour moves.
    ASSERT_TRUE(curveTangentAtTime(curve, 4.0f, tangent));
    expectVec3Near(tangent, {0, 1, 0});
}

TEST_F(CurveTest, TangentWhereTheCurveStandsStillIsZero) {
    // From the second-to-last key on, an open curve holds point count - 2.
    const Curve curve = parse(keyLines({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
    // The sentinel {5, 5, 5} shows that the tangent is actually written as zero, not simply left
    // unchanged.
    Vec3 tangent{5, 5, 5};
    ASSERT_TRUE(curveTangentAtTime(curve, 3.5f, tangent));
    expectVec3Near(tangent, {0, 0, 0}, 0.0f);
}

TEST_F(CurveTest, NonFiniteAndHugeArgumentsStayInBounds) {
    const Curve open = parse(keyLines({{0, 0, 0}, {1, 2, 0}, {2, 4, 1}, {3, 0, 5}, {4, 1, 1}}));
    const Curve closed = parse(keyLines({{0, 0, 0}, {1, 2, 0}, {2, 4, 1}, {3, 0, 5}}, "1"));
    // Every key is at time 0, so the period is zero.
    const Curve zeroPeriod = parse("0, 0, 1, 1, 1\n0, 0, 2, 2, 2\n0, 0, 3, 3, 3\n0, 0, 4, 4, 4\n");
    // ±3e9 lies outside the range of a 32-bit int; each sampler must still return true for every
    // input.
    const float inputs[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 3e9f, -3e9f};
    for (const Curve* curve : {&open, &closed, &zeroPeriod}) {
        for (float x : inputs) {
            Vec3 out;
            EXPECT_TRUE(curvePoint(*curve, x, out));
            EXPECT_TRUE(curveAtTime(*curve, x, out));
            EXPECT_TRUE(curveTangentAtTime(*curve, x, out));
        }
    }
}

// [SECTION] Robustness

TEST_F(CurveTest, RandomFilesNeverReadOutOfBounds) {
    // Commas and line feeds appear several times so that random text often forms key lines; the
    // letters allow nan, inf and exponents.
    const char alphabet[] = "0123456789,,,,\n\n\n\r.-+eE naif\t";
    // A fixed seed keeps every round reproducible.
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> lengthOf(0, 200);
    // sizeof − 2 leaves out the string's terminating NUL.
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_real_distribution<float> sampleAt(-3.0f, 6.0f);
    int withKeys = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text(static_cast<size_t>(lengthOf(random)), '\0');
        // Every fourth round uses raw bytes 0 to 255 instead of the alphabet.
        for (char& c : text) c = round % 4 == 3 ? static_cast<char>(anyByte(random)) : alphabet[pick(random)];
        const Curve curve = parse(text);
        ASSERT_EQ(curve.points.size(), static_cast<size_t>(curve.count));
        ASSERT_EQ(curve.keys.size(), static_cast<size_t>(curve.count));
        if (curve.count > 0) ++withKeys;
        for (int i = 0; i < 4; ++i) {
            Vec3 out;
            const float x = sampleAt(random);
            // Results are ignored; these calls must only stay within bounds, whatever the curve
            // holds.
            curvePoint(curve, x, out);
            curveAtTime(curve, x, out);
            curveTangentAtTime(curve, x, out);
        }
    }
    // Without enough curves that have keys, the sampler calls above would mostly test the empty
    // curve.
    EXPECT_GT(withKeys, 100);  // the generator does reach the samplers
}

}  // namespace
