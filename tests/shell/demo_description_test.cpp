// The index and config readers, the switches and the settled geometry.
#include "shell/demo_description.h"

#include <gtest/gtest.h>

#include "datapack/datapack.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// One index case: name becomes the test's suffix, text is the index file, and config and timeline
// are the expected file names, with "" meaning the key was never set.
struct IndexCase {
    const char* name;
    const char* text;
    const char* config;
    const char* timeline;
};

class IndexFile : public ::testing::TestWithParam<IndexCase> {};

// Only parseIndexFile runs, so every other field of the config stays at its default.
TEST_P(IndexFile, YieldsFileNames) {
    DemoConfig config;
    parseIndexFile(GetParam().text, config);
    EXPECT_EQ(config.configFileName, GetParam().config);
    EXPECT_EQ(config.timelineFileName, GetParam().timeline);
}

// Worked cases: in "\"the line.txt\"" the blank ends the value even inside the quotes, leaving
// "the"; "config = b" without a line end is dropped, so "a" stays; "//" removes the rest of its
// line. The last argument names each instance after its name field, which gtest accepts only as a
// name with letters, digits and underscores, hence names without blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexFile,
    ::testing::Values(IndexCase{"Plain", "config = demo.cfg\ntimeline = demo.tl\n", "demo.cfg", "demo.tl"},
                      IndexCase{"QuotesDropped", "config=\"my.cfg\"\n", "my.cfg", ""},
                      IndexCase{"QuotedBlankCutsValue", "timeline = \"the line.txt\"\n", "", "the"},
                      IndexCase{"CarriageReturnEndsLine", "config = a.cfg\rtimeline = b.tl\r", "a.cfg", "b.tl"},
                      IndexCase{"CommentRemoved", "// config = old.cfg\nconfig = new.cfg // config = other\n",
                                "new.cfg", ""},
                      IndexCase{"NoEqualsIsNoKey", "config new.cfg\n", "", ""},
                      IndexCase{"LaterLineWins", "config = a\nconfig = b\n", "b", ""},
                      IndexCase{"EmptyValueKeepsEarlier", "config = a\nconfig =\n", "a", ""},
                      IndexCase{"BracketEndsValue", "[config = a.cfg]\n", "a.cfg", ""},
                      IndexCase{"TextAfterLastTerminatorIgnored", "config = a\nconfig = b", "a", ""},
                      IndexCase{"BothKeysOnOneLine", "config = a timeline = b\n", "a", "b"}),
    [](const auto& info) { return std::string(info.param.name); });

// Defaults before any file is read: 1024x768 and build revision 1759, with fps, music and the
// dialog on, and fullscreen and rewind off.
TEST(ConfigFile, DefaultsBeforeAnythingIsRead) {
    const DemoConfig config;
    EXPECT_EQ(config.width, 1024);
    EXPECT_EQ(config.height, 768);
    EXPECT_TRUE(config.showFps);
    EXPECT_TRUE(config.music);
    EXPECT_TRUE(config.dialog);
    EXPECT_FALSE(config.fullscreen);
    EXPECT_FALSE(config.rewind);
    EXPECT_EQ(config.buildRevision, 1759);
}

TEST(ConfigFile, KeysSectionsAndComments) {
    struct Case {
        const char* text;
        int width, height;
        bool showFps, rewind, music, fullscreen;
        float startTime;
    };
    // Worked cases: 1024x7680 and 1366x768 are not in the resolution table, so 1024x768 stays.
    // Keys under "[effect]" are ignored until "[config]" returns, but a bracket line with more
    // text on the same line leaves the section as it was, so "music 0" still applies. A later key
    // wins even on the same line. "music 0" without a line end is not read, while "\r\n" ends a
    // line.
    const Case cases[] = {
        {"fps 0 rewind 1\n", 1024, 768, false, true, true, false, 0.0f},
        {"# resolution 800 600\n", 1024, 768, true, false, true, false, 0.0f},
        {"resolution 800 600\n", 800, 600, true, false, true, false, 0.0f},
        {"resolution 1024 7680\n", 1024, 768, true, false, true, false, 0.0f},
        {"resolution 1366 768\n", 1024, 768, true, false, true, false, 0.0f},
        {"[effect]\nmusic 0\n", 1024, 768, true, false, true, false, 0.0f},
        {"[effect]\nmusic 0\n[config]\nmusic 0\n", 1024, 768, true, false, false, false, 0.0f},
        {"[effect] #\nmusic 0\n", 1024, 768, true, false, false, false, 0.0f},
        {"[effect] music 0\n", 1024, 768, true, false, false, false, 0.0f},
        {"fullscreen 1\nfullscreen 0\n", 1024, 768, true, false, true, false, 0.0f},
        {"fullscreen 0 fullscreen 1\n", 1024, 768, true, false, true, true, 0.0f},
        {"demoStartTime 93.5\n", 1024, 768, true, false, true, false, 93.5f},
        {"demoStartTime\t60\r\n", 1024, 768, true, false, true, false, 60.0f},
        {"demoStartTime soon\n", 1024, 768, true, false, true, false, 0.0f},
        {"demoStartTime 12\ndemoStartTime\n", 1024, 768, true, false, true, false, 12.0f},
        {"music 0", 1024, 768, true, false, true, false, 0.0f},
        {"music 0\r\n", 1024, 768, true, false, false, false, 0.0f},
        {"resolution 1920 1080 resolution 640 480\n", 640, 480, true, false, true, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DemoConfig config;
        std::string problem;
        // Every case here parses successfully, including values that are refused or ignored.
        EXPECT_TRUE(parseConfigFile(c.text, config, problem));
        EXPECT_EQ(config.width, c.width);
        EXPECT_EQ(config.height, c.height);
        EXPECT_EQ(config.showFps, c.showFps);
        EXPECT_EQ(config.rewind, c.rewind);
        EXPECT_EQ(config.music, c.music);
        EXPECT_EQ(config.fullscreen, c.fullscreen);
        EXPECT_FLOAT_EQ(config.demoStartTime, c.startTime);
    }
}

// A start time that reads as a number but is no finite one would reach the
// clock as nonsense: it is a data error naming the line.
TEST(ConfigFile, StartTimesThatAreNoFiniteNumbersAreRefused) {
    for (const char* value : {"nan", "inf", "-inf", "1e99", "NAN"}) {
        SCOPED_TRACE(value);
        DemoConfig config;
        std::string problem;
        EXPECT_FALSE(
            parseConfigFile(std::string("[config]\ndemoStartTime ") + value + "\nrewind 1\n", config, problem));
        EXPECT_EQ(problem, std::string("line 2: demoStartTime ") + value + " is not a finite number of seconds");
        // The refused value leaves the start time at its default of 0.
        EXPECT_EQ(config.demoStartTime, 0.0f);
    }
    // Finite values beyond the end are kept: the demo then ends at once.
    DemoConfig config;
    std::string problem;
    EXPECT_TRUE(parseConfigFile("demoStartTime 1e20\n", config, problem));
    // 1e20 is finite, so the config keeps it; the clock's own limit applies later.
    EXPECT_EQ(config.demoStartTime, 1e20f);
}

TEST(ConfigFile, EveryResolutionOfTheTable) {
    const std::pair<int, int> sizes[] = {{1024, 768},  {800, 600},  {1280, 1024}, {640, 480}, {512, 384},
                                         {800, 450},   {1024, 576}, {1280, 720},  {640, 360}, {1680, 1050},
                                         {1920, 1080}, {1440, 900}, {800, 500},   {640, 400}};
    for (auto [width, height] : sizes) {
        DemoConfig config;
        // Zeroing the size first means each match comes from the parse, not the 1024x768 default.
        config.width = config.height = 0;
        std::string problem;
        parseConfigFile("resolution " + std::to_string(width) + " " + std::to_string(height) + "\n", config, problem);
        EXPECT_EQ(config.width, width);
        EXPECT_EQ(config.height, height);
    }
}

TEST(CommandLine, SwitchesOverrideTheConfig) {
    DemoConfig config;
    std::string problem;
    parseConfigFile("fullscreen 1\nfps 0\n", config, problem);
    // The switches override what the config file set: "-window" turns fullscreen off and "-fps"
    // turns the counter on.
    applyCommandLineSwitches("-window -fps", config);
    EXPECT_FALSE(config.fullscreen);
    EXPECT_TRUE(config.showFps);

    DemoConfig untouched;
    untouched.fullscreen = true;
    untouched.showFps = false;
    // Neither a capitalised switch nor a double dash has any effect, so these values stay as set.
    applyCommandLineSwitches("-Window --FPS", untouched);
    EXPECT_TRUE(untouched.fullscreen);
    EXPECT_FALSE(untouched.showFps);
}

TEST(Geometry, RenderSizeIsLargestPowerOfTwo) {
    struct Case {
        int width, height, renderWidth, renderHeight;
    };
    // Each render side is the largest power of two not above the output side, capped at 1024 here:
    // 768 gives 512, 600 gives 512, and 1920 gives 1024. The output size is never changed.
    for (const Case& c : {Case{1024, 768, 1024, 512}, Case{1280, 720, 1024, 512}, Case{800, 600, 512, 512},
                          Case{1920, 1080, 1024, 1024}, Case{640, 480, 512, 256}, Case{1, 1, 1, 1}}) {
        DemoConfig config;
        config.width = c.width;
        config.height = c.height;
        const RenderGeometry geometry = settleOutputGeometry(config);
        EXPECT_EQ(geometry.renderWidth, c.renderWidth) << c.width;
        EXPECT_EQ(geometry.renderHeight, c.renderHeight) << c.height;
        EXPECT_EQ(geometry.outputWidth, c.width);
        EXPECT_EQ(geometry.outputHeight, c.height);
    }
}

TEST(Geometry, AspectsFollowFullscreen) {
    DemoConfig config;
    config.width = 800;
    config.height = 600;
    config.desktopAspect = 16.0f / 10.0f;
    // The content aspect is 16:9 (1.7777778) whatever the output size; settling also writes
    // outputAspect into config.
    EXPECT_FLOAT_EQ(settleOutputGeometry(config).contentAspect, 1.7777778f);
    EXPECT_FLOAT_EQ(config.outputAspect, 800.0f / 600.0f);
    config.fullscreen = true;
    settleOutputGeometry(config);
    // In fullscreen the output aspect follows the desktop (1.6), not the 800x600 mode.
    EXPECT_FLOAT_EQ(config.outputAspect, 1.6f);
}

// After "yes" to a window instead of a failed fullscreen mode, the window
// fits the desktop and the letterbox follows its aspect.
TEST(Geometry, WindowedFallbackFitsTheDesktop) {
    struct Case {
        int width, height, desktopWidth, desktopHeight;
        int windowWidth, windowHeight;
    };
    // A 1920x1080 window on a 1280x1024 desktop shrinks to the desktop size, while one that
    // already fits is kept. A desktop size of 0 counts as unknown and leaves the size alone.
    const Case cases[] = {
        {1920, 1080, 1280, 1024, 1280, 1024},
        {1024, 768, 1920, 1080, 1024, 768},
        {1680, 1050, 1600, 900, 1600, 900},
        {800, 600, 0, 0, 800, 600},  // desktop unknown
    };
    for (const Case& c : cases) {
        DemoConfig config;
        config.width = c.width;
        config.height = c.height;
        config.desktopWidth = c.desktopWidth;
        config.desktopHeight = c.desktopHeight;
        // A desktop height of 0 would divide by zero, so the aspect is set to 1 instead.
        config.desktopAspect = c.desktopHeight ? static_cast<float>(c.desktopWidth) / c.desktopHeight : 1.0f;
        config.fullscreen = true;
        settleOutputGeometry(config);
        fallBackToWindowed(config);
        EXPECT_FALSE(config.fullscreen);
        EXPECT_EQ(config.width, c.windowWidth);
        EXPECT_EQ(config.height, c.windowHeight);
        EXPECT_FLOAT_EQ(config.outputAspect, static_cast<float>(c.windowWidth) / static_cast<float>(c.windowHeight));
    }
}

TEST(DemoDescription, ReadsIndexThenConfigThroughTheDataPack) {
    testing_support::TempDir dir;
    dir.write("demo.vtl", "config = \"data/demo.cfg\"\ntimeline = data/timeline.txt\n");
    // "[effect] rewind 0" lies outside the config section, so the "rewind 1" above it still holds.
    dir.write("data/demo.cfg", "[config]\nresolution 640 480\nrewind 1\n[effect]\nrewind 0\n");
    // The reader looks for demo.vtl in the working directory; ScopedCwd switches to the temporary
    // directory for the length of this test.
    testing_support::ScopedCwd cwd(dir.path());
    // resetDataPack runs before and after, so that no pack state carries over between tests.
    resetDataPack();
    DemoConfig config;
    EXPECT_TRUE(readDemoDescription(config));
    EXPECT_EQ(config.timelineFileName, "data/timeline.txt");
    EXPECT_EQ(config.width, 640);
    EXPECT_TRUE(config.rewind);
    resetDataPack();
}

}  // namespace

namespace {

// The index names no config, so the archive's "cfg" entry must never be asked for and the width
// stays 1024.
TEST(DemoDescription, NoConfigNamedKeepsDefaults) {
    testing_support::TempDir dir;
    dir.write("demo.vtl", "timeline = t.txt\n");
    // An archive whose first entry would answer a request for the empty name.
    dir.write("datapack.dat", testing_support::archiveEntry("cfg", "resolution 640 480\n"));
    testing_support::ScopedCwd cwd(dir.path());
    resetDataPack();
    DemoConfig config;
    readDemoDescription(config);
    EXPECT_EQ(config.width, 1024);
    // The log of requested file names shows that only the index was read.
    EXPECT_EQ(fileNameLog(), std::vector<std::string>{"demo.vtl"});
    resetDataPack();
}

}  // namespace
