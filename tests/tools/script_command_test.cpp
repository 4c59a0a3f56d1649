// `demotool script` and `demoplayer --check` on effect scripts, run as the
// real programs (script errors end the process with 255).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/demo_dir.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::runProgram;
using testing_support::shellQuote;
using testing_support::TempDir;

// Runs the real demotool binary through the shell from inside dir, so the effect file names given
// are relative to dir; the path is quoted for the shell.
testing_support::ProgramRun demotoolScript(const TempDir& dir, const std::string& arguments) {
    return runProgram("cd " + shellQuote(dir.path().string()) + " && " + DEMOTOOL_BINARY + " script " + arguments);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ScriptCommand, CompilesRunsAndPrintsVariables) {
    TempDir dir;
    // `frame` counts the command's runs; the first run (the build's) does not
    // count. Kinds named "plain" have no class, now or later: no prepare.
    dir.write("a.fx",
              "code = plain\n"
              "float a = time * 2 + timeStep;\n"
              "vec3 p[2];\np[1] = vec3(1, 2, 3);\n"
              "int n = frame;\n"
              "texture t = \"in1\";\n"
              "string s = \"hello\";\n"
              "mesh m;\n");
    // Worked values: a = 1.5 * 2 + 0.25 = 3.25 from --time and --step; n = 3 from --runs 3; t's
    // "in1" names the second --in entry, i1; textureOut is the first --out name, o1.
    const auto run = demotoolScript(dir,
                                    "a.fx --start 1 --end 4 --params 0.5,x,2 --in i0,i1 --out o1,o2 --time 1.5 "
                                    "--step 0.25 --runs 3 --print a p p.y n t s m textureOut length paramIn1");
    EXPECT_EQ(run.status, 0) << run.output;
    // p prints all six components of both vectors, and p.y the y of each.
    for (const char* line :
         {"a = 3.25\n", "p = 0 0 0 1 2 3\n", "p.y = 0 2\n", "n = 3\n", "t = \"i1\"\n", "s = \"hello\"\n",
          "m = 0 meshes\n", "textureOut = \"o1\"\n", "length = 3\n", "paramIn1 = 2\n"})
        EXPECT_TRUE(contains(run.output, line)) << line << " in:\n" << run.output;
    EXPECT_FALSE(contains(run.output, "ERROR"));
}

TEST(ScriptCommand, TimeDefaultsToTheStartAndOneRun) {
    TempDir dir;
    // An unknown kind is only a note, not an error, so the status stays 0.
    dir.write("a.fx", "code = nosuchkind\nfloat t2 = time;\nint f = frame;\n");
    const auto run = demotoolScript(dir, "a.fx --start 7 --print t2 f");
    EXPECT_EQ(run.status, 0) << run.output;
    // With only --start given, time is the start time and the script runs once.
    EXPECT_TRUE(contains(run.output, "t2 = 7\nf = 1\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "note: effect kind \"nosuchkind\" of a.fx is unknown")) << run.output;
}

TEST(ScriptCommand, ChunksEndAtByteFF) {
    TempDir dir;
    // 0xFF closes a chunk just as the semicolon does, so "float a = 1" is complete; the text after
    // the last terminator is never compiled.
    dir.write("a.fx", std::string("code = plain\nfloat a = 1\xFF float b = a + 1; float c = 3"));
    const auto run = demotoolScript(dir, "a.fx --print b c");
    EXPECT_EQ(run.status, 1) << run.output;  // c is text after the last terminator
    EXPECT_TRUE(contains(run.output, "b = 2\n")) << run.output;
    // Asking for a variable that does not exist gives status 1, after the ones that do exist are
    // printed.
    EXPECT_TRUE(contains(run.output, "a.fx has no variable c")) << run.output;
}

TEST(ScriptCommand, ErrorsAndExitStatuses) {
    // Exit statuses: 255 for script errors, which end the process, 1 for file problems, 2 for bad
    // arguments.
    struct Case {
        const char* label;
        std::string file;  // written as a.fx unless empty
        const char* arguments;
        int status;
        const char* output;
    };
    // codeOnSecondLine shows the code value must be on the very first line; a blank line before it
    // is refused.
    const Case cases[] = {
        {"parseError", "code = plain\n\nfloat a = b;\n", "a.fx", 255,
         "ERROR: Error on line 2, col12:\n\nfloat a = b;\n\nVariable named b not found.\n\nEffect file: a.fx"},
        {"runError", "code = plain\nfloat d = dot(1, 2);\n", "a.fx", 255, "Error in effect a.fx, line 1:\ndot needs"},
        {"redefinedPredefined", "code = plain\nfloat time;\n", "a.fx", 255, "Param time redefinition."},
        {"missingFile", "", "none.fx", 1, "Error: datafile none.fx not found."},
        {"codeOnSecondLine", "\ncode = plain\n", "a.fx", 1, "a.fx: no code value on its first line"},
        {"noFile", "", "--runs 2", 2, "no effect file given"},
        {"badRuns", "code = plain\n", "a.fx --runs -1", 2, "--runs needs a count of 0 or more, not -1"},
        {"badNumber", "code = plain\n", "a.fx --time soon", 2, "--time needs a number, not soon"},
        {"unknownOption", "code = plain\n", "a.fx --fast", 2, "unknown option --fast"},
        {"missingValue", "code = plain\n", "a.fx --start", 2, "--start needs a value"},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message from this iteration.
        SCOPED_TRACE(c.label);
        // A new directory for each case, so an a.fx from an earlier case cannot leak in.
        TempDir dir;
        if (!c.file.empty()) dir.write("a.fx", c.file);
        const auto run = demotoolScript(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(contains(run.output, c.output)) << run.output;
    }
}

// [SECTION] The player checks every script of its timeline

void writeDemo(const TempDir& dir, const std::string& timeline) {
    // The config turns dialog and music off.
    testing_support::writeTestDemo(dir,
                                   testing_support::TestDemo{.timeline = timeline, .config = "dialog 0\nmusic 0\n"});
    dir.write("fx/good.fx", "code = plain\nfloat a = 1;\n");
    // "Plain" differs from "plain" only in case, and the player reports it as an unknown kind.
    dir.write("fx/odd.fx", "code = Plain\nfloat a = 1;\n");
    // The third line uses a name that is never defined.
    dir.write("fx/broken.fx", "code = plain\nfloat a = 1;\nfloat c = nothing;\n");
}

TEST(PlayerCheck, ABrokenScriptAnywhereEndsTheCheckWith255) {
    TempDir dir;
    // The broken script sits at 50 to 60, well after the others, so the check must reach every
    // timeline line, not only the first ones.
    writeDemo(dir, "name=fx/good.fx start=0 end=1\nname=fx/odd.fx start=0 end=1\nname=fx/broken.fx start=50 end=60\n");
    // -C points the player at the demo directory.
    const auto run = runProgram(std::string(DEMOPLAYER_BINARY) + " -C " + shellQuote(dir.path().string()) + " --check");
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_TRUE(contains(run.output, "Variable named nothing not found.\n\nEffect file: fx/broken.fx")) << run.output;
    // A kind that names no class loses its line, but its script is checked.
    EXPECT_TRUE(contains(run.output, "Effect file fx/odd.fx names the unknown effect kind \"Plain\".")) << run.output;
}

TEST(PlayerCheck, SoundScriptsPass) {
    TempDir dir;
    // The same script used on two timeline lines passes the check.
    writeDemo(dir, "name=fx/good.fx start=0 end=1\nname=fx/good.fx start=1 end=2\n");
    const auto run = runProgram(std::string(DEMOPLAYER_BINARY) + " -C " + shellQuote(dir.path().string()) + " --check");
    EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
