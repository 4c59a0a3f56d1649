// Reading the demo description into DemoConfig: the index file "demo.vtl"
// (names the config and timeline files) and the config file's [config]
// section; then the settling steps of start-up (command-line switches,
// desktop, aspects, render size). Files come through the data pack.
#pragma once
#include <string>
#include <string_view>

#include "datapack/demo_files.h"
#include "gfx/render_geometry.h"
#include "shell/demo_config.h"

// Index lines: text after "//" is dropped; `config` and `timeline` are found by
// substring and need an "=" after them; a later non-empty value wins.
void parseIndexFile(std::string_view text, DemoConfig& config);

// Config lines: "#" lines are ignored; in the [config] section every key of the
// table is tested by substring; "[effect]" / "[config]" switch sections.
// Only lines ended by a line feed count. False, with problem naming the line
// and key, at a demoStartTime that reads as a number but not a finite one
// (nothing after that line is applied).
bool parseConfigFile(std::string_view text, DemoConfig& config, std::string& problem);

// False after an "Error" message naming the working directory (absolute) and
// suggesting -C DIR when it holds no "demo.vtl", neither as a file nor in the
// data pack: there is no demo here, and nothing else should be loaded.
bool findDemoIndex();

inline constexpr const char* kNoDemoCaption = "Error";

// Loads "demo.vtl" and the config file it names and applies both. Missing
// files leave the defaults (the data pack reports them). False after an
// "Error" message naming the config file when parseConfigFile refuses it: a
// fatal data error.
bool readDemoDescription(DemoConfig& config);

inline constexpr const char* kConfigErrorCaption = "Error";

// The two switches, by plain substring of the command-line text:
// "-window" clears fullscreen, "-fps" sets the title read-out.
void applyCommandLineSwitches(std::string_view commandLine, DemoConfig& config);

// Largest power of two not above size (size >= 1; 1 otherwise).
int largestPowerOfTwoAtMost(int size);

// The output aspect (into config), and the render geometry the output size
// gives: render size, content aspect, and the output size itself (which the
// fullscreen window may still replace).
RenderGeometry settleOutputGeometry(DemoConfig& config);

// After "yes" to using a window when the fullscreen mode failed: fullscreen
// off, the output no larger than the desktop (when its size is known), and
// the output aspect that of this window. The render size stays.
void fallBackToWindowed(DemoConfig& config);
