// Runs one demotool command function in the test process, capturing what it
// prints on stdout and stderr.
#pragma once
#include <string>
#include <vector>

namespace testing_support {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

CommandRun runCommand(int (*command)(const std::vector<std::string>&), const std::vector<std::string>& args);

}  // namespace testing_support
