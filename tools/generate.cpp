/*
 * Builds every demo asset in memory and then writes them all under one output directory.
 * runGenerateCommand creates the directory and starts music synthesis and MP3 encoding on a second
 * thread. Meanwhile makeModels, makeGlyphMeshes and makeImages append OutputFile records to one
 * vector, in that order, and stop at the first failure. After the thread is joined, the MP3 goes
 * to the front of the vector and writeAll writes the records in vector order. Nothing is written
 * unless every part was made.
 */
#include "tools/generate.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "datapack/demo_files.h"
#include "tools/glyph_meshes.h"
#include "tools/lwo_writer.h"
#include "tools/mp3_encoder.h"
#include "tools/music_synth.h"
#include "tools/procedural_images.h"
#include "tools/procedural_meshes.h"

namespace tools {

namespace {

// Passed to encodeMp3 together with two channels and kMusicSampleRate.
constexpr int kBitrateKbps = 128;
// The MP3's path relative to OUTDIR, used both as its OutputFile name and in the encode error
// message.
constexpr const char* kMusicFile = demoDirectoryPath(kMusicFileName);

struct OutputFile {
    std::string name;  // relative to OUTDIR
    std::vector<unsigned char> bytes;
    // Set by makeGlyphMeshes after each glyph's addMesh, so writeAll prints one summary line per
    // directory of such files instead of one line each.
    bool glyph = false;  // reported per glyph set, not one by one
};

// Creates the parent directories again for every file, since names lie in different
// subdirectories; create_directories also succeeds when they already exist.
bool writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "demotool generate: cannot create %s: %s\n", path.parent_path().c_str(),
                     error.message().c_str());
        return false;
    }
    // With trunc, a rerun replaces older and longer files, and checking the stream only after
    // close catches a failed open, a short write and a failed flush alike.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "demotool generate: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool addMesh(std::vector<OutputFile>& files, const std::string& name, const TriangleMesh& mesh) {
    std::string error;
    // encodeLwo2 gets the file name's stem, e.g. dots for tovrik/meshes/dots.lwo, and signals
    // failure by returning no bytes with the reason in error.
    std::vector<unsigned char> bytes = encodeLwo2(mesh, std::filesystem::path(name).stem().string(), error);
    if (bytes.empty()) {
        std::fprintf(stderr, "demotool generate: cannot encode %s: %s\n", name.c_str(), error.c_str());
        return false;
    }
    files.push_back({name, std::move(bytes)});
    return true;
}

// Both glyph sets, 94 files each.
bool makeGlyphMeshes(std::vector<OutputFile>& files) {
    for (const GlyphSet& set : kGlyphSets) {
        std::string error;
        // A face that cannot be opened fails the whole command before anything is written, since
        // generation stops at the first false.
        const auto face = platform::OutlineFace::open(set.fontPattern, error);
        if (!face) {
            std::fprintf(stderr, "demotool generate: glyph meshes %s: %s\n", set.filePrefix, error.c_str());
            return false;
        }
        const float capHeight = capitalHeight(*face);
        // The negated comparison rejects a NaN height as well as zero or a negative one; glyphMesh
        // would otherwise return an empty mesh for every code.
        if (!(capHeight > 0.0f)) {
            std::fprintf(stderr, "demotool generate: glyph meshes %s: %s has no capital H\n", set.filePrefix,
                         face->file().c_str());
            return false;
        }
        for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
            const TriangleMesh mesh = glyphMesh(*face, static_cast<unsigned char>(code), capHeight);
            if (!addMesh(files, glyphFileName(set.filePrefix, code), mesh)) return false;
            // back() is the record addMesh just pushed, because on success it appends exactly one.
            files.back().glyph = true;
        }
    }
    return true;
}

bool makeModels(std::vector<OutputFile>& files) {
    for (const NamedMesh& model : demoModelMeshes())
        if (!addMesh(files, model.fileName, model.mesh)) return false;
    return true;
}

bool makeImages(std::vector<OutputFile>& files) {
    std::vector<EncodedImage> images;
    std::string error;
    if (!paintDemoImages(images, error)) {
        std::fprintf(stderr, "demotool generate: cannot encode %s\n", error.c_str());
        return false;
    }
    for (EncodedImage& image : images) files.push_back({image.fileName, std::move(image.bytes)});
    return true;
}

// Writes the files in order; one line per file, and one per glyph directory.
bool writeAll(const std::filesystem::path& outDir, const std::vector<OutputFile>& files) {
    for (size_t i = 0; i < files.size(); ++i) {
        const std::filesystem::path path = outDir / files[i].name;
        if (!writeFile(path, files[i].bytes)) return false;
        // A glyph run ends at the last file or where the next file lies in another directory, so
        // each glyph set, sharing one directory, prints a single line after its last file (94
        // meshes when the codes run 33 to 126).
        const bool lastOfRun = i + 1 == files.size() || std::filesystem::path(files[i + 1].name).parent_path() !=
                                                            std::filesystem::path(files[i].name).parent_path();
        if (!files[i].glyph)
            std::printf("wrote %s (%zu bytes)\n", path.c_str(), files[i].bytes.size());
        else if (lastOfRun)
            std::printf("wrote %d glyph meshes in %s\n", kLastGlyphCode - kFirstGlyphCode + 1,
                        path.parent_path().c_str());
    }
    return true;
}

}  // namespace

int runGenerateCommand(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty()) {
        std::fprintf(stderr, "usage: demotool generate OUTDIR\n");
        return 1;
    }
    const std::filesystem::path outDir = args[0];
    // A directory that cannot be made fails now, not after all the work.
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    if (error) {
        std::fprintf(stderr, "demotool generate: cannot create %s: %s\n", outDir.c_str(), error.message().c_str());
        return 1;
    }

    // The music takes longest (most of it in the encoder): it goes first, on its own thread.
    std::vector<unsigned char> mp3;
    // The lambda fills mp3 by reference, and mp3 is read only after join, so the main thread never
    // touches it while the encoder runs.
    std::thread music([&mp3] { mp3 = encodeMp3(synthesiseMusic(), 2, kMusicSampleRate, kBitrateKbps); });
    std::vector<OutputFile> files;
    const bool made = makeModels(files) && makeGlyphMeshes(files) && makeImages(files);
    // Joined before made is checked: a std::thread still joinable when destroyed ends the program,
    // and mp3 must be complete before it is used.
    music.join();
    if (!made) return 1;
    if (mp3.empty()) {
        std::fprintf(stderr, "demotool generate: cannot encode %s\n", (outDir / kMusicFile).c_str());
        return 1;
    }
    // Placed first so the music is written, and reported, before the meshes and images.
    files.insert(files.begin(), OutputFile{kMusicFile, std::move(mp3), false});
    return writeAll(outDir, files) ? 0 : 1;
}

}  // namespace tools
