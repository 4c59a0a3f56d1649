// The player run in the test's own process, as main runs it, so a test can
// drive its main loop through setPassHook and injected input.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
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

// The three ways a viewer ends a run: Escape, closing the window, a quit request.
struct EndRequest {
    const char* name;
    std::function<void()> end;
};
inline const EndRequest kEndRequests[] = {
    {"Escape",
     [] {
         platform::injectKey(platform::Key::Escape, true);
         platform::injectKey(platform::Key::Escape, false);
     }},
    {"close", [] { platform::injectWindowClose(); }},
    {"quit", [] { platform::injectQuit(); }},
};

}  // namespace testing_support
