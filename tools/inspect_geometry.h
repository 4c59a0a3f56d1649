// demotool's geometry commands: print what the engine's loaders make of a
// mesh or curve file, in a stable text format (fixed six decimals) that
// scripts and tests can compare.
//
//   demotool mesh FILE.lwo      counts, point bounds, the first vertices
//   demotool curve FILE T...    samples at each T (as time and as parameter)
//
// Files are read through loadFile from the working directory (plain file
// first, then "datapack.dat"). Output goes to stdout; errors to stderr
// (loader messages too: the commands never open message boxes).
#pragma once

#include <string>
#include <vector>

// How many vertices `demotool mesh` lists.
inline constexpr int kMeshCommandVertexLines = 8;

// `demotool mesh FILE.lwo` (args exclude the program and command words).
// Prints:
//   mesh FILE
//   vertices N
//   triangles N
//   bounds MINX MINY MINZ MAXX MAXY MAXZ      (of the points; zeros when none)
//   vertex I position X Y Z normal X Y Z uv U V   (the first vertices)
// Returns 0, or 1 with a message on stderr for a wrong argument count, a
// missing file or a file that is not LWO2.
int runMeshCommand(const std::vector<std::string>& args);

// `demotool curve FILE T...`. Prints:
//   curve FILE
//   keys N closed C timeAsX X
//   t T at X Y Z tangent X Y Z point X Y Z
// one "t" line per T: curveAtTime and curveTangentAtTime at time T, and
// curvePoint with T as the parameter. Returns 0, or 1 with a message on
// stderr for missing arguments, a T that is not a number, or a file that
// gives no curve (missing, no keys, broken).
int runCurveCommand(const std::vector<std::string>& args);
