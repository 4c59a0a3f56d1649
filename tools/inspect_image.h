// demotool's image and material commands: print what the engine's loaders
// make of an image or a material file, in a stable text format that scripts
// and tests can compare.
//
//   demotool image FILE [--saturation S] [--bump] [--dump OUT.png]
//   demotool material FILE
//
// Files are read through loadFile from the working directory (plain file
// first, then "datapack.dat"). Output goes to stdout; errors to stderr
// (loader messages too: the commands never open message boxes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/image.h"

// `demotool image FILE [--saturation S] [--bump] [--dump OUT.png]` (args
// exclude the program and command words). Decodes FILE as the texture code
// would (PNG when the name contains ".png", else JPEG; the saturation
// applies to PNG only), without GL. With --bump the pixels go through
// BumpFromHeight. Prints:
//   image FILE
//   format png rgba | jpeg rgb         (" bump" appended with --bump)
//   size W H
//   checksum fnv1a64 HEX               (FNV-1a 64 of the pixel bytes, rows in file order)
//   dump OUT.png                       (with --dump: those pixels written as an 8-bit PNG)
// Returns 0, or 1 with a message on stderr for bad arguments, an image that
// does not load or a dump that cannot be written.
int runImageCommand(const std::vector<std::string>& args);

// `demotool material FILE`. Needs GL, since the material loads its
// textures: without a current context it opens a hidden window, kept until
// the process ends, and deletes the textures it loaded when done. Parses FILE with loadMaterial and
// prints every field in declaration order, one per line: "NAME X [Y Z W]"
// with six decimals, repeat modes as "NAME GL_NAME" (or the number), and
// textures as "NAME TEXTURENAME loaded W H", "NAME TEXTURENAME not loaded"
// or "NAME -" when empty. Returns 0, or 1 with a message on stderr for a
// wrong argument count, no GL context or a file the data pack cannot supply.
int runMaterialCommand(const std::vector<std::string>& args);

// FNV-1a 64 of `bytes`.
uint64_t fnv1a64(const std::vector<unsigned char>& bytes);

// Writes an Image of 3 or 4 bytes per pixel as an 8-bit RGB or RGBA PNG at
// `path`. False (with libpng's reason on stderr) when it cannot.
bool writePng(const std::string& path, const Image& image);
