// The generated content, part by part: glyph meshes, the modelled meshes and
// the pictures. Meshes must be closed and face outwards, the two masks must
// morph into each other, and every picture must decode with the engine's
// own loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "gfx/image.h"
#include "gfx/lwo_loader.h"
#include "tools/glyph_meshes.h"
#include "tools/procedural_images.h"
#include "tools/procedural_meshes.h"

namespace {

using tools::TriangleMesh;

// [SECTION] Mesh checks

// Every directed edge used once and its reverse once: closed, consistently wound.
::testing::AssertionResult isClosed(const TriangleMesh& mesh) {
    // Counts each directed edge (a to b) in every triangle's winding order.
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (const auto& t : mesh.triangles)
        for (int k = 0; k < 3; ++k) ++edges[{t[k], t[(k + 1) % 3]}];
    for (const auto& [edge, uses] : edges) {
        // Two triangles that share an edge in a closed, consistently wound mesh run along it in
        // opposite directions. A hole leaves an edge with no reverse, and a flipped triangle makes
        // an edge appear twice.
        if (uses != 1 || !edges.count({edge.second, edge.first}))
            return ::testing::AssertionFailure() << "edge " << edge.first << "-" << edge.second << " used " << uses
                                                 << " times, reverse " << edges.count({edge.second, edge.first});
    }
    return ::testing::AssertionSuccess();
}

// Positive when the triangles wind counter-clockwise seen from outside.
double signedVolume(const TriangleMesh& mesh) {
    // Sums the signed tetrahedra formed by the origin and each triangle, p0 · (p1 × p2) / 6; for a
    // closed mesh the total does not depend on the origin.
    double volume = 0.0;
    for (const auto& t : mesh.triangles)
        volume += dot(mesh.points[t[0]], cross(mesh.points[t[1]], mesh.points[t[2]])) / 6.0;
    return volume;
}

struct Bounds {
    // The bounds start inverted so the first point sets both corners; an empty mesh leaves them
    // inverted.
    Vec3 low{1e9f, 1e9f, 1e9f};
    Vec3 high{-1e9f, -1e9f, -1e9f};
};

Bounds boundsOf(const TriangleMesh& mesh) {
    Bounds b;
    for (const Vec3& p : mesh.points) {
        b.low = {std::min(b.low.x, p.x), std::min(b.low.y, p.y), std::min(b.low.z, p.z)};
        b.high = {std::max(b.high.x, p.x), std::max(b.high.y, p.y), std::max(b.high.z, p.z)};
    }
    return b;
}

// [SECTION] Glyph meshes

std::unique_ptr<platform::OutlineFace> openFace(const tools::GlyphSet& set) {
    // A failed open is recorded as a non-fatal expectation and null is still returned, so each
    // caller must ASSERT before it dereferences the result.
    std::string error;
    auto face = platform::OutlineFace::open(set.fontPattern, error);
    EXPECT_TRUE(face) << set.fontPattern << ": " << error;
    return face;
}

TEST(GlyphMeshes, EveryPrintableCharacterIsAClosedSolid) {
    for (const tools::GlyphSet& set : tools::kGlyphSets) {
        SCOPED_TRACE(set.fontPattern);
        const auto face = openFace(set);
        ASSERT_TRUE(face);
        // The capital height is the scale every glyph is divided by; values below 0.5 mean it was
        // not measured sensibly.
        const float capHeight = tools::capitalHeight(*face);
        ASSERT_GT(capHeight, 0.5f);
        // The range of codes is inclusive at both ends.
        for (int code = tools::kFirstGlyphCode; code <= tools::kLastGlyphCode; ++code) {
            SCOPED_TRACE(code);
            const TriangleMesh mesh = tools::glyphMesh(*face, static_cast<unsigned char>(code), capHeight);
            ASSERT_FALSE(mesh.triangles.empty()) << "every printable character has an outline in this face";
            // The limit is strict: a point count equal to kLwoMaxPoints fails.
            ASSERT_LT(mesh.points.size(), tools::kLwoMaxPoints);
            EXPECT_TRUE(isClosed(mesh));
            // A positive signed volume means the triangles face outwards.
            EXPECT_GT(signedVolume(mesh), 0.0);
            // Centred in depth, 0.3 deep, and no taller than a line of text.
            const Bounds b = boundsOf(mesh);
            // The glyph is extruded 0.3 deep, from z -0.15 to 0.15.
            EXPECT_NEAR(b.low.z, -0.15f, 1e-5f);
            EXPECT_NEAR(b.high.z, 0.15f, 1e-5f);
            // Measured in capital heights, no glyph may span 1.8 or more vertically.
            EXPECT_LT(b.high.y - b.low.y, 1.8f);
        }
    }
}

TEST(GlyphMeshes, CapitalIsOneUnitHighAndCentred) {
    for (const tools::GlyphSet& set : tools::kGlyphSets) {
        SCOPED_TRACE(set.fontPattern);
        const auto face = openFace(set);
        ASSERT_TRUE(face);
        const Bounds b = boundsOf(tools::glyphMesh(*face, 'H', tools::capitalHeight(*face)));
        // Scaled by its own capital height, an 'H' is exactly 1 unit tall.
        EXPECT_NEAR(b.high.y - b.low.y, 1.0f, 1e-4f);
        EXPECT_NEAR(b.high.y + b.low.y, 0.0f, 1e-4f) << "centred on half the capital height";
        // The slack of 0.12 is there because the glyph is centred on its advance width and not on
        // its outline.
        EXPECT_NEAR(b.high.x + b.low.x, 0.0f, 0.12f) << "centred on its advance";
    }
}

// The "porscha_" face leans: the top of an "I" sits right of its foot. The
// "font_" face is upright.
TEST(GlyphMeshes, TheTwoFacesLookDifferent) {
    // The lean is recorded in kGlyphSets order, and the checks below expect index 0 to be upright
    // and index 1 to be italic.
    std::vector<float> lean;
    for (const tools::GlyphSet& set : tools::kGlyphSets) {
        const auto face = openFace(set);
        ASSERT_TRUE(face);
        const TriangleMesh l = tools::glyphMesh(*face, 'I', tools::capitalHeight(*face));
        float top = 0.0f, foot = 0.0f;
        int topCount = 0, footCount = 0;
        const Bounds b = boundsOf(l);
        for (const Vec3& p : l.points) {
            // The comma operator adds the x value and bumps the count together, for points within
            // 0.2 of the top or the bottom.
            if (p.y > b.high.y - 0.2f) top += p.x, ++topCount;
            if (p.y < b.low.y + 0.2f) foot += p.x, ++footCount;
        }
        ASSERT_GT(topCount, 0);
        ASSERT_GT(footCount, 0);
        // This is the mean x of the top minus the mean x of the foot; a positive result means the
        // top sits to the right.
        lean.push_back(top / topCount - foot / footCount);
    }
    EXPECT_NEAR(lean[0], 0.0f, 0.05f) << "font_ is upright";
    EXPECT_GT(lean[1], 0.1f) << "porscha_ is italic";
}

TEST(GlyphMeshes, CharacterWithoutOutlineIsAValidEmptyMesh) {
    const auto face = openFace(tools::kGlyphSets[0]);
    ASSERT_TRUE(face);
    // The space character has no outline, so it yields no points and no triangles.
    const TriangleMesh blank = tools::glyphMesh(*face, ' ', tools::capitalHeight(*face));
    EXPECT_TRUE(blank.points.empty());
    EXPECT_TRUE(blank.triangles.empty());
    EXPECT_TRUE(tools::glyphMesh(*face, 'A', 0.0f).points.empty()) << "no scale, no mesh";

    std::string error;
    // Even an empty mesh must encode to an LWO2 file that the engine parses, with both counts at
    // zero.
    const std::vector<unsigned char> bytes = tools::encodeLwo2(blank, "font_032", error);
    Mesh loaded;
    ASSERT_TRUE(parseLwo2Mesh("font_032.lwo", bytes.data(), bytes.size(), loaded));
    EXPECT_EQ(loaded.vertexCount, 0);
    EXPECT_EQ(loaded.triangleCount, 0);
}

TEST(GlyphMeshes, FileNamesCarryThreeDigits) {
    // The code is padded to three digits: 33 becomes "033".
    EXPECT_EQ(tools::glyphFileName("tovrik/meshes/123and/font_", 33), "tovrik/meshes/123and/font_033.lwo");
    EXPECT_EQ(tools::glyphFileName("tovrik/meshes/font/porscha_", 99), "tovrik/meshes/font/porscha_099.lwo");
    EXPECT_EQ(tools::glyphFileName("tovrik/meshes/font/porscha_", 126), "tovrik/meshes/font/porscha_126.lwo");
}

// [SECTION] Modelled meshes

TEST(ModelledMeshes, AreClosedOutwardAndFitTwoByteIndices) {
    const struct {
        const char* name;
        TriangleMesh mesh;
    } cases[] = {
        {"head", tools::headMesh()}, {"open mask", tools::maskMesh(false)}, {"closed mask", tools::maskMesh(true)},
        {"dots", tools::dotsMesh()}, {"knot", tools::knotMesh()},           {"frame", tools::frameMesh()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.mesh.triangles.empty());
        // The point count must stay below kLwoMaxPoints, the same limit checked for glyphs.
        EXPECT_LT(c.mesh.points.size(), tools::kLwoMaxPoints);
        EXPECT_TRUE(isClosed(c.mesh));
        EXPECT_GT(signedVolume(c.mesh), 0.0);
        for (const auto& t : c.mesh.triangles) {
            // The cross product of two edges has a length of twice the triangle's area; a length
            // near zero marks a degenerate triangle.
            const Vec3 n = cross(c.mesh.points[t[1]] - c.mesh.points[t[0]], c.mesh.points[t[2]] - c.mesh.points[t[0]]);
            ASSERT_GT(length(n), 1e-9f) << "degenerate triangle";
        }
    }
}

// The head faces +z: the nose tip is the frontmost point, on the middle
// line, below the eyes; the ears stick out further than the cheeks.
TEST(ModelledMeshes, HeadHasAFace) {
    const TriangleMesh head = tools::headMesh();
    const Bounds b = boundsOf(head);
    EXPECT_NEAR(b.high.y - b.low.y, 2.6f, 0.05f);
    // The frontmost point is the one with the largest z.
    const Vec3 front = *std::max_element(head.points.begin(), head.points.end(),
                                         [](const Vec3& p, const Vec3& q) { return p.z < q.z; });
    EXPECT_NEAR(front.x, 0.0f, 0.03f);
    EXPECT_GT(front.y, -0.35f);
    EXPECT_LT(front.y, -0.1f);
    // Matching bounds on the left and right sides are checked as a sign of mirror symmetry.
    EXPECT_NEAR(b.high.x, -b.low.x, 1e-4f) << "left and right mirror each other";
}

// How far one can see through the mask along the vertical line at x, near
// height y: the longest run of that line, seen from the front, that no
// triangle covers.
float openingAt(const TriangleMesh& mask, float x, float y) {
    // Samples ±0.15 around y in steps of 0.001, which is about 300 samples.
    constexpr float kReach = 0.15f, kStep = 0.001f;
    std::vector<std::array<Vec3, 3>> near;
    for (const auto& t : mask.triangles) {
        const Vec3 a = mask.points[t[0]], b = mask.points[t[1]], c = mask.points[t[2]];
        // Keeps only triangles whose x range contains x and whose y range overlaps the window, so
        // that each sample tests few triangles.
        if (std::min({a.x, b.x, c.x}) > x || std::max({a.x, b.x, c.x}) < x) continue;
        if (std::min({a.y, b.y, c.y}) > y + kReach || std::max({a.y, b.y, c.y}) < y - kReach) continue;
        near.push_back({a, b, c});
    }
    const auto covered = [&](float py) {
        for (const auto& [a, b, c] : near) {
            // d is twice the signed area of the triangle projected onto the xy plane; z is ignored
            // because the view is from the front.
            const float d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            if (std::fabs(d) < 1e-12f) continue;
            // u and v are the barycentric weights of a and b for the point (x, py). Dividing by
            // the signed d makes the test work for either winding.
            const float u = ((b.x - x) * (c.y - py) - (c.x - x) * (b.y - py)) / d;
            const float v = ((c.x - x) * (a.y - py) - (a.x - x) * (c.y - py)) / d;
            // The point lies inside when u ≥ 0, v ≥ 0 and u + v ≤ 1, which means the third weight
            // is also non-negative.
            if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f) return true;
        }
        return false;
    };
    float longest = 0.0f, run = 0.0f;
    for (float py = y - kReach; py <= y + kReach; py += kStep) {
        // Each uncovered sample adds kStep to the current run and a covered one resets it; for
        // example, 120 uncovered samples in a row give 0.12.
        run = covered(py) ? 0.0f : run + kStep;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(ModelledMeshes, MaskOpensAndClosesWithOneTopology) {
    const TriangleMesh open = tools::maskMesh(false), closed = tools::maskMesh(true);
    ASSERT_EQ(open.points.size(), closed.points.size());
    // Morphing interpolates point i to point i, so both masks need the same point count and the
    // same triangle list.
    ASSERT_TRUE(open.triangles == closed.triangles) << "the morph needs the same triangles in the same order";

    const struct {
        const char* name;
        float x, y;
        float openAtLeast;
    } holes[] = {
        {"left eye", -0.27f, 0.085f, 0.1f}, {"right eye", 0.27f, 0.085f, 0.1f}, {"mouth", 0.0f, -0.455f, 0.08f}};
    for (const auto& hole : holes) {
        EXPECT_GT(openingAt(open, hole.x, hole.y), hole.openAtLeast) << hole.name;
        // Closed, each hole may leave at most a gap of 0.03 along the line.
        EXPECT_LT(openingAt(closed, hole.x, hole.y), 0.03f) << hole.name << " shuts to a slit";
    }
    // Only the eyes and mouth move: the forehead and chin stay where they are.
    size_t moved = 0;
    for (size_t i = 0; i < open.points.size(); ++i) {
        const Vec3 d = closed.points[i] - open.points[i];
        // Points above 0.6 or below -0.8 count as forehead or chin and must move less than 1e-3.
        if (open.points[i].y > 0.6f || open.points[i].y < -0.8f) {
            EXPECT_LT(length(d), 1e-3f) << "point " << i;
        }
        if (length(d) > 1e-3f) ++moved;
    }
    // More than 100 points must move, so the closed mask is not just a copy of the open one.
    EXPECT_GT(moved, 100u);
}

TEST(ModelledMeshes, DotsAreSeparateSmallSolidsOnASphere) {
    const TriangleMesh dots = tools::dotsMesh();
    // Group points into pieces by the triangles that join them.
    std::vector<uint32_t> parent(dots.points.size());
    // Union-find: every point starts out as its own root.
    std::iota(parent.begin(), parent.end(), 0u);
    const auto root = [&](uint32_t v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (const auto& t : dots.triangles) {
        // Joins the three corners of each triangle into one set.
        parent[root(t[1])] = root(t[0]);
        parent[root(t[2])] = root(t[0]);
    }
    std::map<uint32_t, std::vector<Vec3>> pieces;
    for (uint32_t v = 0; v < dots.points.size(); ++v) pieces[root(v)].push_back(dots.points[v]);
    // Each root stands for one separate piece, and at least 200 dots are expected.
    EXPECT_GE(pieces.size(), 200u);
    for (const auto& [id, points] : pieces) {
        Vec3 centre;
        for (const Vec3& p : points) centre = centre + p * (1.0f / static_cast<float>(points.size()));
        // The mean of each dot's points must lie on the unit sphere, within 0.01.
        EXPECT_NEAR(length(centre), 1.0f, 0.01f) << "dot " << id << " sits on the unit sphere";
        for (const Vec3& p : points) EXPECT_LT(length(p - centre), 0.06f) << "dot " << id << " is small";
    }
}

// [SECTION] Pictures

bool isPowerOfTwo(int n) {
    // n & (n - 1) clears the lowest set bit, so it is zero only when one bit is set: 64 & 63 is 0,
    // but 96 & 95 is 64.
    return n > 0 && (n & (n - 1)) == 0;
}

const std::vector<tools::EncodedImage>& demoImages() {
    // The images are painted once, on the first call, and shared by every later test; a painting
    // failure is reported in whichever test calls first.
    static const std::vector<tools::EncodedImage> images = [] {
        std::vector<tools::EncodedImage> painted;
        std::string error;
        EXPECT_TRUE(tools::paintDemoImages(painted, error)) << error;
        return painted;
    }();
    return images;
}

Image decode(const tools::EncodedImage& encoded) {
    Image image;
    std::string reason;
    // Any name that contains ".png" goes to the PNG decoder; every other name is decoded as JPEG.
    if (encoded.fileName.find(".png") != std::string::npos) {
        EXPECT_EQ(decodePng(encoded.bytes, image, reason), PngStatus::Ok) << encoded.fileName << ": " << reason;
    } else {
        EXPECT_EQ(decodeJpeg(encoded.bytes, image, reason), JpegStatus::Ok) << encoded.fileName << ": " << reason;
    }
    return image;
}

// The PNG colour type byte of the header.
int pngColourType(const tools::EncodedImage& image) {
    // In a PNG file, the 8-byte signature and the IHDR chunk's length, type, width, height and bit
    // depth come first, which puts the colour type at byte 25; shorter data gives -1.
    return image.bytes.size() > 25 ? image.bytes[25] : -1;
}

// Textures are powers of two; the setup dialog's title picture has its own size.
TEST(DemoImages, EveryPictureDecodesAtItsSize) {
    const auto& images = demoImages();
    ASSERT_GE(images.size(), 16u);
    std::set<int> pngTypes;
    int jpegs = 0;
    for (const tools::EncodedImage& encoded : images) {
        SCOPED_TRACE(encoded.fileName);
        // rfind with position 0 can only match at the start, so this checks the prefix.
        EXPECT_EQ(encoded.fileName.rfind("tovrik/images/", 0), 0u);
        const Image image = decode(encoded);
        if (encoded.fileName == "tovrik/images/title.png") {
            EXPECT_EQ(image.width, 392);
            EXPECT_EQ(image.height, 330);
        } else {
            EXPECT_TRUE(isPowerOfTwo(image.width)) << image.width;
            EXPECT_TRUE(isPowerOfTwo(image.height)) << image.height;
        }
        if (encoded.fileName.ends_with(".png"))
            pngTypes.insert(pngColourType(encoded));
        else
            ++jpegs;
        // Not a flat fill: the pixels vary.
        const auto [low, high] = std::minmax_element(image.pixels.begin(), image.pixels.end());
        EXPECT_GT(*high - *low, 40);
    }
    // Across all PNGs, exactly the colour types 2, 3 and 6 must occur.
    EXPECT_EQ(pngTypes, (std::set<int>{2, 3, 6})) << "RGB, palette and RGBA PNGs";
    EXPECT_GE(jpegs, 3);
}

const tools::EncodedImage* findImage(const std::string& name) {
    // Returns a pointer into the static image list, so it stays valid for the whole test run.
    for (const tools::EncodedImage& image : demoImages())
        if (image.fileName == "tovrik/images/" + name) return &image;
    return nullptr;
}

// Sprites are drawn on quads: clear at the border, solid at the centre.
TEST(DemoImages, SpritesFadeOutBeforeTheirEdges) {
    for (const char* name : {"particle.png", "smoke.png", "flare.png", "spark.png", "distor.png"}) {
        SCOPED_TRACE(name);
        const tools::EncodedImage* encoded = findImage(name);
        ASSERT_NE(encoded, nullptr);
        EXPECT_EQ(pngColourType(*encoded), 6);
        const Image image = decode(*encoded);
        int strongest = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                // The decoded Image has 4 bytes per pixel, and alpha is at offset 3.
                const int alpha = image.pixels[static_cast<size_t>((y * image.width + x) * 4 + 3)];
                strongest = std::max(strongest, alpha);
                if (x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1) {
                    ASSERT_EQ(alpha, 0) << x << "," << y;
                }
            }
        }
        // The strongest alpha must exceed 150, so the sprite is not faint everywhere.
        EXPECT_GT(strongest, 150);
    }
}

// Textures repeat: the step from the last column to the first is no bigger
// than a typical step between neighbouring columns.
TEST(DemoImages, SurfaceTexturesTile) {
    for (const char* name :
         {"marble_height.png", "tiles_height.png", "skin_height.png", "metal_specular.png", "clouds.png"}) {
        SCOPED_TRACE(name);
        const tools::EncodedImage* encoded = findImage(name);
        ASSERT_NE(encoded, nullptr);
        const Image image = decode(*encoded);
        const auto red = [&](int x, int y) {
            return static_cast<int>(image.pixels[static_cast<size_t>((y * image.width + x) * 4)]);
        };
        double wrap = 0.0, inside = 0.0;
        for (int y = 0; y < image.height; ++y) {
            // wrap adds up the jump from the last column to the first in each row; inside adds up
            // the step between two middle columns.
            wrap += std::abs(red(image.width - 1, y) - red(0, y));
            inside += std::abs(red(image.width / 2, y) - red(image.width / 2 + 1, y));
        }
        // One unit of slack per row lets a smooth texture pass; for example, with 256 rows and
        // inside 1000, wrap must stay under 3256.
        EXPECT_LT(wrap, 3.0 * inside + image.height) << "left and right edges do not meet";
    }
}

TEST(DemoImages, EncodersRoundTripAndRefuseBadInput) {
    tools::Raster rgba{4, 2, 4, {}};
    // 4 x 2 pixels x 4 channels make 32 bytes: 0, 8, ..., 248.
    for (int i = 0; i < 32; ++i) rgba.pixels.push_back(static_cast<unsigned char>(i * 8));
    std::string error;
    const std::vector<unsigned char> png = tools::encodePng(rgba, error);
    Image back;
    std::string reason;
    ASSERT_EQ(decodePng(png, back, reason), PngStatus::Ok) << reason;
    // PNG is lossless, so every byte must come back unchanged.
    EXPECT_EQ(back.pixels, rgba.pixels);

    tools::Raster indices{4, 1, 1, {0, 1, 2, 1}};
    const std::vector<tools::PaletteColour> palette = {{{255, 0, 0}}, {{0, 255, 0}}, {{0, 0, 255}}};
    const std::vector<unsigned char> indexed = tools::encodePalettePng(indices, palette, error);
    ASSERT_EQ(decodePng(indexed, back, reason), PngStatus::Ok) << reason;
    // Each index expands to its palette colour with alpha 255.
    EXPECT_EQ(back.pixels,
              (std::vector<unsigned char>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255}));

    tools::Raster twoChannels{2, 2, 2, std::vector<unsigned char>(8)};
    tools::Raster shortPixels{4, 4, 3, std::vector<unsigned char>(10)};
    tools::Raster rgb{8, 8, 3, std::vector<unsigned char>(192, 128)};
    tools::Raster outOfPalette{2, 1, 1, {0, 3}};
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
    } refused[] = {
        {"png of two channels", tools::encodePng(twoChannels, error)},
        {"png with too few pixels", tools::encodePng(shortPixels, error)},
        {"index past the palette", tools::encodePalettePng(outOfPalette, palette, error)},
        {"empty palette", tools::encodePalettePng(indices, {}, error)},
        {"jpeg of RGBA", tools::encodeJpeg(rgba, 90, error)},
        {"jpeg quality 0", tools::encodeJpeg(rgb, 0, error)},
    };
    // Every refused input must produce an empty byte vector.
    for (const auto& r : refused) EXPECT_TRUE(r.bytes.empty()) << r.name;
    // The same encoder accepts 3-channel data at quality 90, unlike the RGBA and quality 0 cases.
    EXPECT_FALSE(tools::encodeJpeg(rgb, 90, error).empty()) << error;
}

}  // namespace
