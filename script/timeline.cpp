// Index of this file:
// [SECTION] Reading the files
// [SECTION] Building
// [SECTION] Running

#include "script/timeline.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "datapack/datapack.h"
#include "gfx/lwo_loader.h"
#include "gfx/render_target.h"
#include "gfx/texture.h"
#include "platform/format_text.h"
#include "platform/message.h"
#include "script/effect_factory.h"
#include "script/evaluator.h"
#include "script/parser.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

void createRenderSizeTextures(const std::vector<std::string>& names) {
    for (const std::string& name : names) textureCreate(false, 0, name, 0, nullptr, GL_RGBA);
}

}  // namespace

// [SECTION] Reading the files

std::string findKeyValue(std::string_view line, std::string_view key) {
    // Finds the first place the key occurs as plain text anywhere in the line, then reads the
    // value after the next "=" that follows it. For example, `start = 1.5 ]` gives "1.5". Returns
    // an empty string when the key is empty, is not found, or has no "=" after it.
    const size_t at = line.find(key);
    if (key.empty() || at == std::string_view::npos) return {};
    size_t i = line.find('=', at);
    if (i == std::string_view::npos) return {};
    ++i;
    while (i < line.size() && (isBlank(line[i]) || line[i] == '\n')) ++i;
    std::string value;
    // Inside quotes, blanks are dropped instead of ending the value, so `"my fx.fx"` yields
    // "myfx.fx". The value ends at the closing quote, at a line end or at "]".
    bool quoted = false;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        // A "]" ends the value even inside quotes.
        if (isLineEnd(c) || c == ']') break;
        if (quoted) {
            if (c == '"') break;
            if (!isBlank(c)) value += c;
        } else if (c == '"') {
            quoted = true;
        } else if (isBlank(c)) {
            break;
        } else {
            value += c;
        }
    }
    return value;
}

std::vector<std::string> readTimelineLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    bool inBlockComment = false;  // carries over from line to line
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Line ends are tested before the comment state, so a line inside a block comment still
        // ends where its line break is.
        if (isLineEnd(c)) {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (inBlockComment) {
            if (c == '*' && next == '/') {
                inBlockComment = false;
                ++i;
            }
        } else if (c == '/' && next == '/') {
            while (i + 1 < text.size() && !isLineEnd(text[i + 1])) ++i;
        } else if (c == '/' && next == '*') {
            inBlockComment = true;
            ++i;
        } else {
            line += c;
        }
    }
    return lines;  // a last line without its line end is not read
}

// Leaves value untouched on failure, so callers keep their defaults. One leading "+" is dropped,
// so "++1" is rejected. After an optional "-", a digit or "." must come first, so "-.5" reads as
// -0.5 and "inf" is refused. Text after the number is not checked: "1.5x" reads as 1.5.
bool readDecimal(std::string_view text, float& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    // Only decimal notation: no "inf", "nan" or hexadecimal.
    const size_t digitAt = text.front() == '-' ? 1 : 0;
    if (digitAt >= text.size() || !((text[digitAt] >= '0' && text[digitAt] <= '9') || text[digitAt] == '.'))
        return false;
    float read = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read, std::chars_format::general);
    // Rejects text that from_chars cannot read, such as ".", and results that are not finite.
    if (error != std::errc() || !std::isfinite(read)) return false;
    (void)end;
    value = read;
    return true;
}

// Splits on commas and skips empty pieces: "a,,b," gives {"a","b"}, and "" gives no names.
std::vector<std::string> splitNames(std::string_view value) {
    std::vector<std::string> names;
    size_t pieceStart = 0;
    for (size_t i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value[i] != ',') continue;
        if (i > pieceStart) names.emplace_back(value.substr(pieceStart, i - pieceStart));
        pieceStart = i + 1;
    }
    return names;
}

// Pieces that are not numbers are dropped without a message, so later params move forward: "1,x,3"
// gives {1,3}.
std::vector<float> readParams(std::string_view value) {
    std::vector<float> params;
    for (const std::string& piece : splitNames(value)) {
        float number = 0.0f;
        if (readDecimal(piece, number)) params.push_back(number);
    }
    return params;
}

// Only a line with a non-empty name is an entry; otherwise entry is left as it was. start and end
// keep the TimelineEntry{} defaults when their value is missing or unreadable.
bool parseTimelineEntry(std::string_view line, TimelineEntry& entry) {
    std::string name = findKeyValue(line, "name");
    if (name.empty()) return false;
    entry = TimelineEntry{};
    entry.effectFile = std::move(name);
    readDecimal(findKeyValue(line, "start"), entry.start);
    readDecimal(findKeyValue(line, "end"), entry.end);
    entry.inNames = splitNames(findKeyValue(line, "in"));
    entry.params = readParams(findKeyValue(line, "params"));
    entry.outNames = splitNames(findKeyValue(line, "out"));
    return true;
}

// [SECTION] Building

void loadGlyphMeshes() {
    const MeshProjection projection{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // Loads both glyph sets, one mesh per glyph code from kFirstGlyphCode onward, all with the
    // same projection.
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < kGlyphCount; ++i)
            loadMesh(glyphFileName(kGlyphFilePrefixes[set], kFirstGlyphCode + i), g_glyphMeshes.sets[set][i],
                     projection, 0);
}

// The effect name is set before parsing so that parse errors can name the effect. The predefined
// variables are created before the script is parsed. If end is before start the length is
// negative, and effectActiveAt is then never true.
bool parseEffect(Effect& effect, const TimelineEntry& entry, std::string_view script) {
    effect.program.effectName = entry.effectFile;
    createPredefinedVariables(effect.variables, entry.start, entry.end, entry.params, entry.outNames);
    effect.start = entry.start;
    effect.length = entry.end - entry.start;
    return parseScript(effect.program, effect.variables, script, entry.inNames);
}

bool compileEffect(Effect& effect, const TimelineEntry& entry, std::string_view script) {
    if (!parseEffect(effect, entry, script)) return false;
    // prepare runs after a successful parse and before the script's single run here.
    effect.prepare();
    return runScript(effect.program);
}

EffectBuild buildTimelineEffect(const TimelineEntry& entry, UnavailableKindPolicy policy,
                                std::unique_ptr<Effect>& effect) {
    // The in and out textures are created before the effect file is read, so they exist even when
    // this build fails.
    createRenderSizeTextures(entry.inNames);
    createRenderSizeTextures(entry.outNames);

    std::vector<unsigned char> data;
    // Only NotFound counts as a missing file; any other load result goes on to parse what was
    // read.
    if (loadFile(entry.effectFile, data) == LoadResult::NotFound) return EffectBuild::NoEffectFile;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    const size_t lineFeed = text.find('\n');
    const std::string_view kindLine = text.substr(0, lineFeed);
    // The first line holds the "code" key and the rest is the script. A file with no line feed has
    // an empty script.
    const std::string_view script = lineFeed == std::string_view::npos ? std::string_view() : text.substr(lineFeed + 1);
    const std::string kindName = findKeyValue(kindLine, "code");
    if (kindName.empty()) return EffectBuild::NoKind;

    const EffectKind* kind = findEffectKind(kindName);
    std::unique_ptr<Effect> created = kind && kind->construct ? kind->construct() : nullptr;
    const bool available = created != nullptr;
    // A kind is unavailable when it is unknown or has no constructor. With SkipLine a message box
    // names which of the two it is; otherwise a note goes to stderr.
    if (!available) {
        if (policy == UnavailableKindPolicy::SkipLine) {
            platform::showMessage(
                kTimelineErrorCaption,
                kind ? platform::formatText(kUnbuiltEffectKindMessage, entry.effectFile.c_str(), kindName.c_str())
                     : platform::formatText(kUnknownEffectKindMessage, entry.effectFile.c_str(), kindName.c_str()),
                platform::MessageIcon::Error);
        } else {
            std::fprintf(
                stderr, "note: effect kind \"%s\" of %s %s: its script runs on a plain effect, without prepare\n",
                kindName.c_str(), entry.effectFile.c_str(), kind ? "has no class in this build" : "is unknown");
        }
        // The script is still checked, so a broken one is found before its kind is built.
        created = std::make_unique<Effect>();
    }
    if (!available && policy == UnavailableKindPolicy::SkipLine) {
        // Parsed, never run: a run would draw from the shared random generator
        // and change what every later effect computes.
        return parseEffect(*created, entry, script) ? EffectBuild::UnavailableKind : EffectBuild::ScriptFailed;
    }
    // effect is assigned only on Built; every other result leaves the caller's pointer unchanged.
    if (!compileEffect(*created, entry, script)) return EffectBuild::ScriptFailed;
    effect = std::move(created);
    return EffectBuild::Built;
}

// File reads and messages are recorded for the whole build, failed or not, and stored in source
// together with the entry. The build always uses SkipLine.
EffectBuild buildRecordedEffect(const TimelineEntry& entry, std::unique_ptr<Effect>& effect, EffectSource& source) {
    startRecordingReads();
    platform::startRecordingMessages();
    const EffectBuild result = buildTimelineEffect(entry, UnavailableKindPolicy::SkipLine, effect);
    source = {entry, stopRecordingReads(), platform::stopRecordingMessages()};
    return result;
}

bool buildTimelineEffects(std::string_view timelineFileName, DemoTimeline& timeline, const TimelineProgress& progress) {
    // An empty name would match the archive's first entry.
    if (timelineFileName.empty()) return true;
    std::vector<unsigned char> data;
    // A missing timeline file counts as success with no effects.
    if (loadFile(timelineFileName, data) == LoadResult::NotFound) return true;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    std::vector<TimelineEntry> entries;
    for (const std::string& line : readTimelineLines(text)) {
        TimelineEntry entry;
        if (parseTimelineEntry(line, entry)) entries.push_back(std::move(entry));
    }
    // All lines are read before building, so progress can report the total from the start: first
    // (0, total), then after each entry.
    const int total = static_cast<int>(entries.size());
    if (progress) progress(0, total);
    for (int i = 0; i < total; ++i) {
        std::unique_ptr<Effect> effect;
        EffectSource source;
        const EffectBuild result = buildRecordedEffect(entries[static_cast<size_t>(i)], effect, source);
        // The first failing script stops the whole build. Entries with no effect file, no kind or
        // an unavailable kind are skipped.
        if (result == EffectBuild::ScriptFailed) return false;
        if (result == EffectBuild::Built) {
            // effects and sources are pushed together, so the same index refers to the same entry
            // in both.
            timeline.effects.push_back(std::move(effect));
            timeline.sources.push_back(std::move(source));
        }
        if (progress) progress(i + 1, total);
    }
    return true;
}

bool buildTimeline(std::string_view timelineFileName, const TimelineProgress& progress) {
    createRenderTargets();
    loadGlyphMeshes();
    return buildTimelineEffects(timelineFileName, g_demoTimeline, progress);
}

// [SECTION] Running

bool effectActiveAt(const Effect& effect, float time) {
    // The interval is half-open: start 2 and length 3 is active for 2 ≤ time < 5, so at time 5 the
    // effect no longer renders.
    const float end = effect.start + effect.length;
    return effect.start <= time && time < end;
}

void renderActiveEffects(DemoTimeline& timeline, float time, float timeStep) {
    // Effects render in timeline file order.
    for (const std::unique_ptr<Effect>& effect : timeline.effects)
        if (effectActiveAt(*effect, time)) effect->render(time, timeStep);
}
