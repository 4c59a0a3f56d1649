// The program pairs proven on pixels: each pair draws a quad into a float
// render target and every pixel is compared with the pair's formula worked
// out on the CPU from the same textures, attributes, matrices and
// environment parameters. Plus the compile log.
#include "gfx/gpu_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/debug_log.h"
#include "tests/support/gl_context.h"

namespace {

// [SECTION] CPU model: vectors, matrices, textures

using V4 = std::array<float, 4>;

V4 operator+(const V4& a, const V4& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}
V4 operator-(const V4& a, const V4& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]};
}
V4 operator*(const V4& a, const V4& b) {
    return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]};
}
V4 operator*(const V4& a, float s) {
    return {a[0] * s, a[1] * s, a[2] * s, a[3] * s};
}
V4 operator+(const V4& a, float s) {
    return {a[0] + s, a[1] + s, a[2] + s, a[3] + s};
}
V4 operator-(const V4& a, float s) {
    return {a[0] - s, a[1] - s, a[2] - s, a[3] - s};
}
V4 operator-(float s, const V4& a) {
    return {s - a[0], s - a[1], s - a[2], s - a[3]};
}

float dot3(const V4& a, const V4& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
V4 cross3(const V4& a, const V4& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f};
}
V4 normalise3(const V4& a) {
    const float inverseLength = 1.0f / std::sqrt(dot3(a, a));
    return {a[0] * inverseLength, a[1] * inverseLength, a[2] * inverseLength, 0.0f};
}
float sat(float x) {
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}
V4 sat(const V4& a) {
    return {sat(a[0]), sat(a[1]), sat(a[2]), sat(a[3])};
}

// Column-major like GL: row r, column c at m[c * 4 + r].
struct Mat {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Mat multiply(const Mat& a, const Mat& b) {
    Mat out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + r] * b.m[c * 4 + k];
            out.m[c * 4 + r] = sum;
        }
    return out;
}

V4 transformBy(const Mat& a, const V4& v) {
    V4 out{};
    for (int r = 0; r < 4; ++r) out[r] = a.m[r] * v[0] + a.m[4 + r] * v[1] + a.m[8 + r] * v[2] + a.m[12 + r] * v[3];
    return out;
}

V4 row(const Mat& a, int r) {
    return {a.m[r], a.m[4 + r], a.m[8 + r], a.m[12 + r]};
}

Mat transpose(const Mat& a) {
    Mat out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out.m[c * 4 + r] = a.m[r * 4 + c];
    return out;
}

// Gauss-Jordan in double; the test matrices are well conditioned.
Mat inverse(const Mat& a) {
    double work[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            work[r][c] = a.m[c * 4 + r];
            work[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(work[r][col]) > std::fabs(work[pivot][col])) pivot = r;
        for (int c = 0; c < 8; ++c) std::swap(work[col][c], work[pivot][c]);
        const double scale = 1.0 / work[col][col];
        for (int c = 0; c < 8; ++c) work[col][c] *= scale;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double factor = work[r][col];
            for (int c = 0; c < 8; ++c) work[r][c] -= factor * work[col][c];
        }
    }
    Mat out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[c * 4 + r] = static_cast<float>(work[r][c + 4]);
    return out;
}

Mat translation(float x, float y, float z) {
    Mat out;
    out.m[12] = x;
    out.m[13] = y;
    out.m[14] = z;
    return out;
}

Mat scaling(float x, float y, float z, float w = 1.0f) {
    Mat out;
    out.m[0] = x;
    out.m[5] = y;
    out.m[10] = z;
    out.m[15] = w;
    return out;
}

// Rotation by degrees about a (normalised here) axis, as glRotatef builds it.
Mat rotation(float degrees, float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
    const float radians = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    Mat out;
    out.m[0] = t * x * x + c;
    out.m[1] = t * x * y + s * z;
    out.m[2] = t * x * z - s * y;
    out.m[4] = t * x * y - s * z;
    out.m[5] = t * y * y + c;
    out.m[6] = t * y * z + s * x;
    out.m[8] = t * x * z + s * y;
    out.m[9] = t * y * z - s * x;
    out.m[10] = t * z * z + c;
    return out;
}

// A float RGBA texture with linear filtering and repeat wrap. sample() is
// GL's bilinear lookup on the same texels, so lookups at shifted, dependent
// coordinates can be predicted exactly.
struct FloatTexture {
    int width = 0;
    int height = 0;
    std::vector<V4> texels;
    GLuint id = 0;

    const V4& texel(int i, int j) const {
        i = ((i % width) + width) % width;
        j = ((j % height) + height) % height;
        return texels[static_cast<size_t>(j * width + i)];
    }

    V4 sample(const V4& coordinate) const {
        const float x = coordinate[0] * static_cast<float>(width) - 0.5f;
        const float y = coordinate[1] * static_cast<float>(height) - 0.5f;
        const float x0 = std::floor(x), y0 = std::floor(y);
        const float a = x - x0, b = y - y0;
        const int i = static_cast<int>(x0), j = static_cast<int>(y0);
        return texel(i, j) * ((1 - a) * (1 - b)) + texel(i + 1, j) * (a * (1 - b)) + texel(i, j + 1) * ((1 - a) * b) +
               texel(i + 1, j + 1) * (a * b);
    }
};

// Smooth periodic content: channel c = base[c] + amplitude[c] sin(2 pi (fu u + fv v) + phase).
struct Wave {
    V4 base;
    V4 amplitude;
    int fu[4];
    int fv[4];
    float phase[4];
};

// Leaves the new texture bound on the active unit.
FloatTexture makeTexture(int width, int height, const Wave& wave) {
    FloatTexture texture;
    texture.width = width;
    texture.height = height;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(width);
            const float v = (static_cast<float>(j) + 0.5f) / static_cast<float>(height);
            V4 value{};
            for (int c = 0; c < 4; ++c)
                value[c] = wave.base[c] +
                           wave.amplitude[c] * std::sin(6.2831853f * (wave.fu[c] * u + wave.fv[c] * v) + wave.phase[c]);
            texture.texels.push_back(value);
        }
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, width, height, 0, GL_RGBA, GL_FLOAT, texture.texels.data());
    return texture;
}

// [SECTION] Drawing a quad and predicting it

constexpr int kSize = 32;  // render target side in pixels

// One corner's vertex attributes. The position is given in normalised device
// coordinates; the fixture turns it into an object-space position through
// the inverse of projection x modelview.
struct Corner {
    V4 ndc;
    V4 normal{0, 0, 1, 1};
    V4 colour{1, 1, 1, 1};
    V4 texCoord{0, 0, 0, 1};
};

// The vertex attributes as the vertex program sees them.
struct VertexIn {
    V4 position;
    V4 normal;
    V4 colour;
    V4 texCoord;
};

// Vertex program outputs that the fragment programs read: texcoord 0..6 and
// the colour.
struct Varyings {
    V4 tc[7]{};
    V4 colour{};
};

using VertexModel = std::function<Varyings(const VertexIn&)>;
using FragmentModel = std::function<V4(const Varyings&)>;

Varyings lerp3(const Varyings& a, const Varyings& b, const Varyings& c, float la, float lb, float lc) {
    Varyings out;
    for (int k = 0; k < 7; ++k) out.tc[k] = a.tc[k] * la + b.tc[k] * lb + c.tc[k] * lc;
    out.colour = a.colour * la + b.colour * lb + c.colour * lc;
    return out;
}

// Reports how many pixels differ by more than the tolerance in any channel,
// with the worst one.
testing::AssertionResult imagesMatch(const std::vector<V4>& actual, const std::vector<V4>& expected, float tolerance) {
    int bad = 0;
    float worst = 0.0f;
    size_t worstIndex = 0;
    for (size_t i = 0; i < actual.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            const float error = std::fabs(actual[i][c] - expected[i][c]);
            if (!(error <= tolerance)) ++bad;
            if (!(error <= worst)) {
                worst = error;
                worstIndex = i;
            }
        }
    if (bad == 0) return testing::AssertionSuccess();
    const V4& a = actual[worstIndex];
    const V4& e = expected[worstIndex];
    return testing::AssertionFailure() << bad << " channel values differ by more than " << tolerance
                                       << "; worst at pixel (" << worstIndex % kSize << ", " << worstIndex / kSize
                                       << "): got (" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3]
                                       << ") expected (" << e[0] << ", " << e[1] << ", " << e[2] << ", " << e[3] << ")";
}

// Float rounding differences between the GPU and the CPU stay far below this.
constexpr float kTolerance = 1e-3f;

class GpuProgramPixels : public testing::Test {
protected:
    static void SetUpTestSuite() {
        contextReady = testing_support::ensureHiddenGlContext(64, 64);
        if (!contextReady) return;
        static bool compiled = false;
        if (!compiled) compiled = initGlPrograms();
        gl::GenFramebuffersEXT(1, &framebuffer);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glGenTextures(1, &colourTexture);
        glBindTexture(GL_TEXTURE_2D, colourTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, kSize, kSize, 0, GL_RGBA, GL_FLOAT, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colourTexture, 0);
        gl::GenRenderbuffersEXT(1, &depthBuffer);
        gl::BindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer);
        gl::RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, kSize, kSize);
        gl::FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depthBuffer);
        targetComplete = gl::CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }

    static void TearDownTestSuite() {
        if (!contextReady) return;
        glDeleteTextures(1, &colourTexture);
        // The framebuffer and renderbuffer go with the context at exit.
    }

    void SetUp() override {
        ASSERT_TRUE(contextReady) << "no GL context";
        ASSERT_TRUE(targetComplete) << "float render target incomplete";
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glClearColor(0.25f, 0.25f, 0.25f, 0.25f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        setMatrices(Mat{}, Mat{});
    }

    void TearDown() override {
        unbindProgramPair();
        for (int unit = 3; unit >= 0; --unit) {
            gl::ActiveTextureARB(GL_TEXTURE0_ARB + unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        for (FloatTexture& texture : textures) glDeleteTextures(1, &texture.id);
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        setMatrices(Mat{}, Mat{});
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }

    void setMatrices(const Mat& newProjection, const Mat& newModelview) {
        projection = newProjection;
        modelview = newModelview;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.m);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview.m);
    }

    // Creates the texture and binds it on `unit`; the returned reference stays
    // valid for the test.
    const FloatTexture& bindTexture(int unit, const Wave& wave, int width = 8, int height = 8) {
        gl::ActiveTextureARB(GL_TEXTURE0_ARB + unit);
        textures.push_back(makeTexture(width, height, wave));
        gl::ActiveTextureARB(GL_TEXTURE0_ARB);
        return textures.back();
    }

    static void vertexEnv(int index, const V4& value) {
        gl::ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, index, value.data());
    }
    static void fragmentEnv(int index, const V4& value) {
        gl::ProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, index, value.data());
    }

    VertexIn vertexIn(const Corner& corner) const {
        return {transformBy(inverse(multiply(projection, modelview)), corner.ndc), corner.normal, corner.colour,
                corner.texCoord};
    }

    // Draws the quad as the triangles (0, 1, 2) and (0, 2, 3) with the pair
    // bound and returns what landed in the render target.
    std::vector<V4> draw(const GpuProgram& pair, const Corner (&corners)[4]) {
        bindProgramPair(pair);
        glBegin(GL_TRIANGLES);
        for (int index : {0, 1, 2, 0, 2, 3}) {
            const VertexIn in = vertexIn(corners[index]);
            glNormal3f(in.normal[0], in.normal[1], in.normal[2]);
            glColor4fv(in.colour.data());
            glTexCoord4fv(in.texCoord.data());
            glVertex4fv(in.position.data());
        }
        glEnd();
        unbindProgramPair();
        return readColour();
    }

    static std::vector<V4> readColour() {
        std::vector<V4> pixels(kSize * kSize);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_FLOAT, pixels.data());
        return pixels;
    }

    // What GL should draw: the vertex model at the corners, its outputs
    // interpolated at each pixel centre (the test matrices keep w = 1, so
    // interpolation is linear), then the fragment model.
    std::vector<V4> predict(const Corner (&corners)[4], const VertexModel& vertex,
                            const FragmentModel& fragment) const {
        Varyings out[4];
        for (int k = 0; k < 4; ++k) out[k] = vertex(vertexIn(corners[k]));
        std::vector<V4> pixels;
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i) {
                const float x = (static_cast<float>(i) + 0.5f) / kSize * 2.0f - 1.0f;
                const float y = (static_cast<float>(j) + 0.5f) / kSize * 2.0f - 1.0f;
                const Varyings at = y <= x ? lerp3(out[0], out[1], out[2], (1 - x) / 2, (x - y) / 2, (y + 1) / 2)
                                           : lerp3(out[0], out[2], out[3], (1 - y) / 2, (x + 1) / 2, (y - x) / 2);
                pixels.push_back(fragment(at));
            }
        return pixels;
    }

    static bool contextReady;
    static bool targetComplete;
    static GLuint framebuffer;
    static GLuint colourTexture;
    static GLuint depthBuffer;

    Mat projection;
    Mat modelview;
    std::deque<FloatTexture> textures;
};

bool GpuProgramPixels::contextReady = false;
bool GpuProgramPixels::targetComplete = false;
GLuint GpuProgramPixels::framebuffer = 0;
GLuint GpuProgramPixels::colourTexture = 0;
GLuint GpuProgramPixels::depthBuffer = 0;

// Full-screen corners with texture coordinates over a skewed part of the
// texture and the given per-corner colours.
void fullScreen(Corner (&corners)[4]) {
    corners[0].ndc = {-1, -1, 0, 1};
    corners[1].ndc = {1, -1, 0, 1};
    corners[2].ndc = {1, 1, 0, 1};
    corners[3].ndc = {-1, 1, 0, 1};
    corners[0].texCoord = {0.05f, 0.10f, 0, 1};
    corners[1].texCoord = {0.95f, 0.20f, 0, 1};
    corners[2].texCoord = {0.85f, 0.97f, 0, 1};
    corners[3].texCoord = {0.02f, 0.90f, 0, 1};
}

// Height/bump, colour, specular and environment textures for the lit pairs.
const Wave kBumpWave{
    {0.5f, 0.5f, 0.55f, 1.0f}, {0.3f, 0.25f, 0.4f, 0.0f}, {1, 0, 1, 0}, {0, 1, 1, 0}, {0.3f, 1.1f, 2.0f, 0}};
const Wave kColourWave{
    {0.6f, 0.5f, 0.4f, 0.7f}, {0.35f, 0.3f, 0.3f, 0.25f}, {1, 2, 0, 1}, {1, 0, 1, 1}, {0.0f, 0.7f, 1.9f, 2.5f}};
const Wave kSpecularWave{
    {0.6f, 0.5f, 0.5f, 0.8f}, {0.35f, 0.3f, 0.2f, 0.2f}, {0, 1, 1, 2}, {1, 1, 0, 0}, {1.3f, 0.2f, 0.9f, 0.4f}};
const Wave kEnvironmentWave{
    {0.5f, 0.6f, 0.5f, 0.5f}, {0.4f, 0.3f, 0.35f, 0.3f}, {1, 1, 2, 0}, {2, 0, 1, 1}, {0.5f, 2.2f, 1.0f, 0.1f}};

// Modelview with rotation, non-uniform scale and translation, so the
// inverse-transpose differs from the matrix and from its inverse; an affine
// projection keeps w = 1.
Mat litModelview() {
    return multiply(translation(0.3f, -0.2f, -3.0f),
                    multiply(rotation(35.0f, 0.3f, 1.0f, 0.4f), scaling(1.3f, 0.8f, 1.1f)));
}

Mat litProjection() {
    Mat p = scaling(0.7f, 0.8f, -0.3f);
    p.m[4] = 0.12f;   // row 0, column 1
    p.m[8] = 0.25f;   // row 0, column 2
    p.m[1] = -0.1f;   // row 1, column 0
    p.m[9] = -0.3f;   // row 1, column 2
    p.m[12] = 0.05f;  // translations
    p.m[13] = -0.04f;
    p.m[14] = -0.9f;
    return p;
}

// Normals and tangents (in the colour attribute) that vary over the quad;
// the tangent has negative components.
void litAttributes(Corner (&corners)[4]) {
    fullScreen(corners);
    corners[0].normal = {0.2f, -0.1f, 1.0f, 1};
    corners[1].normal = {-0.3f, 0.2f, 0.9f, 1};
    corners[2].normal = {0.1f, 0.4f, 0.8f, 1};
    corners[3].normal = {0.35f, 0.15f, 1.1f, 1};
    corners[0].colour = {0.9f, 0.2f, -0.1f, 1};
    corners[1].colour = {0.8f, -0.3f, 0.2f, 1};
    corners[2].colour = {1.0f, 0.1f, 0.3f, 1};
    corners[3].colour = {0.7f, 0.4f, -0.2f, 1};
}

// What the phong vertex programs compute. The normal and the tangent are the
// inverse-transpose modelview times each as a column vector; D uses its
// fourth row.
Varyings phongVertex(const VertexIn& in, const Mat& modelview, const V4& light, const V4& texScale) {
    const Mat invTrans = transpose(inverse(modelview));
    const auto rowTimes = [&](const V4& v) {
        return V4{dot3(row(invTrans, 0), v), dot3(row(invTrans, 1), v), dot3(row(invTrans, 2), v), 0};
    };
    Varyings out;
    const V4 eye = transformBy(modelview, in.position);
    out.tc[0] = in.texCoord * texScale;
    out.tc[1] = eye;
    out.tc[2] = light - eye;
    out.tc[3] = rowTimes(in.normal);
    out.tc[4] = rowTimes(in.colour);
    const V4 d = row(invTrans, 3) - in.position;
    out.tc[5] = {dot3(d, in.colour), dot3(d, cross3(in.normal, in.colour)), dot3(d, in.normal), 0};
    return out;
}

// [SECTION] The lit pairs

TEST_F(GpuProgramPixels, PhongLightsWithBumpParallaxAndSpecular) {
    setMatrices(litProjection(), litModelview());
    Corner corners[4];
    litAttributes(corners);
    const FloatTexture& bump = bindTexture(0, kBumpWave);
    const FloatTexture& colourMap = bindTexture(1, kColourWave);
    const V4 light{-1.5f, 2.0f, -6.0f, 0};
    const V4 texScale{1.3f, 0.7f, 1, 1};
    const V4 env0{0.9f, 0.75f, 0.6f, 0.8f};    // diffuse colour
    const V4 env1{0.7f, 0.8f, 1.0f, 0.5f};     // specular colour
    const V4 env2{5.0f, 1.4f, 0.6f, 0.12f};    // exponent, dot scale, specular add, colour offset
    const V4 env3{1.1f, 0.9f, 0.09f, -0.04f};  // bump, colour multiplier, parallax scale, bias
    bindProgramPair(programs.phong);
    vertexEnv(0, light);
    vertexEnv(1, texScale);
    fragmentEnv(0, env0);
    fragmentEnv(1, env1);
    fragmentEnv(2, env2);
    fragmentEnv(3, env3);
    const std::vector<V4> actual = draw(programs.phong, corners);

    const auto fragment = [&](const Varyings& v) {
        const V4 n = normalise3(v.tc[3]), t = normalise3(v.tc[4]), p = normalise3(v.tc[5]);
        const float h = bump.sample(v.tc[0])[2] * env3[2] + env3[3];
        const V4 uv = p * h + v.tc[0];
        const V4 d = (bump.sample(uv) - 0.5f) * env3[0];
        const V4 bumped = normalise3(n + t * d[0] + cross3(n, t) * d[1]);
        const V4 view = normalise3(v.tc[1]), l = normalise3(v.tc[2]);
        const float diffuse = dot3(bumped, l);
        const V4 r = bumped * (2.0f * dot3(bumped, l)) - l;
        const float s = std::pow(sat(dot3(r, view) * env2[1]), env2[0]);
        const V4 specular = sat(env1 * s);
        const V4 colour = (colourMap.sample(uv) * env3[1] + env2[3]) * env0;
        const V4 lit = sat(colour * diffuse + specular);
        return sat(specular * env2[2] + lit);
    };
    const auto vertex = [&](const VertexIn& in) { return phongVertex(in, modelview, light, texScale); };
    EXPECT_TRUE(imagesMatch(actual, predict(corners, vertex, fragment), kTolerance));
}

// A light fixed in eye space lights the side of a surface whose normal,
// turned by the model, faces it, and leaves the other side dark: for a
// quarter turn about each axis, with both lit pairs.
TEST_F(GpuProgramPixels, NormalsFollowTheModelTurningAQuarterAboutEachAxis) {
    struct Case {
        const char* axis;
        Mat turn;
        V4 facing;  // eye-space direction the turned normal must take
    };
    const Case cases[] = {
        {"x", rotation(90.0f, 1, 0, 0), {0, 0, 1, 0}},
        {"y", rotation(90.0f, 0, 1, 0), {0, 0, 1, 0}},
        {"z", rotation(90.0f, 0, 0, 1), {1, 0, 0, 0}},
    };
    const GpuProgram* pairs[] = {&programs.phong, &programs.phongSpecularMap};
    for (const GpuProgram* pair : pairs) {
        for (const Case& c : cases) {
            for (const float side : {1.0f, -1.0f}) {
                SCOPED_TRACE(std::string(pair->name) + ", quarter turn about " + c.axis +
                             (side > 0 ? ", lit side" : ", far side"));
                setMatrices(scaling(0.5f, 0.5f, -0.1f), multiply(translation(0, 0, -3), c.turn));
                // The object-space normal that the turn carries onto `facing` (or its opposite).
                const V4 normal = transformBy(transpose(c.turn), c.facing) * side;
                Corner corners[4];
                fullScreen(corners);
                for (Corner& corner : corners) {
                    corner.normal = normal;
                    corner.colour = transformBy(transpose(c.turn), cross3(c.facing, V4{0, 1, 1, 0}));
                }
                bindProgramPair(*pair);
                vertexEnv(0, c.facing * 1000.0f);  // far along `facing`: L is that direction everywhere
                vertexEnv(1, {1, 1, 1, 1});
                // Plain diffuse white: no texture, bump, specular, environment or ambient.
                fragmentEnv(0, {1, 1, 1, 1});
                fragmentEnv(1, {0, 0, 0, 0});
                fragmentEnv(2, {1, 0, 0, 1});
                fragmentEnv(3, {0, 0, 0, 0});
                for (int index = 4; index <= 9; ++index) fragmentEnv(index, {0, 0, 0, 0});
                const std::vector<V4> pixels = draw(*pair, corners);
                const float red = pixels[kSize / 2 * kSize + kSize / 2][0];
                if (side > 0) {
                    EXPECT_GT(red, 0.98f);
                } else {
                    EXPECT_LT(red, 0.02f);
                }
            }
        }
    }
}

TEST_F(GpuProgramPixels, PhongWithSpecularMapAddsEnvironmentAndAmbient) {
    setMatrices(litProjection(), litModelview());
    Corner corners[4];
    litAttributes(corners);
    const FloatTexture& bump = bindTexture(0, kBumpWave);
    const FloatTexture& colourMap = bindTexture(1, kColourWave);
    const FloatTexture& specularMap = bindTexture(2, kSpecularWave);
    const FloatTexture& environmentMap = bindTexture(3, kEnvironmentWave);
    const V4 light{1.5f, -1.0f, -1.0f, 0};
    const V4 env0{0.9f, 0.75f, 0.6f, 0.8f};
    const V4 env1{0.8f, 0.9f, 1.0f, 0.6f};
    const V4 env2{3.0f, 7.0f, 0.5f, 0.1f};  // dot scale (y) is not read by this pair
    const V4 env3{1.2f, 0.8f, 0.07f, -0.03f};
    const V4 env4{0.45f, 0.6f, 0.35f, -0.5f};  // environment add, x colour, view offsets
    const V4 env5{0.25f, 0.3f, 0.2f, 0.9f};    // ambient
    const V4 env6{1.2f, 0.9f, 0.1f, -0.05f};   // colour lookup scale, offset
    const V4 env7{0.8f, 1.1f, -0.07f, 0.12f};  // bump lookup
    const V4 env8{1.5f, 0.6f, 0.2f, 0.3f};     // specular lookup
    const V4 env9{0.9f, 1.3f, 0.15f, -0.1f};   // environment coordinate
    bindProgramPair(programs.phongSpecularMap);
    vertexEnv(0, light);
    vertexEnv(1, {9, 9, 9, 9});  // not read by this pair
    const V4 env[] = {env0, env1, env2, env3, env4, env5, env6, env7, env8, env9};
    for (int i = 0; i < 10; ++i) fragmentEnv(i, env[i]);
    const std::vector<V4> actual = draw(programs.phongSpecularMap, corners);

    const Mat proj = projection;
    const auto fragment = [&](const Varyings& v) {
        const V4 n = normalise3(v.tc[3]), t = normalise3(v.tc[4]), p = normalise3(v.tc[5]);
        const auto shifted = [&](const V4& lookup) {
            const V4 x = v.tc[0] * V4{lookup[0], lookup[1], 0, 0} + V4{lookup[2], lookup[3], 0, 0};
            const float h = bump.sample(x)[2] * env3[2] + env3[3];
            return p * h + x;
        };
        const V4 colourUv = shifted(env6), bumpUv = shifted(env7), specularUv = shifted(env8);
        const V4 d = (bump.sample(bumpUv) - 0.5f) * env3[0];
        const V4 bumped = normalise3(n + t * d[0] + cross3(n, t) * d[1]);
        const V4 m = specularMap.sample(specularUv);
        const V4 view = normalise3(v.tc[1]), l = normalise3(v.tc[2]);
        const V4 q = transformBy(proj, {view[0], -view[1], view[2], 0});
        const V4 projected = transformBy(proj, {bumped[0], bumped[1], bumped[2], 0});
        V4 e{projected[0] + q[0] * env4[2], projected[1] + q[1] * env4[3], 0, 0};
        e[1] *= 0.5f;
        e = {e[0] * env9[0] + env9[2], e[1] * env9[1] + env9[3], 0, 0};
        e = {e[0] * 0.5f + 0.5f, e[1] * 0.5f + 0.5f, 0, 0};
        const V4 envi = environmentMap.sample(e) * m;
        const float diffuse = dot3(bumped, l);
        const V4 r = view - bumped * (2.0f * dot3(view, bumped));
        const float s = sat(dot3(r, l)) * (0.5f + 0.5f * m[0]);
        const V4 specular = sat(env1 * sat(std::pow(s, env2[0])));
        const V4 c1 = colourMap.sample(colourUv);
        const V4 envTex = c1 * env4[1] * envi;
        V4 colour = c1 * env3[1] + env2[3];
        const V4 ambient = colour * env5;
        colour = colour * env0;
        const V4 lit = sat(colour * diffuse + specular);
        const V4 t2 = sat(specular * env2[2] + lit);
        V4 result = t2 + envi * env4[0] + envTex + ambient;
        result[3] = 1.0f;
        return result;
    };
    const auto vertex = [&](const VertexIn& in) { return phongVertex(in, modelview, light, {1, 1, 1, 1}); };
    EXPECT_TRUE(imagesMatch(actual, predict(corners, vertex, fragment), kTolerance));
}

// [SECTION] Blend pairs

struct BlendCase {
    const char* name;
    GpuProgram GpuPrograms::*pair;
    bool flat;  // draws at depth 0 with w 1
    V4 (*formula)(const V4& a, const V4& b, const V4& q);
};

const BlendCase kBlendCases[] = {
    {"multiply", &GpuPrograms::blendMultiply, false,
     [](const V4& a, const V4& b, const V4& q) { return (b * q * q[3] + 1.0f - q[3]) * a; }},
    {"screen", &GpuPrograms::blendScreen, true,
     [](const V4& a, const V4& b, const V4& q) { return 1.0f - ((1.0f - b) * q * q[3] + 1.0f - q[3]) * (1.0f - a); }},
    {"add", &GpuPrograms::blendAdd, true, [](const V4& a, const V4& b, const V4& q) { return a + b * q * q[3]; }},
    {"sub", &GpuPrograms::blendSub, true, [](const V4& a, const V4& b, const V4& q) { return a - b * q * q[3]; }},
};

TEST_F(GpuProgramPixels, BlendPairsMixBaseAndLayerByVertexColour) {
    // Alpha of the base picture varies too: the programs must take it as 1.
    const Wave baseWave{
        {0.5f, 0.45f, 0.55f, 0.4f}, {0.4f, 0.35f, 0.4f, 0.3f}, {1, 0, 1, 2}, {0, 1, 1, 1}, {0.2f, 1.0f, 2.1f, 0.6f}};
    const Wave layerWave{
        {0.5f, 0.55f, 0.45f, 0.6f}, {0.4f, 0.4f, 0.35f, 0.3f}, {0, 1, 2, 1}, {1, 1, 0, 2}, {1.7f, 0.4f, 0.9f, 2.9f}};
    for (const BlendCase& blend : kBlendCases) {
        SCOPED_TRACE(blend.name);
        const FloatTexture& base = bindTexture(0, baseWave);
        const FloatTexture& layer = bindTexture(1, layerWave);
        Corner corners[4];
        fullScreen(corners);
        corners[0].colour = {0.9f, 0.3f, 0.6f, 0.85f};
        corners[1].colour = {0.4f, 1.0f, 0.2f, 0.3f};
        corners[2].colour = {0.1f, 0.6f, 0.95f, 0.6f};
        corners[3].colour = {0.7f, 0.2f, 0.5f, 1.0f};
        glClear(GL_COLOR_BUFFER_BIT);
        const std::vector<V4> actual = draw(programs.*blend.pair, corners);
        const auto vertex = [](const VertexIn& in) {
            Varyings out;
            out.tc[0] = out.tc[1] = in.texCoord;
            out.colour = in.colour;
            return out;
        };
        const auto fragment = [&](const Varyings& v) {
            V4 a = base.sample(v.tc[0]);
            a[3] = 1.0f;
            return blend.formula(a, layer.sample(v.tc[1]), v.colour);
        };
        EXPECT_TRUE(imagesMatch(actual, predict(corners, vertex, fragment), kTolerance));
    }
}

// Screen, add and sub replace the transformed depth by 0 and w by 1, so a
// w of 2 neither shrinks them nor moves their depth; multiply keeps both.
TEST_F(GpuProgramPixels, BlendVertexProgramsFlattenAllButMultiply) {
    setMatrices(scaling(1, 1, 1, 2), Mat{});  // clip w = 2
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    for (const BlendCase& blend : kBlendCases) {
        SCOPED_TRACE(blend.name);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        bindProgramPair(programs.*blend.pair);
        glBegin(GL_QUADS);
        glVertex4f(-1, -1, 1.2f, 1);  // clip z 1.2 / w 2: depth 0.8 when kept
        glVertex4f(1, -1, 1.2f, 1);
        glVertex4f(1, 1, 1.2f, 1);
        glVertex4f(-1, 1, 1.2f, 1);
        glEnd();
        unbindProgramPair();
        float cornerDepth = 0.0f, centreDepth = 0.0f;
        glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &cornerDepth);
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &centreDepth);
        if (blend.flat) {
            EXPECT_NEAR(cornerDepth, 0.5f, 1e-3f);  // drawn over the whole target at depth 0
            EXPECT_NEAR(centreDepth, 0.5f, 1e-3f);
        } else {
            EXPECT_NEAR(cornerDepth, 1.0f, 1e-3f);  // the division by w = 2 halved the quad
            EXPECT_NEAR(centreDepth, 0.8f, 1e-3f);
        }
    }
}

// [SECTION] Image pairs

TEST_F(GpuProgramPixels, BumpHeightTurnsWeightedHeightIntoSlopes) {
    const FloatTexture& height = bindTexture(0, kColourWave);
    const V4 offsets{0.07f, 0.11f, 0.5f, 0.5f};  // z and w are not read
    const V4 weights{0.3f, 0.5f, 0.2f, 5.0f};    // alpha weight is not read
    bindProgramPair(programs.bumpHeight);
    fragmentEnv(0, offsets);
    fragmentEnv(1, weights);
    Corner corners[4];
    fullScreen(corners);
    const std::vector<V4> actual = draw(programs.bumpHeight, corners);
    const auto vertex = [](const VertexIn& in) {
        Varyings out;
        out.tc[0] = in.texCoord;
        return out;
    };
    const auto fragment = [&](const Varyings& v) {
        const auto w = [&](const V4& at) { return dot3(height.sample(at), weights); };
        const V4 dx{offsets[0], 0, 0, 0}, dy{0, offsets[1], 0, 0};
        return V4{(w(v.tc[0] - dx) - w(v.tc[0] + dx)) * 0.5f + 0.5f, (w(v.tc[0] - dy) - w(v.tc[0] + dy)) * 0.5f + 0.5f,
                  w(v.tc[0]), 0.0f};
    };
    EXPECT_TRUE(imagesMatch(actual, predict(corners, vertex, fragment), kTolerance));
}

TEST_F(GpuProgramPixels, MotionVectorWritesTheNormalAttribute) {
    setMatrices(litProjection(), litModelview());  // the position goes through both matrices
    Corner corners[4];
    fullScreen(corners);
    corners[0].normal = {0.5f, 0.5f, 0.0f, 1};
    corners[1].normal = {0.9f, 0.3f, 0.0f, 1};
    corners[2].normal = {0.2f, 0.8f, 0.25f, 1};
    corners[3].normal = {0.45f, 0.1f, -0.3f, 1};
    const std::vector<V4> actual = draw(programs.motionVector, corners);
    const auto vertex = [](const VertexIn& in) {
        Varyings out;
        out.tc[0] = {in.normal[0], in.normal[1], in.normal[2], 1.0f};
        return out;
    };
    const auto fragment = [](const Varyings& v) { return v.tc[0]; };
    EXPECT_TRUE(imagesMatch(actual, predict(corners, vertex, fragment), kTolerance));
}

TEST_F(GpuProgramPixels, MotionBlurAveragesSixteenSamplesAlongTheLongerMotion) {
    const FloatTexture& picture = bindTexture(0, kColourWave);
    // Motion images around 0.5 (no motion), blue fixed at 0.5: which of the two
    // is longer changes over the picture.
    const FloatTexture& motionA = bindTexture(
        1, {{0.5f, 0.5f, 0.5f, 0.5f}, {0.3f, 0.25f, 0, 0.4f}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0.0f, 1.0f, 0, 0}});
    const FloatTexture& motionB = bindTexture(
        2, {{0.5f, 0.5f, 0.5f, 0.5f}, {0.25f, 0.3f, 0, 0.4f}, {0, 1, 0, 1}, {1, 1, 0, 0}, {2.0f, 0.3f, 0, 1}});
    const V4 blur{0.04f, 0.015f, 0, 0};
    bindProgramPair(programs.motionBlur);
    fragmentEnv(0, blur);
    Corner corners[4];
    fullScreen(corners);
    const std::vector<V4> actual = draw(programs.motionBlur, corners);

    int followedA = 0, followedB = 0;
    const auto vertex = [](const VertexIn& in) {
        Varyings out;
        out.tc[0] = in.texCoord;
        return out;
    };
    const auto fragment = [&](const Varyings& v) {
        const V4 va = (motionA.sample(v.tc[0]) - 0.5f) * 2.0f;
        const V4 vb = (motionB.sample(v.tc[0]) - 0.5f) * 2.0f;
        const bool takeB = dot3(va, va) - dot3(vb, vb) < 0.0f;
        ++(takeB ? followedB : followedA);
        const V4 motion = takeB ? vb : va;
        V4 sum{};
        for (int k = 0; k < 16; ++k) sum = sum + picture.sample(v.tc[0] + motion * (blur[0] + k * blur[1])) * 0.0625f;
        return sum;
    };
    EXPECT_TRUE(imagesMatch(actual, predict(corners, vertex, fragment), kTolerance));
    EXPECT_GT(followedA, 100);  // both branches are exercised
    EXPECT_GT(followedB, 100);
}

TEST_F(GpuProgramPixels, LimitKeepsBrightPartsScaledByLuminancePower) {
    const FloatTexture& picture = bindTexture(0, kColourWave);
    const V4 limit{0.35f, 2.5f, 1.7f, 0};
    const V4 weights{0.3f, 0.59f, 0.11f, 0};
    bindProgramPair(programs.limit);
    fragmentEnv(0, limit);
    fragmentEnv(1, weights);
    Corner corners[4];
    fullScreen(corners);
    const std::vector<V4> actual = draw(programs.limit, corners);
    const auto vertex = [](const VertexIn& in) {
        Varyings out;
        out.tc[0] = in.texCoord;
        return out;
    };
    const auto fragment = [&](const Varyings& v) {
        const V4 t = picture.sample(v.tc[0]);
        return sat(sat(t - limit[0]) * limit[1]) * std::pow(dot3(t, weights), limit[2]);
    };
    EXPECT_TRUE(imagesMatch(actual, predict(corners, vertex, fragment), kTolerance));
}

TEST_F(GpuProgramPixels, ExponentialSumAddsBothPicturesByGainAndLuminancePower) {
    const FloatTexture& picture = bindTexture(0, kColourWave);
    const FloatTexture& glow = bindTexture(1, kSpecularWave);
    const V4 exponents{1.6f, 0.6f, 0, 0};
    const V4 weights{0.3f, 0.59f, 0.11f, 0};
    const V4 gains{1.4f, 0.9f, 0, 0};
    bindProgramPair(programs.exponentialSum);
    fragmentEnv(0, exponents);
    fragmentEnv(1, weights);
    fragmentEnv(2, gains);
    Corner corners[4];
    fullScreen(corners);
    const std::vector<V4> actual = draw(programs.exponentialSum, corners);
    const auto vertex = [](const VertexIn& in) {
        Varyings out;
        out.tc[0] = in.texCoord;
        return out;
    };
    const auto fragment = [&](const Varyings& v) {
        const V4 t = picture.sample(v.tc[0]), u = glow.sample(v.tc[0]);
        return sat(sat(sat(t * gains[0]) * std::pow(dot3(t, weights), exponents[0])) +
                   sat(sat(u * gains[1]) * std::pow(dot3(u, weights), exponents[1])));
    };
    EXPECT_TRUE(imagesMatch(actual, predict(corners, vertex, fragment), kTolerance));
}

TEST_F(GpuProgramPixels, BindEnablesBothTargetsAndUnbindDisablesThem) {
    bindProgramPair(programs.limit);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    unbindProgramPair();
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
}

// [SECTION] Compile log

const char* const kPairNames[] = {
    "phong",       "phong with specular map", "blend multiply", "blend screen", "blend add",      "blend sub",
    "bump height", "motion vector",           "motion blur",    "limit",        "exponential sum"};

const char* const kGoodSource = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";

// A syntax error (",,") with plenty of source after it, and one near the end.
const char* const kBrokenSources[] = {
    "!!ARBfp1.0\nTEMP a;\nMOV a, a;\nMOV a, a;\nMOV a,, a;\nMOV result.color, a;\nMOV result.color, a;\nEND\n",
    "!!ARBfp1.0\nTEMP a;\nMOV a,, a;\nEND\n",
};

// The debug log (and the warnings) go to stderr; the tests read it there.
class CompileLog : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext(64, 64)) << "no GL context";
        ASSERT_TRUE(fetchGlEntryPoints());
        clearErrorState();
        platform::enableDebugLog(true);
    }
    void TearDown() override { platform::enableDebugLog(false); }

    // A good load clears the error position an earlier load left; pending GL
    // errors are dropped.
    static void clearErrorState() {
        const bool logging = platform::debugLogEnabled();
        platform::enableDebugLog(false);
        compileProgram("reset", GL_FRAGMENT_PROGRAM_ARB, kGoodSource);
        while (glGetError() != GL_NO_ERROR) {
        }
        platform::enableDebugLog(logging);
    }

    template <typename Action>
    static std::string stderrOf(Action action) {
        testing::internal::CaptureStderr();
        action();
        return testing::internal::GetCapturedStderr();
    }

    static int errorPosition() {
        GLint position = -1;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
        return position;
    }
};

std::string cleanBlock(const std::string& name) {
    return "START compiling " + name + "\nno error\nno error\nno error\nEND compiling " + name + "\n";
}

TEST_F(CompileLog, InitCompilesAllPairsInTableOrderWithoutErrors) {
    std::string expected;
    for (const char* pair : kPairNames) {
        expected += cleanBlock(std::string(pair) + " vertex program");
        expected += cleanBlock(std::string(pair) + " fragment program");
    }
    bool initialised = false;
    EXPECT_EQ(stderrOf([&] { initialised = initGlPrograms(); }), expected);
    EXPECT_TRUE(initialised);
    EXPECT_NE(programs.exponentialSum.fragment, 0u);
    EXPECT_NE(programs.phong.vertex, programs.phong.fragment);
}

TEST_F(CompileLog, GoodSourceLogsStartThreeNoErrorsAndEnd) {
    GLuint program = 0;
    EXPECT_EQ(stderrOf([&] { program = compileProgram("good", GL_FRAGMENT_PROGRAM_ARB, kGoodSource); }),
              cleanBlock("good"));
    EXPECT_NE(program, 0u);
}

// The load step logs ", pos N: " and the source from byte N, at most 20
// characters; the failure is also warned about once, naming the program.
TEST_F(CompileLog, BrokenSourceLogsErrorPositionWithTheSourceFromThere) {
    for (const char* source : kBrokenSources) {
        SCOPED_TRACE(source);
        clearErrorState();
        GLuint program = 0;
        const std::string log = stderrOf([&] { program = compileProgram("broken", GL_FRAGMENT_PROGRAM_ARB, source); });
        const int position = errorPosition();
        const std::string text(source);
        ASSERT_GE(position, 0);
        ASSERT_LT(position, static_cast<int>(text.size()));
        const std::string expectedStart = "START compiling broken\nno error\nno error\ninvalid operation, pos " +
                                          std::to_string(position) + ": " + text.substr(position, 20) + "\n";
        const std::string expectedEnd = "END compiling broken\n";
        ASSERT_GE(log.size(), expectedStart.size() + expectedEnd.size());
        EXPECT_EQ(log.substr(0, expectedStart.size()), expectedStart);
        EXPECT_EQ(log.substr(log.size() - expectedEnd.size()), expectedEnd);
        const std::string warning =
            log.substr(expectedStart.size(), log.size() - expectedStart.size() - expectedEnd.size());
        EXPECT_EQ(warning.rfind("gfx: warning: GL program \"broken\" failed to compile", 0), 0u) << warning;
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);
        EXPECT_NE(program, 0u);  // kept, as for a good one
    }
}

TEST_F(CompileLog, WithoutTheDebugLogOnlyTheWarningIsWritten) {
    platform::enableDebugLog(false);
    EXPECT_EQ(stderrOf([] { compileProgram("good", GL_FRAGMENT_PROGRAM_ARB, kGoodSource); }), "");
    const std::string log = stderrOf([] { compileProgram("sky", GL_FRAGMENT_PROGRAM_ARB, kBrokenSources[0]); });
    EXPECT_EQ(log.rfind("gfx: warning: GL program \"sky\" failed to compile", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

// GL keeps the last load's error position until the next load, so the first
// two reports of the following program show it; a position past that
// program's end shows no text (and reads nothing beyond it).
TEST_F(CompileLog, StaleErrorPositionPastAShortSourceShowsNoText) {
    stderrOf([] { compileProgram("broken", GL_FRAGMENT_PROGRAM_ARB, kBrokenSources[0]); });
    const int stale = errorPosition();
    // Bytes after the terminator must not show up in the log.
    std::string shortSource = "!!ARBfp1.0\nEND";
    const int shortLength = static_cast<int>(shortSource.size());
    shortSource += '\0';
    shortSource.append(100, 'X');
    ASSERT_GT(stale, shortLength);
    const std::string staleReport = "no error, pos " + std::to_string(stale) + "\n";
    EXPECT_EQ(stderrOf([&] { compileProgram("short", GL_FRAGMENT_PROGRAM_ARB, shortSource.data()); }),
              "START compiling short\n" + staleReport + staleReport + "no error\nEND compiling short\n");
}

}  // namespace

namespace {

// The extension string decides, name by whole name.
TEST(GlExtensions, MissingOnesAreFoundByWholeName) {
    const std::string all =
        "GL_ARB_multitexture GL_ARB_vertex_program GL_EXT_blend_minmax GL_ARB_fragment_program "
        "GL_EXT_framebuffer_object";
    EXPECT_TRUE(missingGlExtensions(all).empty());
    EXPECT_TRUE(missingGlExtensions(" " + all + " ").empty());
    EXPECT_EQ(missingGlExtensions(""),
              std::vector<std::string>(std::begin(kRequiredGlExtensions), std::end(kRequiredGlExtensions)));
    // A longer name that starts with a needed one is not that one.
    EXPECT_EQ(missingGlExtensions("GL_ARB_vertex_program_shadow GL_ARB_fragment_program GL_ARB_multitexture "
                                  "GL_EXT_framebuffer_object_sRGB GL_EXT_framebuffer_object GL_EXT_blend_minmax"),
              std::vector<std::string>{"GL_ARB_vertex_program"});
    EXPECT_EQ(missingGlExtensions("XGL_ARB_multitexture GL_ARB_vertex_program GL_ARB_fragment_program "
                                  "GL_EXT_framebuffer_object GL_EXT_blend_minmax"),
              std::vector<std::string>{"GL_ARB_multitexture"});
}

}  // namespace
