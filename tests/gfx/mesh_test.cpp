#include "gfx/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx/gl.h"
#include "tests/support/gl_context.h"

namespace {

void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Mesh meshOf(const std::vector<Vec3>& points) {
    Mesh mesh;
    mesh.vertices.resize(points.size());
    mesh.vertexCount = static_cast<int32_t>(points.size());
    for (size_t i = 0; i < points.size(); ++i) mesh.vertices[i].position = points[i];
    return mesh;
}

// [SECTION] Normals

TEST(MeshNormals, RecomputePointsVertexNormalsAgainstTheWinding) {
    Mesh mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}});
    addTriangle(mesh, 0, 1, 2);  // counter-clockwise seen from +z
    recomputeNormals(mesh, 0);
    expectVec3Near(mesh.triangles[0].faceNormal, {0, 0, 1});
    for (int i = 0; i < 3; ++i) expectVec3Near(mesh.vertices[i].normal, {0, 0, -1});
    expectVec3Near(mesh.vertices[3].normal, {0, 0, 0}, 0.0f);  // used by nothing

    recomputeNormals(mesh, 1);
    expectVec3Near(mesh.triangles[0].faceNormal, {0, 0, -1});
    for (int i = 0; i < 3; ++i) expectVec3Near(mesh.vertices[i].normal, {0, 0, 1});
}

TEST(MeshNormals, RecomputeWeighsFacesEquallyAndFollowsMovedVertices) {
    // A big triangle facing +z and a small one facing +y share vertex 0.
    Mesh mesh = meshOf({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 1}, {1, 0, 0}});
    addTriangle(mesh, 0, 1, 2);
    addTriangle(mesh, 0, 3, 4);
    recomputeNormals(mesh, 0);
    Vec3 expected{0, -1, -1};
    normalize(expected);
    expectVec3Near(mesh.vertices[0].normal, expected);

    // Move the big triangle's corner so it faces -z: normals follow.
    mesh.vertices[2].position = {0, -4, 0};
    recomputeNormals(mesh, 0);
    expectVec3Near(mesh.triangles[0].faceNormal, {0, 0, -1});
    expectVec3Near(mesh.vertices[1].normal, {0, 0, 1});
}

TEST(MeshNormals, AddTriangleKeepsCornersInOrder) {
    Mesh mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(addTriangle(mesh, 0, 1, 2), 0);
    EXPECT_EQ(addTriangle(mesh, 2, 2, 0), 1);
    EXPECT_EQ(mesh.triangleCount, 2);
    EXPECT_EQ(mesh.triangles[1].cornerCount, 3);
    EXPECT_EQ(mesh.triangles[1].corner[0], 2);
    EXPECT_EQ(mesh.triangles[1].corner[1], 2);
    EXPECT_EQ(mesh.triangles[1].corner[2], 0);
}

// [SECTION] Box tube

TEST(MeshBoxTube, CountsForTheUsualTube) {
    Mesh mesh;
    buildBoxTube(mesh, 64, 4.0f, 1.0f, 4, 4, {32, 1, 2});
    EXPECT_EQ(mesh.vertexCount, 1040);
    EXPECT_EQ(mesh.triangleCount, 1920);
    EXPECT_EQ(mesh.vertices.size(), 1040u);
    EXPECT_EQ(mesh.triangles.size(), 1920u);
    EXPECT_EQ(mesh.triangles.capacity(), mesh.triangles.size());
    EXPECT_FLOAT_EQ(mesh.vertices.front().position.x, -16.0f);
    EXPECT_FLOAT_EQ(mesh.vertices.back().position.x, 16.0f);
}

TEST(MeshBoxTube, RingOrderPositionsAndTextureCoordinates) {
    Mesh mesh;
    buildBoxTube(mesh, 2, 3.0f, 5.0f, 1, 2, {4, 2, 6});
    const int c = 6;
    ASSERT_EQ(mesh.vertexCount, 3 * c);
    ASSERT_EQ(mesh.triangleCount, 2 * 2 * (c - 1));
    // The ring (y, z) before scaling: -z side, +y side, +z side, -y side.
    const Vec2 ring[c] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, 0.0f}};
    for (int r = 0; r <= 2; ++r) {
        for (int k = 0; k < c; ++k) {
            SCOPED_TRACE(testing::Message() << "ring " << r << " point " << k);
            const MeshVertex& vertex = mesh.vertices[r * c + k];
            expectVec3Near(vertex.position, {(r / 2.0f - 0.5f) * 4.0f, ring[k].x * 2.0f, ring[k].y * 6.0f});
            expectVec3Near(vertex.basePosition, vertex.position, 0.0f);
            expectVec3Near(vertex.texCoord[0], {r / 2.0f * 3.0f, static_cast<float>(k) / c * 5.0f, 0.0f});
            expectVec3Near(vertex.tangent, {1, 0, 0}, 0.0f);
            expectVec3Near(vertex.colour, {1, 1, 1}, 0.0f);
            expectVec3Near(vertex.normal, {0, 0, 0}, 0.0f);
            EXPECT_EQ(vertex.seamFlags, 0);
        }
    }
    const MeshTriangle& first = mesh.triangles[0];
    const MeshTriangle& second = mesh.triangles[1];
    EXPECT_EQ(std::vector<int32_t>(first.corner, first.corner + 3), (std::vector<int32_t>{0, 1, c}));
    EXPECT_EQ(std::vector<int32_t>(second.corner, second.corner + 3), (std::vector<int32_t>{1, c + 1, c}));
}

TEST(MeshBoxTube, RingIsOpen) {
    Mesh mesh;
    buildBoxTube(mesh, 3, 1.0f, 1.0f, 2, 3, {1, 1, 1});
    const int c = 10;
    for (int32_t t = 0; t < mesh.triangleCount; ++t) {
        const MeshTriangle& triangle = mesh.triangles[t];
        int lowest = c, highest = -1;
        for (int32_t corner : triangle.corner) {
            lowest = std::min(lowest, corner % c);
            highest = std::max(highest, corner % c);
        }
        EXPECT_EQ(highest - lowest, 1) << "triangle " << t << " spans the seam";
    }
}

TEST(MeshBoxTube, RecomputedNormalsOfASideAreAxisAligned) {
    Mesh mesh;
    buildBoxTube(mesh, 4, 1.0f, 1.0f, 2, 2, {1, 1, 1});
    recomputeNormals(mesh, 0);
    // Ring point 1 is the middle of the -z side; ring 2 is inside the tube.
    const MeshVertex& vertex = mesh.vertices[2 * 8 + 1];
    expectVec3Near(vertex.position, {0, 0, -0.5f});
    expectVec3Near(vertex.normal, {0, 0, 1});
    recomputeNormals(mesh, 1);
    expectVec3Near(vertex.normal, {0, 0, -1});
}

TEST(MeshBoxTube, InvalidSizesGiveTheEmptyMesh) {
    const int cases[][3] = {{0, 4, 4}, {4, 0, 4}, {4, 4, 0}, {-1, 4, 4}, {2000000000, 4, 4}};
    for (const auto& c : cases) {
        Mesh mesh;
        buildBoxTube(mesh, 1, 1.0f, 1.0f, 1, 1, {1, 1, 1});
        ASSERT_GT(mesh.vertexCount, 0);
        buildBoxTube(mesh, c[0], 1.0f, 1.0f, c[1], c[2], {1, 1, 1});
        EXPECT_EQ(mesh.vertexCount, 0);
        EXPECT_EQ(mesh.triangleCount, 0);
        EXPECT_TRUE(mesh.vertices.empty());
        EXPECT_TRUE(mesh.triangles.empty());
    }
}

// [SECTION] Billboards

constexpr int kSize = 64;

struct Pixel {
    int r, g, b;
};

Pixel pixelAt(int x, int y) {
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

bool near(const Pixel& p, int r, int g, int b) {
    return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
}

// Draws billboards in a 64x64 viewport with an identity projection and a
// modelview turned 90 degrees about y: a plain quad in the x-y plane would be
// seen edge-on, a billboard faces the viewer.
class BillboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext(kSize, kSize));
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthFunc(GL_LESS);
        glBlendFunc(GL_ONE, GL_ZERO);

        // 2x2 texture, first row red and green, second row blue and white.
        const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    void TearDown() override {
        glDeleteTextures(1, &texture_);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    GLuint texture_ = 0;
};

TEST_F(BillboardTest, QuadFacesTheViewerWithItsTextureUpright) {
    beginBillboards();
    // (0.5, 0, 0) turned about y lands at eye (0, 0, -0.5): the screen centre.
    drawBillboard({0.5f, 0, 0}, {0.5f, 0.25f}, {1, 1, 1}, 0.0f, 1.0f);
    endBillboards();
    // Quad covers x 16..48, y 24..40; texture row 0 at the top.
    EXPECT_TRUE(near(pixelAt(20, 37), 255, 0, 0));  // top left: first row, first texel
    EXPECT_TRUE(near(pixelAt(44, 37), 0, 255, 0));  // top right
    EXPECT_TRUE(near(pixelAt(20, 27), 0, 0, 255));  // bottom left: second row
    EXPECT_TRUE(near(pixelAt(44, 27), 255, 255, 255));
    EXPECT_TRUE(near(pixelAt(10, 32), 0, 0, 0));  // left of the quad
    EXPECT_TRUE(near(pixelAt(32, 44), 0, 0, 0));  // above it
}

TEST_F(BillboardTest, ColourAngleAndAlphaTest) {
    beginBillboards();
    drawBillboard({0.5f, 0, 0}, {0.5f, 0.25f}, {1.0f, 0.5f, 0.25f}, 90.0f, 1.0f);  // turned upright: tall
    drawBillboard({0, 0.75f, 0}, {0.2f, 0.2f}, {1, 1, 1}, 0.0f, 0.005f);           // below the alpha cut
    endBillboards();
    // Tall now: x 24..40, y 16..48; the texture turned with it (white at the
    // top right, blue at the bottom right). Texel colour times the vertex colour.
    EXPECT_TRUE(near(pixelAt(36, 44), 255, 128, 64));
    EXPECT_TRUE(near(pixelAt(36, 20), 0, 0, 64));
    EXPECT_TRUE(near(pixelAt(44, 32), 0, 0, 0));
    EXPECT_TRUE(near(pixelAt(32, 56), 0, 0, 0));  // the faint sprite was discarded
}

TEST_F(BillboardTest, EndRestoresTheMatrixAndLeavesBlendingOn) {
    float before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    glDepthMask(GL_FALSE);
    beginBillboards();
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    drawBillboard({1, 2, 3}, {1, 1}, {1, 1, 1}, 30.0f, 1.0f);
    endBillboards();
    float after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]) << i;
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
    GLint environment = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
    EXPECT_EQ(environment, GL_MODULATE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
