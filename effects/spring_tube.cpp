/*
 * Runs the two soft tube effects' physics: a procedurally posed driver tube and a soft tube whose
 * vertices are pulled toward the driver's vertices of the same index, plus, for springer, springs
 * along each triangle edge. Each body's advance splits a frame into fixed sub-steps; each sub-step
 * poses the driver from the shared drive state, computes every spring force from the current
 * positions, then integrates. Vertex j of the soft mesh pairs with vertex j of the driver, so both
 * meshes must be built by the same buildSpringTube call. Springs that overshoot, or whose numbers
 * stop being finite, snap back onto the driver instead of diverging.
 */
#include "effects/spring_tube.h"

#include <algorithm>
#include <cmath>

namespace {

bool finite(const Vec3& v) {
    // A NaN or infinity in any component makes the whole vector count as not finite.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Three multiplies in place of std::pow; for inputs in [0, 1] it sharpens peaks, e.g. 0.5 gives
// 0.00390625 and 1 stays 1.
float pow8(float x) {
    const float x2 = x * x;
    const float x4 = x2 * x2;
    return x4 * x4;
}

// Whether a sub-step at tau continues the motion of the one before it.
bool follows(bool started, float lastTau, float tau) {
    // Example: lastTau 1.00 and tau 1.01 gives a gap of 0.01, so it follows; tau 1.5 or a tau
    // equal to lastTau does not, because the comparison is strict.
    return started && tau > lastTau && tau - lastTau <= kMaxDriveGap;
}

Vec3 springyOffset(float tau) {
    // x drifts by -10 per unit of tau with a sine wobble of amplitude 1, z swings with cos, and y
    // stays 0.
    return {std::sin(0.5f * tau) - 10.0f * tau, 0.0f, std::cos(0.5f * tau)};
}

}  // namespace

int springSubStepCount(float timeStep) {
    int count = 1;
    while (count < kMaxSpringSubSteps && static_cast<float>(count) * kSpringSubStep < timeStep) ++count;
    // Example: timeStep 0.025 gives 3 (0.01 and 0.02 are below it, 0.03 is not); 0.01 gives 1; a
    // NaN step fails the comparison and gives 1; a huge step stops at kMaxSpringSubSteps.
    return count;
}

void taperBoxTube(Mesh& mesh, float slope, int power) {
    for (MeshVertex& vertex : mesh.vertices) {
        Vec3 p = vertex.basePosition;
        // With power 0 or less the loop never runs and f stays 1, so the mesh is unchanged apart
        // from the copy.
        const float base = 1.0f + slope * std::fabs(p.x);
        float f = 1.0f;
        for (int i = 0; i < power; ++i) f *= base;
        p.y *= f;
        p.z *= f;
        vertex.position = p;
        // basePosition is overwritten as well, so drivers that start from the rest point see the
        // tapered shape.
        vertex.basePosition = p;
    }
}

void buildSpringTube(Mesh& mesh) {
    buildBoxTube(mesh, 64, 4.0f, 1.0f, 4, 4, {32.0f, 1.0f, 2.0f});
    // Example: at x = 8 the base is 1 - 0.5 = 0.5, and 0.5^4 = 0.0625 scales y and z; at x = ±16
    // the base is 0.
    taperBoxTube(mesh, -0.0625f, 4);
}

// [SECTION] Anchor springs

void AnchorSprings::reset(int count) {
    // A negative count leaves both vectors empty, so computeForces and integrate do nothing.
    const size_t n = static_cast<size_t>(std::max(count, 0));
    force_.assign(n, Vec3{});
    velocity_.assign(n, Vec3{});
}

void AnchorSprings::computeForces(const Mesh& soft, const Mesh& driver, float damping) {
    // Taking the smallest of the three sizes restricts the loop to vertices that exist in both
    // meshes and have a spring.
    const size_t n = std::min({force_.size(), soft.vertices.size(), driver.vertices.size()});
    for (size_t j = 0; j < n; ++j)
        force_[j] =
            (driver.vertices[j].position - soft.vertices[j].position) * (500.0f * 0.01f) - velocity_[j] * damping;
}

int AnchorSprings::integrate(Mesh& soft, const Mesh& driver) {
    const size_t n = std::min({velocity_.size(), soft.vertices.size(), driver.vertices.size()});
    int landed = 0;
    for (size_t j = 0; j < n; ++j) {
        const MeshVertex& anchor = driver.vertices[j];
        Vec3& position = soft.vertices[j].position;
        Vec3& velocity = velocity_[j];
        add(velocity, force_[j]);
        // Example: a rest point at distance 0 from the origin gives 1/0.2 = 5; at |base|^2 ≈ 256
        // (the tube's ends) it gives about 0.0039, so the ends barely move.
        const float mobility = (100.0f / (dot(anchor.basePosition, anchor.basePosition) + 0.2f)) * 0.01f;
        const Vec3 step = velocity * (mobility * 0.01f);
        // The stretch is measured before this sub-step's step is added, so the snap test uses the
        // position from the previous sub-step.
        const Vec3 stretch = position - anchor.position;
        // Snapping back lands the vertex on its driver at rest: the stale
        // step is not added on top.
        if (!(dot(stretch, stretch) <= kSpringSnapDistance * kSpringSnapDistance) || !finite(step)) {
            velocity = Vec3{};
            position = anchor.position;
            ++landed;
            continue;
        }
        add(position, step);
    }
    return landed;
}

// [SECTION] Edge springs

void EdgeSprings::build(const Mesh& soft) {
    springs_.clear();
    // Each triangle adds three springs, so an edge shared by two triangles gets two springs.
    springs_.reserve(soft.triangles.size() * 3);
    for (const MeshTriangle& triangle : soft.triangles) {
        for (int k = 0; k < 3; ++k) {
            Spring spring;
            spring.first = triangle.corner[k];
            spring.second = triangle.corner[(k + 1) % 3];
            // The rest length comes from the positions at build time, so build must run on the
            // finished, tapered tube.
            spring.rest = length(soft.vertices[static_cast<size_t>(spring.second)].position -
                                 soft.vertices[static_cast<size_t>(spring.first)].position);
            springs_.push_back(spring);
        }
    }
}

void EdgeSprings::computeForces(const Mesh& soft) {
    for (Spring& spring : springs_) {
        const Vec3 d = soft.vertices[static_cast<size_t>(spring.second)].position -
                       soft.vertices[static_cast<size_t>(spring.first)].position;
        const float stretch = length(d) - spring.rest;
        // Example: rest 1 and length 2 give stretch 1 and a force of d*0.5; length 0.5 gives
        // stretch -0.5, squared to 0.25, so a compressed spring still pulls along d.
        spring.force = d * (stretch * stretch * (50.0f * 0.01f)) - spring.velocity * 0.05f;
    }
}

int EdgeSprings::integrate(Mesh& soft, const Mesh& driver) {
    const size_t limit = std::min(soft.vertices.size(), driver.vertices.size());
    int stopped = 0;
    for (Spring& spring : springs_) {
        const size_t a = static_cast<size_t>(spring.first);
        const size_t b = static_cast<size_t>(spring.second);
        // Springs whose endpoints lie outside either mesh are skipped, and their velocity does not
        // grow.
        if (a >= limit || b >= limit) continue;
        add(spring.velocity, spring.force);
        const Vec3 move = spring.velocity * 0.01f;
        // Example: velocity length 50 moves 0.5 and is kept; 150 would move 1.5 and stops the
        // spring; a NaN move also stops it.
        if (!(dot(move, move) <= 1.0f)) {
            spring.velocity = Vec3{};
            spring.force = Vec3{};
            soft.vertices[a].position = driver.vertices[a].position;
            soft.vertices[b].position = driver.vertices[b].position;
            ++stopped;
            continue;
        }
        add(soft.vertices[a].position, move);
        // first moves along d toward second and second moves back toward first, so the spring
        // shortens symmetrically.
        sub(soft.vertices[b].position, move);
    }
    return stopped;
}

// [SECTION] springy's driver

SpringyDriveState& springyDriveState() {
    // A function-local static, built on first call, so every springy shares one state for the
    // whole process.
    static SpringyDriveState state;
    return state;
}

void stepSpringyDriver(SpringyDriveState& state, Mesh& driver, float tau) {
    // Returning before any write keeps a NaN time from corrupting the shared state.
    if (!std::isfinite(tau)) return;
    const Vec3 offset = springyOffset(tau);
    // After a seek, previousOffset is rebuilt one sub-step back so motion stays about one sub-step
    // long, roughly (-0.1, 0, 0).
    if (!follows(state.started, state.lastTau, tau)) state.previousOffset = springyOffset(tau - kSpringSubStep);
    const Vec3 motion = offset - state.previousOffset;
    state.previousOffset = offset;
    state.lastTau = tau;
    state.started = true;

    const float ramp = rampOn(tau, 0.5f, 1.0f);
    const float aim = -angleOf(motion.z, motion.x);
    const float swing = ramp * pow8((std::sin(tau) + 1.0f) * 0.5f) * std::sin(3.5f * tau) * 10.5f;
    state.heading += (aim - state.heading) * 0.02f;
    // Example: motion ≈ (-0.1, 0, 0) gives 5*0.01 = 0.05 as the bend's target before swing,
    // reached at 1.5% per sub-step.
    state.bend += (5.0f * dot(motion, motion) + swing - state.bend) * 0.015f;
    if (!std::isfinite(state.heading) || !std::isfinite(state.bend)) state.heading = state.bend = 0.0f;

    const float lift = ramp * std::cos(std::sin(3.5f * tau)) + state.bend;
    for (MeshVertex& vertex : driver.vertices) {
        Vec3 p = vertex.basePosition;
        rotateAxis(p, 1, state.heading);
        rotateAxis(p, 2, state.bend);
        // offset.x goes into z and offset.z into x, so the -10 per unit of tau drift runs along z
        // in the driver's space.
        p.z += offset.x;
        p.y += lift;
        p.x += offset.z;
        vertex.position = p;
    }
}

// [SECTION] springer's driver

SpringerDriveState& springerDriveState() {
    static SpringerDriveState state;
    return state;
}

Vec3 springerHead(float tau, float start) {
    // The ramp counts from the effect's start, while the sine and cosine terms below use demo time
    // tau directly.
    const float r = rampOn(tau - start, 0.5f, 1.0f);
    return {r * pow8((std::sin(tau) + 1.0f) * 0.5f) * std::sin(3.5f * tau) * 12.5f, 0.0f,
            r * pow8((std::cos(1.43f * tau) + 1.0f) * 0.5f) * std::cos(3.5f * tau) * 12.5f};
}

void stepSpringerDriver(SpringerDriveState& state, Mesh& driver, float tau, float start) {
    if (!std::isfinite(tau)) return;
    const Vec3 head = springerHead(tau, start);
    if (!follows(state.started, state.lastTau, tau)) state.previousHead = springerHead(tau - kSpringSubStep, start);
    // The sign is opposite to springy's (previous minus current), which feeds the heading's
    // angleOf.
    const Vec3 motion = state.previousHead - head;
    state.previousHead = head;
    state.lastTau = tau;
    state.started = true;

    state.heading += (angleOf(motion.z, motion.x) - state.heading) * 0.02f;
    // Speed eases 10.5% per sub-step, faster than the 2% heading.
    state.speed += (5.0f * dot(motion, motion) - state.speed) * 0.105f;
    if (!std::isfinite(state.heading) || !std::isfinite(state.speed)) state.heading = state.speed = 0.0f;

    const float spin = 2.5f * tau + std::sin(tau);
    const float roll = std::cos(std::sin(tau)) + 1.25f * tau;
    const float lift = (rampOn(tau, 0.5f, 1.0f) * std::cos(std::sin(3.5f * tau)) + state.speed) * 4.0f;
    for (MeshVertex& vertex : driver.vertices) {
        Vec3 p = vertex.basePosition;
        // The turns are applied one after another to the rest point: heading, speed, the
        // time-driven spin and roll, with axis indices as written.
        rotateAxis(p, 1, state.heading);
        rotateAxis(p, 2, state.speed);
        rotateAxis(p, 1, spin);
        rotateAxis(p, 0, roll);
        p.z += head.x;
        p.y += lift;
        p.x += head.z;
        vertex.position = p;
    }
}

// [SECTION] Bodies

void SpringyBody::build() {
    buildSpringTube(driver_);
    buildSpringTube(soft_);
    // Sized from the soft tube, which has the same vertex count as the driver because both come
    // from buildSpringTube.
    anchors_.reset(soft_.vertexCount);
    rebuildWindingNormals(soft_, false);
}

int SpringyBody::advance(SpringyDriveState& state, float tau0, float timeStep) {
    if (!std::isfinite(tau0)) return 0;
    const int count = springSubStepCount(timeStep);
    for (int n = 0; n < count; ++n) {
        // Each sub-step's time is tau0 plus n sub-steps, counted rather than accumulated, so
        // rounding does not drift across frames.
        stepSpringyDriver(state, driver_, tau0 + static_cast<float>(n) * kSpringSubStep);
        // The forces use the driver as just posed for this sub-step, so computeForces must follow
        // stepSpringyDriver.
        anchors_.computeForces(soft_, driver_, 0.1f);
        anchors_.integrate(soft_, driver_);
    }
    return count;
}

void SpringerBody::build() {
    buildSpringTube(simulated_);
    buildSpringTube(driven_);
    anchors_.reset(simulated_.vertexCount);
    // Must follow buildSpringTube so the rest lengths are those of the tapered tube.
    edges_.build(simulated_);
    rebuildWindingNormals(simulated_, false);
}

int SpringerBody::advance(SpringerDriveState& state, float t, float timeStep, float start) {
    if (!std::isfinite(t)) return 0;
    const int count = springSubStepCount(timeStep);
    for (int n = 0; n < count; ++n) {
        stepSpringerDriver(state, driven_, t + static_cast<float>(n) * kSpringSubStep, start);
        // Both force passes read positions before any integration in this sub-step.
        anchors_.computeForces(simulated_, driven_, 0.05f);
        edges_.computeForces(simulated_);
        edges_.integrate(simulated_, driven_);
        // Anchors integrate after the edge springs, so the snap test sees positions already moved
        // by the edges.
        anchors_.integrate(simulated_, driven_);
    }
    return count;
}
