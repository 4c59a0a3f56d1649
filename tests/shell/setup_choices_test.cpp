// The setup dialog's choices without a display: the mode list, the
// selection of the config's size, the aspect thresholds and reading a
// picked text back into the config.
#include "shell/setup_choices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Only the 32-bit modes count. Each size is kept once, at its first place: 1920x1080 appears three
// times but is listed once, and the 16- and 24-bit sizes are dropped.
TEST(SetupChoices, ResolutionsAreThe32BitModesInOrderEachOnce) {
    const std::vector<platform::DisplayMode> modes = {
        {1920, 1080, 32}, {1920, 1080, 32},  // two refresh rates
        {1280, 1024, 16}, {1280, 720, 32},  {1024, 768, 24}, {800, 600, 32}, {1920, 1080, 32},
    };
    EXPECT_EQ(resolutionTexts(modes), (std::vector<std::string>{"1920x1080", "1280x720", "800x600"}));
    EXPECT_TRUE(resolutionTexts({}).empty());
}

// Matching is by prefix, so "1024x768" also matches "1024x7680".
TEST(SetupChoices, TheConfigSizeIsSelectedByPrefix) {
    const std::vector<std::string> list = {"1920x1080", "1024x7680", "1024x768", "800x600"};
    EXPECT_EQ(findResolution(list, 800, 600), 3);
    // The match at index 1 wins over the exact entry at index 2.
    EXPECT_EQ(findResolution(list, 1024, 768), 1) << "the first entry beginning with the text";
    EXPECT_EQ(findResolution(list, 1280, 720), -1) << "a size not among the modes selects nothing";
    EXPECT_EQ(findResolution({}, 800, 600), -1);
}

TEST(SetupChoices, AspectEntryFollowsTheDesktopRatio) {
    struct Case {
        float ratio;
        const char* shown;
    };
    // The thresholds run from widest to narrowest. Just above 1.7 is 16:9, while 1.7 and 1.6 are
    // 16:10, 1.5 and 4:3 are 4:3, and 1.3 and 1.25 are 5:4; 1.0 and below are 10:16.
    const Case cases[] = {
        {1920.0f / 1080.0f, "output 16:9"},
        {std::nextafter(1.7f, 2.0f), "output 16:9"},
        {1.7f, "output 16:10"},
        {1.6f, "output 16:10"},
        {1.5f, "output 4:3"},
        {4.0f / 3.0f, "output 4:3"},
        {1.3f, "output 5:4"},
        {1.25f, "output 5:4"},
        {1.0f, "output 10:16"},
        {0.625f, "output 10:16"},
        {NAN, "output 10:16"},
        {INFINITY, "output 16:9"},
    };
    // NaN is expected to land on the last entry (10:16) and infinity on the first (16:9).
    for (const Case& c : cases) EXPECT_STREQ(kAspectTexts[aspectIndexFor(c.ratio)], c.shown) << c.ratio;
    // Each entry's own value shows that entry again.
    for (int i = 0; i < kAspectCount; ++i) EXPECT_EQ(aspectIndexFor(kAspectValues[i]), i) << kAspectTexts[i];
}

// 1280x720 is the second 32-bit mode, hence index 1; the 1.6 ratio selects 16:10.
TEST(SetupChoices, InitialChoicesShowTheConfig) {
    DemoConfig config;
    config.width = 1280;
    config.height = 720;
    config.desktopAspect = 1.6f;
    const std::vector<platform::DisplayMode> modes = {{1680, 1050, 32}, {1280, 720, 32}};
    const SetupChoices choices = initialChoices(config, modes);
    EXPECT_EQ(choices.resolution, 1);
    EXPECT_STREQ(kAspectTexts[choices.aspect], "output 16:10");
}

TEST(SetupChoices, PickedTextsGoIntoTheConfig) {
    struct Case {
        const char* text;
        bool taken;
        int width, height;
    };
    // A text is rejected if a side is zero, the "x" is missing, it is empty or the width
    // overflows. A rejected text leaves the config at 800x600.
    const Case cases[] = {
        {"1280x720", true, 1280, 720}, {"640x400", true, 640, 400},        {"0x600", false, 800, 600},
        {"800x0", false, 800, 600},    {"800", false, 800, 600},           {"", false, 800, 600},
        {"x", false, 800, 600},        {"99999999999x5", false, 800, 600},
    };
    for (const Case& c : cases) {
        DemoConfig config;
        config.width = 800;
        config.height = 600;
        EXPECT_EQ(chooseResolution(c.text, config), c.taken) << c.text;
        EXPECT_EQ(config.width, c.width) << c.text;
        EXPECT_EQ(config.height, c.height) << c.text;
    }
    for (int i = 0; i < kAspectCount; ++i) {
        DemoConfig config;
        EXPECT_TRUE(chooseAspect(kAspectTexts[i], config));
        EXPECT_EQ(config.desktopAspect, kAspectValues[i]) << kAspectTexts[i];
    }
    // A fresh DemoConfig has desktopAspect 1.0, and an unknown aspect text returns false without
    // changing it.
    DemoConfig config;
    EXPECT_FALSE(chooseAspect("output 3:2", config));
    EXPECT_EQ(config.desktopAspect, 1.0f);
}

}  // namespace
