// demotool's archive commands: pack, unpack and list "datapack.dat"-format
// archives. They read archives with the data pack's own code
// (datapack/archive_internal.h), so what they build and show is what the
// player finds.
//
// Rules: args are the words after the command name. Each command returns the
// process exit status: 0 on success, 1 on any failure, after one message on
// stderr naming the file (and the list line) at fault. Output goes to stdout.
#pragma once
#include <string>
#include <vector>

// demotool pack LIST ARCHIVE: builds ARCHIVE from the files named in LIST (a
// "datapack.txt": one name per line; a trailing carriage return is dropped;
// a repeated name counts once), reading each from the working directory.
// Entries are ordered by packOrder() and the written archive is read back and
// checked: every listed name must be answered by its own entry. Refused
// (nothing written, an existing ARCHIVE untouched): an unreadable LIST, an
// empty name, a name longer than 255 bytes or holding a zero byte, a listed
// file that is missing, not a regular file, unreadable or over 4 GiB - 1 bytes.
int runPackCommand(const std::vector<std::string>& args);

// demotool unpack ARCHIVE DIR: writes every entry to DIR/name, creating DIR
// and the directories names contain. A name that would leave DIR (absolute,
// with a ".." component) or names no file refuses the whole archive before
// anything is written; a symbolic link met on the way below DIR, or a file
// that cannot be created, stops the unpack there. Of entries naming the same
// file ("x", "./x") only the first, the one the player finds, is written. A
// damaged archive is unpacked as far as it goes (a cut-short entry gives the
// bytes present), reported, and fails.
int runUnpackCommand(const std::vector<std::string>& args);

// demotool list ARCHIVE: one line per entry in archive order, "LENGTH NAME"
// with the entry's length field in decimal. A damaged archive lists what it
// holds, is reported, and fails.
int runListCommand(const std::vector<std::string>& args);

// The order pack writes names in: each name after every listed name it
// contains (so a substring lookup for it cannot stop at a longer entry first),
// and otherwise the given order. Names must be distinct.
std::vector<std::string> packOrder(const std::vector<std::string>& names);
