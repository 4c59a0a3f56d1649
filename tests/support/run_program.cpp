/*
 * Runs shell command lines through popen and quotes arguments for them.
 */
#include "tests/support/run_program.h"

#include <sys/wait.h>

#include <cstdio>

namespace testing_support {

ProgramRun runProgram(const std::string& commandLine) {
    ProgramRun run;
    // Appending 2>&1 merges stderr into the pipe that is read.
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    const int status = pclose(pipe);
    // A program killed by a signal keeps status -1.
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace testing_support
