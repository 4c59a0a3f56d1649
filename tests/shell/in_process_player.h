// The player run in the test's own process, as main runs it, so a test can
// drive its main loop through setPassHook and injected input.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "shell/demo_player.h"

namespace testing_support {

// runDemoPlayer with "demoplayer -C DIR", then arguments; its exit status.
inline int playInProcess(const std::filesystem::path& dir, const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {"demoplayer", "-C", dir.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return runDemoPlayer(static_cast<int>(argv.size()), argv.data());
}

}  // namespace testing_support
