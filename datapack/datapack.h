// The data pack: the one way any file of the demo is read.
//
// loadFile() answers a request from a plain file in the working directory
// when one exists (a regular file only: a directory of that name does not
// count), otherwise from the archive "datapack.dat" (entries of name, zero
// byte, 32-bit little-endian length, data). Archive entries are matched by
// substring: the first entry whose name contains the requested name wins, so
// the empty name matches the first entry. Every distinct requested name is
// recorded, in first-request order, so "datapack.txt" lists exactly what a
// pack must hold.
//
// The archive is read once per run, on the first request that reaches it:
// names, data offsets and lengths are indexed and the file stays open; later
// requests read only the data of the entry they match. An archive that is
// absent at that first request counts as absent for the rest of the run.
//
// A damaged archive is read as far as it goes and never read past its end.
// Damage can only be at the end (the last entry), and it is reported once, on
// stderr, naming the archive and the entry, when the archive is indexed:
//  - the file ends inside a name: those bytes are not an entry;
//  - the file ends inside a length field: that entry reads as empty;
//  - a length runs past the end of the file: that entry delivers only the
//    bytes present (never more memory than the file holds).
// Requests are otherwise answered as if the archive were whole.
//
// A start-up with many missing files (a glyph set, a folder of images) would
// show one message per file. Between capNotFoundMessages() and
// endNotFoundCap() only the first kNotFoundMessagesShown of them are shown;
// the rest go to stderr alone and are summed up in one last message.
#pragma once
#include <string>
#include <string_view>
#include <vector>

enum class LoadResult : int {
    NotFound = 0,     // no plain file, and no archive or no entry in it; a message was shown
    FromArchive = 1,  // answered by an entry of the archive
    FromFile = 2,     // read from a plain file
};

// Reads the whole file called name into data (its old contents are dropped
// first; no terminating zero is added). Any result but NotFound counts as
// success and data.size() is the length; NotFound leaves data empty and has
// shown "Error: datafile NAME not found." in an "Error" message box, whether
// the archive is absent or holds no entry for the name.
LoadResult loadFile(std::string_view name, std::vector<unsigned char>& data);

// The archive, and the file list written for building one (working directory).
inline constexpr const char* kArchiveName = "datapack.dat";
inline constexpr const char* kFileListName = "datapack.txt";

inline constexpr const char* kNotFoundCaption = "Error";
// The requested name.
inline constexpr const char* kNotFoundMessage = "Error: datafile %s not found.\n";

// True when loadFile(name) would find something: a plain file, or an archive
// entry containing the name. Nothing is shown and the name is not logged.
bool dataFileExists(std::string_view name);

inline constexpr int kNotFoundMessagesShown = 3;

// From now on, not-found messages after the first kNotFoundMessagesShown are
// written to stderr ("Error: TEXT") instead of being shown.
void capNotFoundMessages();

// Ends the cap: when messages were held back, shows "and N more files not
// found; see standard error" in an "Error" message. Every not-found message
// is shown again afterwards.
void endNotFoundCap();

// Names requested so far, each once (compared exactly), in first-request
// order, including names that were not found.
const std::vector<std::string>& fileNameLog();

// One request as it was answered.
struct FileRead {
    std::string name;
    LoadResult result = LoadResult::NotFound;
};

// Records every request from now on, repeats included, until
// stopRecordingReads() hands them back: what one build read, so that a
// change to any of those files can rebuild it. A second start drops what was
// recorded so far.
void startRecordingReads();
std::vector<FileRead> stopRecordingReads();

// Writes fileNameLog() to "datapack.txt" in the working directory, one name
// per line, replacing the file. Silent on failure.
void writeFileList();

// Forgets the archive index (closing the archive), the name log and any cap
// on messages; the next
// request indexes the archive of the then-current working directory anew.
void resetDataPack();
