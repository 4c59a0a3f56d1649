// The timeline: which effect draws when. Built once at start-up from the
// timeline file, then asked every frame to render the effects whose time
// span holds the demo time.
//
// Owns the timeline and effect file formats, findKeyValue, the glyph mesh
// sets, the DemoTimeline with its Effects, and the build of one effect from
// a timeline line (shared with `demotool script`).
//
// Timeline file: text; a line ends at a line feed or a carriage return, and
// a last line without one is not read. "//" removes the rest of its line,
// "/*" hides everything up to the next "*/", across lines. A line describes
// one effect with the keys name, start, end, in, params and out (each
// "key = value", found by findKeyValue); a line without a name is passed
// over.
// Effect file: the first line (up to the first line feed) holds the `code`
// key naming the effect kind; everything after that line feed is the script.
//
// Rules:
// - Nothing is removed from the timeline while the program runs, except by
//   hot reload (shell/hot_reload.h), which replaces effects or the whole
//   list between two frames; effects render in the order of their lines.
// - Data problems that only lose a line are quiet (a missing effect file
//   shows the data pack's message, a first line without `code` nothing).
//   An effect kind that names no class of this build shows one message and
//   loses its line, but its script is still compiled and run once on a
//   plain Effect, so that a broken script is found wherever it is. Script
//   errors end the build.
// - Needs a current GL context: textures named by in and out keys are
//   created (get-or-create, render size, GL_RGBA) when the line is read.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datapack/datapack.h"
#include "datapack/demo_files.h"
#include "gfx/mesh.h"
#include "script/effect.h"

// What one timeline line says.
struct TimelineEntry {
    std::string effectFile;
    float start = 0.0f;  // seconds
    float end = 0.0f;
    std::vector<std::string> inNames;   // "in0".."in5" of the script
    std::vector<float> params;          // paramIn0, paramIn1, ...
    std::vector<std::string> outNames;  // only the first is the effect's textureOut
};

// Where one effect of the timeline came from: its line, every file its
// build read (effect file, curves, meshes, materials, images, in order) and
// every message the build showed, so that a change to one of those files can
// rebuild it and tell new complaints from old ones.
struct EffectSource {
    TimelineEntry entry;
    std::vector<FileRead> reads;
    std::vector<std::string> messages;  // "CAPTION: text"
};

// The ordered effects of the demo, one per built timeline line.
struct DemoTimeline {
    std::vector<std::unique_ptr<Effect>> effects;
    std::vector<EffectSource> sources;  // one per effect, in the same order
};

inline DemoTimeline g_demoTimeline;

// The 3D letters of the text effect: character code kFirstGlyphCode + i is
// entry i; set s comes from the files of kGlyphFilePrefixes[s]
// (datapack/demo_files.h). A missing file leaves its mesh empty.

struct GlyphMeshSets {
    std::array<std::array<Mesh, kGlyphCount>, 2> sets;
};

inline GlyphMeshSets g_glyphMeshes;

// [SECTION] Reading the files

// The value of `key` in line: from the first "=" after the first occurrence
// of key's letters anywhere in the line (so a key may be found inside an
// earlier word), blanks and line feeds skipped, up to a blank, line feed,
// carriage return, "]" or the line's end. A double quote opens a quoted
// value that ends at the next double quote (or line break, or "]"); blanks
// are never copied, inside quotes neither. Empty means the key is absent.
// Blanks are spaces and tabs.
std::string findKeyValue(std::string_view line, std::string_view key);

// The lines of a timeline file, comments removed, in order. Only lines ended
// by a line feed or carriage return count (a CR LF pair gives an empty line).
std::vector<std::string> readTimelineLines(std::string_view text);

// Fills entry from one comment-free line. False, entry untouched, when the
// line has no name. start and end are 0 when absent or unreadable.
bool parseTimelineEntry(std::string_view line, TimelineEntry& entry);

// Comma-separated names; empty pieces are skipped.
std::vector<std::string> splitNames(std::string_view value);

// Comma-separated decimal numbers; a piece that does not read as one is
// skipped, so the numbers after it move up one place.
std::vector<float> readParams(std::string_view value);

// A whole decimal number ("-1.5", "2", "1e3"; "2x" reads as 2). False, and
// value untouched, when no prefix is one or it is out of float range.
bool readDecimal(std::string_view text, float& value);

// [SECTION] Building

enum class EffectBuild {
    Built,            // effect holds the prepared effect, its script run once
    NoEffectFile,     // the effect file could not be loaded (the data pack said so)
    NoKind,           // the effect file's first line has no `code` value
    UnavailableKind,  // the kind names no class of this build (a message was shown; its script parsed, not run)
    ScriptFailed,     // the script did not parse or run (a message was shown)
};

// What to do with a kind that names no class of this build. Either way its
// script is parsed on a plain Effect (whose prepare does nothing).
enum class UnavailableKindPolicy {
    SkipLine,     // the timeline: message under kTimelineErrorCaption, then the effect is dropped
    PlainEffect,  // `demotool script`: a note on stderr, and the plain effect is the result
};

// Builds the effect of one timeline line: creates the in and out textures,
// loads the effect file, creates the effect of its kind and compiles it
// (compileEffect). effect is set only when the result is Built.
EffectBuild buildTimelineEffect(const TimelineEntry& entry, UnavailableKindPolicy policy,
                                std::unique_ptr<Effect>& effect);

// Gives a freshly created effect its name (the effect file), the predefined
// variables (frame, time, timeStep, start, length, end, paramIn<i>,
// textureOut), its start and length, and parses script (chunks end at ";",
// "{", "}" or a 0xFF byte). False after the parse error message.
bool parseEffect(Effect& effect, const TimelineEntry& entry, std::string_view script);

// parseEffect, then prepare, then one run of the script. False after the
// parse or run error message.
bool compileEffect(Effect& effect, const TimelineEntry& entry, std::string_view script);

// Loads both glyph mesh sets into g_glyphMeshes (the data pack reports
// each missing file). Part of buildTimeline.
void loadGlyphMeshes();

// Told how far a build is: `built` of `total` named lines done; called with
// 0 before the first line and after every line.
using TimelineProgress = std::function<void(int built, int total)>;

// Builds and appends the effect of every line of the timeline file to
// timeline, each with its source. A missing timeline file (or an empty name)
// adds nothing. False at the first script error (its message shown).
bool buildTimelineEffects(std::string_view timelineFileName, DemoTimeline& timeline,
                          const TimelineProgress& progress = {});

// The start-up build into g_demoTimeline: creates the render targets, loads
// the glyph mesh sets, then buildTimelineEffects. False at the first script
// error (its message shown); the caller ends the process.
bool buildTimeline(std::string_view timelineFileName, const TimelineProgress& progress = {});

// buildTimelineEffect (skipping unavailable kinds) with every file the
// build read and every message it showed recorded into source: how a changed file rebuilds one effect
// without touching the timeline until the caller takes the result.
EffectBuild buildRecordedEffect(const TimelineEntry& entry, std::unique_ptr<Effect>& effect, EffectSource& source);

// [SECTION] Running

// True when effect draws at demo time `time`: start <= time and
// time < start + length (32-bit float arithmetic).
bool effectActiveAt(const Effect& effect, float time);

// Renders, in order, every effect of timeline active at time
// (effectActiveAt). Inactive effects do not run their scripts.
void renderActiveEffects(DemoTimeline& timeline, float time, float timeStep);

// The same for g_demoTimeline, once per frame from the main loop.
inline void renderActiveEffects(float time, float timeStep) {
    renderActiveEffects(g_demoTimeline, time, timeStep);
}

// [SECTION] Messages

inline constexpr const char* kTimelineErrorCaption = "ERROR";
// Effect file, kind name.
inline constexpr const char* kUnknownEffectKindMessage =
    "Effect file %s names the unknown effect kind \"%s\".\nThe timeline line is skipped.";
inline constexpr const char* kUnbuiltEffectKindMessage =
    "Effect file %s names the effect kind \"%s\", which this build does not contain.\nThe timeline line is skipped.";
