// demotool: the demo maker's companion. One command per job; each returns the
// process exit status and reports problems on stderr naming the file at fault.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/contact_sheet.h"
#include "tools/frame_compare.h"
#include "tools/generate.h"
#include "tools/inspect_geometry.h"
#include "tools/inspect_image.h"
#include "tools/lint.h"
#include "tools/pack.h"
#include "tools/script_command.h"

namespace {

// One subcommand: a name matched exactly against the first argument, the arguments and summary
// shown in the usage text, and the function that gets the remaining words and returns the exit
// status.
struct Command {
    const char* name;
    const char* arguments;
    const char* summary;
    int (*run)(const std::vector<std::string>& args);
};

// Usage lists the commands in this order, and the first exact name match is the one that runs.
constexpr Command kCommands[] = {
    {"generate", "OUTDIR", "write the bundled demo's binary assets into OUTDIR", tools::runGenerateCommand},
    {"pack", "LIST ARCHIVE", "build a data pack from a \"datapack.txt\" file list", runPackCommand},
    {"unpack", "ARCHIVE DIR", "write every entry of a data pack into DIR", runUnpackCommand},
    {"list", "ARCHIVE", "show the entries of a data pack", runListCommand},
    {"mesh", "FILE.lwo", "counts, bounds and first vertices of a mesh as loaded", runMeshCommand},
    {"curve", "FILE T...", "sample a curve by time and by parameter", runCurveCommand},
    {"image", "FILE [--saturation S] [--bump] [--dump OUT.png]", "size and checksum of a decoded image",
     runImageCommand},
    {"material", "FILE", "every field of a material as parsed", runMaterialCommand},
    {"script",
     "EFFECTFILE [--start S --end E --params a,b --in t0,t1 --out t --time T --step D --runs N --print NAME...]",
     "compile and run an effect's script as the timeline does, then print variables", runScriptCommand},
    {"lint", "DIR", "load a demo directory as the player does and list every problem found", runLintCommand},
    {"sheet", "FRAMES_DIR OUT.png [--columns N] [--width W]", "lay captured frames out on one contact sheet",
     tools::runSheetCommand},
    {"compare", "A B [--tolerance N]", "largest channel difference of two PNG files or two frame directories",
     tools::runCompareCommand},
};

void printUsage(FILE* out) {
    std::fputs("usage: demotool COMMAND ARGS...\n\ncommands:\n", out);
    for (const Command& command : kCommands)
        std::fprintf(out, "  %s %s\n      %s\n", command.name, command.arguments, command.summary);
}

}  // namespace

int main(int argc, char** argv) {
    // With no command, usage goes to stderr and the status is 2; --help or -h print it to stdout
    // with status 0.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        printUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const Command& command : kCommands) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        // The command receives only the words after its own name.
        return command.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    // An unknown name shows usage and exits with 2, the same status as a missing command.
    std::fprintf(stderr, "demotool: unknown command %s\n", argv[1]);
    printUsage(stderr);
    return 2;
}
