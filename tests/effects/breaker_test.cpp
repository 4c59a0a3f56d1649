// The breaker effect: the emitter cross, one emitter's push and swirl, the
// farthest-first sort and the step splitting as pieces; then whole renders
// on a hidden GL context (particles from small point clouds, red particle and
// green emitter sprites read back), the state after jumps in time, the
// missing-variable stops, and the bundled drop scene through the player (the
// same frames on two runs, and a golden frame).
#include "effects/breaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "script/builtins.h"
#include "tests/effects/effect_fixture.h"
#include "tests/gfx/image_files.h"
#include "tests/support/golden.h"
#include "tools/lwo_writer.h"
#include "tools/procedural_images.h"
#include "tools/procedural_meshes.h"

namespace {

using effect_test::Rgba;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// [SECTION] Pieces

TEST(BreakerEmitters, CrossOfTwoArmsSizedFromTheMiddle) {
    seedRandom(123);
    const BreakerEmitters emitters = placeBreakerEmitters({}, {}, {});
    struct Case {
        int e;
        Vec3 position;
        float halfSize;
    };
    const Case cases[] = {
        {0, {-15.0f, 0.0f, 0.0f}, 0.6f},  {25, {0.0f, 0.0f, 0.0f}, 2.6f}, {49, {14.4f, 0.0f, 0.0f}, 0.68f},
        {50, {0.0f, -15.0f, 0.0f}, 0.6f}, {75, {0.0f, 0.0f, 0.0f}, 2.6f}, {99, {0.0f, 14.4f, 0.0f}, 0.68f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.e);
        const BreakerEmitter& emitter = emitters[static_cast<size_t>(c.e)];
        EXPECT_NEAR(emitter.position.x, c.position.x, 1e-4f);
        EXPECT_NEAR(emitter.position.y, c.position.y, 1e-4f);
        EXPECT_NEAR(emitter.position.z, c.position.z, 1e-4f);
        EXPECT_NEAR(emitter.halfSize, c.halfSize, 1e-5f);
    }
    float smallest = 100.0f, largest = 0.0f;
    for (const BreakerEmitter& emitter : emitters) {
        smallest = std::min(smallest, emitter.halfSize);
        largest = std::max(largest, emitter.halfSize);
        EXPECT_GE(emitter.strength, 1.0f);
        EXPECT_LE(emitter.strength, 1.1f);
    }
    EXPECT_NEAR(smallest, 0.6f, 1e-5f);
    EXPECT_NEAR(largest, 2.6f, 1e-5f);
    // The strengths are the generator's first hundred numbers after seed 123.
    seedRandom(123);
    EXPECT_FLOAT_EQ(emitters[0].strength, static_cast<float>(nextRandom()) * 3.051851e-6f + 1.0f);
    seedRandom(123);
    const BreakerEmitters again = placeBreakerEmitters({}, {}, {});
    for (size_t e = 0; e < emitters.size(); ++e) EXPECT_EQ(again[e].strength, emitters[e].strength);
}

// Centre added before the turn, position after it, then everything times 30.
TEST(BreakerEmitters, PlacedByOffsetPivotAndTurn) {
    struct Case {
        const char* name;
        Vec3 position, centre, rotation;
        int e;
        Vec3 expected;
    };
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    const Case cases[] = {
        {"offset", {1.0f, 0.0f, -0.5f}, {}, {}, 0, {15.0f, 0.0f, -15.0f}},
        {"turnAboutZ", {}, {}, {0.0f, 0.0f, quarter}, 0, {0.0f, -15.0f, 0.0f}},
        {"turnAboutX", {}, {}, {quarter, 0.0f, 0.0f}, 50, {0.0f, 0.0f, 15.0f}},
        {"centreBeforeTurn", {}, {0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, quarter}, 0, {0.0f, -12.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedRandom(123);
        const Vec3 p = placeBreakerEmitters(c.position, c.centre, c.rotation)[static_cast<size_t>(c.e)].position;
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
    }
}

TEST(BreakerEmitterForce, PushesNearPullsFarAndTurnsAboutItself) {
    const BreakerEmitter emitter{{2.0f, 3.0f, 0.0f}, 1.0f, 1.0f};
    struct Case {
        const char* name;
        Vec3 offset;  // from the emitter
        float dt;
        int pushSign;  // sign of the velocity gained along the offset
        bool turns;    // counter-clockwise about z, seen from +z
    };
    const Case cases[] = {
        // f = 1 / (0.01 + 0.01) = 50: f*0.01 - 0.02 > 0, outwards.
        {"near", {1.0f, 0.0f, 0.0f}, 0.02f, +1, true},
        // f = 1 / (4 + 0.01): f*0.01 - 0.02 < 0, inwards.
        {"far", {20.0f, 0.0f, 0.0f}, 0.02f, -1, true},
        // Along z only: pushed, but the turn about z leaves it in place.
        {"aboveIt", {0.0f, 0.0f, 1.0f}, 0.02f, +1, false},
        {"noTime", {1.0f, 0.0f, 0.0f}, 0.0f, 0, false},
        // At the emitter: f = 100 but d = 0, so no push, and the turn is about itself.
        {"atTheEmitter", {}, 0.02f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 position = emitter.position + c.offset;
        Vec3 velocity{0.25f, -0.5f, 0.125f};
        const Vec3 startVelocity = velocity;
        applyBreakerEmitter(position, velocity, emitter, c.dt);
        const float gained = dot(velocity - startVelocity, c.offset);
        if (c.pushSign == 0) {
            EXPECT_EQ(velocity.x, startVelocity.x);
            EXPECT_EQ(velocity.y, startVelocity.y);
            EXPECT_EQ(velocity.z, startVelocity.z);
        } else {
            EXPECT_EQ(gained > 0.0f ? 1 : -1, c.pushSign) << gained;
            // Only along the offset.
            EXPECT_NEAR(length(cross(velocity - startVelocity, c.offset)), 0.0f, 1e-6f);
        }
        const Vec3 moved = position - emitter.position;
        EXPECT_NEAR(length(moved), length(c.offset), 1e-5f);  // a turn about the emitter
        const float turn = cross(c.offset, moved).z;
        if (c.turns) {
            EXPECT_GT(turn, 0.0f);
        } else {
            EXPECT_NEAR(position.x, emitter.position.x + c.offset.x, 1e-6f);
            EXPECT_NEAR(position.y, emitter.position.y + c.offset.y, 1e-6f);
            EXPECT_NEAR(position.z, emitter.position.z + c.offset.z, 1e-6f);
        }
    }
}

TEST(BreakerSort, FarthestFirstAndStableForEqualKeys) {
    std::vector<BreakerSprite> sprites = {
        {0, false, 1.0f}, {1, false, 3.0f}, {2, true, 1.0f},        {3, false, 2.0f},
        {4, true, 3.0f},  {5, false, 1.0f}, {6, false, -kInfinity},
    };
    // Many equal keys, so that the sort cannot keep the order by luck.
    for (int i = 7; i < 300; ++i) sprites.push_back({i, i % 3 == 0, static_cast<float>(i % 4)});
    sortBreakerSprites(sprites);
    for (size_t i = 1; i < sprites.size(); ++i) {
        ASSERT_GE(sprites[i - 1].key, sprites[i].key) << i;
        if (sprites[i - 1].key == sprites[i].key) {
            EXPECT_LT(sprites[i - 1].index, sprites[i].index) << i;
        }
    }
    EXPECT_EQ(sprites.front().index, 1);
    EXPECT_EQ(sprites[1].index, 4);
    EXPECT_TRUE(sprites[1].emitter);
    EXPECT_EQ(sprites.back().index, 6);
}

TEST(BreakerSteps, LongStepsSplitNegativeAndBrokenStepsStill) {
    struct Case {
        float timeStep;
        int count;
        float step;
    };
    const Case cases[] = {
        {1.0f / 60.0f, 1, 1.0f / 60.0f},
        {kBreakerMaxStep, 1, kBreakerMaxStep},
        {0.1f, 2, 0.05f},
        {0.12f, 3, 0.04f},
        {kBreakerMaxFrameTime, 5, 0.05f},
        {30.0f, 5, 0.05f},  // a jump forward: a quarter of a second moves on
        {kInfinity, 5, 0.05f},
        {0.0f, 0, 0.0f},
        {-1.0f / 60.0f, 0, 0.0f},  // a seek backwards
        {-kInfinity, 0, 0.0f},
        {kNaN, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeStep);
        const BreakerSteps steps = breakerSteps(c.timeStep);
        EXPECT_EQ(steps.count, c.count);
        if (c.count > 0) {
            EXPECT_FLOAT_EQ(steps.step, c.step);
        }
    }
}

// [SECTION] Renders

// One value per variable breaker reads; each becomes one declaration.
struct Settings {
    float particleAlpha = 10.0f;  // opaque sprites
    std::string meshFile = "cloud.lwo";
    int drawBreakerParticles = 1;
    Vec3 cameraPos{0.0f, 0.0f, 40.0f};
    Vec3 breakerPos{};
    Vec3 breakerCen{};
    Vec3 breakerRot{};
    std::string textureParticle = "textureLoad(\"red.png\")";
    std::string textureDistor = "textureLoad(\"green.png\")";
};

std::string number(float value) {
    if (std::isnan(value)) return "0 / 0";  // the script has no NaN literal
    return std::to_string(value);
}

std::string vec3Text(const Vec3& v) {
    return "vec3(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
}

// The script, leaving out the declaration of `omit`.
std::string breakerScript(const Settings& s, const std::string& omit = "") {
    const std::pair<std::string, std::string> lines[] = {
        {"particleAlpha", "float particleAlpha = " + number(s.particleAlpha) + ";"},
        {"meshParticles", "mesh meshParticles = \"" + s.meshFile + "\";"},
        {"meshBreaker", "mesh meshBreaker = \"" + s.meshFile + "\";"},
        {"useMeshBreaker", "int useMeshBreaker = 1;"},
        {"useGenBreaker", "int useGenBreaker = 1;"},
        {"drawBreakerParticles", "int drawBreakerParticles = " + std::to_string(s.drawBreakerParticles) + ";"},
        {"setCamera", "int setCamera = 1;"},
        {"cameraPos", "vec3 cameraPos = " + vec3Text(s.cameraPos) + ";"},
        {"cameraLookAt", "vec3 cameraLookAt;"},
        {"cameraRPY", "vec3 cameraRPY;"},
        {"cameraLookAtRPY", "vec3 cameraLookAtRPY;"},
        {"cameraZoom", "float cameraZoom;"},
        {"breakerPos", "vec3 breakerPos = " + vec3Text(s.breakerPos) + ";"},
        {"breakerCen", "vec3 breakerCen = " + vec3Text(s.breakerCen) + ";"},
        {"breakerRot", "vec3 breakerRot = " + vec3Text(s.breakerRot) + ";"},
        {"textureParticle", "texture textureParticle = " + s.textureParticle + ";"},
        {"textureDistor", "texture textureDistor = " + s.textureDistor + ";"},
    };
    std::string script;
    for (const auto& [name, line] : lines)
        if (name != omit) script += line + "\n";
    return script;
}

std::vector<unsigned char> flatPng(const Rgba& c) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 16; ++i)
        rgba.insert(rgba.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                 static_cast<unsigned char>(c.b), static_cast<unsigned char>(c.a)});
    return test_images::encodeRgbaPng(4, 4, rgba);
}

class BreakerRender : public effect_test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        dir.write("red.png", flatPng({255, 0, 0, 255}));
        dir.write("green.png", flatPng({0, 255, 0, 255}));
    }

    // A cloud of particles (points without polygons) in `file`.
    void writeCloud(const std::vector<Vec3>& points, const char* file = "cloud.lwo") {
        tools::TriangleMesh mesh;
        mesh.points = points;
        std::string error;
        dir.write(file, tools::encodeLwo2(mesh, "cloud", error));
        ASSERT_TRUE(error.empty()) << error;
    }

    std::unique_ptr<Effect> makeBreaker(const Settings& s, const std::string& omit = "") {
        return make("breaker", "breaker.fx", breakerScript(s, omit));
    }

    static Mesh& particlesOf(Effect& effect) {
        Mesh* mesh = nullptr;
        effect.getMesh("meshParticles", mesh);
        static Mesh none;
        return mesh ? *mesh : none;
    }

    // Pixels of the frame at the camera-space point (x, y, 0) for the default
    // camera at (0, 0, 40): 60 degrees of view over 64 rows.
    static Rgba atPoint(const std::vector<unsigned char>& frame, float x, float y) {
        const float pixelsPerUnit = kHeight / 2.0f / (40.0f * std::tan(std::numbers::pi_v<float> / 6.0f));
        return at(frame, static_cast<int>(kWidth / 2 + x * pixelsPerUnit),
                  static_cast<int>(kHeight / 2 + y * pixelsPerUnit));
    }
};

TEST_F(BreakerRender, KindCreatesTheBreakerClass) {
    writeCloud({{0.0f, 0.0f, 0.0f}});
    auto effect = makeBreaker(Settings{});
    EXPECT_NE(dynamic_cast<breaker*>(effect.get()), nullptr);
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// Opaque red particle sprites and green emitter sprites over each other:
// with depth writes off, the colour at a spot is whichever was drawn last,
// the nearer one.
TEST_F(BreakerRender, SpritesAreDrawnFarthestFirst) {
    struct Case {
        const char* name;
        Vec3 particle;
        int drawEmitters;
        Rgba centre;  // at the middle of the cross
    };
    const Case cases[] = {
        {"particleInFront", {0.0f, 0.0f, 5.0f}, 1, {255, 0, 0}},
        {"particleBehind", {0.0f, 0.0f, -5.0f}, 1, {0, 204, 0}},  // distor tint (1, 0.8, 0.5)
        {"noEmitters", {0.0f, 0.0f, -5.0f}, 0, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill({0, 0, 0, 0});
        writeCloud({c.particle});
        Settings s;
        s.drawBreakerParticles = c.drawEmitters;
        auto effect = makeBreaker(s);
        effect->render(1.0f, 0.0f);
        const auto frame = readFrame();
        const Rgba centre = atPoint(frame, 0.0f, 0.0f);
        EXPECT_NEAR(centre.r, c.centre.r, 2);
        EXPECT_NEAR(centre.g, c.centre.g, 2);
        EXPECT_EQ(centre.b, 0);
        // The arms reach out beyond the particle's sprite.
        int green = 0;
        for (size_t i = 0; i < frame.size(); i += 4) green += frame[i] == 0 && frame[i + 1] > 150;
        EXPECT_EQ(green > 20, c.drawEmitters != 0) << green;
        // Nothing off the cross.
        EXPECT_EQ(brightness(atPoint(frame, 16.0f, 20.0f)), 0);
        EXPECT_TRUE(messages.empty()) << lastMessage();
    }
}

// A sprite shows where its particle is, and nothing between them.
TEST_F(BreakerRender, ParticlesShowWhereTheyAre) {
    writeCloud({{14.0f, 10.0f, 0.0f}, {-14.0f, -10.0f, 0.0f}});
    Settings s;
    s.drawBreakerParticles = 0;
    auto effect = makeBreaker(s);
    effect->render(1.0f, 0.0f);
    const auto frame = readFrame();
    EXPECT_EQ(atPoint(frame, 14.0f, 10.0f).r, 255);
    EXPECT_EQ(atPoint(frame, -14.0f, -10.0f).r, 255);
    EXPECT_EQ(brightness(atPoint(frame, 0.0f, 0.0f)), 0);
    EXPECT_EQ(brightness(atPoint(frame, 14.0f, -10.0f)), 0);
}

// With dt = 0 nothing moves, but sizes (3 r^2 + 0.01 min(|p|^2, 10000) + 5
// with r in [0, 1]) and angles (-20 to 20 degrees) are worked out, the same
// every frame; a far particle's size stops at 108.
TEST_F(BreakerRender, StillStepKeepsPlacesButSizesEveryParticle) {
    std::vector<Vec3> points;
    for (int i = 0; i < 40; ++i) points.push_back({static_cast<float>(i) - 20.0f, 3.0f, static_cast<float>(i % 5)});
    points.push_back({500.0f, 0.0f, 0.0f});
    writeCloud(points);
    auto effect = makeBreaker(Settings{});
    Mesh& mesh = particlesOf(*effect);
    ASSERT_EQ(mesh.vertexCount, 41);
    effect->render(1.0f, 0.0f);
    std::vector<Vec3> sizes;
    for (int i = 0; i < mesh.vertexCount; ++i) {
        const MeshVertex& v = mesh.vertices[static_cast<size_t>(i)];
        EXPECT_EQ(v.position.x, points[static_cast<size_t>(i)].x);
        EXPECT_EQ(v.position.y, points[static_cast<size_t>(i)].y);
        EXPECT_EQ(v.position.z, points[static_cast<size_t>(i)].z);
        const float jitter = v.basePosition.x - 5.0f - 0.01f * std::min(dot(v.position, v.position), 10000.0f);
        EXPECT_GE(jitter, -1e-4f) << i;
        EXPECT_LE(jitter, 3.0f + 1e-4f) << i;
        EXPECT_GE(v.basePosition.y, -20.0f);
        EXPECT_LE(v.basePosition.y, 20.0f);
        sizes.push_back(v.basePosition);
    }
    EXPECT_LE(mesh.vertices[40].basePosition.x, 108.0f);
    EXPECT_GE(mesh.vertices[40].basePosition.x, 105.0f);
    // Not all alike: the generator gives each particle its own.
    EXPECT_NE(sizes[0].y, sizes[1].y);
    // Reseeded every frame: the next render (a script that draws random
    // numbers in between changes nothing) gives the same sizes and angles.
    nextRandom();
    effect->render(2.0f, 0.0f);
    for (int i = 0; i < mesh.vertexCount; ++i) {
        EXPECT_EQ(mesh.vertices[static_cast<size_t>(i)].basePosition.x, sizes[static_cast<size_t>(i)].x);
        EXPECT_EQ(mesh.vertices[static_cast<size_t>(i)].basePosition.y, sizes[static_cast<size_t>(i)].y);
    }
}

// A ball of particles in the middle of the cross bursts outwards; a
// particle far above the cross is pulled back towards it.
TEST_F(BreakerRender, BurstsOutFromTheMiddleAndPullsFarParticlesIn) {
    writeCloud({{1.0f, 0.5f, 0.0f}, {-0.5f, -1.0f, 0.5f}, {0.0f, 0.0f, 60.0f}});
    auto effect = makeBreaker(Settings{});
    Mesh& mesh = particlesOf(*effect);
    for (int frame = 0; frame < 30; ++frame) effect->render(1.0f + frame / 60.0f, 1.0f / 60.0f);
    EXPECT_GT(length(mesh.vertices[0].position), 5.0f);
    EXPECT_GT(length(mesh.vertices[1].position), 5.0f);
    EXPECT_LT(mesh.vertices[2].position.z, 60.0f);
    EXPECT_LT(mesh.vertices[2].normal.z, 0.0f);
}

TEST_F(BreakerRender, SameStepsGiveTheSameFrames) {
    std::vector<Vec3> points;
    for (int i = 0; i < 60; ++i)
        points.push_back({std::sin(i * 1.7f) * 2.0f, std::cos(i * 2.3f) * 2.0f, std::sin(i * 0.9f)});
    writeCloud(points);
    std::vector<std::vector<unsigned char>> frames[2];
    for (auto& run : frames) {
        Settings s;
        s.particleAlpha = 1.0f;
        auto effect = makeBreaker(s);
        for (int frame = 0; frame < 20; ++frame) {
            fill({0, 0, 0, 0});
            effect->render(1.0f + frame * 0.05f, 0.05f);
            run.push_back(readFrame());
        }
    }
    for (size_t i = 0; i < frames[0].size(); ++i) EXPECT_EQ(frames[0][i], frames[1][i]) << "frame " << i;
    EXPECT_NE(frames[0].front(), frames[0].back());  // and it moved
}

// The state stays finite and near the cross whatever the clock does: seeks
// backwards, frames of many seconds, steps that are not numbers; a backwards
// or broken step moves nothing.
TEST_F(BreakerRender, StateStaysFiniteAndBoundedAfterJumps) {
    std::vector<Vec3> points;
    for (int i = 0; i < 100; ++i)
        points.push_back({std::sin(i * 1.3f) * 1.5f, std::cos(i * 0.7f) * 1.5f, std::sin(i * 2.1f) * 1.5f});
    writeCloud(points);
    auto effect = makeBreaker(Settings{});
    Mesh& mesh = particlesOf(*effect);
    const auto check = [&](const char* what) {
        float farthest = 0.0f;
        for (const MeshVertex& v : mesh.vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z))
                << what;
            ASSERT_TRUE(std::isfinite(v.normal.x) && std::isfinite(v.normal.y) && std::isfinite(v.normal.z)) << what;
            ASSERT_TRUE(std::isfinite(v.basePosition.x) && std::isfinite(v.basePosition.y)) << what;
            farthest = std::max(farthest, length(v.position));
        }
        EXPECT_LT(farthest, 100.0f) << what;
    };
    float time = 108.0f;
    for (int frame = 0; frame < 30; ++frame) effect->render(time += 1.0f / 60.0f, 1.0f / 60.0f);
    check("playing");
    const std::vector<MeshVertex> before = mesh.vertices;
    for (float backwards : {-0.5f, -30.0f, -kInfinity, kNaN}) {
        SCOPED_TRACE(backwards);
        effect->render(time, backwards);
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(mesh.vertices[i].position.x, before[i].position.x);
            EXPECT_EQ(mesh.vertices[i].normal.y, before[i].normal.y);
        }
    }
    for (float jump : {5.0f, 300.0f, 1e30f, kInfinity}) {
        effect->render(time, jump);
        check("a long frame");
    }
    // Minutes of seeking about: every long frame moves the burst on by at
    // most a quarter of a second.
    for (int frame = 0; frame < 400; ++frame) effect->render(time, frame % 2 ? 10.0f : -10.0f);
    check("seeking");
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// Broken input: a NaN placement silences every emitter, a particle at NaN
// goes to the origin at rest, and neither stops the others.
TEST_F(BreakerRender, BrokenPlacementsAndParticlesStayFinite) {
    tools::TriangleMesh cloud;
    cloud.points = {{1.0f, 0.0f, 0.0f}, {kNaN, 0.0f, 0.0f}, {0.0f, kInfinity, 0.0f}};
    std::string error;
    dir.write("cloud.lwo", tools::encodeLwo2(cloud, "cloud", error));
    struct Case {
        const char* name;
        Vec3 breakerPos;
        bool firstMoves;
    };
    const Case cases[] = {{"placed", {}, true}, {"nanPlacement", {kNaN, 0.0f, 0.0f}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.breakerPos = c.breakerPos;
        auto effect = makeBreaker(s);
        Mesh& mesh = particlesOf(*effect);
        ASSERT_EQ(mesh.vertexCount, 3);
        for (int frame = 0; frame < 5; ++frame) effect->render(1.0f, 0.02f);
        for (const MeshVertex& v : mesh.vertices) {
            EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
            EXPECT_TRUE(std::isfinite(v.basePosition.x));
        }
        EXPECT_EQ(mesh.vertices[0].position.x != 1.0f, c.firstMoves);
        EXPECT_TRUE(messages.empty()) << lastMessage();
    }
}

// A huge cloud: the first kBreakerMaxParticles are simulated, the rest are
// left where they are and not drawn.
TEST_F(BreakerRender, ParticlesBeyondTheCapStayPut) {
    std::vector<Vec3> points(static_cast<size_t>(kBreakerMaxParticles) + 16, Vec3{1.0f, 1.0f, 0.0f});
    writeCloud(points);
    Settings s;
    s.drawBreakerParticles = 0;
    auto effect = makeBreaker(s);
    Mesh& mesh = particlesOf(*effect);
    ASSERT_EQ(mesh.vertexCount, kBreakerMaxParticles + 16);
    effect->render(1.0f, 0.02f);
    EXPECT_NE(mesh.vertices[0].position.x, 1.0f);
    EXPECT_NE(mesh.vertices[kBreakerMaxParticles - 1].position.x, 1.0f);
    EXPECT_EQ(mesh.vertices[kBreakerMaxParticles].position.x, 1.0f);
    EXPECT_LT(mesh.vertices.back().basePosition.x, 5.0f);  // never given a sprite size
}

// No particles (an empty cloud or a missing file): only the emitters.
TEST_F(BreakerRender, WithoutParticlesDrawsOnlyTheEmitters) {
    struct Case {
        const char* name;
        bool writeFile;
        size_t messages;  // the data pack's "not found", once per mesh variable
    };
    const Case cases[] = {{"emptyCloud", true, 0}, {"missingFile", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.file("cloud.lwo"));
        if (c.writeFile) writeCloud({});
        messages.clear();
        fill({0, 0, 0, 0});
        auto effect = makeBreaker(Settings{});
        effect->render(1.0f, 0.02f);
        const auto frame = readFrame();
        EXPECT_GT(atPoint(frame, 0.0f, 0.0f).g, 150);
        EXPECT_GT(atPoint(frame, 0.0f, 6.0f).g, 150);
        int red = 0;
        for (size_t i = 0; i < frame.size(); i += 4) red += frame[i] > 0;
        EXPECT_EQ(red, 0);
        EXPECT_EQ(messages.size(), c.messages);
        EXPECT_EQ(fatalEnds, 0);
    }
}

// Unknown sprite textures draw untextured; the GL state is put back; the
// frame goes into textureOut.
TEST_F(BreakerRender, RestoresStateAndCopiesIntoTextureOut) {
    writeCloud({{0.0f, 0.0f, 5.0f}});
    textureCreate(false, 0, "burstOut", 0, nullptr, GL_RGBA);
    Settings s;
    s.textureParticle = "\"nothing\"";
    auto effect = make("breaker", "breaker.fx", breakerScript(s), 0.0f, 10.0f, {}, {"burstOut"});
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    effect->render(1.0f, 0.0f);
    const auto frame = readFrame();
    EXPECT_EQ(brightness(atPoint(frame, 0.0f, 0.0f)), 3 * 255);  // white, untextured
    EXPECT_EQ(readTexture("burstOut"), frame);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_TRUE);
    float colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    glDisable(GL_CULL_FACE);
}

TEST_F(BreakerRender, StopsAtEachMissingVariable) {
    writeCloud({{0.0f, 0.0f, 0.0f}});
    struct Case {
        const char* variable;
        const char* type;
    };
    const Case cases[] = {
        {"particleAlpha", "float"},     {"meshParticles", "mesh"},    {"meshBreaker", "mesh"},
        {"useMeshBreaker", "int"},      {"useGenBreaker", "int"},     {"drawBreakerParticles", "int"},
        {"setCamera", "int"},           {"cameraPos", "float"},       {"cameraLookAt", "float"},
        {"cameraRPY", "float"},         {"cameraLookAtRPY", "float"}, {"cameraZoom", "float"},
        {"breakerPos", "float"},        {"breakerCen", "float"},      {"breakerRot", "float"},
        {"textureParticle", "texture"}, {"textureDistor", "texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        auto effect = makeBreaker(Settings{}, c.variable);
        messages.clear();
        fatalEnds = 0;
        effect->render(1.0f, 0.02f);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
        EXPECT_EQ(messages[0].text,
                  std::string("Missing variable  \n ") + c.type + " " + c.variable + "\n\n from\n breaker.fx\n\n");
        EXPECT_GE(fatalEnds, 1);
    }
}

// [SECTION] The drop scene through the player

// The scene's files: its effect files, the clouds it uses, the point cloud.
void writeDropScene(const testing_support::TempDir& dir) {
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    std::string error;
    dir.write("tovrik/meshes/burst.lwo", tools::encodeLwo2(tools::burstCloud(), "burst", error));
    ASSERT_TRUE(error.empty()) << error;
    std::vector<tools::EncodedImage> images;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const tools::EncodedImage& image : images)
        for (const char* name : {"smoke.png", "distor.png", "sunset.jpg", "clouds.png", "vignette.png"})
            if (image.fileName == std::string("tovrik/images/") + name) dir.write(image.fileName, image.bytes);
    for (const char* file : {"tovrik/fx/breaker/backdrop.fx", "tovrik/fx/breaker/burst.fx", "tovrik/fx/layer/fade.fx"})
        dir.write(file, testing_support::readFile(source / "demo" / file));
    testing_support::writeTestDemo(dir,
                                   "name=tovrik/fx/breaker/backdrop.fx start=108 end=120\n"
                                   "name=tovrik/fx/breaker/burst.fx start=108 end=120\n"
                                   "name=tovrik/fx/layer/fade.fx start=108 end=120 params=1,0.6\n");
}

// The burst accumulates from the start of the line: the same capture range
// gives the same frames on every run, and its last frame is the golden one.
TEST(BreakerPlayer, DropSceneIsTheSameOnEveryRunAndMatchesTheGoldenFrame) {
    testing_support::TempDir dir;
    writeDropScene(dir);
    for (const char* run : {"first", "second"}) {
        const auto result = testing_support::runPlayer(
            dir.path(), std::string("--capture ") + testing_support::shellQuote(dir.file(run).string()) +
                            " --capture-rate 10 --from 108 --to 110");
        ASSERT_EQ(result.status, 0) << result.output;
    }
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("first"))) {
        ++frames;
        EXPECT_EQ(dir.read("first/" + entry.path().filename().string()),
                  dir.read("second/" + entry.path().filename().string()))
            << entry.path().filename();
    }
    EXPECT_EQ(frames, 20);
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("first/frame_000019.png"), "breaker", 3));
}

TEST(BreakerPlayer, MissingVariableEndsTheDemo) {
    testing_support::TempDir dir;
    dir.write("breaker.fx", "code = breaker\n" + breakerScript(Settings{}, "breakerRot"));
    testing_support::writeTestDemo(dir, "name=breaker.fx start=0 end=10\n");
    const auto run = testing_support::capturePlayerFrame(dir.path(), 1.0f);
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(run.output.find("RUNTIME EFFECT ERROR: Missing variable  \n float breakerRot\n\n from\n breaker.fx\n\n"),
              std::string::npos)
        << run.output;
}

}  // namespace
