// The timeline: key lookup with its substring quirks, line splitting and
// comments, line entries, the build of a whole timeline (skipped lines,
// predefined variables, chunk cutting, frame counting, script errors, glyph
// meshes) and the active-span test of each frame.
#include "script/timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "gfx/texture.h"
#include "platform/message.h"
#include "script/effect_factory.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ScopedCwd;
using testing_support::TempDir;

// [SECTION] Reading the files

TEST(FindKeyValue, SubstringSearchAndValueRules) {
    struct Case {
        const char* line;
        const char* key;
        const char* value;
    };
    // The cases show a key matched anywhere in the line, the value read after the next "="
    // following the match, blanks and tabs skipped, and the value stopped by a blank, "]", "\r" or
    // the line end. Quotes only keep blanks from ending the value; the blanks inside are dropped.
    const Case cases[] = {
        {"name=a.fx start=2", "name", "a.fx"},
        {"name =  \t a.fx end=5", "name", "a.fx"},
        {"[name=a.fx start=2]", "start", "2"},                     // "]" ends a value: bracketed lines
        {"name=\"my effect.fx\" start=1", "name", "myeffect.fx"},  // blanks in quotes are dropped
        {"name=\"a.fx", "name", "a.fx"},                           // an open quote ends with the line
        {"name=a.fx\r", "name", "a.fx"},
        {"name=spin.fx start=2 in=t1", "in", "2"},  // "in" is found inside "spin"
        {"name=a.fx in=t1,t2", "in", "t1,t2"},
        {"start=2", "end", ""},                // absent
        {"name a.fx", "name", ""},             // no "=" after the key
        {"name= start=2", "name", "start=2"},  // blanks skipped before the value
        {"out=", "out", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(findKeyValue(c.line, c.key), c.value);
    }
}

TEST(TimelineLines, CommentsLineEndsAndTheUnterminatedLastLine) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"lineComment", "a // b\nc\n", {"a ", "c"}},
        {"blockAcrossLines", "a /* b\nname=x\n*/ c\nd\n", {"a ", "", " c", "d"}},
        {"slashStarSlashDoesNotClose", "/*/ x */y\n", {"y"}},
        {"crlfGivesEmptyLines", "a\r\nb\r\n", {"a", "", "b", ""}},
        {"lastLineWithoutEndIgnored", "a\nb", {"a"}},
        {"loneCarriageReturns", "a\rb\r", {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(readTimelineLines(c.text), c.lines);
    }
}

TEST(TimelineEntries, KeysDefaultsAndOddities) {
    TimelineEntry entry;
    // A line without a name key is not an entry.
    EXPECT_FALSE(parseTimelineEntry("start=1 end=2", entry));

    ASSERT_TRUE(parseTimelineEntry("name=a.fx start=2 params=1.5,x,3 out=o1,o2", entry));
    EXPECT_EQ(entry.effectFile, "a.fx");
    EXPECT_EQ(entry.start, 2.0f);
    EXPECT_EQ(entry.end, 0.0f);  // no end key
    // The unreadable "x" is dropped rather than read as zero, so the params after it move down one
    // place.
    EXPECT_EQ(entry.params, (std::vector<float>{1.5f, 3.0f}));
    EXPECT_EQ(entry.outNames, (std::vector<std::string>{"o1", "o2"}));
    EXPECT_TRUE(entry.inNames.empty());

    ASSERT_TRUE(parseTimelineEntry("[ name=spin.fx start=1 end=x in=t ]", entry));
    EXPECT_EQ(entry.end, 0.0f);                                 // unreadable
    // The "in" key matches inside "spin", and the next "=" after that match belongs to start, so
    // the in names become the single "1".
    EXPECT_EQ(entry.inNames, (std::vector<std::string>{"1"}));  // found inside "spin"

    ASSERT_TRUE(parseTimelineEntry("name=b.fx start=-1.5 end=1e1 in=,a,,b,", entry));
    EXPECT_EQ(entry.start, -1.5f);
    EXPECT_EQ(entry.end, 10.0f);
    // Empty items in a comma list are dropped.
    EXPECT_EQ(entry.inNames, (std::vector<std::string>{"a", "b"}));
}

TEST(TimelineEntries, DecimalNumbers) {
    struct Case {
        const char* text;
        bool reads;
        float value;
    };
    // A leading number is read and any trailing text ignored. Infinities, NaN and values beyond
    // float range are refused.
    const Case cases[] = {
        {"2", true, 2.0f},       {"2x", true, 2.0f}, {".5", true, 0.5f}, {"+3", true, 3.0f},
        {"-0.25", true, -0.25f}, {"x", false, 0},    {"", false, 0},     {"-", false, 0},
        {"inf", false, 0},       {"nan", false, 0},  {"1e99", false, 0},  // beyond float range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The 7.0 sentinel shows that a refused text leaves the output unchanged.
        float value = 7.0f;
        EXPECT_EQ(readDecimal(c.text, value), c.reads);
        EXPECT_EQ(value, c.reads ? c.value : 7.0f);
    }
}

// [SECTION] Building

// Records what the timeline asks of it. With RunsScriptInPrepare it prepares
// like the kinds whose prepare runs the script.
template <bool RunsScriptInPrepare>
class RecordingEffect : public Effect {
public:
    void prepare() override {
        if (!RunsScriptInPrepare) return;
        runLoadScript();
        // Records the frame counter as it stands after the load script, before any render.
        getInt("frame", prepareFrame);
    }
    void render(float time, float timeStep) override {
        // Each render runs the frame script and then logs the frame counter and time, so frames
        // and times stay index-aligned.
        runFrameScript(time, timeStep);
        int32_t frame = -1;
        getInt("frame", frame);
        frames.push_back(frame);
        times.push_back(time);
    }
    int32_t prepareFrame = -1;
    std::vector<int32_t> frames;
    std::vector<float> times;
};

using PreparingEffect = RecordingEffect<true>;
using PlainEffect = RecordingEffect<false>;

// Gives a kind a constructor for the scope of a test.
class KindOverride {
public:
    // replaceEffectConstructor returns the constructor it displaces, and the destructor puts it
    // back. As fixture members, the overrides are undone after every test.
    KindOverride(const char* kind, EffectConstructor construct)
        : kind_(kind), previous_(replaceEffectConstructor(kind, construct)) {}
    ~KindOverride() { replaceEffectConstructor(kind_, previous_); }
    KindOverride(const KindOverride&) = delete;
    KindOverride& operator=(const KindOverride&) = delete;

private:
    const char* kind_;
    EffectConstructor previous_;
};

std::unique_ptr<Effect> makePreparing() {
    return std::make_unique<PreparingEffect>();
}
std::unique_ptr<Effect> makePlain() {
    return std::make_unique<PlainEffect>();
}

struct Message {
    std::string caption;
    std::string text;
};

class TimelineBuild : public ::testing::Test {
protected:
    // A GL context must exist before the build. The global timeline and data pack are cleared so
    // no test sees effects left by another.
    void SetUp() override {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext());
        resetDataPack();
        g_demoTimeline.effects.clear();
        platform::setMessageHook([this](const std::string& caption, const std::string& text) {
            messages.push_back({caption, text});
        });
    }
    void TearDown() override {
        // The hook is removed before the globals are cleared, so teardown messages do not reach
        // the vector.
        platform::setMessageHook(nullptr);
        g_demoTimeline.effects.clear();
        resetDataPack();
    }

    // Builds timeline.txt; the glyph meshes' "not found" messages are dropped.
    bool build() {
        const bool built = buildTimeline("timeline.txt");
        // Most tests write no glyph meshes, so the build's lookups under tovrik/meshes/ would
        // otherwise crowd the message counts.
        std::erase_if(messages, [](const Message& m) { return m.text.find("tovrik/meshes/") != std::string::npos; });
        return built;
    }

    template <class T>
    static T& effectAt(size_t i) {
        // at() throws on a bad index, and the reference dynamic_cast throws std::bad_cast when the
        // effect is not of type T.
        return dynamic_cast<T&>(*g_demoTimeline.effects.at(i));
    }

    static float floatOf(Effect& effect, const char* name) {
        const Variable* variable = findVariable(effect.variables, name);
        return variable && variable->floats ? variable->floats[0] : -12345.0f;
    }

    // dir is declared before cwd because cwd is built from its path. Destruction in reverse order
    // restores the working directory before the directory goes away.
    TempDir dir;
    ScopedCwd cwd{dir.path()};
    std::vector<Message> messages;
    // meshi prepares by running its script, glow does not, and twist is registered as a kind with
    // a null constructor.
    KindOverride meshi{"meshi", makePreparing};
    KindOverride glow{"glow", makePlain};
    KindOverride twist{"twist", nullptr};  // a kind without a class
};

TEST_F(TimelineBuild, BuildsTheLinesItCanAndSkipsTheRest) {
    dir.write("a.fx", "code = glow\nint k; k = k + 1;\ntexture tin = \"in1\";\n");
    dir.write("hidden.fx", "code = glow\n");
    dir.write("nocode.fx", "float a;\ncode = glow\n");  // the kind must be on the first line
    dir.write("unknown.fx", "code = Glow\n");
    dir.write("unbuilt.fx", "code = twist\n");
    // Only three lines yield effects: the second line, the text after the block comment, and the
    // bracketed line. missing.fx, unknown.fx and unbuilt.fx each leave a message. nocode.fx is
    // skipped without one, and the final hidden.fx line has no line end.
    dir.write("timeline.txt",
              "// the demo\r\n"
              "name=a.fx start=2 end=5 params=1.5,x,3 out=o1,o2\r\n"
              "/* name=hidden.fx\n"
              "   still hidden */ name=a.fx in=tex0,,tex1\n"
              "name=missing.fx\n"
              "name=nocode.fx\n"
              "name=unknown.fx\n"
              "name=unbuilt.fx\n"
              "[name=a.fx start=1 end=3]\n"
              "name=hidden.fx");  // not ended: not read
    ASSERT_TRUE(build());

    ASSERT_EQ(g_demoTimeline.effects.size(), 3u);
    PlainEffect& first = effectAt<PlainEffect>(0);
    EXPECT_EQ(first.name(), "a.fx");
    EXPECT_EQ(first.start, 2.0f);
    // length is end minus start: 5 - 2 = 3.
    EXPECT_EQ(first.length, 3.0f);
    EXPECT_EQ(floatOf(first, "length"), 3.0f);
    EXPECT_EQ(floatOf(first, "end"), 5.0f);
    EXPECT_EQ(floatOf(first, "paramIn0"), 1.5f);
    EXPECT_EQ(floatOf(first, "paramIn1"), 3.0f);
    EXPECT_EQ(findVariable(first.variables, "paramIn2"), nullptr);
    // textureOut takes only the first out name. tin takes "" because this line has no in names.
    EXPECT_EQ(findVariable(first.variables, "textureOut")->textureNames, (std::vector<std::string>{"o1"}));
    EXPECT_EQ(findVariable(first.variables, "tin")->textureNames, (std::vector<std::string>{""}));  // no in names

    PlainEffect& second = effectAt<PlainEffect>(1);
    EXPECT_EQ(second.length, 0.0f);  // no start or end
    // Without out names the output is "screen".
    EXPECT_EQ(findVariable(second.variables, "textureOut")->textureNames, (std::vector<std::string>{"screen"}));
    // The script asks for "in1", and the list "tex0,,tex1" loses its empty item, so index 1 is
    // tex1.
    EXPECT_EQ(findVariable(second.variables, "tin")->textureNames, (std::vector<std::string>{"tex1"}));
    // Every out and in name gets a texture, including o2, which no variable uses.
    for (const char* texture : {"o1", "o2", "tex0", "tex1"}) EXPECT_NE(findTexture(texture), nullptr) << texture;

    // Each line has its own effect and variables, each run once by the build.
    EXPECT_EQ(findVariable(effectAt<PlainEffect>(2).variables, "k")->ints[0], 1);
    // At 2.5 the first effect (2 to 5) and the third (1 to 3) are active. The second has length 0
    // and stays at k = 1.
    renderActiveEffects(2.5f, 0.1f);
    EXPECT_EQ(findVariable(first.variables, "k")->ints[0], 2);
    EXPECT_EQ(findVariable(effectAt<PlainEffect>(2).variables, "k")->ints[0], 2);
    EXPECT_EQ(findVariable(second.variables, "k")->ints[0], 1);

    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, "Error: datafile missing.fx not found.\n");
    EXPECT_EQ(messages[1].caption, "ERROR");
    EXPECT_EQ(messages[1].text,
              "Effect file unknown.fx names the unknown effect kind \"Glow\".\n"
              "The timeline line is skipped.");
    EXPECT_EQ(messages[2].caption, "ERROR");
    EXPECT_EQ(messages[2].text,
              "Effect file unbuilt.fx names the effect kind \"twist\", which this build does not "
              "contain.\nThe timeline line is skipped.");
}

TEST_F(TimelineBuild, SkippedKindsAreParsedButNeverRun) {
    // A run of the skipped script would draw from the shared generator and
    // change the number the next effect gets.
    dir.write("unbuilt.fx", "code = twist\nfloat drawn = randf(0);\n");
    dir.write("unknown.fx", "code = nothing\nfloat drawn = randf(0);\n");
    dir.write("broken.fx", "code = twist\nfloat x = y;\n");
    dir.write("r.fx", "code = glow\nfloat r = randf(0);\n");
    dir.write("timeline.txt", "name=unbuilt.fx\nname=unknown.fx\nname=r.fx\n");
    // Seeding twice with 1 gives the value r would get if it made the first draw after the seed.
    seedRandom(1);
    const int32_t first = nextRandom();
    seedRandom(1);
    ASSERT_TRUE(build());
    ASSERT_EQ(g_demoTimeline.effects.size(), 1u);
    // Equality shows that neither skipped script drew from the generator during the build.
    EXPECT_EQ(floatOf(*g_demoTimeline.effects[0], "r"), static_cast<float>(first) * kRandomScale);

    // Still parsed: a broken script of a skipped kind stops the build.
    g_demoTimeline.effects.clear();
    dir.write("timeline.txt", "name=broken.fx\n");
    EXPECT_FALSE(build());
    EXPECT_NE(messages.back().text.find("Variable named y not found."), std::string::npos) << messages.back().text;
}

// An effect renders when start <= time < start + length: 5.0 is excluded, and the second line has
// length 0.
TEST_F(TimelineBuild, RendersExactlyWhileStartIsAtMostTimeBelowStartPlusLength) {
    dir.write("a.fx", "code = glow\n");
    dir.write("timeline.txt", "name=a.fx start=2 end=5\nname=a.fx start=3 end=3\n");
    ASSERT_TRUE(build());
    for (float t : {1.999f, 2.0f, 3.0f, 4.999f, 5.0f, 7.0f}) renderActiveEffects(t, 0.0f);
    EXPECT_EQ(effectAt<PlainEffect>(0).times, (std::vector<float>{2.0f, 3.0f, 4.999f}));
    EXPECT_TRUE(effectAt<PlainEffect>(1).times.empty());  // length 0: built, never rendered
}

TEST_F(TimelineBuild, FrameCountsPrepareRunsAndActiveFramesOnly) {
    dir.write("p.fx", "code = meshi\nint f; f = frame;\n");
    dir.write("q.fx", "code = glow\nint f; f = frame;\n");
    dir.write("timeline.txt", "name=p.fx start=0 end=10\nname=q.fx start=1 end=10\n");
    ASSERT_TRUE(build());
    PreparingEffect& preparing = effectAt<PreparingEffect>(0);
    PlainEffect& plain = effectAt<PlainEffect>(1);
    // The meshi script ran once in prepare, which set the frame counter to 1.
    EXPECT_EQ(preparing.prepareFrame, 1);
    // The build's own run does not count a frame.
    EXPECT_EQ(findVariable(preparing.variables, "f")->ints[0], 1);
    EXPECT_EQ(findVariable(plain.variables, "f")->ints[0], 0);
    for (float t : {0.5f, 1.5f, 2.5f}) renderActiveEffects(t, 0.5f);
    // The preparing effect starts at 0 and renders at all three times, after its prepare frame,
    // giving 2, 3 and 4.
    EXPECT_EQ(preparing.frames, (std::vector<int32_t>{2, 3, 4}));
    // The plain effect starts at 1, so it skips 0.5 and counts 1 and 2 at 1.5 and 2.5.
    EXPECT_EQ(plain.frames, (std::vector<int32_t>{1, 2}));
}

TEST_F(TimelineBuild, ChunksEndAtTerminatorsAndAtByteFF) {
    // Byte 0xFF ends "float a = 1" like a semicolon. The text after the final ";" has no
    // terminator and is never parsed.
    dir.write("a.fx", std::string("code = glow\nfloat a = 1\xFF float b = a + 1; float c = 3"));
    dir.write("timeline.txt", "name=a.fx\n");
    ASSERT_TRUE(build()) << (messages.empty() ? "" : messages.back().text);
    Effect& effect = *g_demoTimeline.effects.at(0);
    EXPECT_EQ(floatOf(effect, "a"), 1.0f);
    EXPECT_EQ(floatOf(effect, "b"), 2.0f);
    EXPECT_EQ(findVariable(effect.variables, "c"), nullptr);  // after the last terminator
}

TEST_F(TimelineBuild, ScriptErrorsStopTheBuild) {
    struct Case {
        const char* label;
        const char* kind;
        const char* script;
        const char* reason;
    };
    const Case cases[] = {
        {"parse", "glow", "float a = b;\n", "Variable named b not found."},
        {"run", "glow", "float a = dot(1, 2);\n", "dot"},
        // A line whose kind has no class is dropped, but its script is checked.
        {"kindWithoutClass", "twist", "float a = b;\n", "Variable named b not found."},
        {"unknownKind", "nosuchkind", "float a = b;\n", "Variable named b not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        g_demoTimeline.effects.clear();
        messages.clear();
        dir.write("good.fx", "code = glow\n");
        dir.write("bad.fx", std::string("code = ") + c.kind + "\n" + c.script);
        // The build stops at bad.fx, so only the first good.fx is kept and the third line is never
        // reached.
        dir.write("timeline.txt", "name=good.fx\nname=bad.fx\nname=good.fx\n");
        EXPECT_FALSE(build());
        EXPECT_EQ(g_demoTimeline.effects.size(), 1u);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().caption, "ERROR");
        EXPECT_NE(messages.back().text.find(c.reason), std::string::npos) << messages.back().text;
        EXPECT_NE(messages.back().text.find("bad.fx"), std::string::npos) << messages.back().text;
    }
}

TEST_F(TimelineBuild, AMissingTimelineGivesAnEmptyTimeline) {
    // With no timeline.txt, and with an empty path, the build succeeds and yields nothing.
    EXPECT_TRUE(build());
    EXPECT_TRUE(g_demoTimeline.effects.empty());
    EXPECT_TRUE(buildTimeline(""));
}

void putU32(std::string& out, uint32_t v) {
    // Writes v big-endian, most significant byte first, as the LWO format stores it.
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
}

// One triangle.
std::string triangleLwo() {
    std::string chunks = "PNTS";
    // The PNTS size is 36: three points of three floats, each four bytes.
    putU32(chunks, 36);
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) putU32(chunks, std::bit_cast<uint32_t>(v));
    chunks += "POLS";
    // The POLS size is 12: a four-byte type tag plus the eight-byte polygon record that follows.
    putU32(chunks, 12);
    chunks += "FACE";
    chunks += std::string("\0\3\0\0\0\1\0\2", 8);
    std::string file = "FORM";
    // The FORM size counts the chunks plus the four-byte "LWO2" tag.
    putU32(file, static_cast<uint32_t>(chunks.size() + 4));
    return file + "LWO2" + chunks;
}

TEST_F(TimelineBuild, LoadsTheGlyphMeshSetsByCharacterCode) {
    // Files are named by three-digit decimal character code. The 123and directory fills set 0 and
    // font/porscha fills set 1, and code 033 lands at index 0.
    dir.write("tovrik/meshes/123and/font_033.lwo", triangleLwo());
    dir.write("tovrik/meshes/font/porscha_126.lwo", triangleLwo());
    dir.write("tovrik/meshes/font/porscha_099.lwo", triangleLwo());
    ASSERT_TRUE(build());
    EXPECT_EQ(g_glyphMeshes.sets[0][0].vertexCount, 3);
    EXPECT_EQ(g_glyphMeshes.sets[0][93].vertexCount, 0);
    // Code 126 lands at index 93, 126 - 33, so index 0 holds code 33.
    EXPECT_EQ(g_glyphMeshes.sets[1][93].vertexCount, 3);
    EXPECT_EQ(g_glyphMeshes.sets[1]['c' - kFirstGlyphCode].vertexCount, 3);
    EXPECT_EQ(g_glyphMeshes.sets[1][0].vertexCount, 0);
}

// [SECTION] The bundled demo's timeline

// Every kind name plays in the bundled show, every line names an effect file
// of the demo's sources, and no stretch of the 301 s is left without an
// effect for more than the two seconds of a designed fade.
TEST(BundledTimeline, UsesEveryKindAndLeavesNoGap) {
    const std::filesystem::path demo = std::filesystem::path(DEMOPLAYER_SOURCE_DIR) / "demo";
    const std::string text = testing_support::readFile(demo / "tovrik/timeline.txt");
    ASSERT_FALSE(text.empty());
    std::set<std::string> kinds;
    std::vector<std::pair<float, float>> spans;
    for (const std::string& line : readTimelineLines(text)) {
        TimelineEntry entry;
        if (!parseTimelineEntry(line, entry)) continue;
        const std::string effect = testing_support::readFile(demo / entry.effectFile);
        ASSERT_FALSE(effect.empty()) << entry.effectFile;
        // The kind comes from the code key on the effect file's first line only.
        const std::string kind = findKeyValue(effect.substr(0, effect.find('\n')), "code");
        EXPECT_NE(findEffectKind(kind), nullptr) << entry.effectFile << ": " << kind;
        kinds.insert(kind);
        spans.emplace_back(entry.start, entry.end);
    }
    for (const EffectKind& kind : effectKinds()) EXPECT_TRUE(kinds.count(kind.name)) << kind.name << " is not played";
    // Spans are sorted by start, and covered tracks the furthest end so far. A start more than 2 s
    // beyond covered means a gap of more than 2 s with nothing playing.
    std::sort(spans.begin(), spans.end());
    float covered = 0.0f;
    for (const auto& [start, end] : spans) {
        EXPECT_LE(start - covered, 2.0f) << "nothing plays from " << covered << " to " << start;
        covered = std::max(covered, end);
    }
    // The merged spans must reach the show's 301 s end.
    EXPECT_GE(covered, 301.0f);
}

}  // namespace
