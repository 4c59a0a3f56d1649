/*
 * Builds extruded glyph meshes. fontconfig picks the font file, and FreeType decomposes the glyph
 * outline through four callbacks that flatten it into contours. The GLU tessellator triangulates
 * those contours with the non-zero rule, and extrude adds a mirrored back face and side walls. A
 * Flattener carries the pen and the contours through the FreeType callbacks, and a Tessellation
 * collects points and triangle indices through the GLU callbacks. Coordinates are em units, from
 * unscaled font units divided by units_per_EM.
 */
#include "platform/glyph_outline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <GL/glu.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

namespace platform {

// Frees the face before the library it was created in; either may still be null when open failed
// part way.
struct OutlineFace::Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Library() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// [SECTION] Flattening

struct Flattener {
    double scale = 1.0;  // font units to em
    double tolerance = 0.01;
    std::vector<std::vector<Point>> contours;
    Point pen;

    Point toEm(const FT_Vector* v) const { return {v->x * scale, v->y * scale}; }
    void add(Point p) {
        std::vector<Point>& contour = contours.back();
        // Skips a point equal to the contour's last one, so curve ends and lines meeting there
        // make no zero-length edges.
        if (!contour.empty() && std::abs(contour.back().x - p.x) < 1e-9 && std::abs(contour.back().y - p.y) < 1e-9)
            return;
        contour.push_back(p);
    }
    // Segments enough that no chord strays more than the tolerance, from the
    // curve's largest second difference.
    int segmentsFor(double secondDifference, double factor) const {
        // A chord over one of n equal steps strays at most factor * secondDifference / n^2, so n
        // is the smallest count keeping that within tolerance. For example, 0.1 with factor 0.25
        // and tolerance 0.01 gives ceil(sqrt(2.5)) = 2.
        const double n = std::ceil(std::sqrt(secondDifference * factor / tolerance));
        // At least one segment, so a degenerate curve still reaches its end point; at most 64 per
        // curve.
        return std::clamp(static_cast<int>(n), 1, 64);
    }
};

Flattener& flattener(void* user) {
    return *static_cast<Flattener*>(user);
}

int moveTo(const FT_Vector* to, void* user) {
    Flattener& f = flattener(user);
    // Each move starts a new contour, so later add calls always have a contour to append to.
    f.contours.emplace_back();
    f.pen = f.toEm(to);
    f.add(f.pen);
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    Flattener& f = flattener(user);
    f.pen = f.toEm(to);
    f.add(f.pen);
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    Flattener& f = flattener(user);
    const Point p0 = f.pen, p1 = f.toEm(control), p2 = f.toEm(to);
    // Second difference of the control points, half the quadratic's constant second derivative.
    const double dx = p0.x - 2 * p1.x + p2.x, dy = p0.y - 2 * p1.y + p2.y;
    const int n = f.segmentsFor(std::hypot(dx, dy), 0.25);
    // Starts at i = 1 because the start point is already the pen's last point in the contour.
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, s = 1.0 - t;
        f.add({s * s * p0.x + 2 * s * t * p1.x + t * t * p2.x, s * s * p0.y + 2 * s * t * p1.y + t * t * p2.y});
    }
    f.pen = p2;
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    Flattener& f = flattener(user);
    const Point p0 = f.pen, p1 = f.toEm(c1), p2 = f.toEm(c2), p3 = f.toEm(to);
    const double d1 = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
    const double d2 = std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y);
    // The cubic's second differences are those of its two overlapping control triples; the larger
    // one bounds the curve.
    const int n = f.segmentsFor(std::max(d1, d2), 0.75);
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, s = 1.0 - t;
        const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
        f.add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    f.pen = p3;
    return 0;
}

// [SECTION] Tessellation of the face

struct Tessellation {
    std::vector<Point> points;  // contour points first, then intersections the tessellator made
    std::vector<unsigned> triangles;
    std::vector<unsigned> pending;  // ids of the triangle being assembled
    // Each combined vertex id has its own allocation, so the pointer handed to GLU stays valid as
    // this vector grows.
    std::vector<std::unique_ptr<unsigned>> combinedIds;
    bool failed = false;
};

void GLAPIENTRY tessVertex(void* vertex, void* user) {
    auto& tess = *static_cast<Tessellation*>(user);
    // With the edge-flag callback registered, vertices arrive as separate triangles, so every
    // third one completes a triangle.
    tess.pending.push_back(*static_cast<unsigned*>(vertex));
    if (tess.pending.size() == 3) {
        tess.triangles.insert(tess.triangles.end(), tess.pending.begin(), tess.pending.end());
        tess.pending.clear();
    }
}

void GLAPIENTRY tessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user) {
    auto& tess = *static_cast<Tessellation*>(user);
    // The new id equals points.size() before the push, so it indexes the intersection point
    // appended next.
    tess.combinedIds.push_back(std::make_unique<unsigned>(static_cast<unsigned>(tess.points.size())));
    tess.points.push_back({coords[0], coords[1]});
    *out = tess.combinedIds.back().get();
}

// Registering an edge-flag callback makes the tessellator emit separate triangles only.
void GLAPIENTRY tessEdgeFlag(GLboolean, void*) {}

// Any tessellator error marks the result unusable; extrude then returns the glyph with metrics
// only.
void GLAPIENTRY tessError(GLenum, void* user) {
    static_cast<Tessellation*>(user)->failed = true;
}

// Triangles of the filled outline (non-zero winding), each counter-clockwise.
void tessellate(const std::vector<std::vector<Point>>& contours, Tessellation& tess) {
    // Contour points are copied in order, so each vertex id equals its index in points and each
    // contour occupies a contiguous range.
    for (const auto& contour : contours) tess.points.insert(tess.points.end(), contour.begin(), contour.end());
    std::vector<unsigned> ids(tess.points.size());
    for (unsigned i = 0; i < ids.size(); ++i) ids[i] = i;
    // Sized before tessellating and never resized, because GLU holds the coordinate and id
    // pointers until gluTessEndPolygon.
    std::vector<GLdouble> coords(tess.points.size() * 3);

    GLUtesselator* tesselator = gluNewTess();
    if (!tesselator) {
        tess.failed = true;
        return;
    }
    gluTessCallback(tesselator, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(tessVertex));
    gluTessCallback(tesselator, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(tessCombine));
    gluTessCallback(tesselator, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(tessEdgeFlag));
    gluTessCallback(tesselator, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(tessError));
    gluTessProperty(tesselator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // A fixed +z normal makes the tessellator project onto the xy plane instead of estimating a
    // normal from the points.
    gluTessNormal(tesselator, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tesselator, &tess);
    unsigned next = 0;
    for (const auto& contour : contours) {
        gluTessBeginContour(tesselator);
        for (size_t i = 0; i < contour.size(); ++i, ++next) {
            coords[next * 3] = contour[i].x;
            coords[next * 3 + 1] = contour[i].y;
            gluTessVertex(tesselator, &coords[next * 3], &ids[next]);
        }
        gluTessEndContour(tesselator);
    }
    gluTessEndPolygon(tesselator);
    gluDeleteTess(tesselator);

    // A negative z of (b - a) x (c - a) means clockwise, and swapping the last two corners makes
    // it counter-clockwise. For example, (0,0),(0,1),(1,0) becomes (0,0),(1,0),(0,1).
    for (size_t t = 0; t + 2 < tess.triangles.size(); t += 3) {
        const Point& a = tess.points[tess.triangles[t]];
        const Point& b = tess.points[tess.triangles[t + 1]];
        const Point& c = tess.points[tess.triangles[t + 2]];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0)
            std::swap(tess.triangles[t + 1], tess.triangles[t + 2]);
    }
}

// [SECTION] Character set

// Windows code page 1252, 0x80 to 0x9F; the rest of the page is Latin-1.
constexpr unsigned kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

unsigned unicodeFromAnsi(unsigned char code) {
    // Only 0x80 to 0x9F differ from Latin-1, and table entries of 0 mark unassigned codes; every
    // other byte is its own code point.
    if (code >= 0x80 && code < 0xA0) return kCp1252High[code - 0x80];
    return code;
}

std::unique_ptr<OutlineFace> OutlineFace::open(const std::string& pattern, std::string& error) {
    std::string file;
    int index = 0;
    if (FcInit()) {
        FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
        if (query) {
            FcConfigSubstitute(nullptr, query, FcMatchPattern);
            FcDefaultSubstitute(query);
            FcResult result;
            FcPattern* match = FcFontMatch(nullptr, query, &result);
            FcChar8* path = nullptr;
            if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
                file = reinterpret_cast<const char*>(path);
                // FC_INDEX picks the face inside a font collection; when it is absent, index stays
                // 0.
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
            }
            if (match) FcPatternDestroy(match);
            FcPatternDestroy(query);
        }
    }
    if (file.empty()) {
        error = "no font matches \"" + pattern + "\"";
        return nullptr;
    }
    // Built with new because the constructor is private; on a later failure the unique_ptr
    // destroys the part-built face and its Library.
    std::unique_ptr<OutlineFace> face(new OutlineFace());
    face->library_ = std::make_unique<Library>();
    face->file_ = file;
    if (FT_Init_FreeType(&face->library_->library) != 0 ||
        FT_New_Face(face->library_->library, file.c_str(), index, &face->library_->face) != 0 ||
        !FT_IS_SCALABLE(face->library_->face)) {
        error = "cannot open the outline font " + file;
        return nullptr;
    }
    return face;
}

OutlineFace::~OutlineFace() = default;

SolidGlyph OutlineFace::extrude(unsigned char ansiCode, float maxDeviation, float depth) const {
    SolidGlyph solid;
    FT_Face face = library_->face;
    const unsigned codePoint = unicodeFromAnsi(ansiCode);
    // Code point 0 (byte 0 or an unassigned code) skips the lookup. Glyph index 0 is treated as no
    // glyph, which gives a solid with all-zero metrics.
    const FT_UInt glyphIndex = codePoint ? FT_Get_Char_Index(face, codePoint) : 0;
    if (glyphIndex == 0 || FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return solid;

    // Font units to em: with 2048 units per em, an advance of 1024 becomes 0.5.
    const double scale = 1.0 / face->units_per_EM;
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    // originY is the top edge, taken from the bearing above the baseline; advanceY stays 0.
    solid.metrics = {static_cast<float>(m.width * scale),        static_cast<float>(m.height * scale),
                     static_cast<float>(m.horiBearingX * scale), static_cast<float>(m.horiBearingY * scale),
                     static_cast<float>(m.horiAdvance * scale),  0.0f};
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return solid;

    FT_Outline& outline = face->glyph->outline;
    Flattener flat;
    flat.scale = scale;
    // The floor of 1e-4 keeps segmentsFor from dividing by zero or by a negative tolerance.
    flat.tolerance = std::max(static_cast<double>(maxDeviation), 1e-4);
    const FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    if (FT_Outline_Decompose(&outline, &funcs, &flat) != 0) return solid;
    std::vector<std::vector<Point>> contours;
    for (auto& contour : flat.contours) {
        // A contour ending on its starting point loses that duplicate, because closing edges come
        // from wrap-around in GLU and in the walls. Contours of fewer than three points enclose no
        // area and are dropped.
        if (contour.size() > 1 && std::abs(contour.front().x - contour.back().x) < 1e-9 &&
            std::abs(contour.front().y - contour.back().y) < 1e-9)
            contour.pop_back();
        if (contour.size() >= 3) contours.push_back(std::move(contour));
    }
    if (contours.empty()) return solid;

    Tessellation tess;
    tessellate(contours, tess);
    if (tess.failed) return solid;

    // count includes intersection points added by the tessellator, so the back copies of all
    // points start at count.
    const unsigned count = static_cast<unsigned>(tess.points.size());
    solid.positions.reserve(count * 6);
    // Front vertices at z 0 come first, then the same points at -depth, so vertex i's back twin is
    // i + count.
    for (float z : {0.0f, -depth})
        for (const Point& p : tess.points)
            solid.positions.insert(solid.positions.end(), {static_cast<float>(p.x), static_cast<float>(p.y), z});

    solid.triangles = tess.triangles;
    solid.frontTriangles = tess.triangles.size() / 3;
    // Back triangles swap their last two corners to face -z; for example, front (0,1,2) with count
    // 10 becomes (10,12,11).
    for (size_t t = 0; t < tess.triangles.size(); t += 3)
        solid.triangles.insert(solid.triangles.end(), {tess.triangles[t] + count, tess.triangles[t + 2] + count,
                                                       tess.triangles[t + 1] + count});
    solid.backTriangles = solid.frontTriangles;

    // TrueType outlines keep the filled area on the right of each contour's
    // direction, PostScript ones on the left; walls must face away from it.
    const bool fillOnRight = FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_TRUETYPE;
    // Walls use only contour points, which come first in points, so first walks each contour's
    // range in the same order as tessellate.
    unsigned first = 0;
    for (const auto& contour : contours) {
        const unsigned size = static_cast<unsigned>(contour.size());
        for (unsigned i = 0; i < size; ++i) {
            // The modulo closes the ring: with first 0 and size 4, i = 3 joins point 3 back to
            // point 0.
            const unsigned a = first + i, b = first + (i + 1) % size;
            // Each edge a-b becomes the quad a, b, b+count, a+count, split into two triangles
            // whose winding depends on which side holds the fill.
            if (fillOnRight)
                solid.triangles.insert(solid.triangles.end(), {a, b, b + count, a, b + count, a + count});
            else
                solid.triangles.insert(solid.triangles.end(), {a, b + count, b, a, a + count, b + count});
        }
        first += size;
    }
    return solid;
}

}  // namespace platform
