// Runs a program through the shell and collects its exit status and its
// combined stdout and stderr.
#pragma once
#include <string>

namespace testing_support {

struct ProgramRun {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string output;
};

ProgramRun runProgram(const std::string& commandLine);

// Quotes one argument for the shell.
std::string shellQuote(const std::string& text);

}  // namespace testing_support
