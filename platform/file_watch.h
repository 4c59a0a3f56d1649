// Watching plain files for changes on disk (Linux inotify), for hot reload.
//
// A FileWatch watches the directories of the files it is given, because
// editors often save by writing a new file and renaming it over the old one;
// a file counts as changed when its directory reports it written and closed,
// moved in, created or deleted. Checking costs one non-blocking read when
// nothing happened. Changes are handed out debounced: only once no event for
// a watched file has arrived for kSettleMs, so the several events of one
// save make one change.
//
// File names are compared in their lexically normal form relative to the
// working directory ("./a/../b.fx" is "b.fx"); a FileWatch reports them in
// that form. A directory that cannot be watched (missing, no inotify) is
// passed over: its files never report changes.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FileWatch {
public:
    // How long the events of one save may be spread out.
    static constexpr uint32_t kSettleMs = 150;

    FileWatch();
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // False when inotify is not available; nothing is ever reported then.
    bool available() const { return fd_ >= 0; }

    // Adds a file (its directory is watched from now on).
    void watch(std::string_view file);

    // The watched files changed since the last call whose events have
    // settled, each once, sorted; empty while events still arrive. nowMs is
    // the caller's tick count.
    std::vector<std::string> takeChanges(uint32_t nowMs);

    // The form a file name is compared and reported in.
    static std::string normalName(std::string_view file);

private:
    void readEvents(uint32_t nowMs);

    int fd_ = -1;
    std::map<int, std::string> directories_;  // watch descriptor -> directory ("" for the working directory)
    std::set<std::string> files_;
    std::set<std::string> pending_;
    uint32_t lastEventMs_ = 0;
};

}  // namespace platform
