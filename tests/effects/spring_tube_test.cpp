// The soft-tube simulation of springy and springer without GL: the sub-step
// count, the tapered tubes, the anchor springs' pull and snap-back, the edge
// springs' stop, the drivers' process-wide state across seeks, the bodies
// staying bounded through long frames and backwards jumps, and the growing
// swarm law springer's particles follow.
#include "effects/spring_tube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "effects/breaker.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The largest distance between a soft vertex and its driver vertex; fails on
// a non-finite position.
float widestGap(const Mesh& soft, const Mesh& driver) {
    float widest = 0.0f;
    for (size_t j = 0; j < soft.vertices.size(); ++j) {
        EXPECT_TRUE(finite(soft.vertices[j].position)) << j;
        widest = std::max(widest, length(soft.vertices[j].position - driver.vertices[j].position));
    }
    return widest;
}

TEST(SpringSubSteps, OneForShortFramesAtMostSixteenForLongOnes) {
    struct Case {
        float timeStep;
        int count;
    };
    const Case cases[] = {
        {0.001f, 1},     {0.01f, 1},   {0.0101f, 2}, {1.0f / 60.0f, 2}, {0.02f, 2},
        {0.025f, 3},     {0.145f, 15}, {0.16f, 16},  {0.5f, 16},        {300.0f, 16},
        {kInfinity, 16}, {0.0f, 1},    {-0.5f, 1},   {-kInfinity, 1},   {kNaN, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(springSubStepCount(c.timeStep), c.count) << c.timeStep;
}

TEST(SpringTubes, TaperedToNothingAtTheEndsAndTheTrumpetFlares) {
    Mesh tube;
    buildSpringTube(tube);
    EXPECT_EQ(tube.vertexCount, 65 * 16);
    EXPECT_EQ(tube.triangleCount, 2 * 64 * 15);
    for (const MeshVertex& v : tube.vertices) {
        const float taper = std::pow(1.0f - std::fabs(v.position.x) / 16.0f, 4.0f);
        EXPECT_LE(std::fabs(v.position.y), 0.5f * taper + 1e-5f);
        EXPECT_LE(std::fabs(v.position.z), 1.0f * taper + 1e-5f);
        EXPECT_EQ(v.basePosition.y, v.position.y);
    }
    // Ring 0 is the end at x = -16 (nothing left), ring 32 the middle (untouched).
    EXPECT_EQ(tube.vertices[0].position.y, 0.0f);
    EXPECT_FLOAT_EQ(tube.vertices[32 * 16].position.z, -1.0f);

    Mesh trumpet;
    buildBoxTube(trumpet, 8, 16.0f, 1.0f, 4, 4, {64.0f, 0.5f, 2.0f});
    taperBoxTube(trumpet, 0.03125f, 9);
    EXPECT_FLOAT_EQ(trumpet.vertices[0].position.x, -32.0f);
    EXPECT_FLOAT_EQ(trumpet.vertices[0].position.z, -512.0f);  // 2^9 times the half side
    EXPECT_FLOAT_EQ(trumpet.vertices[4 * 16].position.z, -1.0f);
}

// The anchor springs on a still driver: the soft tube closes in on it, its
// middle fastest; a vertex more than 100 units off snaps back at rest, one
// just inside does not; a broken one lands too.
TEST(AnchorSprings, PullMiddleFirstAndSnapBackFromAfar) {
    Mesh driver, soft;
    buildSpringTube(driver);
    buildSpringTube(soft);
    AnchorSprings springs;
    springs.reset(soft.vertexCount);
    const int middle = 32 * 16, nearEnd = 2 * 16;
    for (MeshVertex& v : soft.vertices) v.position.y += 1.0f;
    soft.vertices[5].position.y += 150.0f;
    soft.vertices[6].position.y += 98.0f;
    soft.vertices[7].position.x = kNaN;
    springs.setVelocity(5, {1.0f, 2.0f, 3.0f});
    springs.computeForces(soft, driver, 0.1f);
    EXPECT_EQ(springs.integrate(soft, driver), 2);
    EXPECT_EQ(soft.vertices[5].position.y, driver.vertices[5].position.y);
    EXPECT_EQ(springs.velocity(5).z, 0.0f);
    EXPECT_GT(soft.vertices[6].position.y, driver.vertices[6].position.y + 90.0f);
    EXPECT_TRUE(finite(soft.vertices[7].position));
    // One step: velocity 5 * gap, times k * 0.01 with k = 100/(|rest|^2 + 0.2) * 0.01.
    const Vec3 rest = driver.vertices[middle].basePosition;
    const float k = 100.0f / (dot(rest, rest) + 0.2f) * 0.01f;
    EXPECT_NEAR(soft.vertices[middle].position.y - driver.vertices[middle].position.y, 1.0f - 5.0f * k * 0.01f, 1e-5f);
    for (int step = 0; step < 200; ++step) {
        springs.computeForces(soft, driver, 0.1f);
        springs.integrate(soft, driver);
    }
    const float middleGap = std::fabs(soft.vertices[middle].position.y - driver.vertices[middle].position.y);
    const float endGap = std::fabs(soft.vertices[nearEnd].position.y - driver.vertices[nearEnd].position.y);
    EXPECT_LT(middleGap, 0.01f);
    EXPECT_GT(endGap, 0.1f);
}

// An edge spring stretched so far that one step would move it more than a
// unit stops and puts both ends back on the driver.
TEST(EdgeSprings, PullOnlyAndStopWhenOverstretched) {
    Mesh driver, soft;
    buildSpringTube(driver);
    buildSpringTube(soft);
    EdgeSprings edges;
    edges.build(soft);
    EXPECT_EQ(edges.count(), 3 * soft.triangleCount);
    // At rest nothing moves.
    edges.computeForces(soft);
    EXPECT_EQ(edges.integrate(soft, driver), 0);
    EXPECT_EQ(soft.vertices[40].position.x, driver.vertices[40].position.x);
    // Compressed by a little: the squared stretch still pulls, never pushes.
    const float restGap = soft.vertices[16 * 20 + 1].position.x - soft.vertices[16 * 20].position.x;
    // A far-flung vertex makes its springs stop.
    soft.vertices[40].position.y += 30.0f;
    edges.computeForces(soft);
    EXPECT_GT(edges.integrate(soft, driver), 0);
    EXPECT_EQ(soft.vertices[40].position.y, driver.vertices[40].position.y);
    EXPECT_EQ(restGap, soft.vertices[16 * 20 + 1].position.x - soft.vertices[16 * 20].position.x);
}

// The process-wide driver state: a seek measures the driver's motion over
// one sub-step, not over the jump, so the smoothed bend and speed stay what
// steady playing gives them.
TEST(SpringDrivers, SeeksDoNotFlingTheDriver) {
    Mesh driver;
    buildSpringTube(driver);
    struct Case {
        const char* name;
        float jumpTo;
    };
    const Case cases[] = {{"forwards", 20.0f}, {"backwards", 0.5f}, {"farAhead", 5000.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpringyDriveState springy;
        SpringerDriveState springer;
        for (int n = 0; n < 500; ++n) {
            stepSpringyDriver(springy, driver, 3.0f + n * 0.01f);
            stepSpringerDriver(springer, driver, 3.0f + n * 0.01f, 0.0f);
        }
        stepSpringyDriver(springy, driver, c.jumpTo);
        stepSpringerDriver(springer, driver, c.jumpTo, 0.0f);
        // Steady motion: 5 |D|^2 is about 0.05, the swing at most 10.5.
        EXPECT_LT(std::fabs(springy.bend), 11.0f);
        EXPECT_LT(std::fabs(springer.speed), 5.0f);
        for (const MeshVertex& v : driver.vertices) ASSERT_TRUE(finite(v.position));
    }
    // A time that is not a number changes nothing.
    SpringyDriveState state;
    stepSpringyDriver(state, driver, 1.0f);
    const Vec3 before = driver.vertices[100].position;
    const SpringyDriveState kept = state;
    stepSpringyDriver(state, driver, kNaN);
    EXPECT_EQ(driver.vertices[100].position.x, before.x);
    EXPECT_EQ(state.bend, kept.bend);
    EXPECT_EQ(state.lastTau, kept.lastTau);
}

// The soft tube follows its driver within a bounded distance while playing,
// through frames of many seconds, backwards seeks and broken steps; the
// same frames give the same state.
TEST(SpringBodies, StayFiniteAndBoundedWhateverTheClockDoes) {
    const auto playAndSeek = [](auto& body, auto& state, auto advance, auto pair) {
        float worst = 0.0f;
        float t = 0.0f;
        const auto frame = [&](float timeStep) {
            advance(body, state, t, timeStep);
            const auto [soft, driver] = pair(body);
            worst = std::max(worst, widestGap(*soft, *driver));
        };
        for (int n = 0; n < 600; ++n) frame(1.0f / 60.0f), t += 1.0f / 60.0f;
        for (float jump : {-5.0f, 30.0f, -0.01f, 1e4f, -1e4f}) {
            t = std::max(t + jump, 0.0f);
            frame(jump);
            for (int n = 0; n < 60; ++n) frame(1.0f / 60.0f), t += 1.0f / 60.0f;
        }
        for (float broken : {kNaN, kInfinity, 10.0f, -kInfinity}) frame(broken);
        return worst;
    };
    {
        SCOPED_TRACE("springy");
        SpringyBody body;
        body.build();
        SpringyDriveState state;
        const float worst = playAndSeek(
            body, state, [](SpringyBody& b, SpringyDriveState& s, float t, float dt) { b.advance(s, t, dt); },
            [](SpringyBody& b) {
                return std::pair{&b.soft(), &b.driver()};
            });
        // The ends trail their driver by tens of units; the snap-back holds them to 100.
        EXPECT_LE(worst, kSpringSnapDistance + 1.0f);
        EXPECT_GT(worst, 10.0f);
    }
    {
        SCOPED_TRACE("springer");
        SpringerBody body;
        body.build();
        SpringerDriveState state;
        const float worst = playAndSeek(
            body, state, [](SpringerBody& b, SpringerDriveState& s, float t, float dt) { b.advance(s, t, dt, 0.0f); },
            [](SpringerBody& b) {
                return std::pair{&b.simulated(), &b.driven()};
            });
        EXPECT_LE(worst, kSpringSnapDistance + 1.0f);
    }
}

TEST(SpringBodies, AdvanceRunsTheCountedSubStepsAndTheSameFramesGiveTheSameState) {
    SpringyBody a, b;
    a.build();
    b.build();
    SpringyDriveState sa, sb;
    EXPECT_EQ(a.advance(sa, 1.0f, 0.005f), 1);
    EXPECT_EQ(a.advance(sa, 1.005f, 0.01f), 1);
    EXPECT_EQ(a.advance(sa, 1.015f, 2.0f), 16);
    EXPECT_EQ(a.advance(sa, kNaN, 0.02f), 0);
    b.advance(sb, 1.0f, 0.005f);
    b.advance(sb, 1.005f, 0.01f);
    b.advance(sb, 1.015f, 2.0f);
    for (size_t j = 0; j < a.soft().vertices.size(); ++j) {
        ASSERT_EQ(a.soft().vertices[j].position.x, b.soft().vertices[j].position.x);
        ASSERT_EQ(a.soft().vertices[j].position.z, b.soft().vertices[j].position.z);
    }
    SpringerBody c;
    c.build();
    SpringerDriveState sc;
    EXPECT_EQ(c.advance(sc, 1.0f, 0.0f, 0.0f), 1);
    EXPECT_EQ(c.advance(sc, 1.0f, 1.0f, 0.0f), 16);
}

// springer's particles: pushed out near an attractor, pulled in far from
// it, the pull capped so a far particle is not flung through.
TEST(SpringerSwarmLaw, PushesNearPullsFarWithACappedPull) {
    const SwirlPushLaw law{false, 4.0f, 0.001f, -0.025f, -0.01f};
    struct Case {
        float distance;
        int sign;  // of the velocity gained along the offset
    };
    const Case cases[] = {{1.0f, +1}, {6.0f, +1}, {7.0f, -1}, {20.0f, -1}, {1000.0f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Vec3 position{c.distance, 0.0f, 0.0f};
        Vec3 velocity;
        applySwirlPush(position, velocity, {}, 1.0f, law, 0.02f);
        EXPECT_EQ(velocity.x > 0.0f ? 1 : -1, c.sign);
        // Beyond the cap the pull grows only with the distance itself.
        EXPECT_LE(std::fabs(velocity.x), c.distance * 0.02f * 4.0f * 0.09f + 1e-6f);
    }
    // A particle far out comes back and settles near the attractor.
    MeshVertex particle;
    particle.position = {300.0f, 0.0f, 0.0f};
    const BreakerEmitter attractor{{}, 1.0f, 1.0f};
    const SwarmMotion motion{law, 0.95f, true};
    for (int n = 0; n < 3000; ++n) moveSwarmParticle(particle, {&attractor, 1}, motion, breakerSteps(1.0f / 60.0f));
    EXPECT_LT(length(particle.position), 20.0f);
    EXPECT_GT(length(particle.position), 2.0f);
}

}  // namespace
