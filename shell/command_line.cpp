/*
 * Turns the player's arguments into PlayerOptions in one left-to-right pass. Each option is
 * matched exactly, and an option that takes a value consumes the next argument after a shared
 * check that one exists. Small parsers validate numbers, lists of times, resolutions and aspects.
 * An argument that is no option but contains a viewer switch text is collected into switchText;
 * anything else ends parsing with a message.
 */
#include "shell/command_line.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "shell/setup_choices.h"

const char* const kPlayerUsage =
    "usage: demoplayer [options] [-window] [-fps]\n"
    "Plays the demo described by \"demo.vtl\" in the working directory.\n"
    "\n"
    "  -window               windowed mode, whatever the config file says\n"
    "  -fps                  show build revision, frame rate and time in the title\n"
    "  -C DIR                change to DIR first (the demo reads its working directory)\n"
    "  --headless            no display or sound needed: offscreen video, silent music\n"
    "  --capture DIR         render frames to DIR/frame_000000.png ... instead of playing\n"
    "  --capture OUT.mp4     the same as a video (.mp4, .mkv, .webm) with the music, through ffmpeg\n"
    "  --capture-rate N      frames per demo second when capturing (default 60)\n"
    "  --start T             start playback (and the music) at demo time T instead of demoStartTime\n"
    "  --from T, --to T      capture from demo time T (default: the start time) to T (default 301)\n"
    "  --check               build everything up to the first frame headless, then exit\n"
    "  --benchmark           play each scene from --from to --to headless and print its frames per second\n"
    "  --jump-marks T,T,...  demo times that keypad plus and minus glide to (with rewind 1)\n"
    "  --resolution WxH      output size, whatever the config file says\n"
    "  --aspect A            output aspect in fullscreen: 16:9, 16:10, 4:3, 5:4 or 10:16\n"
    "  --fullscreen          fullscreen (\"-window\" still wins)\n"
    "  --no-music            no music\n"
    "  --no-dialog           no setup dialog (there is none with --headless, --capture or --check)\n"
    "  --debug-log           write diagnostics (program compilation, loaders) to stderr\n"
    "  --help, --version\n";

namespace {

// A whole argument that reads as a finite number: a NaN or infinite time
// would never be reached or passed.
bool parseFloat(const char* text, float& value) {
    char* end = nullptr;
    value = std::strtof(text, &end);
    // strtof must consume the whole argument: "1.5s" and "" fail because end stops before the zero
    // byte or stays at text, and "inf" or "nan" parse but fail isfinite.
    return end != text && *end == '\0' && std::isfinite(value);
}

bool parseMarks(std::string_view text, std::vector<float>& marks) {
    // Splits at each comma: "1,2.5" gives 1 and 2.5, and a trailing comma leaves an empty rest
    // that ends the loop, so "1," gives just 1. An empty piece in the middle, as in "1,,2", fails
    // parseFloat. Marks are added after what the vector already holds.
    while (!text.empty()) {
        const size_t comma = text.find(',');
        float mark = 0.0f;
        // The piece is copied into a std::string so strtof sees a terminated string.
        if (!parseFloat(std::string(text.substr(0, comma)).c_str(), mark)) return false;
        marks.push_back(mark);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return true;
}

// "WxH" with both sides whole numbers from 1 to kMaxOutputSide.
bool parseResolution(std::string_view text, int& width, int& height) {
    constexpr int kMaxOutputSide = 16384;
    // Splits at the first x, so "12x34x5" leaves "34x5" as the height, which fails the digit test.
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    const auto side = [](std::string_view digits, int& value) {
        // At most five digits keeps stoi far from int overflow; "1280x720" gives 1280 and 720, and
        // "0x720" fails the lower bound.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        value = std::stoi(std::string(digits));
        return value >= 1 && value <= kMaxOutputSide;
    };
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

// "16:9" and the like: the aspect list's texts without "output ".
bool parseAspect(std::string_view text, float& aspect) {
    for (int i = 0; i < kAspectCount; ++i) {
        // Compares each entry's text, after its first seven characters, exactly with the argument.
        if (std::string_view(kAspectTexts[i]).substr(7) == text) {
            aspect = kAspectValues[i];
            return true;
        }
    }
    return false;
}

}  // namespace

bool parseCommandLine(int argc, const char* const* argv, PlayerOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Fixed before any ++i, so it tells only whether the current option has a following
        // argument.
        const bool hasValue = i + 1 < argc;
        auto needValue = [&]() {
            if (!hasValue) error = std::string(arg) + " needs a value";
            return hasValue;
        };
        if (arg == "-C") {
            if (!needValue()) return false;
            options.directory = argv[++i];
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--capture") {
            if (!needValue()) return false;
            options.captureDir = argv[++i];
        } else if (arg == "--capture-rate") {
            if (!needValue()) return false;
            float rate = 0.0f;
            // The range tests come first so the int cast in the last test only sees values in
            // range; "60.5" fails the whole-number test, while "1e2" passes as 100.
            if (!parseFloat(argv[++i], rate) || rate < 1.0f || rate > 10000.0f || rate != static_cast<int>(rate)) {
                error = "--capture-rate takes a whole number of frames per second from 1 to 10000";
                return false;
            }
            options.captureRate = static_cast<int>(rate);
        } else if (arg == "--from" || arg == "--to" || arg == "--start") {
            if (!needValue()) return false;
            float time = 0.0f;
            // A later --from, --to or --start replaces an earlier one.
            if (!parseFloat(argv[++i], time)) {
                error = std::string(arg) + " takes a time in seconds";
                return false;
            }
            (arg == "--from" ? options.captureFrom : arg == "--to" ? options.captureTo : options.start) = time;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--benchmark") {
            options.benchmark = true;
        } else if (arg == "--debug-log") {
            options.debugLog = true;
        } else if (arg == "--jump-marks") {
            if (!needValue()) return false;
            // Repeated --jump-marks options add to the same list.
            if (!parseMarks(argv[++i], options.jumpMarks)) {
                error = "--jump-marks takes times in seconds separated by commas";
                return false;
            }
        } else if (arg == "--resolution") {
            if (!needValue()) return false;
            if (!parseResolution(argv[++i], options.width, options.height)) {
                error = "--resolution takes WIDTHxHEIGHT, for example 1280x720";
                return false;
            }
        } else if (arg == "--aspect") {
            if (!needValue()) return false;
            float aspect = 0.0f;
            if (!parseAspect(argv[++i], aspect)) {
                error = "--aspect takes 16:9, 16:10, 4:3, 5:4 or 10:16";
                return false;
            }
            options.aspect = aspect;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--no-music") {
            options.noMusic = true;
        } else if (arg == "--no-dialog") {
            options.noDialog = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg.find("-window") != std::string_view::npos || arg.find("-fps") != std::string_view::npos) {
            options.switchText += std::string(arg) + " ";
        } else {
            // Any other argument stops parsing at once; the options read before it stay set.
            error = "unknown option " + std::string(arg);
            return false;
        }
    }
    return true;
}
