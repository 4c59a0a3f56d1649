/*
 * Reads curve files of comma-separated numbers into keys and points, and samples them as spline
 * curves. parseCurve makes two passes over the lines: the first applies mode lines, counts keys
 * and rejects non-finite numbers, and the second fills arrays of exactly that size. curvePoint
 * maps a parameter to a four-point segment. curveAtTime turns a time into a fractional key index
 * and hands it to curvePoint, and curveTangentAtTime takes differences of curveAtTime samples.
 */
#include "gfx/curve.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "datapack/datapack.h"
#include "platform/debug_log.h"
#include "platform/format_text.h"
#include "platform/message.h"

namespace {

// [SECTION] Reading

constexpr int kMaxNumbersPerLine = 6;

struct LineNumbers {
    float value[kMaxNumbersPerLine] = {};
    int count = 0;
};

// The numbers of one line (carriage returns already removed): every
// comma-separated piece that starts with a number, at most six.
LineNumbers readNumbers(const std::string& line) {
    LineNumbers numbers;
    size_t begin = 0;
    // begin may equal the line size, so an empty last piece is still tried. A piece that does not
    // start with a number is skipped without ending the scan, so "a, 1, 2" gives two numbers. "0,
    // 1, 2, 3" gives four numbers and is a key line; "1" is a mode line.
    while (begin <= line.size() && numbers.count < kMaxNumbersPerLine) {
        size_t end = line.find(',', begin);
        if (end == std::string::npos) end = line.size();
        const std::string piece = line.substr(begin, end - begin);
        char* stop = nullptr;
        const float value = std::strtof(piece.c_str(), &stop);
        // strtof skips leading blanks and stops at the first non-number, so "3x" still counts as
        // 3.
        if (stop != piece.c_str()) numbers.value[numbers.count++] = value;
        begin = end + 1;
    }
    return numbers;
}

// Calls visit(numbers, lineNumber) for every line ended by a line feed; returns
// false as soon as visit does. Text after the last line feed is not visited.
template <typename Visit>
bool forEachLine(const unsigned char* data, size_t size, Visit&& visit) {
    std::string line;
    int lineNumber = 1;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            if (!visit(readNumbers(line), lineNumber)) return false;
            line.clear();
            ++lineNumber;
        } else if (c != '\r') {
            line.push_back(c);
        }
    }
    return true;
}

bool isKeyLine(const LineNumbers& numbers) {
    return numbers.count >= 4;
}
bool isModeLine(const LineNumbers& numbers) {
    return numbers.count == 1;
}

bool usedNumbersFinite(const LineNumbers& numbers) {
    // Lines of two or three numbers are ignored, so their non-finite values do not matter.
    if (!isKeyLine(numbers) && !isModeLine(numbers)) return true;
    for (int i = 0; i < numbers.count; ++i) {
        if (!std::isfinite(numbers.value[i])) return false;
    }
    return true;
}

void applyMode(Curve& curve, float mode) {
    // Truncated, so 1.7 acts as 1. Any other whole value leaves the flags alone, and a later mode
    // line overrides an earlier one.
    const float whole = std::trunc(mode);
    if (whole == 1.0f) {
        curve.closed = 1;
        curve.timeAsX = 0;
    } else if (whole == 2.0f) {
        curve.closed = 0;
        curve.timeAsX = 1;
    }
}

bool hasTrailingText(const unsigned char* data, size_t size) {
    size_t i = size;
    while (i > 0 && data[i - 1] != '\n') --i;
    for (; i < size; ++i) {
        const unsigned char c = data[i];
        if (c != ' ' && c != '\t' && c != '\r') return true;
    }
    return false;
}

void showCurveMessage(const std::string& text) {
    platform::showMessage(kCurveMessageCaption, text, platform::MessageIcon::Error);
}

// [SECTION] Sampling

// Truncation toward zero that stays defined for any float: NaN gives 0 and
// huge values are held well inside the int range.
int truncToInt(float f) {
    // f == f is false only for NaN.
    if (!(f == f)) return 0;
    constexpr float kLimit = 1073741824.0f;  // 2^30
    if (f > kLimit) return static_cast<int>(kLimit);
    if (f < -kLimit) return -static_cast<int>(kLimit);
    return static_cast<int>(f);
}

// One spline segment from P1 to P2 at local fraction u; P0..P3 are the key
// indices (already wrapped or limited by the caller).
Vec3 evaluateSegment(const Curve& curve, int i0, int i1, int i2, int i3, float u) {
    const Vec3& p0 = curve.points[i0];
    const Vec3& p1 = curve.points[i1];
    const Vec3& p2 = curve.points[i2];
    const Vec3& p3 = curve.points[i3];
    const float tension = (1.0f - u) * curve.keys[i1].tension + u * curve.keys[i2].tension;
    // At tension 0, s is 0.5 and the cubic is Catmull-Rom; at tension 1, s is 0 and it eases from
    // P1 to P2 with zero end slopes. For any s it gives P1 at u = 0 and P2 at u = 1.
    const float s = 0.5f - 0.5f * tension;
    const float u2 = u * u;
    const float u3 = u2 * u;
    auto coordinate = [&](float a0, float a1, float a2, float a3) {
        return a1 + u * s * (a2 - a0) + u2 * (2.0f * s * a0 + (s - 3.0f) * a1 + (3.0f - 2.0f * s) * a2 - s * a3) +
               u3 * (-s * a0 + (2.0f - s) * a1 + (s - 2.0f) * a2 + s * a3);
    };
    Vec3 result{coordinate(p0.x, p1.x, p2.x, p3.x), coordinate(p0.y, p1.y, p2.y, p3.y),
                coordinate(p0.z, p1.z, p2.z, p3.z)};
    if (curve.timeAsX) result.x = (1.0f - u) * curve.keys[i1].time + u * curve.keys[i2].time;
    return result;
}

bool usesNearestKey(const Curve& curve) {
    // A segment needs four keys, so an open curve with fewer falls back to the nearest key.
    return !curve.closed && curve.count < 4;
}

// Index of the key nearest to parameter p spread over all keys.
int nearestKeyByParameter(const Curve& curve, float p) {
    const float limited = p >= 0.0f ? (p <= 1.0f ? p : 1.0f) : 0.0f;  // NaN gives 0
    // Example: three keys and p = 0.6 give round(1.2), which is key 1.
    return truncToInt(std::round(limited * static_cast<float>(curve.count - 1)));
}

// Index of the key whose time is nearest f (the first on ties; NaN gives 0).
int nearestKeyByTime(const Curve& curve, float f) {
    int best = 0;
    for (int i = 1; i < curve.count; ++i) {
        if (std::fabs(curve.keys[i].time - f) < std::fabs(curve.keys[best].time - f)) best = i;
    }
    return best;
}

}  // namespace

// [SECTION] Public interface

Curve parseCurve(std::string_view fileName, const unsigned char* data, size_t size) {
    Curve curve;
    // First pass: mode and key count, and whether every used number is sound.
    int keyCount = 0;
    int badLine = 0;
    forEachLine(data, size, [&](const LineNumbers& numbers, int line) {
        if (!usedNumbersFinite(numbers)) {
            badLine = line;
            return false;
        }
        if (isModeLine(numbers)) applyMode(curve, numbers.value[0]);
        if (isKeyLine(numbers)) ++keyCount;
        return true;
    });
    if (badLine != 0) {
        showCurveMessage(platform::formatText(kCurveBadNumberMessage, std::string(fileName).c_str(), badLine));
        return {};
    }
    if (keyCount == 0) {
        showCurveMessage(platform::formatText(kCurveNoKeysMessage, std::string(fileName).c_str()));
        return {};
    }

    // Second pass: the keys, into arrays of exactly the counted size.
    curve.count = keyCount;
    curve.points.resize(keyCount);
    curve.keys.resize(keyCount);
    int next = 0;
    forEachLine(data, size, [&](const LineNumbers& numbers, int) {
        if (!isKeyLine(numbers)) return true;
        curve.keys[next] = {numbers.value[0], numbers.value[1], 0.0f};
        curve.points[next] = {numbers.value[2], numbers.value[3], numbers.count >= 5 ? numbers.value[4] : 0.0f};
        ++next;
        return true;
    });

    const std::string name(fileName);
    if (hasTrailingText(data, size))
        platform::debugLog("Curve: %s: text after the last line feed ignored\n", name.c_str());
    if (usesNearestKey(curve))
        platform::debugLog("Curve: %s: open curve with %d keys samples its nearest key\n", name.c_str(), curve.count);
    return curve;
}

Curve loadCurve(std::string_view fileName) {
    std::vector<unsigned char> data;
    // Only a missing file gives an empty curve here; any other load result is parsed from whatever
    // data holds.
    if (loadFile(fileName, data) == LoadResult::NotFound) return {};
    return parseCurve(fileName, data.data(), data.size());
}

bool curvePoint(const Curve& curve, float p, Vec3& out) {
    const int count = curve.count;
    if (count <= 0) return false;
    if (usesNearestKey(curve)) {
        out = curve.points[nearestKeyByParameter(curve, p)];
        return true;
    }
    if (curve.closed) {
        // Example with four keys and p = 0.3: f = 1.2, h = 1 and u = 0.2, with segment keys 1, 2,
        // 3, 0, so the curve lies between points 2 and 3. p = 0 starts at point 1.
        float f = (p - std::trunc(p)) * static_cast<float>(count);
        int h = truncToInt(f);
        if (h < 0) h = 0;
        const float u = f - std::trunc(f);
        h %= count;  // rounding can never reach count, but the index must stay inside
        out = evaluateSegment(curve, h, (h + 1) % count, (h + 2) % count, (h + 3) % count, u);
        return true;
    }
    // An open curve has count - 3 segments, the first starting at point 1. With five keys, p = 1
    // gives f = 2; h is held at last = 1 with u = 1, which ends at point 3. p above 1 extrapolates
    // with u above 1.
    const float f = p * static_cast<float>(count - 3);
    const int last = count - 4;
    int h = truncToInt(f);
    float u = f - std::trunc(f);
    if (h < 0) {
        h = 0;
    } else if (h > last) {
        h = last;
        u = f - static_cast<float>(last);
    }
    out = evaluateSegment(curve, h, h + 1, h + 2, h + 3, u);
    return true;
}

bool curveAtTime(const Curve& curve, float t, Vec3& out) {
    const int count = curve.count;
    if (count <= 0) return false;
    const float period = curve.keys[count - 1].time;
    if (period != 0.0f) t = t / period;
    // Wraps t into one period measured by the last key's time: period 4 and t = 5 give f = 4 ·
    // 0.25 = 1. With a zero period, f is 0 for any finite t.
    const float f = period * (t - std::trunc(t));
    if (usesNearestKey(curve)) {
        out = curve.points[nearestKeyByTime(curve, f)];
        return true;
    }

    int i = 0;
    if (!(f <= curve.keys[0].time) && count > 1) {
        i = 1;
        while (i < count - 1 && !(curve.keys[i].time >= f)) ++i;
    }
    float k = 0.0f;
    if (i > 0) {
        const float span = curve.keys[i].time - curve.keys[i - 1].time;
        // k is a fractional key index: keys at times 0 to 4 in steps of 1 and f = 1.5 give i = 2
        // and k = 2 - 0.5 = 1.5.
        k = span != 0.0f ? static_cast<float>(i) - (curve.keys[i].time - f) / span : static_cast<float>(i);
    } else if (curve.keys[0].time != 0.0f) {
        k = (f - curve.keys[0].time) / curve.keys[0].time;
    }

    // With five closed keys and k = 1.5 the parameter is 5.5 / 5 = 1.1, whose fraction 0.1 gives f
    // = 0.5, halfway between points 1 and 2.
    if (curve.closed) return curvePoint(curve, (k + static_cast<float>(count - 1)) / static_cast<float>(count), out);
    // An open curve holds point 1 up to key 1's time and point count - 2 in the last span, the
    // ends of its spline. Otherwise, k = 1.5 with five keys gives parameter 0.25, again halfway
    // between points 1 and 2.
    if (i < 2) {
        out = curve.points[1];
    } else if (i == count - 1) {
        out = curve.points[count - 2];
    } else {
        return curvePoint(curve, (k - 1.0f) / static_cast<float>(count - 3), out);
    }
    return true;
}

bool curveTangentAtTime(const Curve& curve, float t, Vec3& out) {
    Vec3 sample, ahead, behind;
    if (!curveAtTime(curve, t, sample)) return false;
    curveAtTime(curve, t + 0.01f, ahead);
    curveAtTime(curve, t - 0.01f, behind);
    const Vec3 forward = ahead - sample;
    const Vec3 backward = behind - sample;
    const float forwardLength = length(forward);
    const float backwardLength = length(backward);
    // Takes the longer of the two one-sided differences over 0.01 seconds, turning the backward
    // one round so it points ahead; the result is zero when neither moves.
    if (forwardLength > backwardLength) {
        out = {forward.x / forwardLength, forward.y / forwardLength, forward.z / forwardLength};
    } else if (backwardLength > 0.0f) {
        out = {-backward.x / backwardLength, -backward.y / backwardLength, -backward.z / backwardLength};
    } else {
        out = {};
    }
    return true;
}
