/*
 * Tests loadFile and its companions against real files. Each test gets a temporary working
 * directory, a reset data pack and a hook that records messages. Parametrised cases cover where a
 * request is answered from: first a plain file, then the first archive entry whose name contains
 * the request. Other cases cover how damaged archives are read and reported once on stderr. The
 * remaining tests pin down three things: the archive is indexed once until resetDataPack,
 * not-found messages can be capped, and the file-name log is written to datapack.txt.
 */
#include "datapack/datapack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/message.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::archiveEntry;
using testing_support::archiveEntryClaiming;
using testing_support::caseName;
using testing_support::ScopedCwd;
using testing_support::TempDir;

// Converts raw bytes to a string so expectations can compare text, zero bytes included.
std::string text(const std::vector<unsigned char>& data) {
    return std::string(data.begin(), data.end());
}

struct Message {
    std::string caption;
    std::string text;
};

// Every test runs in a fresh working directory with a fresh data pack and
// sees the messages instead of the viewer.
class DataPackTest : public testing::Test {
protected:
    // Members start in declaration order, so dir exists before cwd_ changes into it. In reverse,
    // cwd_ is restored before dir is removed.
    DataPackTest() : cwd_(dir.path()) {
        resetDataPack();
        // The hook takes the place of the message shown to the viewer, so tests can assert on the
        // recorded list.
        platform::setMessageHook([this](const std::string& caption, const std::string& body) {
            messages.push_back({caption, body});
        });
    }
    ~DataPackTest() override {
        platform::setMessageHook(nullptr);
        // Resetting again keeps the archive state of this directory out of the next test.
        resetDataPack();
    }

    TempDir dir;
    std::vector<Message> messages;

private:
    ScopedCwd cwd_;
};

// [SECTION] Where a request is answered from

struct LookupCase {
    const char* what;
    std::optional<std::string> archive;  // "datapack.dat"; none: no archive
    std::vector<std::pair<std::string, std::string>> plainFiles;
    std::vector<std::string> directories;
    std::string request;
    LoadResult result;
    std::string data;
};

// The substring rule lets a request match a longer entry name that comes first, as "data/demo.vtl"
// does before "demo.vtl". A plain file on disk wins over any entry, but a directory does not count
// as a plain file.
const LookupCase kLookupCases[] = {
    {"plain file without archive", std::nullopt, {{"a.txt", "plain"}}, {}, "a.txt", LoadResult::FromFile, "plain"},
    {"plain file overrides the entry of the same name",
     archiveEntry("a.txt", "packed"),
     {{"a.txt", "plain"}},
     {},
     "a.txt",
     LoadResult::FromFile,
     "plain"},
    {"plain file in a subdirectory",
     std::nullopt,
     {{"./tovrik/x.bin", std::string("\0\1\2", 3)}},
     {},
     "./tovrik/x.bin",
     LoadResult::FromFile,
     std::string("\0\1\2", 3)},
    {"empty plain file", archiveEntry("a.txt", "packed"), {{"a.txt", ""}}, {}, "a.txt", LoadResult::FromFile, ""},
    {"a directory of that name is no plain file",
     archiveEntry("data", "packed"),
     {},
     {"data"},
     "data",
     LoadResult::FromArchive,
     "packed"},
    {"exact entry name",
     archiveEntry("a.txt", "one") + archiveEntry("b.txt", "two"),
     {},
     {},
     "b.txt",
     LoadResult::FromArchive,
     "two"},
    {"first entry containing the name wins",
     archiveEntry("x.txt", "x") + archiveEntry("data/demo.vtl", "first") + archiveEntry("demo.vtl", "exact"),
     {},
     {},
     "demo.vtl",
     LoadResult::FromArchive,
     "first"},
    {"substring in the middle of an entry name",
     archiveEntry("a/tex.png.old", "old") + archiveEntry("tex.png", "new"),
     {},
     {},
     "tex.png",
     LoadResult::FromArchive,
     "old"},
    {"the empty name matches the first entry",
     archiveEntry("first", "1") + archiveEntry("second", "2"),
     {},
     {},
     "",
     LoadResult::FromArchive,
     "1"},
    {"names compare case-sensitively", archiveEntry("demo.vtl", "lower"), {}, {}, "Demo.vtl", LoadResult::NotFound, ""},
    {"archive present, no entry matches: not found",
     archiveEntry("a.txt", "one"),
     {},
     {},
     "missing.txt",
     LoadResult::NotFound,
     ""},
    {"empty entry",
     archiveEntry("empty", "") + archiveEntry("after", "x"),
     {},
     {},
     "empty",
     LoadResult::FromArchive,
     ""},
    {"entry data with zero bytes and name-like bytes",
     archiveEntry("bin", std::string("n\0\4\0\0\0ab", 8)) + archiveEntry("n", "real"),
     {},
     {},
     "n",
     LoadResult::FromArchive,
     std::string("n\0\4\0\0\0ab", 8)},
    {"entry after an empty-named entry",
     archiveEntry("", "anon") + archiveEntry("named", "x"),
     {},
     {},
     "named",
     LoadResult::FromArchive,
     "x"},
    {"a name with a zero byte matches no file and no entry",
     archiveEntry("a", "packed"),
     {{"a", "plain"}},
     {},
     std::string("a\0b", 3),
     LoadResult::NotFound,
     ""},
};

class LookupTest : public DataPackTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(LookupTest, AnswersFromTheRightSource) {
    const LookupCase& c = GetParam();
    if (c.archive) dir.write("datapack.dat", *c.archive);
    for (const auto& [name, bytes] : c.plainFiles) dir.write(name, bytes);
    for (const std::string& name : c.directories) std::filesystem::create_directories(dir.file(name));

    // The buffer starts non-empty to show that every result, NotFound included, replaces its
    // contents.
    std::vector<unsigned char> data = {'o', 'l', 'd'};
    EXPECT_EQ(loadFile(c.request, data), c.result);
    EXPECT_EQ(text(data), c.data);
    // A name the archive lacks is reported exactly as a missing plain file.
    if (c.result == LoadResult::NotFound) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "Error");
        // c_str() stops at a zero byte, so the request "a", zero, "b" is reported as "a".
        EXPECT_EQ(messages[0].text, "Error: datafile " + std::string(c.request.c_str()) + " not found.\n");
    } else {
        EXPECT_TRUE(messages.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LookupTest, testing::ValuesIn(kLookupCases), caseName<LookupCase>);

TEST_F(DataPackTest, NeitherFileNorArchiveShowsOneMessagePerRequest) {
    std::vector<unsigned char> data = {'o', 'l', 'd'};
    EXPECT_EQ(loadFile("tovrik/quellon.mp3", data), LoadResult::NotFound);
    // On NotFound the buffer is emptied.
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(loadFile("tovrik/quellon.mp3", data), LoadResult::NotFound);
    // Two identical misses give two messages, because outside a cap misses are not merged.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].caption, "Error");
    EXPECT_EQ(messages[0].text, "Error: datafile tovrik/quellon.mp3 not found.\n");
}

// Under the cap the fourth and later misses go to stderr and are summed up
// once; a cap with three or fewer misses ends silently; after the cap every
// miss shows again; found files and an archive's misses count alike.
TEST_F(DataPackTest, CappedNotFoundMessagesAreSummedUp) {
    dir.write("datapack.dat", archiveEntry("packed", "x"));
    std::vector<unsigned char> data;
    // With 3 misses, all three are shown as messages. With 5 misses, the fourth and fifth go to
    // stderr with the caption in front, and a single summary counts them.
    for (int misses : {3, 5}) {
        SCOPED_TRACE(misses);
        messages.clear();
        capNotFoundMessages();
        testing::internal::CaptureStderr();
        for (int i = 0; i < misses; ++i) {
            // The found requests between the misses show that only misses count toward the cap.
            EXPECT_EQ(loadFile("packed", data), LoadResult::FromArchive);
            EXPECT_EQ(loadFile("missing" + std::to_string(i), data), LoadResult::NotFound);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        endNotFoundCap();
        ASSERT_EQ(messages.size(), misses > 3 ? 4u : 3u);
        // messages[2] is the third miss in both rounds.
        EXPECT_EQ(messages[2].text, "Error: datafile missing2 not found.\n");
        if (misses > 3) {
            EXPECT_EQ(messages[3].caption, "Error");
            EXPECT_EQ(messages[3].text, "and 2 more files not found; see standard error");
            EXPECT_EQ(err, "Error: Error: datafile missing3 not found.\nError: Error: datafile missing4 not found.\n");
        } else {
            EXPECT_EQ(err, "");
        }
    }
    messages.clear();
    // After endNotFoundCap, every miss shows as a message again.
    for (int i = 0; i < 4; ++i) loadFile("missing", data);
    EXPECT_EQ(messages.size(), 4u);
}

TEST_F(DataPackTest, ArchiveThatIsADirectoryCountsAsAbsent) {
    // A directory at the archive's path counts as no archive and gives an ordinary not-found
    // message.
    std::filesystem::create_directory(dir.file("datapack.dat"));
    std::vector<unsigned char> data;
    EXPECT_EQ(loadFile("a.txt", data), LoadResult::NotFound);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Error: datafile a.txt not found.\n");
}

// A FIFO must neither be read as a plain file nor stall the request.
TEST_F(DataPackTest, FifoIsNoPlainFile) {
    // Opening a FIFO for reading blocks until a writer appears, so the request has to fall through
    // to the archive entry without reading it.
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    dir.write("datapack.dat", archiveEntry("pipe", "packed"));
    std::vector<unsigned char> data;
    EXPECT_EQ(loadFile("pipe", data), LoadResult::FromArchive);
    EXPECT_EQ(text(data), "packed");
}

// [SECTION] The archive is indexed once per run

TEST_F(DataPackTest, ArchiveIsIndexedOnceAndKeptOpen) {
    dir.write("datapack.dat", archiveEntry("a", "one") + archiveEntry("b", "two"));
    std::vector<unsigned char> data;
    ASSERT_EQ(loadFile("a", data), LoadResult::FromArchive);

    // Later requests use the first index and the open archive, not the disk.
    std::filesystem::remove(dir.file("datapack.dat"));
    EXPECT_EQ(loadFile("b", data), LoadResult::FromArchive);
    EXPECT_EQ(text(data), "two");
    EXPECT_TRUE(messages.empty());

    // resetDataPack drops the index and the open archive, so the next request looks at the disk,
    // where the archive is gone.
    resetDataPack();
    EXPECT_EQ(loadFile("b", data), LoadResult::NotFound);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(DataPackTest, ArchiveAbsentAtFirstRequestStaysAbsentUntilReset) {
    std::vector<unsigned char> data;
    EXPECT_EQ(loadFile("a", data), LoadResult::NotFound);
    dir.write("datapack.dat", archiveEntry("a", "one"));
    // The first request recorded the archive as absent, so writing it afterwards changes nothing
    // until the reset.
    EXPECT_EQ(loadFile("a", data), LoadResult::NotFound);
    resetDataPack();
    EXPECT_EQ(loadFile("a", data), LoadResult::FromArchive);
    EXPECT_EQ(text(data), "one");
}

TEST_F(DataPackTest, PlainFilesAreCheckedOnEveryRequest) {
    dir.write("datapack.dat", archiveEntry("a", "packed"));
    std::vector<unsigned char> data;
    EXPECT_EQ(loadFile("a", data), LoadResult::FromArchive);
    // Plain files are looked up on disk for every request, so a file created after the archive
    // answered now overrides it.
    dir.write("a", "plain");
    EXPECT_EQ(loadFile("a", data), LoadResult::FromFile);
    EXPECT_EQ(text(data), "plain");
}

// [SECTION] Damaged archives

struct DamageCase {
    const char* what;
    std::string archive;
    std::string request;
    std::string data;                             // what the request delivers
    const char* report;                           // expected in the one stderr line; nullptr: no report
    LoadResult result = LoadResult::FromArchive;  // NotFound when no entry is left to match
};

// The expected offsets imply each entry is its name, a zero byte, four length bytes and the data.
// So archiveEntry("good", "data") takes 5 + 4 + 4 = 13 bytes, and archiveEntry("a", "x") takes 7.
// A length that runs past the end delivers the bytes present and swallows any entries behind them.
const DamageCase kDamageCases[] = {
    {"empty archive", "", "a", "", nullptr, LoadResult::NotFound},
    {"archive ends exactly after an entry: no phantom entry for the empty name", archiveEntry("a", "one"), "zzz", "",
     nullptr, LoadResult::NotFound},
    {"garbage without a terminator is no entry", "abcdef", "abc", "", "ends inside an entry name at offset 0",
     LoadResult::NotFound},
    {"entries before trailing garbage are found", archiveEntry("good", "data") + "tail", "good", "data",
     "ends inside an entry name at offset 13"},
    {"trailing garbage is not matched", archiveEntry("good", "data") + "tail", "tai", "", "offset 13",
     LoadResult::NotFound},
    {"name then end of file: length reads as 0", std::string("abc\0", 4), "abc", "",
     "entry \"abc\" at offset 0: the archive ends inside its length field"},
    {"length field cut to two bytes reads as 0", archiveEntry("a", "x") + std::string("abc\0\5\0", 6), "abc", "",
     "entry \"abc\" at offset 7"},
    {"non-matching entry with cut length is skipped", archiveEntry("a", "x") + std::string("abc\0\5", 5), "zzz", "",
     "length field", LoadResult::NotFound},
    {"a lone zero byte is an empty-named empty entry", std::string("\0", 1), "", "", "length field"},
    {"4 GiB length in a small file delivers the bytes present", archiveEntryClaiming("big", 0xFFFFFFFFu, "only this"),
     "big", "only this", "entry \"big\" at offset 0: length 4294967295 runs past the end of the archive; only 9 bytes"},
    {"an entry swallowed by an overlong length is gone",
     archiveEntryClaiming("big", 1000, "xx") + archiveEntry("later", "l"), "later", "", "length 1000 runs past",
     LoadResult::NotFound},
    {"earlier entries are whole when the last runs past the end",
     archiveEntry("good", "data") + archiveEntryClaiming("bad", 50, "12"), "good", "data",
     "entry \"bad\" at offset 13"},
    {"control bytes in a reported name are escaped", archiveEntryClaiming("x\n\x1b", 9, ""), "x", "",
     "entry \"x\\x0a\\x1b\""},
};

class DamageTest : public DataPackTest, public testing::WithParamInterface<DamageCase> {};

// The same archive is asked three times, yet the damage must appear on stderr exactly once, as a
// single line with the datapack.dat prefix.
TEST_P(DamageTest, ReadsWhatIsThereAndReportsOnce) {
    const DamageCase& c = GetParam();
    dir.write("datapack.dat", c.archive);
    std::vector<unsigned char> data;
    testing::internal::CaptureStderr();
    const LoadResult first = loadFile(c.request, data);
    const std::string firstData = text(data);
    loadFile(c.request, data);
    loadFile("other", data);
    const std::string report = testing::internal::GetCapturedStderr();

    EXPECT_EQ(first, c.result);
    EXPECT_EQ(firstData, c.data);
    // One "not found" message per request the archive cannot answer ("other" never matches).
    EXPECT_EQ(messages.size(), c.result == LoadResult::NotFound ? 3u : 1u);
    if (!c.report) {
        EXPECT_EQ(report, "");
    } else {
        EXPECT_NE(report.find(c.report), std::string::npos) << report;
        EXPECT_EQ(report.find("datapack: datapack.dat: "), 0u) << report;
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamageTest, testing::ValuesIn(kDamageCases), caseName<DamageCase>);

// [SECTION] The file-name log and "datapack.txt"

TEST_F(DataPackTest, LogHoldsEachNameOnceInFirstRequestOrder) {
    dir.write("datapack.dat", archiveEntry("b", "x"));
    dir.write("a", "plain");
    std::vector<unsigned char> data;
    // Names are logged exactly as given: "A" and "./a" are distinct from "a", the empty name is
    // kept, and repeats are dropped.
    for (const char* name : {"a", "b", "missing", "a", "A", "./a", "b", ""}) loadFile(name, data);
    const std::vector<std::string> expected = {"a", "b", "missing", "A", "./a", ""};
    EXPECT_EQ(fileNameLog(), expected);
}

TEST_F(DataPackTest, NamesNotFoundAreLoggedToo) {
    std::vector<unsigned char> data;
    // Names that are not found are logged along with the found ones.
    loadFile("nowhere.png", data);
    EXPECT_EQ(fileNameLog(), std::vector<std::string>{"nowhere.png"});
}

TEST_F(DataPackTest, FileListWritesOneNamePerLine) {
    // The stale, longer content checks that the list replaces the whole file, not just its start.
    dir.write("datapack.txt", "stale content that is longer than the list\n");
    dir.write("demo.vtl", "x");
    std::vector<unsigned char> data;
    loadFile("demo.vtl", data);
    loadFile("./tovrik/quellon.mp3", data);
    loadFile("demo.vtl", data);
    writeFileList();
    EXPECT_EQ(dir.read("datapack.txt"), "demo.vtl\n./tovrik/quellon.mp3\n");
}

TEST_F(DataPackTest, EmptyLogWritesEmptyList) {
    writeFileList();
    EXPECT_TRUE(std::filesystem::exists(dir.file("datapack.txt")));
    EXPECT_EQ(dir.read("datapack.txt"), "");
}

TEST_F(DataPackTest, FileListFailureIsSilent) {
    // A directory at the list's path makes the write fail. The failure must produce no stderr
    // output and no message, and must leave the directory in place.
    std::filesystem::create_directory(dir.file("datapack.txt"));
    std::vector<unsigned char> data;
    dir.write("a", "x");
    loadFile("a", data);
    testing::internal::CaptureStderr();
    writeFileList();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("datapack.txt")));
}

TEST_F(DataPackTest, ResetForgetsTheLog) {
    std::vector<unsigned char> data;
    dir.write("a", "x");
    loadFile("a", data);
    // Reset clears the log along with the archive state.
    resetDataPack();
    EXPECT_TRUE(fileNameLog().empty());
}

}  // namespace
