// The data pack: plain files first, then the indexed archive; the name log.
#include "datapack/datapack.h"

#include <cstdio>
#include <unordered_set>

#include "datapack/archive_internal.h"
#include "platform/format_text.h"
#include "platform/message.h"

namespace {

using datapack_internal::ArchiveDamage;
using datapack_internal::FileHandle;

constexpr const char kHeldBackFormat[] = "and %d more files not found; see standard error";

// All of the data pack's process-wide state.
struct DataPackState {
    std::vector<std::string> fileNameLog;
    std::unordered_set<std::string> loggedNames;
    bool archiveLooked = false;  // the first archive request has happened
    FileHandle archive;          // open for the rest of the run when present
    datapack_internal::ArchiveIndex index;
    bool capped = false;    // between capNotFoundMessages() and endNotFoundCap()
    int notFoundCount = 0;  // not-found messages since the cap began
    bool recording = false;
    std::vector<FileRead> recordedReads;
};

DataPackState g_dataPack;

void logName(std::string_view name) {
    auto [it, inserted] = g_dataPack.loggedNames.emplace(name);
    if (inserted) g_dataPack.fileNameLog.push_back(*it);
}

std::string notFoundText(std::string_view name) {
    const std::string nameText(name);
    return platform::formatText(kNotFoundMessage, nameText.c_str());
}

// Past the cap the text goes to stderr as a headless message would, so a
// list of a hundred missing files still reads as one.
void reportNotFound(std::string_view name) {
    const std::string text = notFoundText(name);
    if (g_dataPack.capped && ++g_dataPack.notFoundCount > kNotFoundMessagesShown)
        platform::showMessageOnStderr(kNotFoundCaption, text);
    else
        platform::showMessage(kNotFoundCaption, text, platform::MessageIcon::Error);
}

// Opens and indexes the archive once per run; false when there is none.
bool archiveReady() {
    if (!g_dataPack.archiveLooked) {
        g_dataPack.archiveLooked = true;
        g_dataPack.archive = datapack_internal::openRegularFile(kArchiveName);
        if (g_dataPack.archive) {
            g_dataPack.index = datapack_internal::indexArchive(g_dataPack.archive.get());
            if (g_dataPack.index.damage != ArchiveDamage::None)
                std::fprintf(stderr, "datapack: %s\n",
                             datapack_internal::describeDamage(g_dataPack.index, kArchiveName).c_str());
        }
    }
    return g_dataPack.archive != nullptr;
}

LoadResult answer(std::string_view name, std::vector<unsigned char>& data);

}  // namespace

LoadResult loadFile(std::string_view name, std::vector<unsigned char>& data) {
    const LoadResult result = answer(name, data);
    if (g_dataPack.recording) g_dataPack.recordedReads.push_back({std::string(name), result});
    return result;
}

void startRecordingReads() {
    g_dataPack.recording = true;
    g_dataPack.recordedReads.clear();
}

std::vector<FileRead> stopRecordingReads() {
    g_dataPack.recording = false;
    return std::move(g_dataPack.recordedReads);
}

namespace {

// loadFile without the recording.
LoadResult answer(std::string_view name, std::vector<unsigned char>& data) {
    logName(name);
    data.clear();
    data.shrink_to_fit();

    // A name with a zero byte in it can name neither a file nor an entry.
    const bool nameable = name.find('\0') == std::string_view::npos;
    if (nameable) {
        if (FileHandle file = datapack_internal::openRegularFile(std::string(name))) {
            if (!datapack_internal::readToEnd(file.get(), data))
                std::fprintf(stderr, "datapack: %s: read error; using the %zu bytes read\n",
                             datapack_internal::printableName(name).c_str(), data.size());
            return LoadResult::FromFile;
        }
    }

    if (!archiveReady()) {
        reportNotFound(name);
        return LoadResult::NotFound;
    }
    const datapack_internal::ArchiveIndex& index = g_dataPack.index;
    const std::size_t match = nameable ? datapack_internal::findEntry(index, name) : index.entries.size();
    if (match == index.entries.size()) {
        // Missing from the pack is missing: an empty answer would pass unnoticed.
        reportNotFound(name);
        return LoadResult::NotFound;
    }
    const datapack_internal::ArchiveEntry& entry = index.entries[match];
    if (!datapack_internal::readEntry(g_dataPack.archive.get(), entry, data))
        std::fprintf(stderr, "datapack: %s: entry \"%s\": read %zu of %u bytes; the archive changed or failed\n",
                     kArchiveName, datapack_internal::printableName(entry.name).c_str(), data.size(),
                     static_cast<unsigned>(entry.presentLength));
    return LoadResult::FromArchive;
}

}  // namespace

bool dataFileExists(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return false;
    if (datapack_internal::openRegularFile(std::string(name))) return true;
    return archiveReady() && datapack_internal::findEntry(g_dataPack.index, name) != g_dataPack.index.entries.size();
}

void capNotFoundMessages() {
    g_dataPack.capped = true;
    g_dataPack.notFoundCount = 0;
}

void endNotFoundCap() {
    const int heldBack = g_dataPack.notFoundCount - kNotFoundMessagesShown;
    g_dataPack.capped = false;
    g_dataPack.notFoundCount = 0;
    if (heldBack <= 0) return;
    platform::showMessage(kNotFoundCaption, platform::formatText(kHeldBackFormat, heldBack),
                          platform::MessageIcon::Error);
}

const std::vector<std::string>& fileNameLog() {
    return g_dataPack.fileNameLog;
}

void writeFileList() {
    std::FILE* file = std::fopen(kFileListName, "w");
    if (!file) return;
    for (const std::string& name : g_dataPack.fileNameLog) {
        std::fwrite(name.data(), 1, name.size(), file);
        std::fputc('\n', file);
    }
    std::fclose(file);
}

void resetDataPack() {
    g_dataPack = DataPackState();
}
