/*
 * Builds a lathe mesh. A profile curve is sampled into divs rows, and each row's x scales an
 * outline curve sampled into revols columns. The rows are optionally swept along a path curve, and
 * the grid is joined band by band into triangles. Each vertex carries four texture-coordinate sets
 * and seam flags, from which seamSetOf picks, per triangle, the set that closes the texture across
 * the column seam and the row seam.
 */
#include "effects/lathe.h"

#include <cmath>
#include <vector>

#include "gfx/vecmath.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

// Point of curve at normalised parameter p; the origin for a missing or empty curve.
Vec3 pointAt(const Curve* curve, float p) {
    Vec3 point;
    if (curve) curvePoint(*curve, p, point);
    return point;
}

// The y of curve sampled by key time at the wrapped (x + ofs) * repeat;
// fallback for a missing or empty curve.
float curveValue(const Curve* curve, float x, float ofs, float repeat, float fallback) {
    Vec3 sample{0.0f, fallback, 0.0f};
    if (curve) curveAtTime(*curve, fractWrap((x + ofs) * repeat), sample);
    return sample.y;
}

// The four corners of the quad between rows r0, r1 and columns c0, c1, as
// two triangles in the lathe's winding.
void addQuad(Mesh& mesh, int revols, int r0, int r1, int c0, int c1) {
    // Vertices are row-major: with revols 8, the closing quad of rows 1 and 2, columns 7 and 0,
    // uses a = 15, b = 8, c = 23 and d = 16.
    const int32_t a = r0 * revols + c0, b = r0 * revols + c1;
    const int32_t c = r1 * revols + c0, d = r1 * revols + c1;
    addTriangle(mesh, a, b, c);
    addTriangle(mesh, b, d, c);
}

void addBand(Mesh& mesh, int revols, int r0, int r1) {
    for (int j = 0; j + 1 < revols; ++j) addQuad(mesh, revols, r0, r1, j, j + 1);
    // The last quad joins column revols - 1 back to column 0, closing the ring, so each band holds
    // 2 * revols triangles.
    addQuad(mesh, revols, r0, r1, revols - 1, 0);
}

}  // namespace

void buildLathe(Mesh& mesh, const LatheShape& shape, const Curve* profile) {
    mesh = Mesh{};
    const int divs = shape.divs;
    const int revols = shape.revols;
    if (divs < 2 || revols < 2 || divs > kMaxLatheDivs || revols > kMaxLatheRevols) return;
    // The product is taken in long long so that two large counts cannot overflow int before the
    // vertex limit is checked.
    if (static_cast<long long>(divs) * revols > kMaxLatheVertices) return;

    const bool closed = profile && profile->closed != 0;
    // A closed profile spreads its samples over [0, 1), so the last row does not repeat the first:
    // divs 5 samples 0, 0.2 ... 0.8 when closed and 0, 0.25 ... 1 when open.
    const int m = closed ? divs : divs - 1;
    const float fm = static_cast<float>(m);
    const float fdivs = static_cast<float>(divs);
    const float frevols = static_cast<float>(revols);

    // [SECTION] Profile samples: pivot, height range, arc length
    std::vector<Vec3> samples(static_cast<size_t>(divs));
    std::vector<float> arcFraction(static_cast<size_t>(divs), 0.0f);
    Vec3 sum;
    float lowY = 100000.0f, highY = -100000.0f;
    float arcLength = 0.0f;
    for (int k = 0; k < divs; ++k) {
        samples[k] = pointAt(profile, static_cast<float>(k) / fm);
        add(sum, samples[k]);
        lowY = std::fmin(lowY, samples[k].y);
        highY = std::fmax(highY, samples[k].y);
        if (k > 0) arcLength += length(samples[k] - samples[k - 1]);
        arcFraction[k] = arcLength;
    }
    const Vec3 pivot = sum * (1.0f / fm);
    // Arc fractions run from 0 to 1 along the profile; a profile of zero length maps every row to
    // 0 instead of dividing by zero.
    for (float& fraction : arcFraction) fraction = arcLength > 0.0f ? fraction / arcLength : 0.0f;
    const float heightRange = highY - lowY;

    // [SECTION] Outline centre
    Vec3 outlineCentre;
    for (int j = 0; j < revols; ++j) add(outlineCentre, pointAt(shape.outline, static_cast<float>(j) / frevols));
    outlineCentre = outlineCentre * (1.0f / frevols);

    // [SECTION] Sweep path: a position and two angles per row
    std::vector<Vec3> pathPoints, pathAngles;
    float pathLength = 1.0f;
    if (shape.move) {
        pathPoints.resize(static_cast<size_t>(divs));
        pathAngles.resize(static_cast<size_t>(divs));
        pathLength = 0.0f;
        for (int k = 0; k < divs; ++k) {
            // The path parameter is k / (m + 1): an open profile with divs 5 gives 0, 0.2 ... 0.8.
            const float s = static_cast<float>(k) / (fm + 1.0f);
            pathPoints[k] = pointAt(shape.moveCurve, s);
            Vec3 heading = pointAt(shape.moveCurve, s + 0.001f) - pathPoints[k];
            normalize(heading);
            if (k > 0) pathLength += length(pathPoints[k] - pathPoints[k - 1]);
            pathAngles[k] = {-angleOf(heading.z, std::sqrt(heading.x * heading.x + heading.y * heading.y)), 0.0f,
                             angleOf(heading.y, heading.x) + kHalfPi};
        }
    }

    // [SECTION] Vertices
    mesh.vertices.resize(static_cast<size_t>(divs) * static_cast<size_t>(revols));
    mesh.vertexCount = divs * revols;
    for (int k = 0; k < divs; ++k) {
        // A flat profile has no height range: every row counts as the bottom.
        float h = heightRange > 0.0f ? (samples[k].y - lowY) / heightRange : 0.0f;
        if (!(h >= 0.0f)) h = 0.0f;
        if (h > 1.0f) h = 1.0f;
        Vec3 rowPosition, rowAngles;
        if (shape.move) {
            // Rows follow the path by height, not by index: h = 0.6 with divs 5 gives 2.4, placing
            // the row 0.4 of the way from path point 2 to 3. h = 1 lands on the last point.
            const float rowIndex = h * static_cast<float>(divs - 1);
            const int n = static_cast<int>(rowIndex);
            const float f = rowIndex - static_cast<float>(n);
            rowPosition = pathPoints[n];
            rowAngles = pathAngles[n];
            // The top row has no row above it: row n alone counts.
            if (n + 1 < divs) {
                rowPosition = rowPosition + (pathPoints[n + 1] - pathPoints[n]) * f;
                rowAngles = rowAngles + (pathAngles[n + 1] - pathAngles[n]) * f;
            }
        }
        float v = 0.0f;
        // The vertical texture coordinate is the row index over divs for mode 3, the arc fraction
        // for 4 and the height fraction for 1; any other mode gives 0.
        switch (shape.texGenMode) {
        case 3: v = static_cast<float>(k) / fdivs; break;
        case 4: v = arcFraction[k]; break;
        case 1: v = h; break;
        default: v = 0.0f; break;
        }

        for (int j = 0; j < revols; ++j) {
            MeshVertex& vertex = mesh.vertices[static_cast<size_t>(k) * revols + j];
            // u stops at (revols - 1) / revols so that the ring does not repeat column 0, while w
            // reaches 1 for the scale and turn curves: revols 4 gives u 0, 0.25, 0.5, 0.75 and w
            // 0, 1/3, 2/3, 1.
            const float u = static_cast<float>(j) / frevols;
            const float w = static_cast<float>(j) / static_cast<float>(revols - 1);

            Vec3 tangent{0.0f, 0.0f, -1.0f};
            rotateAxis(tangent, shape.axis, kTwoPi * u);
            vertex.tangent = tangent;

            const float pivotScale =
                curveValue(shape.scaleCenter, w, shape.scaleCenterOfs, shape.scaleCenterRepeat, 1.0f);
            const float pivotTurn =
                curveValue(shape.rotateCenter, w, shape.rotateCenterOfs, shape.rotateCenterRepeat, 0.0f);
            Vec3 b = samples[k] - pivot;
            b.x *= pivotScale;
            b.y *= pivotScale;
            rotateAxis(b, 2, pivotTurn * kTwoPi);
            b = b + pivot;

            // The profile's x is the radius that scales the outline.
            const Vec3 section = pointAt(shape.outline, u) - outlineCentre;
            // The outline's y becomes the ring's z, leaving the profile's y as the height.
            b = {b.x * section.x, b.y, b.x * section.y};

            if (shape.move) {
                // On a path, the height has already placed the row, so y is dropped; the ring is
                // turned, tilted about its turned x axis and moved onto the path point.
                b.y = 0.0f;
                rotateAxis(b, 2, rowAngles.z);
                Vec3 tilt{1.0f, 0.0f, 0.0f};
                rotateAxis(tilt, 2, rowAngles.z);
                rotateAround(b, tilt, rowAngles.x);
                b = b + rowPosition;
            }
            b.y *= curveValue(shape.scaleY, w, shape.scaleYOfs, shape.scaleYRepeat, 1.0f);

            vertex.position = b;
            vertex.basePosition = b;
            vertex.colour = {1.0f, 1.0f, 1.0f};

            // Seam variants: the last column and the edge rows get the
            // coordinates that close the texture over the seam.
            int32_t flags = 0;
            vertex.texCoord[0] = {u, v, 0.0f};
            // Set 1 gives column 0 u = 1 and keeps the last column's u, so a triangle across the
            // seam reads 1 rather than 0 there. Set 2 gives row 0 v = 1, and set 3 does both at
            // the corners.
            if (j == 0) flags |= kSeamLastColumn, vertex.texCoord[1] = {1.0f, v, 0.0f};
            if (j == revols - 1) flags |= kSeamLastColumn, vertex.texCoord[1] = {u, v, 0.0f};
            if (k == 0) {
                flags |= kSeamEdgeRow;
                vertex.texCoord[2] = {u, 1.0f, 0.0f};
                if (j == 0) flags |= kSeamCorner, vertex.texCoord[3] = {1.0f, 1.0f, 0.0f};
                if (j == revols - 1) flags |= kSeamCorner, vertex.texCoord[3] = {u, 1.0f, 0.0f};
            }
            if (k == divs - 1) {
                flags |= kSeamEdgeRow;
                vertex.texCoord[2] = {u, v, 0.0f};
                if (j == 0) flags |= kSeamCorner, vertex.texCoord[3] = {1.0f, v, 0.0f};
                if (j == revols - 1) flags |= kSeamCorner, vertex.texCoord[3] = {u, v, 0.0f};
            }
            vertex.seamFlags = flags;
            // A texture repeats per unit of path.
            for (Vec3& set : vertex.texCoord) set.y *= pathLength;
        }
    }

    // [SECTION] Triangles
    mesh.triangles.reserve(2 * static_cast<size_t>(divs) * static_cast<size_t>(revols));
    for (int r = 0; r + 1 < divs; ++r) addBand(mesh, revols, r, r + 1);
    if (closed) addBand(mesh, revols, divs - 1, 0);
}

int seamSetOf(const Mesh& mesh, const MeshTriangle& triangle) {
    // Starting from all bits set, the AND keeps only the flags that every corner shares. A
    // triangle of the wrap quad shares kSeamLastColumn and gets set 1; one of the closing band
    // shares kSeamEdgeRow and gets set 2; one where both seams meet shares kSeamCorner and gets
    // set 3.
    int32_t common = ~0;
    for (int32_t corner : triangle.corner) common &= mesh.vertices[static_cast<size_t>(corner)].seamFlags;
    if (common & kSeamCorner) return 3;
    if (common & kSeamEdgeRow) return 2;
    if (common & kSeamLastColumn) return 1;
    return 0;
}
