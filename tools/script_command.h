// `demotool script`: compiles one effect file the way the timeline does and
// shows what its script computes, so a script can be checked and tuned
// without playing the demo.
//
// demotool script EFFECTFILE [--start S] [--end E] [--params a,b,...]
//                 [--in t0,t1,...] [--out t] [--time T] [--step D]
//                 [--runs N] [--print NAME...]
//
// The effect is built by the timeline's own code (a hidden GL context is
// opened first, since scripts create textures): in and out textures, kind
// line, predefined variables, parse, prepare, first run. A kind without an
// effect class in this build runs its script on a plain effect, without
// prepare, after a note on stderr. Then the script runs N more times
// (default 1) at time T (default: the start time) with time step D (default
// 0), `frame` counting on, and each NAME is printed on stdout as
// "NAME = v0 v1 ..." (every element and component; texture and string
// values as quoted names; for curve, mesh and material variables the count,
// "2 curves"). Files are read through the data pack from the working
// directory.
//
// Exit status: 0; 1 when the effect file is missing, has no `code` value or
// a NAME is no variable of the script; 2 for a bad command line; 255 after a
// script error or a missing variable, whose message goes to stderr.
#pragma once
#include <string>
#include <vector>

// args are the words after "script". Returns the exit status above (the
// fatal script errors end the process there with 255).
int runScriptCommand(const std::vector<std::string>& args);

// Scripts create textures and prepares may draw: a hidden window of the
// given size with the player's GL set-up (programs, shared textures, render
// targets). False when video, the window or the GL programs are missing
// (platform::videoError() may say why). Also used by `demotool lint`.
bool openHiddenGlContext(const char* title, int width, int height);
