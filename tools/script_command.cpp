/*
 * Implements the script subcommand. parseArguments turns the words into a TimelineEntry plus run
 * options. runScriptCommand then opens a hidden GL context, builds the effect through
 * buildTimelineEffect, runs its frame script the requested number of times and prints each
 * requested variable through describeVariable. A bad command line ends with status 2 before any GL
 * work is done. Only printed variables go to stdout; every diagnostic goes to stderr.
 */
#include "tools/script_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>

#include "effects/effect_classes.h"
#include "gfx/gpu_program.h"
#include "gfx/render_target.h"
#include "gfx/texture.h"
#include "platform/format_text.h"
#include "platform/message.h"
#include "platform/window.h"
#include "script/effect.h"
#include "script/timeline.h"

namespace {

constexpr const char* kUsage =
    "usage: demotool script EFFECTFILE [--start S] [--end E] [--params a,b,...] [--in t0,t1,...] [--out t]\n"
    "                       [--time T] [--step D] [--runs N] [--print NAME...]\n";

// A time left empty means the entry's start time is used; step defaults to 0 and runs to 1.
struct ScriptArguments {
    TimelineEntry entry;
    std::optional<float> time;
    float step = 0.0f;
    int runs = 1;
    std::vector<std::string> printNames;
};

// Prints the reason and then the usage text, and returns false so a bool parser can write return
// usageError(...).
bool usageError(const std::string& reason) {
    std::fprintf(stderr, "demotool script: %s\n%s", reason.c_str(), kUsage);
    return false;
}

// Any word not starting with "--" is the effect file, and a second such word is rejected. A value
// option takes the next word even if it starts with "--", so "--out --x" sets out to "--x".
bool parseArguments(const std::vector<std::string>& args, ScriptArguments& parsed) {
    bool haveFile = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word.rfind("--", 0) != 0) {
            if (haveFile) return usageError("more than one effect file: " + word);
            parsed.entry.effectFile = word;
            haveFile = true;
            continue;
        }
        if (word == "--print") {
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) parsed.printNames.push_back(args[++i]);
            continue;
        }
        static constexpr const char* kValueOptions[] = {"--start", "--end",    "--time", "--step",
                                                        "--runs",  "--params", "--in",   "--out"};
        if (std::find(std::begin(kValueOptions), std::end(kValueOptions), word) == std::end(kValueOptions))
            return usageError("unknown option " + word);
        if (i + 1 >= args.size()) return usageError(word + " needs a value");
        const std::string& value = args[++i];
        float number = 0.0f;
        // Parsed for every option but checked only for the four numeric ones; --params, --in and
        // --out use the raw string.
        const bool isNumber = readDecimal(value, number);
        if (word == "--start" || word == "--end" || word == "--time" || word == "--step") {
            if (!isNumber) return usageError(word + " needs a number, not " + value);
            if (word == "--start") parsed.entry.start = number;
            if (word == "--end") parsed.entry.end = number;
            if (word == "--time") parsed.time = number;
            if (word == "--step") parsed.step = number;
        } else if (word == "--runs") {
            int runs = -1;
            // The whole value must be consumed, so "3x" fails the end check; "-1" parses but fails
            // runs < 0, while 0 is accepted and the frame loop then runs nothing.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), runs);
            if (error != std::errc() || end != value.data() + value.size() || runs < 0)
                return usageError("--runs needs a count of 0 or more, not " + value);
            parsed.runs = runs;
        } else if (word == "--params") {
            parsed.entry.params = readParams(value);
        } else if (word == "--in") {
            parsed.entry.inNames = splitNames(value);
        } else {  // --out
            parsed.entry.outNames = splitNames(value);
        }
    }
    // Checked after the loop, so the file may appear anywhere among the options.
    if (!haveFile) return usageError("no effect file given");
    return true;
}

void appendQuoted(std::string& line, const std::string& text) {
    line += " \"";
    line += text;
    line += '"';
}

void appendCount(std::string& line, size_t count, const char* singular, const char* plural) {
    line += ' ' + std::to_string(count) + ' ' + (count == 1 ? singular : plural);
}

// Element i starts at i * stride in the variable's storage. For Int, only the first value of each
// stride is printed.
std::string describeVariable(const Variable& variable) {
    std::string line = variable.name + " =";
    switch (variable.type) {
    case ValueType::Int:
        for (int32_t i = 0; i < variable.count; ++i) line += ' ' + std::to_string(variable.ints[i * variable.stride]);
        break;
    case ValueType::Float:
    case ValueType::Vec2:
    case ValueType::Vec3:
    case ValueType::Vec4: {
        // An alias (v.x) is a float with its parent's stride.
        const int32_t components = valueTypeStride(variable.type);
        for (int32_t i = 0; i < variable.count; ++i) {
            for (int32_t k = 0; k < components; ++k) {
                line += platform::formatText(" %g", static_cast<double>(variable.floats[i * variable.stride + k]));
            }
        }
        break;
    }
    case ValueType::Curve: appendCount(line, variable.curves.size(), "curve", "curves"); break;
    case ValueType::String:
        // A String with no text prints just "name =".
        if (variable.text) appendQuoted(line, *variable.text);
        break;
    case ValueType::Texture:
        for (const std::string& name : variable.textureNames) appendQuoted(line, name);
        break;
    case ValueType::Mesh: appendCount(line, variable.meshes.size(), "mesh", "meshes"); break;
    case ValueType::Material: appendCount(line, variable.materials.size(), "material", "materials"); break;
    case ValueType::None: break;
    }
    return line;
}

}  // namespace

// Video must start before the window, and the programs need the window's context; shared textures
// and render targets are created only once both have succeeded.
bool openHiddenGlContext(const char* title, int width, int height) {
    if (!platform::initVideo(true)) return false;
    platform::WindowRequest request;
    request.title = title;
    request.width = width;
    request.height = height;
    request.hidden = true;
    if (platform::openWindow(request) != platform::WindowStatus::Ok || !initGlPrograms()) return false;
    createSharedTextures();
    createRenderTargets();
    return true;
}

int runScriptCommand(const std::vector<std::string>& args) {
    ScriptArguments parsed;
    if (!parseArguments(args, parsed)) return 2;
    const TimelineEntry& entry = parsed.entry;
    // Set before any step can report, and the effect classes are registered before the build looks
    // kinds up.
    platform::setMessagesHeadless(true);
    registerEffectClasses();
    if (!openHiddenGlContext("demotool script", 64, 64)) {
        std::fprintf(stderr, "demotool script: no OpenGL context: %s\n", platform::videoError().c_str());
        return 1;
    }

    std::unique_ptr<Effect> effect;
    // With PlainEffect a kind that has no class still builds; UnavailableKind is nonetheless
    // handled as fatal, like a script error.
    switch (buildTimelineEffect(entry, UnavailableKindPolicy::PlainEffect, effect)) {
    case EffectBuild::Built: break;
    case EffectBuild::NoEffectFile: return 1;  // the data pack named the file
    case EffectBuild::NoKind:
        std::fprintf(stderr, "demotool script: %s: no code value on its first line\n", entry.effectFile.c_str());
        return 1;
    case EffectBuild::UnavailableKind:  // only the timeline skips these
    case EffectBuild::ScriptFailed: return platform::kFatalExitStatus;
    }

    // --time overrides the start, so --start alone moves both; every run uses the same time and
    // step.
    const float time = parsed.time.value_or(entry.start);
    for (int run = 0; run < parsed.runs; ++run)
        if (!effect->runFrameScript(time, parsed.step)) return platform::kFatalExitStatus;

    // A missing name sets status 1, but the remaining names are still printed.
    int status = 0;
    for (const std::string& name : parsed.printNames) {
        const Variable* variable = findVariable(effect->variables, name);
        if (!variable) {
            std::fprintf(stderr, "demotool script: %s has no variable %s\n", entry.effectFile.c_str(), name.c_str());
            status = 1;
            continue;
        }
        std::printf("%s\n", describeVariable(*variable).c_str());
    }
    return status;
}
