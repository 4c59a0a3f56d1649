/*
 * Calls the command in-process between gtest's stdout and stderr capture, and returns its status
 * with both texts.
 */
#include "tests/support/command_run.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace testing_support {

CommandRun runCommand(int (*command)(const std::vector<std::string>&), const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = command(args);
    // Flushes buffered stdout so the command's printf output reaches the capture before it is
    // read.
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {status, out, err};
}

}  // namespace testing_support
