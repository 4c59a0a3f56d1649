// Hot reload for demo makers: while the demo plays with `rewind 1` from plain
// files, a change on disk to the timeline file or to any file an effect was
// built from is picked up between two frames, with the demo time, the pause
// state and the music left alone.
//
// - A changed effect file, curve, material or mesh rebuilds every effect
//   whose build read it, in its timeline place. A changed image is decoded
//   again into the textures made from it (same names, same GL objects), so
//   every effect reading them sees the new pixels. A changed timeline file
//   rebuilds the whole effect list (every effect, changed or not).
// - A change that does not load (a script error, a broken image, a missing
//   file: any message the running version's build did not show too) keeps
//   the last good version: the old effect, the old pixels, the old list. Its messages go to stderr once
//   and stay over the picture until a later change to that file loads.
// - While a HotReload exists no message opens a box and no data error ends
//   the process: a script that fails while it runs is reported the same way
//   (once) and the effect goes on with what its getters left.
//
// Owns the FileWatch, the messages shown and the current failures. Only the
// files answered by plain files (or not found) are watched: a demo played
// from "datapack.dat" alone watches nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_watch.h"

class HotReload {
public:
    // Watches the timeline file and the sources of g_demoTimeline's effects,
    // and takes over the messages and fatal ends until destroyed.
    explicit HotReload(std::string timelineFileName);
    ~HotReload();
    HotReload(const HotReload&) = delete;
    HotReload& operator=(const HotReload&) = delete;

    // Once per main-loop pass, before rendering: reloads what changed on disk
    // (after the save has settled). Needs the GL context current.
    void pass(uint32_t nowMs);

    // The text shown over the picture, one line per entry; empty when all is well.
    std::vector<std::string> noticeLines() const;

    // Draws noticeLines() over the lower part of the shown picture. Call
    // after presentFrame (identity matrices, the picture's viewport).
    void drawNotice() const;

private:
    void watchSources();
    bool reloadTimeline();
    bool reloadFile(const std::string& file);
    // Runs one reload with its messages collected; records or clears the
    // failure of file. True when it loaded.
    bool attempt(const std::string& file, const std::function<bool()>& reload);
    void onMessage(const std::string& caption, const std::string& text);

    std::string timelineFileName_;
    platform::FileWatch watch_;
    bool attempting_ = false;  // a reload is running: its messages are collected
    std::vector<std::string> attemptMessages_;
    std::map<std::string, std::vector<std::string>> failures_;  // changed file -> its messages
    std::vector<std::string> runtimeMessages_;                  // script failures while rendering
    std::set<std::string> runtimeSeen_;
};

// How many lines of messages the notice shows at most (the rest is on stderr).
inline constexpr size_t kMaxNoticeLines = 14;
inline constexpr const char* kReloadFailedHeading = "Reload failed; the last good version plays:";
inline constexpr const char* kFailingWhilePlayingHeading = "Failing while it plays:";
