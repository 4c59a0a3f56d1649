// Runs a program through the shell and collects its exit status and its
// combined stdout and stderr.
#pragma once
#include <filesystem>
#include <string>

namespace testing_support {

struct ProgramRun {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string output;
};

ProgramRun runProgram(const std::string& commandLine);

// Quotes one argument for the shell.
std::string shellQuote(const std::string& text);

#ifdef DEMOPLAYER_BINARY
// Runs the player on the demo directory dir with the given (shell-quoted) arguments.
inline ProgramRun runPlayer(const std::filesystem::path& dir, const std::string& arguments) {
    return runProgram(std::string(DEMOPLAYER_BINARY) + " -C " + shellQuote(dir.string()) + " " + arguments);
}

// Captures the single frame at demo time `time` into dir/frames/frame_000000.png.
inline ProgramRun capturePlayerFrame(const std::filesystem::path& dir, float time) {
    return runPlayer(dir, "--capture " + shellQuote((dir / "frames").string()) + " --capture-rate 1 --from " +
                              std::to_string(time) + " --to " + std::to_string(time + 0.5f));
}
#endif

}  // namespace testing_support
