// The player's command line. Besides the two viewer switches, which are found
// by substring anywhere in the command-line text ("-window", "-fps"), the
// player takes options for developers and automation; none of them contains
// either switch text.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct PlayerOptions {
    std::string directory;             // -C DIR: the demo's working directory
    bool headless = false;             // offscreen video, silent music
    std::string captureDir;            // --capture DIR|OUT.mp4: PNG frames, or a video
    int captureRate = 60;              // --capture-rate N: frames per demo second
    std::optional<float> captureFrom;  // --from T (default: demoStartTime)
    std::optional<float> captureTo;    // --to T (default: 301)
    std::optional<float> start;        // --start T: playback starts at T instead of demoStartTime
    bool check = false;                // build everything up to the first frame, then exit
    bool benchmark = false;            // --benchmark: frames per second of each scene, headless
    bool debugLog = false;             // --debug-log: diagnostics on stderr
    std::vector<float> jumpMarks;      // --jump-marks T,T,...: keypad plus/minus glide targets
    // The setup dialog's choices, applied before it shows them.
    int width = 0;  // --resolution WxH (0: the config's)
    int height = 0;
    std::optional<float> aspect;  // --aspect 16:9 (16:10, 4:3, 5:4, 10:16): the output aspect in fullscreen
    bool fullscreen = false;      // --fullscreen
    bool noMusic = false;         // --no-music
    bool noDialog = false;        // --no-dialog
    bool help = false;
    bool version = false;
    std::string switchText;  // the arguments the options above did not take, for the switches
};

// Parses argv[1..]. False with a message in error on an unknown option or a
// missing or malformed value.
bool parseCommandLine(int argc, const char* const* argv, PlayerOptions& options, std::string& error);

extern const char* const kPlayerUsage;
