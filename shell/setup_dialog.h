// The setup dialog: with `dialog 1`, before the demo window opens, a small
// window of its own shows the title picture ("tovrik/images/title.png",
// read through the data pack) and the choices of shell/setup_choices.h:
// the resolution list, the output aspect list, Fullscreen and Audio, Begin
// and End. Each choice goes into DemoConfig as it is made.
//
// Mouse and keyboard: the arrows move between the controls, Space uses the
// one highlighted (opens a list, ticks a box, presses a button), Return is
// Begin, Escape is End (each closes an open list first). Closing the window
// or a quit request is End.
#pragma once
#include <functional>

#include "datapack/demo_files.h"
#include "shell/demo_config.h"

enum class SetupResult { Begin, End };

// Runs the dialog until Begin or End. When its window cannot open, a warning
// goes to stderr and the result is Begin with the config as it was.
SetupResult runSetupDialog(DemoConfig& config);

// Called after every dialog frame with its number (0 first), for tests and
// automation: it may inject input (platform/input.h). An empty hook removes it.
void setDialogFrameHook(std::function<void(int frame)> hook);
