// The lathe generator: solids of revolution built from curves, the geometry
// of the sorver and projectioner effects.
//
// A profile curve gives the rows (its x is the radius, its y the height); a
// closed outline curve, sampled round the solid, gives the cross-section the
// radius scales; optional curves scale the height, scale and turn the
// profile about its pivot round the outline; in sweep mode the rows follow a
// path curve instead of standing on the y axis.
//
// Owns LatheShape (everything but the profile), buildLathe and the seam
// choice of a triangle. Pure code: no GL, no script.
//
// Rules:
// - divs rows by revols columns, stored row by row: vertex k * revols + j.
//   Every row is closed round the outline by a band of two triangles per
//   column (the last column joins column 0); a closed profile gains one
//   more band of rows, joining the last row to row 0. So an open profile
//   gives 2 (divs - 1) revols triangles, a closed one 2 divs revols.
// - The rows sample the profile at k / m, m = divs - 1 for an open profile
//   (0 ... 1 inclusive) and divs for a closed one (one step short of 1).
// - Texture set 0 is (u, v); sets 1 to 3 are the seam variants of the last
//   column / first row / both, flagged by seamFlags 1, 2, 4; seamSetOf picks
//   the set a triangle uses. v comes from texGenMode: 3 the row index over
//   divs, 4 the profile's arc-length fraction, 1 the height fraction; any
//   other mode gives v = 0. In sweep mode all v are multiplied by the path
//   length.
// - A missing or empty curve samples as the origin, except the height and
//   pivot scale curves (1) and the pivot turn curve (0), which then leave
//   the shape as it is.
// - divs and revols below 2, above kMaxLatheDivs / kMaxLatheRevols, or with
//   more than kMaxLatheVertices vertices together, build the empty mesh.
// - Normals are left zero: callers run recomputeNormals.
#pragma once
#include <cstdint>

#include "gfx/curve.h"
#include "gfx/mesh.h"

// The sweep path's tables hold this many rows; more rows than that are never built.
inline constexpr int kMaxLatheDivs = 5000;
inline constexpr int kMaxLatheRevols = 5000;
// Vertices one shape may have (rows times columns).
inline constexpr int kMaxLatheVertices = 262144;

// Seam flags of a lathe vertex.
inline constexpr int32_t kSeamLastColumn = 1;  // set 1 replaces set 0
inline constexpr int32_t kSeamEdgeRow = 2;     // set 2
inline constexpr int32_t kSeamCorner = 4;      // set 3

// Everything about a lathe solid but its profile (script names in brackets).
struct LatheShape {
    int divs = 0;                    // rows, profile samples (sorveDivs)
    int revols = 0;                  // columns round the outline (sorveRevols)
    int axis = 1;                    // principal axis the tangent turns about (sorveAxis)
    int texGenMode = 1;              // how v is made (sorveTexGenMode)
    const Curve* outline = nullptr;  // sorveOutCurve
    const Curve* scaleY = nullptr;   // sorveScaleYCurve
    float scaleYRepeat = 1.0f, scaleYOfs = 0.0f;
    const Curve* scaleCenter = nullptr;  // sorveScaleCenterCurve
    float scaleCenterRepeat = 1.0f, scaleCenterOfs = 0.0f;
    const Curve* rotateCenter = nullptr;  // sorveRotateCenterCurve (turns)
    float rotateCenterRepeat = 1.0f, rotateCenterOfs = 0.0f;
    bool move = false;                 // sorveMove: sweep the rows along moveCurve
    const Curve* moveCurve = nullptr;  // sorveMoveCurve
};

// Replaces mesh with the solid of profile and shape (see the rules above).
void buildLathe(Mesh& mesh, const LatheShape& shape, const Curve* profile);

// The texture set a triangle uses: the highest of 1, 2, 3 whose seam flag
// (1, 2, 4) all three corners carry, else 0.
int seamSetOf(const Mesh& mesh, const MeshTriangle& triangle);
