/*
 * Reloads changed demo sources between frames and keeps the last good version when a reload fails.
 * pass takes settled changes from the FileWatch and rebuilds the whole timeline if its file
 * changed. It then reloads each other changed file, either into image textures or by rebuilding
 * only the effects whose build read it, each run through attempt. While a HotReload lives, every
 * platform message goes to onMessage: during an attempt, messages are collected to judge and
 * record the failure; at other times they are logged once as runtime failures. noticeLines and
 * drawNotice turn both kinds into a dark text band at the bottom of the picture.
 */
#include "shell/hot_reload.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "datapack/datapack.h"
#include "gfx/gl.h"
#include "gfx/texture.h"
#include "platform/format_text.h"
#include "platform/message.h"
#include "script/effect.h"
#include "script/timeline.h"
#include "shell/outline_font.h"

namespace {

using platform::FileWatch;

constexpr const char* kNoKindFormat = "Effect file %s has no code=KIND on its first line.";

// The spellings under which images were loaded from file (normal form).
std::set<std::string> imageSpellings(const std::string& file) {
    // One file may have been loaded under several path spellings that normalise to the same name.
    // Each distinct spelling is returned so that every texture made from it is reloaded. An empty
    // set means no texture came from the file.
    std::set<std::string> spellings;
    for (const Texture& texture : g_textureRegistry.textures)
        if (!texture.source.path.empty() && FileWatch::normalName(texture.source.path) == file)
            spellings.insert(texture.source.path);
    return spellings;
}

bool effectRead(const EffectSource& source, const std::string& file) {
    for (const FileRead& read : source.reads)
        if (FileWatch::normalName(read.name) == file) return true;
    return false;
}

// True when messages holds one that known does not: a complaint the running
// version did not already have.
bool anyNew(const std::vector<std::string>& messages, const std::set<std::string>& known) {
    for (const std::string& message : messages)
        if (!known.contains(message)) return true;
    return false;
}

}  // namespace

HotReload::HotReload(std::string timelineFileName) : timelineFileName_(std::move(timelineFileName)) {
    // The callback captures this, which is why the destructor removes it before the object goes
    // away.
    platform::setMessageDivert(
        [this](const std::string& caption, const std::string& text) { onMessage(caption, text); });
    // A data error while playing is shown, not the end of the session.
    platform::setFatalEndHandler([] {});
    // watchSources also runs at the end of every pass, so files first read by a rebuilt effect
    // come under watch.
    watchSources();
}

HotReload::~HotReload() {
    platform::setFatalEndHandler(nullptr);
    platform::setMessageDivert(nullptr);
}

void HotReload::watchSources() {
    watch_.watch(timelineFileName_);
    for (const EffectSource& source : g_demoTimeline.sources)
        for (const FileRead& read : source.reads)
            // Pack entries are not files to edit; a missing file may appear.
            if (read.result != LoadResult::FromArchive) watch_.watch(read.name);
}

void HotReload::onMessage(const std::string& caption, const std::string& text) {
    const std::string shown = caption + ": " + text;
    // During an attempt, every message is kept, repeats included, because they decide whether the
    // reload counts as loaded.
    if (attempting_) {
        attemptMessages_.push_back(shown);
        platform::logMessage(caption, text);
        return;
    }
    // A failing script says the same every frame: once is enough.
    if (runtimeSeen_.insert(shown).second) {
        runtimeMessages_.push_back(shown);
        platform::logMessage(caption, text);
    }
}

bool HotReload::reloadTimeline() {
    // Messages the running list's builds already produced are not counted against the rebuild, so
    // warnings it already had do not block a reload.
    std::set<std::string> known;
    for (const EffectSource& source : g_demoTimeline.sources)
        known.insert(source.messages.begin(), source.messages.end());
    DemoTimeline fresh;
    // Built into a separate fresh timeline and moved into g_demoTimeline only after the checks, so
    // a failure leaves the running list untouched.
    const bool built = buildTimelineEffects(timelineFileName_, fresh);
    if (!built || anyNew(attemptMessages_, known)) return false;
    g_demoTimeline = std::move(fresh);
    return true;
}

bool HotReload::reloadFile(const std::string& file) {
    const std::set<std::string> spellings = imageSpellings(file);
    if (!spellings.empty()) {
        bool replaced = true;
        // The reload call comes before && so every spelling is reloaded even after one fails.
        for (const std::string& spelling : spellings) replaced = reloadImageTextures(spelling) && replaced;
        return replaced;
    }
    bool loaded = true;
    // effects and sources are parallel arrays, so index i replaces both together.
    for (size_t i = 0; i < g_demoTimeline.sources.size(); ++i) {
        if (!effectRead(g_demoTimeline.sources[i], file)) continue;
        std::unique_ptr<Effect> effect;
        EffectSource source;
        const EffectBuild result = buildRecordedEffect(g_demoTimeline.sources[i].entry, effect, source);
        if (result == EffectBuild::NoKind) {
            // Sent through onMessage, so during an attempt this lands in attemptMessages_ like any
            // build message.
            onMessage(kTimelineErrorCaption, platform::formatText(kNoKindFormat, source.entry.effectFile.c_str()));
        }
        const std::vector<std::string>& known = g_demoTimeline.sources[i].messages;
        // Judged against this effect's own earlier messages. A failing effect keeps its old
        // version, but the loop still rebuilds the other effects that read the same file.
        if (result != EffectBuild::Built || anyNew(source.messages, {known.begin(), known.end()})) {
            loaded = false;
            continue;
        }
        g_demoTimeline.effects[i] = std::move(effect);
        g_demoTimeline.sources[i] = std::move(source);
    }
    return loaded;
}

bool HotReload::attempt(const std::string& file, const std::function<bool()>& reload) {
    attempting_ = true;
    attemptMessages_.clear();
    const bool loaded = reload();
    attempting_ = false;
    if (loaded) {
        failures_.erase(file);
        // A successful reload also clears runtime failures, and clearing runtimeSeen_ lets a
        // failure that recurs be reported again.
        runtimeMessages_.clear();
        runtimeSeen_.clear();
    } else {
        // A failure with no message still leaves a line naming the file, so the notice shows it.
        if (attemptMessages_.empty()) attemptMessages_.push_back(file + " did not load.");
        failures_[file] = attemptMessages_;
    }
    return loaded;
}

void HotReload::pass(uint32_t nowMs) {
    const std::vector<std::string> changed = watch_.takeChanges(nowMs);
    if (changed.empty()) return;
    const std::string timelineFile = FileWatch::normalName(timelineFileName_);
    bool timelineChanged = false;
    for (const std::string& file : changed) timelineChanged = timelineChanged || file == timelineFile;

    // The timeline is reloaded first; only then do the other changed files decide whether they
    // still need their own reload.
    const bool listRebuilt = timelineChanged && attempt(timelineFile, [this] { return reloadTimeline(); });
    if (listRebuilt) {
        // Every effect was built anew, so only failed images are still failing.
        std::erase_if(failures_, [](const auto& failure) { return imageSpellings(failure.first).empty(); });
    }
    for (const std::string& file : changed) {
        if (file == timelineFile) continue;
        // A rebuilt list has read the changed effect files already; it never reads images again.
        if (listRebuilt && imageSpellings(file).empty()) continue;
        attempt(file, [this, &file] { return reloadFile(file); });
    }
    watchSources();
}

std::vector<std::string> HotReload::noticeLines() const {
    std::vector<std::string> lines;
    const auto add = [&lines](const char* heading, const std::vector<std::string>& messages) {
        // The cap counts headings too. A heading is added only while there is room, and later
        // lines are cut at kMaxNoticeLines.
        if (messages.empty() || lines.size() >= kMaxNoticeLines) return;
        lines.push_back(heading);
        for (const std::string& message : messages) {
            // Messages are split on newlines and empty pieces are dropped, so "a\n\nb" gives two
            // lines.
            for (size_t start = 0; start <= message.size() && lines.size() < kMaxNoticeLines;) {
                const size_t end = std::min(message.find('\n', start), message.size());
                if (end > start) lines.push_back(message.substr(start, end - start));
                start = end + 1;
            }
        }
    };
    std::vector<std::string> failed;
    // Failures are flattened in the map's file-name order.
    for (const auto& [file, messages] : failures_) failed.insert(failed.end(), messages.begin(), messages.end());
    add(kReloadFailedHeading, failed);
    add(kFailingWhilePlayingHeading, runtimeMessages_);
    return lines;
}

void HotReload::drawNotice() const {
    const std::vector<std::string> lines = noticeLines();
    if (lines.empty()) return;
    // Coordinates are normalized device coordinates, given identity matrices. The band spans from
    // the bottom edge up to kTop + kLineStep, one step above the first line.
    constexpr float kTop = -0.2f;
    constexpr float kLineStep = 0.055f;
    constexpr float kEm = 0.045f;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    // A dark band keeps the text readable over any picture.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.7f);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, kTop + kLineStep);
    glVertex2f(-1.0f, kTop + kLineStep);
    glEnd();
    glDisable(GL_BLEND);
    g_outlineFont.wrap = true;
    g_outlineFont.lineSpacing = 1.0f;
    // The wrap width is in em units: 1.9 / 0.045 is about 42 em, roughly the band's width from x =
    // -0.98.
    g_outlineFont.wrapWidth = 1.9f / kEm;
    int linesAbove = 0;
    for (size_t j = 0; j < lines.size(); ++j) {
        glLoadIdentity();
        // linesAbove adds up printLongText's return for earlier entries, so each later line is
        // moved down by that many extra steps.
        glTranslatef(-0.98f, kTop - kLineStep * static_cast<float>(static_cast<int>(j) + linesAbove), 0.0f);
        glScalef(kEm, kEm, 1.0f);
        // Headings are found by comparing the text with the heading constants and drawn in yellow;
        // message lines are drawn in red.
        if (lines[j] == kReloadFailedHeading || lines[j] == kFailingWhilePlayingHeading)
            glColor4f(1.0f, 0.85f, 0.3f, 1.0f);
        else
            glColor4f(1.0f, 0.4f, 0.35f, 1.0f);
        linesAbove += printLongText(lines[j]);
    }
}
