/*
 * Reads the demo's description into DemoConfig and settles the sizes derived from it. The index
 * file names the config and timeline files; the config file sets the output size, on/off switches
 * and the start time; the command line can then force windowed mode or the fps read-out. Keys are
 * matched as substrings, so one counts wherever it appears on a line. settleOutputGeometry turns
 * the settled size into power-of-two render sizes and an output aspect, and fallBackToWindowed
 * shrinks the size to the desktop when fullscreen is given up.
 */
#include "shell/demo_description.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "platform/message.h"

namespace {

// Lines longer than this are cut, as the reader's line buffer always was.
constexpr size_t kMaxLineLength = 2047;

// Splits at the given terminators; text after the last terminator is not a line.
template <typename IsTerminator>
std::vector<std::string_view> completeLines(std::string_view text, IsTerminator isTerminator) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isTerminator(text[i])) continue;
        // The cut keeps the first 2047 characters, while start still moves past the terminator, so
        // the next line begins in the right place.
        lines.push_back(text.substr(start, std::min(i - start, kMaxLineLength)));
        start = i + 1;
    }
    return lines;
}

bool contains(std::string_view line, std::string_view key) {
    return line.find(key) != std::string_view::npos;
}

// `key` somewhere on the line with an "=" after it: the value starts after the
// "=" and the blanks and line feeds following it, ends at a blank, "]", a line
// feed or the line's end; double quotes inside are dropped.
bool indexKeyValue(std::string_view line, std::string_view key, std::string& value) {
    // Only the key's first occurrence counts, and text between it and the "=" is skipped: "config
    // name = demo.cfg" gives demo.cfg.
    const size_t keyAt = line.find(key);
    if (keyAt == std::string_view::npos) return false;
    const size_t equals = line.find('=', keyAt + key.size());
    if (equals == std::string_view::npos) return false;
    size_t i = equals + 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\n')) ++i;
    value.clear();
    // Quotes vanish wherever they stand, but a blank still ends the value: "\"my demo.cfg\"" gives
    // my.
    for (; i < line.size() && line[i] != ' ' && line[i] != ']' && line[i] != '\n'; ++i)
        if (line[i] != '"') value += line[i];
    // True even for an empty value; the callers check emptiness themselves.
    return true;
}

struct Resolution {
    const char* key;
    int width;
    int height;
};

constexpr Resolution kResolutions[] = {
    {"resolution 1024 768", 1024, 768},   {"resolution 800 600", 800, 600},     {"resolution 1280 1024", 1280, 1024},
    {"resolution 640 480", 640, 480},     {"resolution 512 384", 512, 384},     {"resolution 800 450", 800, 450},
    {"resolution 1024 576", 1024, 576},   {"resolution 1280 720", 1280, 720},   {"resolution 640 360", 640, 360},
    {"resolution 1680 1050", 1680, 1050}, {"resolution 1920 1080", 1920, 1080}, {"resolution 1440 900", 1440, 900},
    {"resolution 800 500", 800, 500},     {"resolution 640 400", 640, 400},
};

// Ties a switch name to the flag it sets through a pointer to member, so one loop in
// applyConfigLine handles every switch.
struct Switch {
    const char* name;  // "fps" matches "fps 0" and "fps 1"
    bool DemoConfig::*flag;
};

constexpr Switch kSwitches[] = {
    {"fullscreen", &DemoConfig::fullscreen},
    {"fps", &DemoConfig::showFps},
    {"makefilelist", &DemoConfig::makeFileList},
    {"music", &DemoConfig::music},
    {"dialog", &DemoConfig::dialog},
    {"comments", &DemoConfig::comments},
    {"rewind", &DemoConfig::rewind},
};

// "demoStartTime 93.5": the second blank-separated token, when it reads as a
// number. False when it reads as one that is not finite (nan, inf, 1e99).
bool applyStartTime(std::string_view line, DemoConfig& config, std::string& problem) {
    std::vector<std::string> tokens;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t i = 0;
    // Only the first two tokens are gathered, so "demoStartTime 93.5 extra" ignores extra.
    while (tokens.size() < 2 && i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) tokens.emplace_back(line.substr(start, i - start));
    }
    // A missing value is no error; the start time keeps what it had.
    if (tokens.size() < 2) return true;
    char* end = nullptr;
    const float value = std::strtof(tokens[1].c_str(), &end);
    // A value with no numeric start, such as "soon", is ignored too; "12s" gives 12.
    if (end == tokens[1].c_str()) return true;
    if (!std::isfinite(value)) {
        problem = "demoStartTime " + tokens[1] + " is not a finite number of seconds";
        return false;
    }
    config.demoStartTime = value;
    return true;
}

bool applyConfigLine(std::string_view line, DemoConfig& config, std::string& problem) {
    // The break makes the first table entry found on the line the only one applied.
    for (const Resolution& resolution : kResolutions) {
        if (!contains(line, resolution.key)) continue;
        config.width = resolution.width;
        config.height = resolution.height;
        break;
    }
    for (const Switch& entry : kSwitches) {
        const std::string name = entry.name;
        // Both checks run, so a line with "music 0" and "music 1" ends true, and "fps 10" contains
        // "fps 1".
        if (contains(line, name + " 0")) config.*entry.flag = false;
        if (contains(line, name + " 1")) config.*entry.flag = true;
    }
    // Resolution and switches on this line have already been applied even when the start time then
    // fails.
    return !contains(line, "demoStartTime") || applyStartTime(line, config, problem);
}

}  // namespace

void parseIndexFile(std::string_view text, DemoConfig& config) {
    // With both \r and \n ending lines, "a\r\nb\n" gives "a", "" and "b"; the empty line sets
    // nothing.
    const auto lines = completeLines(text, [](char c) { return c == '\n' || c == '\r'; });
    for (std::string_view line : lines) {
        // "//" starts a remark; the rest of the line is cut before keys are searched.
        if (const size_t comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
        std::string value;
        // A later line overrides an earlier one, while an empty value keeps the name already
        // found.
        if (indexKeyValue(line, "config", value) && !value.empty()) config.configFileName = value;
        if (indexKeyValue(line, "timeline", value) && !value.empty()) config.timelineFileName = value;
    }
}

bool parseConfigFile(std::string_view text, DemoConfig& config, std::string& problem) {
    // Lines before any section header count as config.
    bool inConfigSection = true;
    int lineNumber = 0;
    for (std::string_view line : completeLines(text, [](char c) { return c == '\n'; })) {
        ++lineNumber;
        // A line with "#" anywhere is skipped whole, section headers on it included, yet still
        // counted for the line number.
        if (contains(line, "#")) continue;
        // The section changes only after the line is applied, so "[effect] fullscreen 1" still
        // sets fullscreen.
        if (inConfigSection && !applyConfigLine(line, config, problem)) {
            problem = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
        // "[effect]" is tested first, so a line holding both headers leaves the config section.
        if (contains(line, "[effect]"))
            inConfigSection = false;
        else if (contains(line, "[config]"))
            inConfigSection = true;
    }
    return true;
}

bool findDemoIndex() {
    if (dataFileExists(kIndexFileName)) return true;
    std::error_code failure;
    // The error_code overload does not throw; on failure the message names "." instead of the
    // directory.
    const std::filesystem::path here = std::filesystem::current_path(failure);
    platform::showMessage(kNoDemoCaption,
                          std::string("Error: no demo here: ") + (failure ? std::string(".") : here.string()) +
                              " holds no " + kIndexFileName + " (neither the file nor an entry of datapack.dat).\n" +
                              "Start demoplayer in a demo's directory, or name one with -C DIR.",
                          platform::MessageIcon::Error);
    return false;
}

bool readDemoDescription(DemoConfig& config) {
    std::vector<unsigned char> bytes;
    // Only an absent index skips parsing; every other load result parses whatever bytes came back.
    if (loadFile(kIndexFileName, bytes) != LoadResult::NotFound)
        parseIndexFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), config);
    // No config named: keep the defaults rather than let the empty name match
    // the first entry of an archive.
    if (config.configFileName.empty() || loadFile(config.configFileName, bytes) == LoadResult::NotFound) return true;
    std::string problem;
    // bytes now holds the config file, reused from the index load.
    if (parseConfigFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), config, problem))
        return true;
    platform::showMessage(kConfigErrorCaption, "Error: config file " + config.configFileName + ", " + problem + ".",
                          platform::MessageIcon::Error);
    return false;
}

void applyCommandLineSwitches(std::string_view commandLine, DemoConfig& config) {
    // Substring tests: "-windowed" also matches; nothing here turns fullscreen on or the read-out
    // off.
    if (contains(commandLine, "-window")) config.fullscreen = false;
    if (contains(commandLine, "-fps")) config.showFps = true;
}

int largestPowerOfTwoAtMost(int size) {
    // Doubles while power is at most half of size: 768 gives 512, 1024 gives 1024.
    if (size < 1) return 1;
    int power = 1;
    while (power <= size / 2) power *= 2;
    return power;
}

RenderGeometry settleOutputGeometry(DemoConfig& config) {
    // Windowed, 1280 by 720 gives 1.777; fullscreen then replaces it with the desktop aspect.
    config.outputAspect = static_cast<float>(config.width) / static_cast<float>(config.height);
    RenderGeometry geometry;
    geometry.contentAspect = kContentAspect;
    if (config.fullscreen) config.outputAspect = config.desktopAspect;
    // Each side independently: 1280 by 720 renders at 1024 by 512.
    geometry.renderWidth = largestPowerOfTwoAtMost(config.width);
    geometry.renderHeight = largestPowerOfTwoAtMost(config.height);
    geometry.outputWidth = config.width;
    geometry.outputHeight = config.height;
    return geometry;
}

void fallBackToWindowed(DemoConfig& config) {
    config.fullscreen = false;
    // A desktop side of 0 leaves that side; otherwise each is clipped apart, so 1920 by 1080 on a
    // 1280 by 1024 desktop becomes 1280 by 1024.
    if (config.desktopWidth > 0) config.width = std::min(config.width, config.desktopWidth);
    if (config.desktopHeight > 0) config.height = std::min(config.height, config.desktopHeight);
    // Recomputed from the clipped size, so the aspect can change: that 1280 by 1024 gives 1.25.
    config.outputAspect = static_cast<float>(config.width) / static_cast<float>(config.height);
}
