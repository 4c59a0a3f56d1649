// demoplayer --benchmark: the demo's scenes (spans between the timeline's
// start and end times) played headless, each with its frames per second and
// its cost in bare full-screen quads.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/demo_dir.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Benchmark, ReportsEveryScene) {
    testing_support::TempDir dir;
    dir.write("bump.fx", "code = bumpheight\nstring textureIn = \"screen\";\n");
    testing_support::writeTestDemo(dir, "name=bump.fx start=0 end=2\nname=bump.fx start=1 end=3\n");
    const auto run = testing_support::runPlayer(dir.path(), "--benchmark --from 0 --to 4");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("render size 512 x 256, output 640 x 480"), std::string::npos) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("textured quad [0-9.]+ ms, blended quad [0-9.]+ ms, "
                                                         "copy to texture [0-9.]+ ms")))
        << run.output;
    // One frame per demo second; the last span has no effect.
    const char* scenes[] = {R"(0\.0 - +1\.0 +1 .* bump\.fx\n)", R"(1\.0 - +2\.0 +1 .* bump\.fx bump\.fx\n)",
                            R"(2\.0 - +3\.0 +1 .* bump\.fx\n)", R"(3\.0 - +4\.0 +1 .* \(none\)\n)", R"(all +4 )"};
    for (const char* scene : scenes)
        EXPECT_TRUE(std::regex_search(run.output, std::regex(scene))) << scene << "\n" << run.output;
}

}  // namespace
