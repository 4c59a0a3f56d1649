// `demotool lint DIR`: loads a demo directory the way the player does
// (`demoplayer -C DIR`) and lists every problem it meets, where the player
// would stop at the first one or lose a line without a word.
//
// What is loaded, in the player's order: "demo.vtl" and the config, the
// glyph meshes, every timeline line's effect (in and out textures, kind,
// script, prepare, first run), the music (with `music 1`), then one render
// of each built effect at its start time in a hidden GL context, and the
// setup dialog's title picture (with `dialog 1`). Every message the player
// would show is collected instead; a missing variable or a failing script
// ends only that effect's load or render, never the run.
//
// Problems found (one output line each, in the order met):
// - files that are missing (each once, naming the first file that reads it);
// - script errors, at the line and column of the effect file (the kind line
//   is line 1), and script run errors;
// - unknown kinds and kinds this build lacks;
// - every variable a kind reads that its script does not declare;
// - timeline lines that do not end after they start, or reach outside
//   0 - 301 s;
// - PNG and JPEG images the demo reads whose sides are not powers of two;
// - with a "datapack.dat" in DIR: each file the demo reads that the pack
//   lacks (a plain file beside the pack does not count) and each entry that
//   no read asks for;
// - anything else the loaders report (broken images, meshes, curves, music).
//
// Output on stdout: "FILE:LINE:COL: problem" where there is a line and a
// column, "FILE:LINE: problem" or "FILE: problem" otherwise, then a summary,
// "lint: N problems in M effects" or "lint: clean, M effects" (M counts the
// timeline lines that name an effect file).
//
// Exit status: 0 when clean, 1 with problems (or without an OpenGL context),
// 2 for a bad command line (no DIR, or DIR not a directory).
#pragma once
#include <string>
#include <vector>

// args are the words after "lint". Changes the working directory to DIR.
int runLintCommand(const std::vector<std::string>& args);
