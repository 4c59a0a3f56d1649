// The soft tubes of springy and springer: a tapered box tube moved
// procedurally (the driver) and a second one tied to it vertex by vertex
// with damped zero-length springs, integrated in fixed sub-steps. Plain
// simulation: meshes and numbers in, meshes and numbers out, no GL, so it is
// tested without a context.
//
// Owns the tapered tubes, the sub-step count, the anchor springs, springer's
// edge springs and the two driver motions with their process-wide state.
//
// Rules:
// - A frame runs springSubStepCount(timeStep) sub-steps of kSpringSubStep
//   seconds at tau0, tau0 + 0.01, ... (counted, not accumulated, so a frame
//   of exactly 0.01 runs one): at least one, at most kMaxSpringSubSteps, so
//   a long frame cannot stall the demo. Steps that are not positive or not
//   a number run one sub-step.
// - An anchor spring pulls its soft vertex towards its driver vertex; its
//   mobility falls off from the tube's middle (5) to its ends (about 0.004).
//   A soft vertex more than kSpringSnapDistance from its driver vertex, or
//   one whose position or velocity stops being finite, lands on the driver
//   vertex at rest.
// - The drivers' smoothed state (previous offset or head, heading, bend or
//   speed) is shared by all instances of a kind for the whole run. A sub-step
//   that does not follow the previous one closely in time (the first one,
//   one before it, one more than kMaxDriveGap after it: a seek) measures the
//   driver's motion over one sub-step instead of over the jump, so a jump in
//   time cannot fling the tube away; state that stops being finite starts
//   again from zero. A sub-step at a time that is not finite does nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/mesh.h"
#include "gfx/vecmath.h"

inline constexpr float kSpringSubStep = 0.01f;
inline constexpr int kMaxSpringSubSteps = 16;
inline constexpr float kSpringSnapDistance = 100.0f;
// The longest gap between two sub-steps that still counts as motion.
inline constexpr float kMaxDriveGap = 0.1f;

// Sub-steps for a frame of timeStep seconds: 1 + how many more whole
// sub-steps fit before timeStep, at most kMaxSpringSubSteps.
int springSubStepCount(float timeStep);

// Scales y and z of every vertex by (1 + slope*|x|)^power and sets position
// and basePosition to the result.
void taperBoxTube(Mesh& mesh, float slope, int power);

// The soft tube of both effects: buildBoxTube with 64 segments, u scale 4,
// v scale 1, 4 and 4 points per side, size (32, 1, 2) (x over [-16, 16]),
// tapered by (1 - |x|/16)^4 to nothing at the ends.
void buildSpringTube(Mesh& mesh);

// Zero-length springs tying vertex j of a soft mesh to vertex j of its
// driver (the meshes must have the same vertex count; extra vertices of
// either are left alone).
class AnchorSprings {
public:
    // One spring per vertex, at rest.
    void reset(int count);

    // force_j = (driver_j - soft_j)*5 - velocity_j*damping.
    void computeForces(const Mesh& soft, const Mesh& driver, float damping);

    // velocity_j += force_j; the soft vertex moves by
    // velocity_j * 100/(|driver_j rest|^2 + 0.2) * 0.01 * 0.01, unless it is
    // farther than kSpringSnapDistance from its driver vertex (or its state
    // stopped being finite): then it lands there at rest. Returns how many
    // landed.
    int integrate(Mesh& soft, const Mesh& driver);

    int count() const { return static_cast<int>(velocity_.size()); }
    const Vec3& velocity(int j) const { return velocity_[static_cast<size_t>(j)]; }
    void setVelocity(int j, const Vec3& v) { velocity_[static_cast<size_t>(j)] = v; }

private:
    std::vector<Vec3> force_;
    std::vector<Vec3> velocity_;
};

// springer's edge springs: three per triangle of the soft mesh (corner
// pairs (0, 1), (1, 2), (2, 0)), rest length the edge's length when built.
class EdgeSprings {
public:
    void build(const Mesh& soft);

    // d = second - first; force = d * (|d| - rest)^2 * 0.5 - velocity*0.05:
    // the pull grows with the square of the stretch and never pushes.
    void computeForces(const Mesh& soft);

    // velocity += force; D = velocity*0.01 moves the first endpoint by D and
    // the second by -D. A spring whose D is longer than 1 (or not finite)
    // stops (velocity and force 0) and puts both endpoints back at the
    // driver's positions of the same vertices. Returns how many stopped.
    int integrate(Mesh& soft, const Mesh& driver);

    int count() const { return static_cast<int>(springs_.size()); }

private:
    struct Spring {
        int32_t first = 0;
        int32_t second = 0;
        float rest = 0;
        Vec3 force;
        Vec3 velocity;
    };
    std::vector<Spring> springs_;
};

// [SECTION] springy's driver

// Process-wide: the previous driver offset, the smoothed heading (A2) and
// bend (A1), and when the last sub-step ran.
struct SpringyDriveState {
    Vec3 previousOffset;
    float heading = 0.0f;
    float bend = 0.0f;
    float lastTau = 0.0f;
    bool started = false;
};

SpringyDriveState& springyDriveState();

// One sub-step at tau (seconds since the effect's start): offset
// W = (sin(0.5 tau) - 10 tau, 0, cos(0.5 tau)), D = W - previous; heading
// eases 2% towards -angleOf(D.z, D.x), bend 1.5% towards
// 5|D|^2 + rampOn(tau, 0.5, 1) ((sin tau + 1)/2)^8 sin(3.5 tau) 10.5; then
// every driver vertex: its rest point turned about y by the heading and
// about z by the bend, then offset by (W.z, rampOn(tau, 0.5, 1)
// cos(sin 3.5 tau) + bend, W.x).
void stepSpringyDriver(SpringyDriveState& state, Mesh& driver, float tau);

// [SECTION] springer's driver

// Process-wide: the previous head position, the smoothed heading and speed,
// and when the last sub-step ran.
struct SpringerDriveState {
    Vec3 previousHead;
    float heading = 0.0f;
    float speed = 0.0f;
    float lastTau = 0.0f;
    bool started = false;
};

SpringerDriveState& springerDriveState();

// The head at demo time tau for an effect started at start:
// r = rampOn(tau - start, 0.5, 1); (r ((sin tau + 1)/2)^8 sin(3.5 tau) 12.5, 0,
// r ((cos 1.43 tau + 1)/2)^8 cos(3.5 tau) 12.5).
Vec3 springerHead(float tau, float start);

// One sub-step at demo time tau: M = previous head - head; heading eases 2%
// towards angleOf(M.z, M.x), speed 10.5% towards 5|M|^2; every driver
// vertex: its rest point turned about y by the heading, z by the speed, y by
// 2.5 tau + sin tau, x by cos(sin tau) + 1.25 tau, then offset by (head.z,
// (rampOn(tau, 0.5, 1) cos(sin 3.5 tau) + speed) * 4, head.x).
void stepSpringerDriver(SpringerDriveState& state, Mesh& driver, float tau, float start);

// [SECTION] The two bodies

// springy's tubes: the hidden driver R and the visible soft tube Q, tied by
// anchor springs with damping 0.1.
class SpringyBody {
public:
    void build();

    // The sub-steps of one frame starting tau0 seconds after the effect's
    // start; returns how many ran (0 when tau0 is not finite).
    int advance(SpringyDriveState& state, float tau0, float timeStep);

    const Mesh& driver() const { return driver_; }
    Mesh& soft() { return soft_; }
    const Mesh& soft() const { return soft_; }
    AnchorSprings& anchors() { return anchors_; }

private:
    Mesh driver_;
    Mesh soft_;
    AnchorSprings anchors_;
};

// springer's tubes: the driven tube and the simulated one, tied by anchor
// springs with damping 0.05 and held together by edge springs.
class SpringerBody {
public:
    void build();

    // The sub-steps of one frame starting at demo time t for an effect
    // started at start; returns how many ran (0 when t is not finite).
    int advance(SpringerDriveState& state, float t, float timeStep, float start);

    const Mesh& driven() const { return driven_; }
    Mesh& simulated() { return simulated_; }
    const Mesh& simulated() const { return simulated_; }
    AnchorSprings& anchors() { return anchors_; }
    const EdgeSprings& edges() const { return edges_; }

private:
    Mesh driven_;
    Mesh simulated_;
    AnchorSprings anchors_;
    EdgeSprings edges_;
};
