/*
 * Turns display modes and the viewer's picks into DemoConfig values. resolutionTexts and
 * findResolution build and select the "WxH" list, and aspectIndexFor maps a ratio to a
 * kAspectTexts entry. The choose functions parse a picked text back into the config and return
 * false when it stays unchanged.
 */
#include "shell/setup_choices.h"

#include <algorithm>
#include <charconv>

#include "platform/format_text.h"

namespace {

std::string sizeText(int width, int height) {
    return platform::formatText("%dx%d", width, height);
}

// Leading decimal digits as an int (0 when there are none or too many).
int leadingNumber(std::string_view text) {
    int value = 0;
    // from_chars stops at the first non-digit, so "1080 (60Hz)" reads as 1080. It also accepts a
    // leading minus, which chooseResolution then rejects as non-positive.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failure == std::errc() ? value : 0;
}

// Indices into kAspectTexts in the order a picked text is searched for them.
constexpr int kAspectSearchOrder[] = {3, 2, 1, 0, 4};

}  // namespace

std::vector<std::string> resolutionTexts(std::span<const platform::DisplayMode> modes) {
    std::vector<std::string> texts;
    for (const platform::DisplayMode& mode : modes) {
        if (mode.bitsPerPixel != 32) continue;
        std::string text = sizeText(mode.width, mode.height);
        // The linear search keeps only the first occurrence of each text, so the list follows the
        // order of the modes.
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
    }
    return texts;
}

int findResolution(std::span<const std::string> resolutions, int width, int height) {
    const std::string prefix = sizeText(width, height);
    for (size_t i = 0; i < resolutions.size(); ++i)
        if (resolutions[i].starts_with(prefix)) return static_cast<int>(i);
    return -1;
}

int aspectIndexFor(float desktopAspect) {
    // Example: 1.6 fails the first test and passes the second, giving index 2 (16:10); NaN fails
    // every comparison and falls through to 4.
    if (desktopAspect > 1.7f) return 3;
    if (desktopAspect > 1.5f) return 2;
    if (desktopAspect > 1.3f) return 1;
    if (desktopAspect > 1.0f) return 0;
    return 4;
}

SetupChoices initialChoices(const DemoConfig& config, std::span<const platform::DisplayMode> modes) {
    SetupChoices choices;
    choices.resolutions = resolutionTexts(modes);
    choices.resolution = findResolution(choices.resolutions, config.width, config.height);
    choices.aspect = aspectIndexFor(config.desktopAspect);
    return choices;
}

bool chooseResolution(std::string_view text, DemoConfig& config) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    // Example: "1920x1080" splits at index 4 into width 1920 and height 1080.
    const int width = leadingNumber(text.substr(0, x));
    const int height = leadingNumber(text.substr(x + 1));
    if (width <= 0 || height <= 0) return false;
    config.width = width;
    config.height = height;
    return true;
}

bool chooseAspect(std::string_view text, DemoConfig& config) {
    for (const int index : kAspectSearchOrder) {
        if (text.find(kAspectTexts[index]) != std::string_view::npos) {
            config.desktopAspect = kAspectValues[index];
            return true;
        }
    }
    return false;
}
