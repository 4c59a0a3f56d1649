// Index of this file:
// [SECTION] Findings
// [SECTION] Messages into findings
// [SECTION] Script errors placed in the effect file
// [SECTION] Loading the demo
// [SECTION] Images and the data pack
// [SECTION] The command
#include "tools/lint.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>

#include "datapack/archive_internal.h"
#include "datapack/datapack.h"
#include "effects/effect_classes.h"
#include "gfx/curve.h"
#include "gfx/image.h"
#include "gfx/lwo_loader.h"
#include "gfx/render_geometry.h"
#include "gfx/texture.h"
#include "platform/format_text.h"
#include "platform/message.h"
#include "platform/music.h"
#include "platform/window.h"
#include "script/effect.h"
#include "script/evaluator.h"
#include "script/parser.h"
#include "script/timeline.h"
#include "shell/demo_config.h"
#include "shell/demo_description.h"
#include "shell/presentation.h"
#include "shell/setup_dialog.h"
#include "tools/script_command.h"

namespace {

constexpr const char* kUsage = "usage: demotool lint DIR\n";
// The player stops 301 s into the demo.
constexpr float kDemoEndSeconds = 301.0f;
// The time step of the one render each effect gets: a frame at 60 Hz.
constexpr float kRenderStep = 1.0f / 60.0f;

// [SECTION] Findings

struct Finding {
    std::string file;  // empty: the text stands alone
    int line = 0;      // 0: no line
    int column = 0;    // 0: no column
    std::string text;
};

// Where the parser says a script error is: the script line its chunk ends
// on, the chunk after comment removal and the cursor in it.
struct ChunkPosition {
    int chunkEndLine = 0;
    std::string chunk;
    size_t cursor = 0;
};

struct LintRun {
    std::vector<Finding> findings;
    // Script errors still to be placed in their effect file, by finding index.
    std::vector<std::pair<size_t, ChunkPosition>> unplaced;
    std::set<std::string> missingFiles;
    std::string context;  // the file being loaded, built or rendered now
    int effects = 0;      // timeline lines naming an effect file
};

std::string formatLine(const Finding& finding) {
    std::string line = finding.file;
    if (!line.empty()) {
        if (finding.line > 0) line += ':' + std::to_string(finding.line);
        if (finding.line > 0 && finding.column > 0) line += ':' + std::to_string(finding.column);
        line += ": ";
    }
    return line + finding.text;
}

std::string formatNumber(float value) {
    return platform::formatText("%g", static_cast<double>(value));
}

// [SECTION] Messages into findings

// Splits text along the literal pieces of a printf format whose fields are
// "%s" and "%d"; false when text does not have the format's shape. A field
// ends at the first occurrence of the literal after it (the last one at the
// end of the text).
bool matchFormat(std::string_view text, std::string_view format, std::vector<std::string>& fields) {
    std::vector<std::string_view> literals;
    size_t from = 0;
    for (size_t at = format.find('%'); at != std::string_view::npos; at = format.find('%', from)) {
        literals.push_back(format.substr(from, at - from));
        from = at + 2;
    }
    literals.push_back(format.substr(from));
    fields.clear();
    if (!text.starts_with(literals[0])) return false;
    size_t position = literals[0].size();
    for (size_t i = 1; i < literals.size(); ++i) {
        const std::string_view literal = literals[i];
        size_t end = std::string_view::npos;
        if (i + 1 == literals.size()) {
            if (text.size() >= position + literal.size() && text.ends_with(literal)) end = text.size() - literal.size();
        } else {
            end = text.find(literal, position);
        }
        if (end == std::string_view::npos) return false;
        fields.emplace_back(text.substr(position, end - position));
        position = end + literal.size();
    }
    return true;
}

int readInt(std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The message on one line: runs of white space become one blank, a leading
// "Error: " goes (every finding is a problem).
std::string oneLine(std::string_view text) {
    std::string line;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!blank)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.starts_with("Error: ")) line.erase(0, 7);
    return line;
}

// The parser stops after the word a reason names ("Variable named x not
// found."): an editor should land on the word itself.
void landOnNamedWord(ChunkPosition& position, const std::string& reason) {
    const std::string_view chunk(position.chunk);
    const std::string_view before = chunk.substr(0, std::min(position.cursor, chunk.size()));
    std::istringstream words(reason);
    for (std::string word; words >> word;) {
        if (word.ends_with('.')) word.pop_back();
        if (!word.empty() && before.ends_with(word)) {
            position.cursor = before.size() - word.size();
            return;
        }
    }
}

// "Error on line L, col C:\n<chunk>\n\n<reason>[<effect file suffix><name>]".
bool readParseError(std::string_view text, Finding& finding, ChunkPosition& position) {
    constexpr std::string_view kHead = "Error on line ";
    if (!text.starts_with(kHead)) return false;
    text.remove_prefix(kHead.size());
    int line = 0;
    int column = 0;
    auto [afterLine, lineError] = std::from_chars(text.data(), text.data() + text.size(), line);
    std::string_view rest(afterLine, static_cast<size_t>(text.data() + text.size() - afterLine));
    // One message writes "col%d" without the blank.
    if (lineError != std::errc() || !rest.starts_with(", col")) return false;
    rest.remove_prefix(5);
    if (rest.starts_with(' ')) rest.remove_prefix(1);
    auto [afterColumn, columnError] = std::from_chars(rest.data(), rest.data() + rest.size(), column);
    rest = std::string_view(afterColumn, static_cast<size_t>(rest.data() + rest.size() - afterColumn));
    if (columnError != std::errc() || !rest.starts_with(":\n")) return false;
    rest.remove_prefix(2);

    if (const size_t suffix = rest.rfind(kEffectFileSuffix); suffix != std::string_view::npos) {
        finding.file = rest.substr(suffix + std::string_view(kEffectFileSuffix).size());
        rest = rest.substr(0, suffix);
    }
    const size_t reasonAt = rest.rfind("\n\n");
    if (reasonAt == std::string_view::npos) return false;
    position.chunk = rest.substr(0, reasonAt);
    finding.text = oneLine(rest.substr(reasonAt + 2));
    position.chunkEndLine = line;
    position.cursor = static_cast<size_t>(std::max(column, 0));
    landOnNamedWord(position, finding.text);

    // An unclosed block is placed at its keyword, the chunk's first word,
    // on the line the message names.
    const std::string_view unclosed(kUnclosedBlockMessage);
    if (finding.text.ends_with(oneLine(unclosed.substr(unclosed.rfind("%s") + 2)))) {
        const size_t keyword = std::min(position.chunk.find_first_not_of(" \t\r\n\v\f"), position.chunk.size());
        position.cursor = keyword;
        const auto linesAfter =
            std::count(position.chunk.begin() + static_cast<std::ptrdiff_t>(keyword), position.chunk.end(), '\n');
        position.chunkEndLine = line + static_cast<int>(linesAfter);
    }
    return true;
}

// The finding a message stands for; file stays empty when the message names
// none and nothing is being loaded.
Finding findingFor(LintRun& run, std::string_view text) {
    std::vector<std::string> f;
    if (matchFormat(text, kNotFoundMessage, f)) {
        const bool readByOther = !run.context.empty() && run.context != f[0];
        return {f[0], 0, 0, readByOther ? "file not found (read for " + run.context + ")" : "file not found"};
    }
    if (matchFormat(text, kMissingVariableMessage, f)) return {f[2], 0, 0, "missing variable " + f[0] + " " + f[1]};
    if (matchFormat(text, kElementOutOfRangeMessage, f))
        return {f[4], 0, 0, "element " + f[0] + " out of range: " + f[1] + " " + f[2] + " has " + f[3]};
    if (matchFormat(text, kUnknownEffectKindMessage, f))
        return {f[0], 1, 0, "unknown effect kind \"" + f[1] + "\"; the timeline line is skipped"};
    if (matchFormat(text, kUnbuiltEffectKindMessage, f))
        return {f[0], 1, 0, "effect kind \"" + f[1] + "\" is not in this build; the timeline line is skipped"};
    // Run-time script errors count script lines; the kind line comes first in the file.
    if (matchFormat(text, kUnknownVariableMessage, f))
        return {run.context, readInt(f[0]) + 1, 0, "unknown variable " + f[1]};
    if (matchFormat(text, kBuiltinArgumentMessage, f) || matchFormat(text, kEndlessLoopMessage, f))
        return {f[0], readInt(f[1]) + 1, 0, oneLine(text.substr(text.find(":\n") + 2))};
    if (matchFormat(text, kCurveNoKeysMessage, f)) return {f[0], 0, 0, "curve holds no keys"};
    if (matchFormat(text, kCurveBadNumberMessage, f)) return {f[0], readInt(f[1]), 0, "number out of range"};
    if (matchFormat(text, kMeshNotLwo2Message, f)) return {f[0], 0, 0, "not an LWO2 object"};
    return {run.context, 0, 0, oneLine(text)};
}

void record(LintRun& run, Finding finding) {
    for (const Finding& earlier : run.findings)
        if (earlier.file == finding.file && earlier.line == finding.line && earlier.column == finding.column &&
            earlier.text == finding.text)
            return;
    run.findings.push_back(std::move(finding));
}

// The message hook: every message the player would show becomes a finding.
void recordMessage(LintRun& run, std::string_view text) {
    Finding finding;
    ChunkPosition position;
    if (readParseError(text, finding, position)) {
        if (finding.file.empty()) finding.file = run.context;
        run.unplaced.emplace_back(run.findings.size(), std::move(position));
        run.findings.push_back(std::move(finding));
        return;
    }
    std::vector<std::string> fields;
    if (matchFormat(text, kNotFoundMessage, fields)) {
        // Each missing file once, however many read it.
        if (!run.missingFiles.insert(fields[0]).second) return;
    }
    record(run, findingFor(run, text));
}

// [SECTION] Script errors placed in the effect file

bool endsChunk(char c) {
    return c == ';' || c == '{' || c == '}' || static_cast<unsigned char>(c) == 0xFF;
}

// Line `number` (1-based) of text, without its line feed; empty past the end.
std::string_view lineOf(std::string_view text, int number) {
    size_t start = 0;
    for (int line = 1; line < number; ++line) {
        start = text.find('\n', start);
        if (start == std::string_view::npos) return {};
        ++start;
    }
    return text.substr(start, text.find('\n', start) - start);
}

// Turns the parser's chunk position into a line and 1-based column of the
// effect file, whose first line is the kind line (script line 1 is file
// line 2). A chunk that starts inside a line (after the previous chunk's
// ";", "{" or "}") is found on that line to count the columns before it.
void placeInEffectFile(std::string_view fileText, const ChunkPosition& at, Finding& finding) {
    const std::string_view chunk = at.chunk;
    const size_t cursor = std::min(at.cursor, chunk.size());
    const auto linesAfter = std::count(chunk.begin() + static_cast<std::ptrdiff_t>(cursor), chunk.end(), '\n');
    finding.line = at.chunkEndLine - static_cast<int>(linesAfter) + 1;
    const size_t lineBreak = cursor == 0 ? std::string_view::npos : chunk.rfind('\n', cursor - 1);
    if (lineBreak != std::string_view::npos) {
        finding.column = static_cast<int>(cursor - lineBreak);
        return;
    }
    const std::string_view firstPiece = chunk.substr(0, chunk.find('\n'));
    const std::string_view line = lineOf(fileText, finding.line);
    size_t chunkStart = 0;
    for (size_t p = 0; p <= line.size(); ++p) {
        if ((p == 0 || endsChunk(line[p - 1])) && line.substr(p).starts_with(firstPiece)) {
            chunkStart = p;
            break;
        }
    }
    finding.column = static_cast<int>(chunkStart + cursor + 1);
}

void placeScriptErrors(LintRun& run) {
    for (const auto& [index, position] : run.unplaced) {
        Finding& finding = run.findings[index];
        std::vector<unsigned char> bytes;
        if (loadFile(finding.file, bytes) == LoadResult::NotFound) continue;
        placeInEffectFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), position,
                          finding);
    }
    run.unplaced.clear();
    // The same error met twice (two lines naming one effect file) is one problem.
    std::vector<Finding> unique;
    for (Finding& finding : run.findings) {
        const bool seen = std::any_of(unique.begin(), unique.end(), [&](const Finding& earlier) {
            return formatLine(earlier) == formatLine(finding);
        });
        if (!seen) unique.push_back(std::move(finding));
    }
    run.findings = std::move(unique);
}

// [SECTION] Loading the demo

// The line number, in the file, of each line readTimelineLines gives (a
// CR LF pair ends one line of the file but gives two).
std::vector<int> timelineLineNumbers(std::string_view text) {
    std::vector<int> numbers;
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') continue;
        numbers.push_back(line);
        if (c == '\n' || i + 1 >= text.size() || text[i + 1] != '\n') ++line;
    }
    return numbers;
}

void checkSpan(LintRun& run, const std::string& timelineFile, int line, const TimelineEntry& entry) {
    if (!(entry.end > entry.start))
        record(run, {timelineFile, line, 0,
                     "ends at " + formatNumber(entry.end) + " s, not after its start at " + formatNumber(entry.start) +
                         " s: " + entry.effectFile + " never plays"});
    if (entry.start < 0.0f || entry.end > kDemoEndSeconds || entry.start > kDemoEndSeconds || entry.end < 0.0f)
        record(run, {timelineFile, line, 0,
                     "runs from " + formatNumber(entry.start) + " to " + formatNumber(entry.end) +
                         " s, outside the demo's 0 - 301 s"});
}

struct BuiltEffect {
    std::string file;
    std::unique_ptr<Effect> effect;
};

// Every line of the timeline, as the player builds it, but a broken line
// does not end the build.
std::vector<BuiltEffect> buildEffects(LintRun& run, const std::string& timelineFile) {
    std::vector<BuiltEffect> built;
    std::vector<unsigned char> bytes;
    if (loadFile(timelineFile, bytes) == LoadResult::NotFound) return built;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::vector<std::string> lines = readTimelineLines(text);
    const std::vector<int> lineNumbers = timelineLineNumbers(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        TimelineEntry entry;
        if (!parseTimelineEntry(lines[i], entry)) continue;
        ++run.effects;
        checkSpan(run, timelineFile, lineNumbers[i], entry);
        run.context = entry.effectFile;
        std::unique_ptr<Effect> effect;
        const EffectBuild result = buildTimelineEffect(entry, UnavailableKindPolicy::SkipLine, effect);
        if (result == EffectBuild::NoKind)
            record(run, {entry.effectFile, 1, 0, "no code value on the first line; the timeline line is skipped"});
        if (result == EffectBuild::Built) built.push_back({entry.effectFile, std::move(effect)});
    }
    run.context.clear();
    return built;
}

// The music as the player starts it; null when it is off, missing or broken.
std::unique_ptr<platform::Music> startMusic(LintRun& run) {
    std::vector<unsigned char> mp3;
    if (loadFile(kMusicFileName, mp3) == LoadResult::NotFound) return nullptr;
    std::string reason;
    std::unique_ptr<platform::Music> music = platform::Music::create(std::move(mp3), true, reason);
    if (!music) {
        record(run, {kMusicFileName, 0, 0, "cannot be played: " + reason});
        return nullptr;
    }
    music->play();
    return music;
}

// One frame of each effect at its start time, as the main loop draws it.
void renderEachOnce(LintRun& run, std::vector<BuiltEffect>& built, platform::Music* music) {
    platform::setDemoMusic(music);
    for (BuiltEffect& one : built) {
        run.context = one.file;
        const float start = one.effect->start;
        if (music) music->setPositionMs(static_cast<uint32_t>(std::max(0.0f, start) * 1000.0f));
        beginFrame(g_renderGeometry);
        one.effect->render(start, kRenderStep);
    }
    platform::setDemoMusic(nullptr);
    run.context.clear();
}

// [SECTION] Images and the data pack

bool isPowerOfTwo(int size) {
    return size > 0 && (size & (size - 1)) == 0;
}

// Every PNG or JPEG among names (told by their first bytes, as the texture
// loaders take any name) whose sides are not powers of two.
void checkImageSizes(LintRun& run, const std::vector<std::string>& names) {
    static constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G'};
    static constexpr unsigned char kJpegSignature[] = {0xFF, 0xD8, 0xFF};
    for (const std::string& name : names) {
        if (run.missingFiles.count(name)) continue;
        std::vector<unsigned char> bytes;
        if (loadFile(name, bytes) == LoadResult::NotFound) continue;
        Image image;
        std::string reason;
        const auto startsWith = [&bytes](const auto& signature) {
            return bytes.size() >= std::size(signature) &&
                   std::equal(std::begin(signature), std::end(signature), bytes.begin());
        };
        if (startsWith(kPngSignature)) {
            if (decodePng(bytes, image, reason) != PngStatus::Ok) continue;
        } else if (startsWith(kJpegSignature)) {
            if (decodeJpeg(bytes, image, reason) != JpegStatus::Ok) continue;
        } else {
            continue;
        }
        if (!isPowerOfTwo(image.width) || !isPowerOfTwo(image.height))
            record(run, {name, 0, 0,
                         "image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                             " pixels: its sides are not powers of two"});
    }
}

// Matches every name the demo read against the pack's entries the way the
// data pack does (the first entry containing the name), whatever plain
// files stand beside it.
void checkPack(LintRun& run) {
    const datapack_internal::FileHandle archive = datapack_internal::openRegularFile(kArchiveName);
    if (!archive) return;
    const datapack_internal::ArchiveIndex index = datapack_internal::indexArchive(archive.get());
    if (index.damage != datapack_internal::ArchiveDamage::None)
        record(run, {"", 0, 0, datapack_internal::describeDamage(index, kArchiveName)});
    std::vector<bool> read(index.entries.size(), false);
    for (const std::string& name : fileNameLog()) {
        if (run.missingFiles.count(name)) continue;  // reported as missing already
        const size_t entry = datapack_internal::findEntry(index, name);
        if (entry == index.entries.size())
            record(run, {kArchiveName, 0, 0, "lacks " + name + ", which the demo reads"});
        else
            read[entry] = true;
    }
    for (size_t i = 0; i < index.entries.size(); ++i)
        if (!read[i])
            record(run, {kArchiveName, 0, 0,
                         "entry " + datapack_internal::printableName(index.entries[i].name) + " is read by nothing"});
}

// [SECTION] The command

// Loads everything the player would, in its order, into run's findings.
// False when there is no GL context to build the effects in.
bool lintDemo(LintRun& run) {
    DemoConfig config;
    // A refused config file has been reported; lint goes on with what was read.
    readDemoDescription(config);
    if (config.timelineFileName.empty() && !run.missingFiles.count(kIndexFileName))
        record(run, {kIndexFileName, 0, 0, "names no timeline file (a line \"timeline = FILE\"): nothing plays"});
    g_renderGeometry = settleOutputGeometry(config);
    if (!openHiddenGlContext("demotool lint", g_renderGeometry.renderWidth, g_renderGeometry.renderHeight)) {
        std::fprintf(stderr, "demotool lint: no OpenGL context: %s\n", platform::videoError().c_str());
        return false;
    }
    loadGlyphMeshes();
    std::vector<BuiltEffect> built;
    if (!config.timelineFileName.empty()) built = buildEffects(run, config.timelineFileName);
    std::unique_ptr<platform::Music> music = config.music ? startMusic(run) : nullptr;
    renderEachOnce(run, built, music.get());
    built.clear();
    music.reset();
    // The dialog's picture is no texture: only what the effects load must fit GL 1.x.
    checkImageSizes(run, fileNameLog());
    if (config.dialog) {
        std::vector<unsigned char> unused;
        loadFile(kTitlePicture, unused);
    }
    checkPack(run);
    placeScriptErrors(run);
    deleteAllTextures();
    platform::shutdownVideo();
    return true;
}

}  // namespace

int runLintCommand(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].starts_with("-")) {
        std::fprintf(stderr, "demotool lint: %s\n%s", args.empty() ? "no demo directory given" : "one DIR only",
                     kUsage);
        return 2;
    }
    std::error_code failure;
    if (!std::filesystem::is_directory(args[0], failure)) {
        std::fprintf(stderr, "demotool lint: %s is not a directory\n%s", args[0].c_str(), kUsage);
        return 2;
    }
    std::filesystem::current_path(args[0], failure);
    if (failure) {
        std::fprintf(stderr, "demotool lint: cannot change to %s: %s\n", args[0].c_str(), failure.message().c_str());
        return 2;
    }

    LintRun run;
    platform::setMessagesHeadless(true);
    platform::setMessageHook([&run](const std::string&, const std::string& text) { recordMessage(run, text); });
    // The message has been recorded; the effect goes on with its defaults, as
    // far as it gets, and the next one is loaded.
    platform::setFatalEndHandler([] {});
    registerEffectClasses();
    const bool loaded = lintDemo(run);
    platform::setFatalEndHandler(nullptr);
    platform::setMessageHook(nullptr);
    if (!loaded) return 1;

    for (const Finding& finding : run.findings) std::printf("%s\n", formatLine(finding).c_str());
    const std::string effects = std::to_string(run.effects) + (run.effects == 1 ? " effect" : " effects");
    if (run.findings.empty()) {
        std::printf("lint: clean, %s\n", effects.c_str());
        return 0;
    }
    const size_t count = run.findings.size();
    std::printf("lint: %zu %s in %s\n", count, count == 1 ? "problem" : "problems", effects.c_str());
    return 1;
}
