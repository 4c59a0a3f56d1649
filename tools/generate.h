// `demotool generate OUTDIR`: writes every binary asset of the bundled demo
// under OUTDIR, creating directories as needed. Everything is made by our own
// code (fonts are the system's outline fonts, cut into meshes here), so the
// same build on the same system always writes the same bytes.
//
// Written, relative to OUTDIR:
//   tovrik/quellon.mp3                     the music: tools/music_synth.h, 304 s,
//                                          stereo 44.1 kHz, 128 kbit/s
//   tovrik/meshes/123and/font_033.lwo ... font_126.lwo
//   tovrik/meshes/font/porscha_033.lwo ... porscha_126.lwo
//                                          the text effect's glyphs: tools/glyph_meshes.h
//   tovrik/meshes/paeae4.lwo               a head          } tools/procedural_meshes.h
//   tovrik/meshes/naamari_meta_open.lwo    a mask, eyes and mouth open
//   tovrik/meshes/naamari_meta_close2.lwo  the same mask closed (same topology)
//   tovrik/meshes/dots.lwo                 a sphere of small dots
//   tovrik/meshes/burst.lwo                a ball of points (the particles of the drop)
//   tovrik/images/*.png, *.jpg             textures, height, specular and
//                                          environment maps, sprites, layer
//                                          pictures: tools/procedural_images.h
//
// The music is synthesised and encoded on a second thread while the rest is
// made; each part depends only on its own inputs, so threads change nothing
// but the time taken.
#pragma once
#include <string>
#include <vector>

namespace tools {

// args = {OUTDIR}. Prints one line per file written (one per glyph set) to
// stdout. Returns 0, or 1 with a message naming the path, the font or the
// usage on stderr; files written before a failure stay.
int runGenerateCommand(const std::vector<std::string>& args);

}  // namespace tools
