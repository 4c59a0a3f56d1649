// The soak driver: plays a demo directory headless from start to end, twice
// in one process, with a seeded schedule of viewer input injected at the
// platform layer: pauses, scrubbing both ways at both speeds, and glides to
// random jump marks. Resident memory is sampled every two seconds. Prints a
// line per action, one per play with its exit status and peak memory, and a
// verdict: the first play visits every scene, so whatever the player and the
// effects make once exists after it; the second play may then peak at most
// kAllowedGrowthMb above the first.
// scripts/soak.sh runs it under the sanitizers.
// Usage: soak_player DEMO_DIR [SEED]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/input.h"
#include "shell/demo_player.h"

namespace {

using platform::Key;

constexpr uint32_t kSampleEveryMs = 2000;
// Glides and scrubs back could keep a play from its end for long; after this
// the demo plays on undisturbed to its end.
constexpr uint32_t kActionsForMs = 8 * 60 * 1000;
constexpr double kAllowedGrowthMb = 16.0;

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

struct MemorySamples {
    uint32_t nextSampleMs = 0;
    double atOneMinute = 0.0;  // the first play's, one minute in
    double peak[2] = {0.0, 0.0};

    void pass(int play, uint32_t sinceStartMs, uint32_t now) {
        if (now < nextSampleMs) return;
        nextSampleMs = now + kSampleEveryMs;
        const double mb = residentMb();
        peak[play] = std::max(peak[play], mb);
        if (play == 0 && sinceStartMs < 60000) atOneMinute = mb;
    }
};

enum class Action { Pause, ScrubForward, ScrubBack, ScrubForwardSlow, ScrubBackSlow, GlideNext, GlidePrevious, Count };

constexpr const char* kActionNames[] = {"pause",           "scrub forward", "scrub back",    "slow scrub forward",
                                        "slow scrub back", "glide next",    "glide previous"};

// One action at a time: keys go down at its start and up at its end; the
// next starts after a pause of normal play.
struct Schedule {
    std::mt19937 random;
    uint32_t lastStartMs = 0;  // no action begins after this
    uint32_t nextStartMs = 0;
    uint32_t actionEndMs = 0;
    Action action = Action::Count;

    void pass(uint32_t now, float demoTime) {
        if (action != Action::Count && now >= actionEndMs) release();
        if (action == Action::Count && now >= nextStartMs && now < lastStartMs) begin(now, demoTime);
    }

    void begin(uint32_t now, float demoTime) {
        action = static_cast<Action>(random() % static_cast<unsigned>(Action::Count));
        uint32_t lengthMs = 100 + random() % 400;
        switch (action) {
        case Action::Pause:
            tap(Key::Space);
            lengthMs = 500 + random() % 1500;
            break;
        case Action::ScrubForward: platform::injectKey(Key::Right, true); break;
        case Action::ScrubBack: platform::injectKey(Key::Left, true); break;
        case Action::ScrubForwardSlow:
            platform::injectKey(Key::LeftShift, true);
            platform::injectKey(Key::Right, true);
            break;
        case Action::ScrubBackSlow:
            platform::injectKey(Key::LeftShift, true);
            platform::injectKey(Key::Left, true);
            break;
        case Action::GlideNext: tap(Key::KeypadPlus); break;
        case Action::GlidePrevious: tap(Key::KeypadMinus); break;
        case Action::Count: break;
        }
        actionEndMs = now + lengthMs;
        std::printf("soak: %.2f s: %s\n", static_cast<double>(demoTime), kActionNames[static_cast<int>(action)]);
        std::fflush(stdout);
    }

    void release() {
        switch (action) {
        case Action::Pause: tap(Key::Space); break;
        case Action::ScrubForward: platform::injectKey(Key::Right, false); break;
        case Action::ScrubBack: platform::injectKey(Key::Left, false); break;
        case Action::ScrubForwardSlow:
        case Action::ScrubBackSlow:
            platform::injectKey(Key::Right, false);
            platform::injectKey(Key::Left, false);
            platform::injectKey(Key::LeftShift, false);
            break;
        default: break;
        }
        action = Action::Count;
        nextStartMs = actionEndMs + 1000 + random() % 3000;
    }

    static void tap(Key key) {
        platform::injectKey(key, true);
        platform::injectKey(key, false);
    }
};

std::string randomJumpMarks(std::mt19937& random) {
    std::string marks;
    for (int i = 0; i < 12; ++i) {
        if (!marks.empty()) marks += ',';
        marks += std::to_string(random() % 300);
    }
    return marks;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: soak_player DEMO_DIR [SEED]\n", stderr);
        return 2;
    }
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1u;
    // The player changes to the demo directory: the second play needs a path that still holds.
    const std::string demoDir = std::filesystem::absolute(argv[1]).string();
    int worst = 0;
    MemorySamples memory;
    for (int play = 1; play <= 2; ++play) {
        const uint32_t startMs = platform::ticksMs();
        Schedule schedule{std::mt19937(seed + static_cast<unsigned>(play)), startMs + kActionsForMs};
        const std::string marks = randomJumpMarks(schedule.random);
        setPassHook([&](const PassReport& report) {
            const uint32_t now = platform::ticksMs();
            schedule.pass(now, report.demoTime);
            memory.pass(play - 1, now - startMs, now);
        });
        const std::vector<const char*> args = {"demoplayer",  "-C",           demoDir.c_str(), "--headless",
                                               "--no-dialog", "--jump-marks", marks.c_str()};
        std::printf("soak: play %d begins (jump marks %s)\n", play, marks.c_str());
        std::fflush(stdout);
        const int status = runDemoPlayer(static_cast<int>(args.size()), args.data());
        setPassHook({});
        std::printf("soak: play %d ended with status %d, peak resident memory %.1f MB\n", play, status,
                    memory.peak[play - 1]);
        std::fflush(stdout);
        if (status != 0) worst = status;
    }
    const double growth = memory.peak[1] - memory.peak[0];
    const bool grew = growth > kAllowedGrowthMb;
    std::printf(
        "soak: %.1f MB one minute in, first play's peak %.1f MB, second's %.1f MB (growth %.1f MB, allowed %.1f); %s\n",
        memory.atOneMinute, memory.peak[0], memory.peak[1], growth, kAllowedGrowthMb,
        grew ? "memory grew" : "no growth");
    if (grew && worst == 0) worst = 1;
    return worst;
}
