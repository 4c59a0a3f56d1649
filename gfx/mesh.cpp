/*
 * Builds and maintains indexed triangle meshes and draws camera-facing sprites. addTriangle
 * appends one triangle and keeps triangleCount in step with the array, and buildBoxTube fills its
 * vertex rings directly and then stitches them with addTriangle. Normals are rebuilt in two
 * stages: unit face normals are computed from the corner positions, then one walk over the
 * triangles sums them into the vertices, using a sign the caller chooses. The billboard functions
 * share g_billboards and must be called in order: beginBillboards, then any number of
 * drawBillboard calls, then endBillboards, which pops the matrix beginBillboards pushed.
 */
#include "gfx/mesh.h"

#include <cstddef>
#include <limits>

#include "gfx/gl.h"

namespace {

// The modelview matrix current at beginBillboards; drawBillboard places
// sprites with its rotation part.
struct BillboardState {
    Matrix view;
};

BillboardState g_billboards;

}  // namespace

// [SECTION] Triangles and normals

int32_t addTriangle(Mesh& mesh, int32_t a, int32_t b, int32_t c) {
    // The index is the array size before the push, so triangleCount ends up equal to the new size
    // only if it already matched the old one.
    const int32_t index = static_cast<int32_t>(mesh.triangles.size());
    MeshTriangle triangle;
    triangle.corner[0] = a;
    triangle.corner[1] = b;
    triangle.corner[2] = c;
    mesh.triangles.push_back(triangle);
    mesh.triangleCount = index + 1;
    return index;
}

void sumFaceNormalsIntoVertices(Mesh& mesh, float sign) {
    // The normals are zeroed first because the loop below accumulates into them; without this, a
    // second call would add onto the previous result.
    for (MeshVertex& vertex : mesh.vertices) vertex.normal = {};
    // Triangles in build order add to each corner what a per-vertex list of
    // users would add, in the same order.
    for (const MeshTriangle& triangle : mesh.triangles)
        for (int32_t corner : triangle.corner) add(mesh.vertices[corner].normal, triangle.faceNormal);
    for (MeshVertex& vertex : mesh.vertices) {
        normalize(vertex.normal);
        // sign is applied after normalising, so -1 reverses the direction and keeps the unit
        // length.
        vertex.normal = vertex.normal * sign;
    }
}

namespace {

// Unit face normals times faceSign; vertex normals the normalised sum of
// their triangles' face normals times vertexSign.
void rebuildNormals(Mesh& mesh, float faceSign, float vertexSign) {
    for (MeshTriangle& triangle : mesh.triangles) {
        const Vec3& p0 = mesh.vertices[triangle.corner[0]].position;
        const Vec3& p1 = mesh.vertices[triangle.corner[1]].position;
        const Vec3& p2 = mesh.vertices[triangle.corner[2]].position;
        // faceSign is applied before normalising; normalising keeps the direction, so a negative
        // faceSign reverses every face normal.
        triangle.faceNormal = triangleNormal(p0, p1, p2) * faceSign;
        normalize(triangle.faceNormal);
    }
    sumFaceNormalsIntoVertices(mesh, vertexSign);
}

}  // namespace

void recomputeNormals(Mesh& mesh, int invert) {
    // Vertex normals are always negated here, whatever invert is; invert affects only the face
    // normals.
    rebuildNormals(mesh, invert ? -1.0f : 1.0f, -1.0f);
}

void rebuildWindingNormals(Mesh& mesh, bool invert) {
    rebuildNormals(mesh, invert ? -1.0f : 1.0f, 1.0f);
}

// [SECTION] Box tube

void buildBoxTube(Mesh& mesh, int segments, float uScale, float vScale, int pointsPerYSide, int pointsPerZSide,
                  const Vec3& size) {
    mesh = Mesh{};
    const int n = segments;
    const int a = pointsPerYSide;
    const int b = pointsPerZSide;
    if (n < 1 || a < 1 || b < 1) return;
    const long long ringSize = 2LL * a + 2LL * b;
    const long long vertexTotal = (static_cast<long long>(n) + 1) * ringSize;
    const long long triangleTotal = 2LL * n * (ringSize - 1);
    // The totals are computed in long long and checked before any int32 cast. For example, n = 2
    // and a = b = 1 give c = 4, 12 vertices and 2 * 2 * 3 = 12 triangles.
    if (vertexTotal > std::numeric_limits<int32_t>::max() || triangleTotal > std::numeric_limits<int32_t>::max())
        return;
    const int c = static_cast<int>(ringSize);

    // The ring, walked round the unit square: up the -z side, along the +y
    // side, down the +z side, back along the -y side.
    std::vector<Vec2> ring;
    ring.reserve(c);
    const float fa = static_cast<float>(a);
    const float fb = static_cast<float>(b);
    for (int i = 0; i < a; ++i) ring.push_back({static_cast<float>(i) / fa - 0.5f, -0.5f});
    for (int i = 0; i < b; ++i) ring.push_back({0.5f, static_cast<float>(i) / fb - 0.5f});
    for (int i = 0; i < a; ++i) ring.push_back({0.5f - static_cast<float>(i) / fa, 0.5f});
    for (int i = 0; i < b; ++i) ring.push_back({-0.5f, 0.5f - static_cast<float>(i) / fb});

    mesh.vertices.resize(static_cast<size_t>(vertexTotal));
    mesh.vertexCount = static_cast<int32_t>(vertexTotal);
    const float fn = static_cast<float>(n);
    const float fc = static_cast<float>(c);
    for (int r = 0; r <= n; ++r) {
        const float along = static_cast<float>(r) / fn;
        for (int k = 0; k < c; ++k) {
            MeshVertex& vertex = mesh.vertices[static_cast<size_t>(r) * c + k];
            vertex.position = {(along - 0.5f) * size.x, ring[k].x * size.y, ring[k].y * size.z};
            vertex.basePosition = vertex.position;
            // v runs from 0 up to (c - 1)/c * vScale, never reaching vScale, because the ring does
            // not repeat its first point at the end.
            vertex.texCoord[0] = {along * uScale, static_cast<float>(k) / fc * vScale, 0.0f};
        }
    }

    mesh.triangles.reserve(static_cast<size_t>(triangleTotal));
    for (int r = 0; r < n; ++r) {
        for (int k = 0; k < c - 1; ++k) {
            const int32_t here = r * c + k;
            const int32_t next = (r + 1) * c + k;
            // Each quad between ring points k and k + 1 on rings r and r + 1 is split along the
            // diagonal from here + 1 to next.
            addTriangle(mesh, here, here + 1, next);
            addTriangle(mesh, here + 1, next + 1, next);
        }
    }
}

// [SECTION] Billboards

void beginBillboards() {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The matrix is read after the push, so g_billboards.view holds the modelview the caller had.
    glGetFloatv(GL_MODELVIEW_MATRIX, g_billboards.view.m);
    // Keep the view's translation but drop its rotation and scale, so quads
    // drawn in this space face the viewer.
    Matrix facing = g_billboards.view;
    for (int column = 0; column < 3; ++column) {
        // The layout is column-major, m[column * 4 + row]: the upper 3x3 becomes identity, while
        // m[12..14], the translation, is kept.
        for (int row = 0; row < 3; ++row) facing.m[column * 4 + row] = column == row ? 1.0f : 0.0f;
    }
    glLoadMatrixf(facing.m);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.01f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void drawBillboard(const Vec3& position, const Vec2& halfSize, const Vec3& colour, float angle, float alpha) {
    const float* m = g_billboards.view.m;
    // The push here and the pop at the end undo each quad's translate and rotate, so transforms do
    // not build up from one sprite to the next.
    glPushMatrix();
    // The saved view's 3x3 rotates the centre here, and the facing matrix already holds the view's
    // translation. Together they put the centre where the caller's modelview would put position,
    // while the quad's own axes stay aligned with the screen.
    glTranslatef(m[0] * position.x + m[4] * position.y + m[8] * position.z,
                 m[1] * position.x + m[5] * position.y + m[9] * position.z,
                 m[2] * position.x + m[6] * position.y + m[10] * position.z);
    glColor4f(colour.x, colour.y, colour.z, alpha);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glNormal3f(0.0f, 0.0f, 1.0f);
    const float w = halfSize.x;
    const float h = halfSize.y;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-w, -h, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-w, h, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(w, h, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(w, -h, 0.0f);
    glEnd();
    glPopMatrix();
}

void endBillboards() {
    // The modelview stack is selected first, so the matrix beginBillboards pushed is popped even
    // if the caller changed the matrix mode in between.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
