#include "tools/procedural_meshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "datapack/demo_files.h"

namespace tools {

// Index of this file
// [SECTION] Shaping helpers
// [SECTION] The head: profile, face relief, surface
// [SECTION] The mask: outline, holes, closing, shell
// [SECTION] The dots
// [SECTION] The knot and the frame

namespace {

// [SECTION] Shaping helpers

constexpr float kPi = std::numbers::pi_v<float>;

float smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// exp(-(dx/sx)^2 - (dy/sy)^2): a smooth bump.
float bump(float dx, float sx, float dy, float sy) {
    return std::exp(-(dx * dx) / (sx * sx) - (dy * dy) / (sy * sy));
}

uint32_t addPoint(TriangleMesh& mesh, const Vec3& p) {
    mesh.points.push_back(p);
    return static_cast<uint32_t>(mesh.points.size() - 1);
}

// [SECTION] The head: profile, face relief, surface
//
// The head is a stack of horizontal cross-sections from the crown (s = 0)
// to the base of the neck (s = 1). Each is an oval centred at (0, y,
// zCentre), with half-width rx and a front and a back depth; the face's
// features are then raised from the front.

struct CrossSection {
    float s, y, rx, rzFront, rzBack, zCentre;
};

// clang-format off
constexpr CrossSection kProfile[] = {
    {0.00f, 1.00f, 0.00f, 0.00f, 0.00f, -0.05f},   // crown
    {0.06f, 0.97f, 0.30f, 0.32f, 0.36f, -0.05f},
    {0.14f, 0.86f, 0.52f, 0.58f, 0.64f, -0.05f},
    {0.24f, 0.64f, 0.68f, 0.78f, 0.85f, -0.04f},
    {0.34f, 0.36f, 0.75f, 0.86f, 0.93f, -0.03f},
    {0.44f, 0.06f, 0.76f, 0.88f, 0.92f, -0.02f},   // eyes, the widest
    {0.54f, -0.25f, 0.72f, 0.86f, 0.80f, -0.03f},  // cheeks
    {0.64f, -0.55f, 0.62f, 0.80f, 0.58f, -0.06f},  // jaw
    {0.72f, -0.80f, 0.46f, 0.72f, 0.42f, -0.10f},  // chin
    {0.78f, -0.95f, 0.38f, 0.58f, 0.38f, -0.14f},  // under the chin
    {0.82f, -1.02f, 0.36f, 0.38f, 0.38f, -0.16f},  // neck
    {0.92f, -1.40f, 0.37f, 0.37f, 0.39f, -0.16f},
    {0.97f, -1.58f, 0.38f, 0.38f, 0.40f, -0.16f},
    {1.00f, -1.60f, 0.00f, 0.00f, 0.00f, -0.16f},  // base
};
// clang-format on

float catmullRom(float p0, float p1, float p2, float p3, float t) {
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t * t * t);
}

// The cross-section at s in [0, 1], a smooth spline through the profile.
CrossSection profileAt(float s) {
    constexpr size_t kCount = std::size(kProfile);
    size_t i = 0;
    while (i + 2 < kCount && s > kProfile[i + 1].s) ++i;
    const CrossSection& a = kProfile[i > 0 ? i - 1 : 0];
    const CrossSection& b = kProfile[i];
    const CrossSection& c = kProfile[i + 1];
    const CrossSection& d = kProfile[std::min(i + 2, kCount - 1)];
    const float t = std::clamp((s - b.s) / (c.s - b.s), 0.0f, 1.0f);
    const auto at = [&](float CrossSection::*field) { return catmullRom(a.*field, b.*field, c.*field, d.*field, t); };
    return {s,
            at(&CrossSection::y),
            std::max(0.0f, at(&CrossSection::rx)),
            std::max(0.0f, at(&CrossSection::rzFront)),
            std::max(0.0f, at(&CrossSection::rzBack)),
            at(&CrossSection::zCentre)};
}

// How much of the face relief applies at angle phi round the head (0: front).
float frontWeight(float phi) {
    return smoothstep(0.25f, 0.7f, std::cos(phi));
}

// The oval's point at angle phi (0 faces +z, pi/2 faces +x); the depth
// blends from the back value to the front one around the sides.
Vec3 ovalPoint(const CrossSection& c, float phi) {
    const float depth = c.rzBack + (c.rzFront - c.rzBack) * smoothstep(-0.3f, 0.3f, std::cos(phi));
    return {c.rx * std::sin(phi), c.y, c.zCentre + depth * std::cos(phi)};
}

// Height of the face's features above the plain oval, at face position (x, y).
float faceRelief(float x, float y, bool withEyes) {
    const float side = std::fabs(x);
    float h = 0.0f;
    // Nose: a ridge from between the eyes to the tip, and the nostril wings.
    const float noseHeight = 0.22f * smoothstep(0.12f, -0.2f, y) * (1.0f - smoothstep(-0.2f, -0.32f, y));
    const float noseWidth = 0.045f + 0.05f * smoothstep(0.1f, -0.22f, y);
    h += noseHeight * std::exp(-(x * x) / (noseWidth * noseWidth));
    h += 0.05f * bump(side - 0.085f, 0.045f, y + 0.24f, 0.04f);
    // Eye sockets, and the eyes in them.
    h -= 0.1f * bump(side - 0.27f, 0.14f, y - 0.08f, 0.09f);
    if (withEyes) h += 0.07f * bump(side - 0.27f, 0.075f, y - 0.075f, 0.05f);
    // Brow ridge and cheekbones.
    h += 0.05f * std::exp(-(y - 0.22f) * (y - 0.22f) / 0.0025f) * smoothstep(0.5f, 0.15f, side);
    h += 0.05f * bump(side - 0.4f, 0.12f, y + 0.1f, 0.1f);
    // Lips and the line between them, then the chin.
    h += 0.045f * bump(x, 0.17f, y + 0.41f, 0.035f);
    h += 0.05f * bump(x, 0.15f, y + 0.51f, 0.04f);
    h -= 0.03f * bump(x, 0.18f, y + 0.455f, 0.018f);
    h += 0.05f * bump(x, 0.14f, y + 0.8f, 0.08f);
    return h;
}

constexpr int kHeadColumns = 96;
constexpr int kHeadRows = 112;  // bands between the two poles

// Row spacing: twice as dense around the face (s near 0.575) as at the poles.
float rowParameter(float v) {
    constexpr float kCentre = 0.575f, kSqueeze = 0.5f;
    const auto wave = [](float u) { return std::sin(2.0f * kPi * (u - kCentre)); };
    return v - kSqueeze / (2.0f * kPi) * (wave(v) - wave(0.0f));
}

// Column angle: twice as dense at the front (phi = 0) as at the back.
float columnAngle(int column) {
    const float w = -kPi + 2.0f * kPi * static_cast<float>(column) / kHeadColumns;
    return w - 0.5f * std::sin(w);
}

Vec3 headPoint(float s, float phi) {
    const CrossSection section = profileAt(s);
    Vec3 p = ovalPoint(section, phi);
    p.z += faceRelief(p.x, p.y, true) * frontWeight(phi);
    // Ears, on the sides just behind the middle.
    const float ear =
        0.11f * bump(p.y - 0.02f, 0.15f, p.z + 0.05f, 0.09f) * smoothstep(0.8f, 0.97f, std::fabs(std::sin(phi)));
    p.x += std::sin(phi) > 0.0f ? ear : -ear;
    return p;
}

// [SECTION] The mask: outline, holes, closing, shell

// An almond-shaped hole: |y - cy| < ay (1 - ((x - cx) / ax)^2).
struct Lens {
    float cx, cy, ax, ay;
    // Meeting line of the closed state, as a fraction of the half-height
    // below the centre, and how far the skin above and below follows.
    float meeting, reachAbove, reachBelow;
};

constexpr Lens kHoles[] = {
    {-0.27f, 0.085f, 0.14f, 0.065f, 0.5f, 0.09f, 0.05f},  // eyes: the upper lid travels furthest
    {0.27f, 0.085f, 0.14f, 0.065f, 0.5f, 0.09f, 0.05f},
    {0.0f, -0.455f, 0.19f, 0.05f, 0.0f, 0.06f, 0.06f},  // mouth: the lips meet in the middle
};
constexpr float kSlit = 0.06f;      // half-width of a closed hole, as a fraction of its half-height
constexpr float kMaskLift = 0.03f;  // the mask floats this far in front of the face
constexpr float kMaskThickness = 0.035f;
constexpr int kMaskGrid = 80;  // quads per side of the grid the mask is cut from

// Half-height of the lens at x; 0 beyond its corners.
float lensHalfHeight(const Lens& lens, float x) {
    const float u = (x - lens.cx) / lens.ax;
    return std::fabs(u) < 1.0f ? lens.ay * (1.0f - u * u) : 0.0f;
}

bool insideLens(const Lens& lens, float x, float y) {
    return std::fabs(y - lens.cy) < lensHalfHeight(lens, x);
}

// Moves (x, y) along the ray from the lens centre onto its rim.
Vec2 onLensRim(const Lens& lens, float x, float y) {
    const float dx = x - lens.cx, dy = y - lens.cy;
    const float a = lens.ay * (dx / lens.ax) * (dx / lens.ax), b = std::fabs(dy);
    float t = 1.0f;
    if (a > 1e-9f)
        t = (-b + std::sqrt(b * b + 4.0f * a * lens.ay)) / (2.0f * a);
    else if (b > 1e-9f)
        t = lens.ay / b;
    return {lens.cx + t * dx, lens.cy + t * dy};
}

// The closed state's shift of a rest point: each rim moves to the meeting
// line (leaving a slit), and the skin beyond follows, less with distance.
// Returns (shift in y, shift in z).
Vec2 closingShift(float x, float y) {
    Vec2 shift;
    for (const Lens& lens : kHoles) {
        const float h = lensHalfHeight(lens, x);
        if (h <= 0.0f) continue;
        const float meeting = -lens.meeting * h, slit = kSlit * h, d = y - lens.cy;
        const float move = d >= 0.0f ? (meeting + slit - h) * std::exp(-std::max(0.0f, d - h) / lens.reachAbove)
                                     : (meeting - slit + h) * std::exp(-std::max(0.0f, -h - d) / lens.reachBelow);
        shift.x += move;
        shift.y += 0.35f * std::fabs(move);  // lids and lips bulge a little as they close
    }
    return shift;
}

// The face surface of the head at (x, y), lifted by kMaskLift, without eyes.
float maskDepth(float x, float y) {
    // The head's row at height y, by bisection (y falls with s down to the neck).
    float low = 0.0f, high = 0.82f;
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (low + high);
        (profileAt(mid).y > y ? low : high) = mid;
    }
    const CrossSection section = profileAt(0.5f * (low + high));
    const float phi = std::asin(std::clamp(x / std::max(section.rx, 1e-3f), -1.0f, 1.0f));
    return ovalPoint(section, phi).z + faceRelief(x, y, false) * frontWeight(phi) + kMaskLift;
}

// Grid square (a, b) in [-1, 1]^2 to the unit disc (equal-area concentric map).
Vec2 squareToDisc(float a, float b) {
    if (a == 0.0f && b == 0.0f) return {};
    float r, angle;
    if (std::fabs(a) > std::fabs(b)) {
        r = a;
        angle = kPi / 4.0f * (b / a);
    } else {
        r = b;
        angle = kPi / 2.0f - kPi / 4.0f * (a / b);
    }
    return {r * std::cos(angle), r * std::sin(angle)};
}

// The mask outline: an egg from y = 0.70 down to y = -0.92, narrower below.
Vec2 maskOutlinePoint(const Vec2& disc) {
    const float halfWidth = 0.68f * (1.0f - 0.3f * smoothstep(0.0f, -1.0f, disc.y));
    return {disc.x * halfWidth, -0.1f + disc.y * (disc.y > 0.0f ? 0.80f : 0.82f)};
}

// Appends walls joining front and back along every rim of a sheet: for each
// front edge (a, b) no other front triangle runs back along.
void closeRims(TriangleMesh& mesh, size_t frontTriangles, uint32_t backOffset) {
    const auto key = [](uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; };
    std::unordered_set<uint64_t> edges;
    for (size_t t = 0; t < frontTriangles; ++t)
        for (int k = 0; k < 3; ++k) edges.insert(key(mesh.triangles[t][k], mesh.triangles[t][(k + 1) % 3]));
    for (size_t t = 0; t < frontTriangles; ++t) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = mesh.triangles[t][k], b = mesh.triangles[t][(k + 1) % 3];
            if (edges.count(key(b, a))) continue;
            mesh.triangles.push_back({b, a, a + backOffset});
            mesh.triangles.push_back({b, a + backOffset, b + backOffset});
        }
    }
}

// [SECTION] The dots

// Corners and faces of a unit icosahedron, faces wound outwards.
void addIcosahedron(TriangleMesh& mesh, const Vec3& centre, float radius) {
    const float g = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const float n = 1.0f / std::sqrt(1.0f + g * g);
    const Vec3 corners[12] = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                              {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    constexpr uint32_t kFaces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                        {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                        {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                        {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    const auto first = static_cast<uint32_t>(mesh.points.size());
    for (const Vec3& c : corners) mesh.points.push_back(centre + c * (n * radius));
    for (const auto& face : kFaces) mesh.triangles.push_back({first + face[0], first + face[1], first + face[2]});
}

}  // namespace

TriangleMesh headMesh() {
    TriangleMesh mesh;
    const uint32_t crown = addPoint(mesh, headPoint(0.0f, 0.0f));
    for (int row = 1; row < kHeadRows; ++row) {
        const float s = rowParameter(static_cast<float>(row) / kHeadRows);
        for (int column = 0; column < kHeadColumns; ++column) addPoint(mesh, headPoint(s, columnAngle(column)));
    }
    const uint32_t base = addPoint(mesh, headPoint(1.0f, 0.0f));

    // Rows run downwards and columns round to the right seen from outside.
    const auto at = [](int row, int column) {
        return static_cast<uint32_t>(1 + (row - 1) * kHeadColumns + (column % kHeadColumns));
    };
    for (int column = 0; column < kHeadColumns; ++column) {
        mesh.triangles.push_back({crown, at(1, column), at(1, column + 1)});
        for (int row = 1; row + 1 < kHeadRows; ++row) {
            mesh.triangles.push_back({at(row, column), at(row + 1, column), at(row + 1, column + 1)});
            mesh.triangles.push_back({at(row, column), at(row + 1, column + 1), at(row, column + 1)});
        }
        mesh.triangles.push_back({at(kHeadRows - 1, column), base, at(kHeadRows - 1, column + 1)});
    }
    return mesh;
}

TriangleMesh maskMesh(bool closed) {
    constexpr int kSide = kMaskGrid + 1;
    // Where each grid corner lies on the face, before any hole is cut.
    std::vector<Vec2> rest(kSide * kSide);
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i)
            rest[j * kSide + i] =
                maskOutlinePoint(squareToDisc(2.0f * i / kMaskGrid - 1.0f, 2.0f * j / kMaskGrid - 1.0f));

    // A grid square whose centre falls in a hole is cut away; the corners it
    // shares with kept squares are moved onto the hole's rim.
    std::vector<int> holeOf(kSide * kSide, -1);
    std::vector<bool> used(kSide * kSide, false);
    std::vector<std::array<int, 4>> kept;
    for (int j = 0; j < kMaskGrid; ++j) {
        for (int i = 0; i < kMaskGrid; ++i) {
            const std::array<int, 4> corners = {j * kSide + i, j * kSide + i + 1, (j + 1) * kSide + i + 1,
                                                (j + 1) * kSide + i};
            Vec2 centre;
            for (int c : corners) centre = {centre.x + rest[c].x / 4.0f, centre.y + rest[c].y / 4.0f};
            int hole = -1;
            for (size_t h = 0; h < std::size(kHoles); ++h)
                if (insideLens(kHoles[h], centre.x, centre.y)) hole = static_cast<int>(h);
            if (hole >= 0) {
                for (int c : corners) holeOf[c] = hole;
                continue;
            }
            kept.push_back(corners);
            for (int c : corners) used[c] = true;
        }
    }

    TriangleMesh mesh;
    std::vector<uint32_t> index(kSide * kSide, 0);
    for (int v = 0; v < kSide * kSide; ++v) {
        if (!used[v]) continue;
        Vec2 p = rest[v];
        if (holeOf[v] >= 0) p = onLensRim(kHoles[holeOf[v]], p.x, p.y);
        Vec3 point{p.x, p.y, maskDepth(p.x, p.y)};
        if (closed) {
            const Vec2 shift = closingShift(p.x, p.y);
            point.y += shift.x;
            point.z += shift.y;
        }
        index[v] = addPoint(mesh, point);
    }
    // Grid rows run upwards and columns to the right: counter-clockwise seen from the front.
    for (const auto& q : kept) {
        mesh.triangles.push_back({index[q[0]], index[q[1]], index[q[2]]});
        mesh.triangles.push_back({index[q[0]], index[q[2]], index[q[3]]});
    }

    // The back sheet, the same points a little further back, wound the other way.
    const auto frontPoints = static_cast<uint32_t>(mesh.points.size());
    const size_t frontTriangles = mesh.triangles.size();
    for (uint32_t v = 0; v < frontPoints; ++v) mesh.points.push_back(mesh.points[v] - Vec3{0.0f, 0.0f, kMaskThickness});
    for (size_t t = 0; t < frontTriangles; ++t) {
        const auto& f = mesh.triangles[t];
        mesh.triangles.push_back({f[0] + frontPoints, f[2] + frontPoints, f[1] + frontPoints});
    }
    closeRims(mesh, frontTriangles, frontPoints);
    return mesh;
}

TriangleMesh dotsMesh() {
    constexpr int kDots = 320;
    const float goldenAngle = kPi * (3.0f - std::sqrt(5.0f));
    TriangleMesh mesh;
    for (int k = 0; k < kDots; ++k) {
        const float y = 1.0f - 2.0f * (static_cast<float>(k) + 0.5f) / kDots;
        const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const float angle = goldenAngle * static_cast<float>(k);
        // Sizes from 0.025 to 0.045, scrambled by a multiplicative hash.
        const float jitter = static_cast<float>((static_cast<uint32_t>(k) * 2654435761u) >> 24) / 255.0f;
        addIcosahedron(mesh, {r * std::cos(angle), y, r * std::sin(angle)}, 0.025f + 0.02f * jitter);
    }
    return mesh;
}

TriangleMesh burstCloud() {
    constexpr int kPoints = 480;
    constexpr float kRadius = 1.5f;
    const float goldenAngle = kPi * (3.0f - std::sqrt(5.0f));
    TriangleMesh mesh;
    for (int k = 0; k < kPoints; ++k) {
        // Even directions; distances scrambled by a multiplicative hash so
        // that neighbours in the spiral sit at different depths of the ball.
        const float y = 1.0f - 2.0f * (static_cast<float>(k) + 0.5f) / kPoints;
        const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const float angle = goldenAngle * static_cast<float>(k);
        const float fill = (static_cast<float>((static_cast<uint32_t>(k) * 2654435761u) >> 16) + 0.5f) / 65536.0f;
        const float distance = kRadius * std::cbrt(fill);
        mesh.points.push_back(Vec3{r * std::cos(angle), y, r * std::sin(angle)} * distance);
    }
    return mesh;
}

// [SECTION] The knot and the frame

namespace {

// Adds the quad (a, b, c, d) as two triangles, turned so that they face away
// from inside (counter-clockwise seen from outside).
void addOutwardQuad(TriangleMesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d, const Vec3& inside) {
    const Vec3 pa = mesh.points[a], pb = mesh.points[b], pc = mesh.points[c];
    if (dot(triangleNormal(pa, pb, pc), pa - inside) >= 0.0f) {
        mesh.triangles.push_back({a, b, c});
        mesh.triangles.push_back({a, c, d});
    } else {
        mesh.triangles.push_back({a, c, b});
        mesh.triangles.push_back({a, d, c});
    }
}

// An axis-aligned box between lo and hi.
void addBox(TriangleMesh& mesh, const Vec3& lo, const Vec3& hi) {
    uint32_t c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = addPoint(mesh, {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    const Vec3 middle = (lo + hi) * 0.5f;
    // Each face as four corners in order round it.
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : faces) addOutwardQuad(mesh, c[f[0]], c[f[1]], c[f[2]], c[f[3]], middle);
}

// The trefoil knot's centre line, about 1.6 units across.
Vec3 trefoil(float t) {
    return Vec3{std::sin(t) + 2.0f * std::sin(2.0f * t), std::cos(t) - 2.0f * std::cos(2.0f * t), -std::sin(3.0f * t)} *
           0.3f;
}

}  // namespace

TriangleMesh knotMesh() {
    constexpr int kSegments = 240;
    constexpr int kSides = 16;
    constexpr float kRadius = 0.13f;
    TriangleMesh mesh;
    for (int i = 0; i < kSegments; ++i) {
        const float t = 2.0f * kPi * static_cast<float>(i) / kSegments;
        const float h = 0.001f;
        const Vec3 p = trefoil(t);
        Vec3 tangent = trefoil(t + h) - trefoil(t - h);
        const Vec3 bend = trefoil(t + h) + trefoil(t - h) - p * 2.0f;
        // The Frenet frame: the trefoil bends everywhere, so it never degenerates.
        Vec3 binormal = cross(tangent, bend);
        normalize(tangent);
        normalize(binormal);
        const Vec3 normal = cross(binormal, tangent);
        for (int j = 0; j < kSides; ++j) {
            const float a = 2.0f * kPi * static_cast<float>(j) / kSides;
            addPoint(mesh, p + normal * (kRadius * std::cos(a)) + binormal * (kRadius * std::sin(a)));
        }
    }
    const auto at = [](int i, int j) { return static_cast<uint32_t>((i % kSegments) * kSides + (j % kSides)); };
    for (int i = 0; i < kSegments; ++i) {
        const Vec3 centre = trefoil(2.0f * kPi * (static_cast<float>(i) + 0.5f) / kSegments);
        for (int j = 0; j < kSides; ++j)
            addOutwardQuad(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), centre);
    }
    return mesh;
}

TriangleMesh frameMesh() {
    constexpr float kHalf = 1.0f;   // half the cube's edge
    constexpr float kBeam = 0.09f;  // half a beam's thickness
    TriangleMesh mesh;
    for (int axis = 0; axis < 3; ++axis) {
        for (int corner = 0; corner < 4; ++corner) {
            // The beam along `axis` at the corner (+-1, +-1) of the other two.
            float lo[3], hi[3];
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            lo[axis] = -kHalf - kBeam;
            hi[axis] = kHalf + kBeam;
            const float cu = (corner & 1) ? kHalf : -kHalf, cv = (corner & 2) ? kHalf : -kHalf;
            lo[u] = cu - kBeam;
            hi[u] = cu + kBeam;
            lo[v] = cv - kBeam;
            hi[v] = cv + kBeam;
            addBox(mesh, {lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
        }
    }
    return mesh;
}

std::vector<NamedMesh> demoModelMeshes() {
    std::vector<NamedMesh> meshes;
    meshes.push_back({demoDirectoryPath(kHeadMeshFile), headMesh()});
    meshes.push_back({demoDirectoryPath(kOpenMaskMeshFile), maskMesh(false)});
    meshes.push_back({demoDirectoryPath(kClosedMaskMeshFile), maskMesh(true)});
    meshes.push_back({demoDirectoryPath(kDotsMeshFile), dotsMesh()});
    // The rest are data: the timeline's effect files load them by name.
    meshes.push_back({"tovrik/meshes/burst.lwo", burstCloud()});
    meshes.push_back({"tovrik/meshes/knot.lwo", knotMesh()});
    meshes.push_back({"tovrik/meshes/frame.lwo", frameMesh()});
    return meshes;
}

}  // namespace tools
