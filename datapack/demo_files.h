// The file names the player asks for by itself, whatever the timeline and
// the effect files say: the index file, the music, the text effect's glyph
// meshes, the meshes three effect kinds load by fixed names, and the setup
// dialog's picture. `demotool generate` writes the bundled demo's files under
// these same names, so both read them from here. The data pack's own files
// ("datapack.dat", "datapack.txt") are named in datapack/datapack.h.
//
// Each name is a data-pack request, spelled as the player has always asked
// for it: a leading "./" is part of the name a pack entry must contain and
// of what "datapack.txt" lists, so it stays.
#pragma once
#include <string>

inline constexpr const char* kIndexFileName = "demo.vtl";
// The music (with `music 1`).
inline constexpr const char* kMusicFileName = "./tovrik/quellon.mp3";

// The text effect's two glyph sets: PREFIX, the three-digit character code,
// ".lwo", for codes kFirstGlyphCode to kFirstGlyphCode + kGlyphCount - 1
// (33 to 126). Set 0 is the "font_" set, set 1 the "porscha_" set.
inline constexpr int kFirstGlyphCode = 33;
inline constexpr int kGlyphCount = 94;
inline constexpr const char* kGlyphFilePrefixes[2] = {"tovrik/meshes/123and/font_", "tovrik/meshes/font/porscha_"};

// "PREFIX033.lwo" for code 33, "PREFIX126.lwo" for 126.
std::string glyphFileName(const char* prefix, int code);

// Meshes effect kinds load by these names: the head (meshi), the dot sphere
// (meshi, loaded and never drawn), the mask open (meshi, motion, basicmesh)
// and closed (motion; same topology as the open one, for morphing).
inline constexpr const char* kHeadMeshFile = "./tovrik/meshes/paeae4.lwo";
inline constexpr const char* kDotsMeshFile = "./tovrik/meshes/dots.lwo";
inline constexpr const char* kOpenMaskMeshFile = "./tovrik/meshes/naamari_meta_open.lwo";
inline constexpr const char* kClosedMaskMeshFile = "./tovrik/meshes/naamari_meta_close2.lwo";

// The setup dialog's title picture (with `dialog 1`).
inline constexpr const char* kTitlePicture = "tovrik/images/title.png";

// A name as a path under the demo directory: without its leading "./".
constexpr const char* demoDirectoryPath(const char* name) {
    return name[0] == '.' && name[1] == '/' ? name + 2 : name;
}
