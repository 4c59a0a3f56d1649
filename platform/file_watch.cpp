/*
 * Turns inotify directory events into debounced lists of changed files. watch records a file and
 * its directory. takeChanges reads all queued events into a pending set, then hands that set out
 * once kSettleMs has passed since the last matching event.
 */
#include "platform/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

namespace platform {

namespace {

constexpr uint32_t kDirectoryEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;

}  // namespace

// Non-blocking, so readEvents stops on EAGAIN instead of waiting; fd_ stays negative when inotify
// is unavailable.
FileWatch::FileWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatch::~FileWatch() {
    if (fd_ >= 0) ::close(fd_);
}

std::string FileWatch::normalName(std::string_view file) {
    std::string name = std::filesystem::path(file).lexically_normal().generic_string();
    // The working directory normalises to "."; it becomes "", the same key directories_ uses for
    // it.
    if (name == ".") name.clear();
    return name;
}

void FileWatch::watch(std::string_view file) {
    const std::string name = normalName(file);
    // Stops on no inotify, an empty name or a file already watched, so files_ keeps each name
    // once.
    if (fd_ < 0 || name.empty() || !files_.insert(name).second) return;
    const std::string directory = std::filesystem::path(name).parent_path().generic_string();
    for (const auto& [descriptor, watched] : directories_)
        if (watched == directory) return;
    const int descriptor = inotify_add_watch(fd_, directory.empty() ? "." : directory.c_str(), kDirectoryEvents);
    // A failed watch leaves the file in files_ with no directory entry, so that file never
    // reports.
    if (descriptor >= 0) directories_[descriptor] = directory;
}

void FileWatch::readEvents(uint32_t nowMs) {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) return;  // EAGAIN: nothing more now
        // Each record is a header plus len name bytes; the loop stops once a whole header no
        // longer fits.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto directory = directories_.find(event->wd);
            if (directory == directories_.end() || event->len == 0) continue;
            const std::string leaf(event->name);  // zero-padded by the kernel
            const std::string name = directory->second.empty() ? leaf : directory->second + "/" + leaf;
            if (!files_.contains(name)) continue;
            pending_.insert(name);
            lastEventMs_ = nowMs;
        }
    }
}

std::vector<std::string> FileWatch::takeChanges(uint32_t nowMs) {
    if (fd_ < 0) return {};
    readEvents(nowMs);
    // Unsigned subtraction stays correct across tick wrap-around. With lastEventMs_ at 1000, a
    // call at 1100 returns nothing and a call at 1150 returns the set, sorted and unique by
    // std::set order.
    if (pending_.empty() || nowMs - lastEventMs_ < kSettleMs) return {};
    std::vector<std::string> changed(pending_.begin(), pending_.end());
    pending_.clear();
    return changed;
}

}  // namespace platform
