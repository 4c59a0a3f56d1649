// The soak driver: plays a demo directory headless from start to end, twice
// in one process, with a seeded schedule of viewer input injected at the
// platform layer: pauses, scrubbing both ways at both speeds, and glides to
// random jump marks. Resident memory is sampled every two seconds, its peak
// read from the kernel after each play, and the live heap (bytes allocated
// and not yet freed) too. Prints a line per action, one per play with its
// exit status and memory, and a verdict: the first play visits every scene,
// so whatever the player and the effects make once exists after it; the
// second play may then peak at most kAllowedGrowthMb of resident memory above
// the first, and leave at most kAllowedLiveGrowthMb more live heap behind.
// Resident memory also counts what the allocator keeps of freed memory, so
// that is given back before each play; the live heap after a play counts
// none of it and is held to the tighter bound.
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

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface; Debian's GCC ships the
// runtime without its header.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_purge_allocator();
#else
#include <malloc.h>
#endif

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
// Measured over three plays in the release and the sanitizer build: the same
// to 0.1 MB after each play.
constexpr double kAllowedLiveGrowthMb = 1.0;

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// The kernel's count of the most resident memory since resetPeakResident.
// A sample every two seconds misses short peaks such as loading, and a
// missed peak in one play against a caught one in the other looked like
// growth.
double peakResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            double kb = 0.0;
            status >> kb;
            return kb / 1024.0;
        }
    }
    return 0.0;
}

bool resetPeakResident() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return clearRefs.good();
}

// Gives back to the system what the allocator keeps of freed memory (and,
// under AddressSanitizer, empties the quarantine), so that each play starts
// from the same footing instead of the second reusing the first's scraps.
void releaseFreedMemory() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#else
    malloc_trim(0);
#endif
}

// Under AddressSanitizer freed blocks wait in quarantine, but they already
// count as freed here.
double liveHeapMb() {
#if defined(__SANITIZE_ADDRESS__)
    const size_t bytes = __sanitizer_get_current_allocated_bytes();
#else
    const size_t bytes = mallinfo2().uordblks;
#endif
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

struct MemorySamples {
    uint32_t nextSampleMs = 0;
    double atOneMinute = 0.0;  // the first play's, one minute in
    double peak[2] = {0.0, 0.0};
    double liveAfter[2] = {0.0, 0.0};  // once the play has ended and freed what it loaded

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
        releaseFreedMemory();
        const bool peakFromKernel = resetPeakResident();
        if (!peakFromKernel) std::printf("soak: cannot reset the kernel's peak; using the samples alone\n");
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
        if (peakFromKernel) memory.peak[play - 1] = std::max(memory.peak[play - 1], peakResidentMb());
        memory.liveAfter[play - 1] = liveHeapMb();
        std::printf("soak: play %d ended with status %d, peak resident memory %.1f MB, live heap after it %.1f MB\n",
                    play, status, memory.peak[play - 1], memory.liveAfter[play - 1]);
        std::fflush(stdout);
        if (status != 0) worst = status;
    }
    const double growth = memory.peak[1] - memory.peak[0];
    const double liveGrowth = memory.liveAfter[1] - memory.liveAfter[0];
    const bool grew = growth > kAllowedGrowthMb || liveGrowth > kAllowedLiveGrowthMb;
    std::printf(
        "soak: %.1f MB one minute in, first play's peak %.1f MB, second's %.1f MB (growth %.1f MB, allowed %.1f)\n",
        memory.atOneMinute, memory.peak[0], memory.peak[1], growth, kAllowedGrowthMb);
    std::printf("soak: live heap after the plays %.1f MB and %.1f MB (growth %.1f MB, allowed %.1f); %s\n",
                memory.liveAfter[0], memory.liveAfter[1], liveGrowth, kAllowedLiveGrowthMb,
                grew ? "memory grew" : "no growth");
    if (grew && worst == 0) worst = 1;
    return worst;
}
