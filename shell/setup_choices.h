// The setup dialog's choices: resolution, output aspect, fullscreen, audio.
//
// Pure logic, like the demo clock: display modes and DemoConfig come in, the
// lists and their selections come out, and each choice the viewer makes is
// written straight back into DemoConfig (width, height, desktopAspect,
// fullscreen, music). The dialog (shell/setup_dialog.*) only draws these
// and reports clicks and keys, so everything here is tested without a display.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "shell/demo_config.h"

// The output aspect list, in list order, and the desktopAspect each gives.
inline constexpr const char* kAspectTexts[] = {"output 5:4", "output 4:3", "output 16:10", "output 16:9",
                                               "output 10:16"};
inline constexpr float kAspectValues[] = {1.25f, 1.3333334f, 1.6f, 1.7777778f, 0.625f};
inline constexpr int kAspectCount = 5;

struct SetupChoices {
    std::vector<std::string> resolutions;  // "WxH" texts of the 32-bit modes
    int resolution = -1;                   // selected entry; -1: none (the config's size stays)
    int aspect = 0;                        // index into kAspectTexts
};

// "WxH" of every 32-bit mode, in the order given, each text once (modes
// differing only in refresh rate appear once).
std::vector<std::string> resolutionTexts(std::span<const platform::DisplayMode> modes);

// The first entry that begins with "WxH" for width and height; -1 when none does.
int findResolution(std::span<const std::string> resolutions, int width, int height);

// The list entry shown for an aspect ratio: above 1.7 16:9, above 1.5 16:10,
// above 1.3 4:3, above 1.0 5:4, otherwise (NaN included) 10:16.
int aspectIndexFor(float desktopAspect);

// What the dialog shows when it opens.
SetupChoices initialChoices(const DemoConfig& config, std::span<const platform::DisplayMode> modes);

// A resolution text picked: split at "x", read as decimal integers; both
// must be positive, otherwise the config's size stays. False when it stays.
bool chooseResolution(std::string_view text, DemoConfig& config);

// An aspect text picked: the first of the texts (16:9, 16:10, 4:3, 5:4,
// 10:16, in that order) that occurs in it sets desktopAspect. False when none occurs.
bool chooseAspect(std::string_view text, DemoConfig& config);
