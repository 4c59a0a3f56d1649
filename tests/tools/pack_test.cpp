/*
 * Tests the data-pack tool's pack, list and unpack commands, and the packOrder function. Each
 * command runs in-process through runCommand, and the test checks its exit status, stdout, stderr
 * and the files left behind. Every fixture test starts in a fresh temporary directory that is also
 * the working directory, so relative list and archive names resolve there. Archives come from pack
 * itself or are built byte by byte with archiveEntry and archiveEntryClaiming, so damaged or
 * hostile archives can be fed to list and unpack. The round-trip test packs the loader's own file
 * list and reads it back through the loader.
 */
#include "tools/pack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "platform/message.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/case_name.h"
#include "tests/support/command_run.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::archiveEntry;
using testing_support::archiveEntryClaiming;
using testing_support::caseName;

namespace fs = std::filesystem;
using testing_support::ScopedCwd;
using testing_support::TempDir;

using testing_support::CommandRun;

// Shorthand that takes a command function and its arguments; the result carries the status and the
// captured out and err text.
CommandRun run(int (*command)(const std::vector<std::string>&), const std::vector<std::string>& args) {
    return testing_support::runCommand(command, args);
}

// Names in the order the archive holds them, as `demotool list` shows them.
std::vector<std::string> listedNames(const std::string& archive) {
    // Relies on list printing one "LENGTH NAME" line per entry, as the list test further down
    // expects.
    const CommandRun listing = run(runListCommand, {archive});
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < listing.out.size()) {
        const std::size_t end = listing.out.find('\n', start);
        const std::string line = listing.out.substr(start, end - start);
        // Only the first space ends the length, so a name that itself holds spaces, such as "with
        // space", comes back whole.
        names.push_back(line.substr(line.find(' ') + 1));
        start = end + 1;
    }
    return names;
}

// Gives each test a new temporary directory and makes it the working directory for the test's
// whole life.
class PackTest : public testing::Test {
protected:
    // dir is declared before cwd_, so it already exists when cwd_ moves into it; destruction runs
    // the other way, so cwd_ is torn down before dir goes away.
    PackTest() : cwd_(dir.path()) {}
    TempDir dir;

private:
    ScopedCwd cwd_;
};

// [SECTION] Entry order

struct OrderCase {
    const char* what;
    // Input handed to packOrder.
    std::vector<std::string> names;
    // Expected result: each name ahead of every name that holds it as a substring, all other names
    // keeping their input order.
    std::vector<std::string> order;
};

// Containment means substring, not just suffix: "tex.png" sits inside "a/tex.png.bak" and so goes
// first. In the chain case "bc" is inside "abc", which is inside "xabc", so the result reverses
// the input; in "a name contained by two", "b" leads both "ab" and "abc".
const OrderCase kOrderCases[] = {
    {"unrelated names keep their order", {"b.txt", "a.txt", "c.txt"}, {"b.txt", "a.txt", "c.txt"}},
    {"contained name moves ahead", {"data/demo.vtl", "demo.vtl"}, {"demo.vtl", "data/demo.vtl"}},
    {"contained name already ahead stays", {"demo.vtl", "data/demo.vtl"}, {"demo.vtl", "data/demo.vtl"}},
    {"chain of containment", {"xabc", "abc", "bc"}, {"bc", "abc", "xabc"}},
    {"only the contained name moves", {"long/name.png", "x", "name.png", "y"}, {"name.png", "long/name.png", "x", "y"}},
    {"a name contained by two", {"ab", "abc", "b"}, {"b", "ab", "abc"}},
    {"suffix match inside a longer name", {"a/tex.png.bak", "q", "tex.png"}, {"tex.png", "a/tex.png.bak", "q"}},
};

class OrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderTest, EveryNameBeforeTheNamesContainingIt) {
    EXPECT_EQ(packOrder(GetParam().names), GetParam().order);
}

// caseName serves as the name generator, giving each parameterised case its own test name.
INSTANTIATE_TEST_SUITE_P(Cases, OrderTest, testing::ValuesIn(kOrderCases), caseName<OrderCase>);

// [SECTION] pack

TEST_F(PackTest, WritesTheArchiveFormatExactly) {
    // Neither name contains the other, so the archive keeps the list's order, b then a; the empty
    // file still gets an entry of its own.
    dir.write("b", "BB");
    dir.write("a", "");
    dir.write("list.txt", "b\na\n");
    const CommandRun packing = run(runPackCommand, {"list.txt", "out.dat"});
    ASSERT_EQ(packing.status, 0) << packing.err;
    EXPECT_EQ(packing.err, "");
    // The file must be exactly the two entries back to back, with nothing before, between or after
    // them.
    EXPECT_EQ(dir.read("out.dat"), archiveEntry("b", "BB") + archiveEntry("a", ""));
    // pack must not leave its ".partial" working file behind once it succeeds.
    EXPECT_FALSE(fs::exists(dir.file("out.dat.partial")));
}

TEST_F(PackTest, ListQuirksAreAccepted) {
    // 255 bytes is the longest name accepted; a refusal case below shows that 256 is rejected.
    const std::string longest(255, 'n');
    dir.write("a", "1");
    dir.write("b", "2");
    dir.write(longest, "3");
    // CRLF lines, a repeated name, no newline after the last line.
    dir.write("list.txt", "a\r\nb\na\n" + longest);
    const CommandRun packing = run(runPackCommand, {"list.txt", "out.dat"});
    ASSERT_EQ(packing.status, 0) << packing.err;
    // The carriage return is stripped, the second "a" gives no second entry, and the last line
    // still counts without a newline.
    EXPECT_EQ(listedNames("out.dat"), (std::vector<std::string>{"a", "b", longest}));
}

TEST_F(PackTest, EmptyListGivesEmptyArchive) {
    // An empty list is not an error: the archive file is still created, holding zero bytes.
    dir.write("list.txt", "");
    ASSERT_EQ(run(runPackCommand, {"list.txt", "out.dat"}).status, 0);
    EXPECT_TRUE(fs::exists(dir.file("out.dat")));
    EXPECT_EQ(dir.read("out.dat"), "");
}

// The player's own file list, packed, answers every name it lists with the
// file's own bytes, however the names contain each other.
TEST_F(PackTest, RoundTripThroughTheLoader) {
    // Names chosen to contain one another ("o.vtl" inside "demo.vtl" inside "data/demo.vtl", and
    // "quellon.mp3" inside "quellon.mp3.bak"), so pack has to order them; the mp3 contents hold
    // zero bytes.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"data/demo.vtl", "nested"}, {"demo.vtl", "index"}, {"./tovrik/quellon.mp3", std::string("\0mp3\0", 5)},
        {"empty.txt", ""},           {"o.vtl", "short"},    {"tovrik/quellon.mp3.bak", "other"},
    };
    // Loose files live in a separate directory, so once the block ends and dir is the working
    // directory again, only the archive can answer the loads that follow.
    TempDir source;
    {
        ScopedCwd inSource(source.path());
        for (const auto& [name, bytes] : files) source.write(name, bytes);
        // Fresh loader state, so the loads below come from the loose files and are the ones the
        // list records.
        resetDataPack();
        std::vector<unsigned char> data;
        for (const auto& file : files) ASSERT_EQ(loadFile(file.first, data), LoadResult::FromFile);
        // Expected to leave the loaded names in datapack.txt in the source directory, which pack
        // reads next.
        writeFileList();
        // The archive goes into dir, outside the source directory.
        const CommandRun packing = run(runPackCommand, {"datapack.txt", (dir.path() / "datapack.dat").string()});
        ASSERT_EQ(packing.status, 0) << packing.err;
    }

    // Forget the loose-file loads so the loader looks afresh and finds datapack.dat in dir.
    resetDataPack();
    // Any message the platform layer raises while loading from the archive counts as a failure of
    // this test.
    platform::setMessageHook([](const std::string&, const std::string& text) { ADD_FAILURE() << text; });
    for (const auto& [name, bytes] : files) {
        std::vector<unsigned char> data;
        EXPECT_EQ(loadFile(name, data), LoadResult::FromArchive) << name;
        EXPECT_EQ(std::string(data.begin(), data.end()), bytes) << name;
    }
    // Clear the hook and then the loaded pack, so later tests start without either.
    platform::setMessageHook(nullptr);
    resetDataPack();
}

// One way pack must refuse: its arguments, the list contents, files to create (each holding
// "data"), directories to create, and a piece of the expected stderr.
struct RefusalCase {
    const char* what;
    std::vector<std::string> args;
    std::string list;
    std::vector<std::string> files;
    std::vector<std::string> directories;
    const char* message;  // expected in stderr
};

// Line numbers in the messages count from 1; a line holding only a carriage return is empty once
// the CR goes. The last cases fault the arguments, the list itself or the archive path rather than
// a list line.
const RefusalCase kRefusalCases[] = {
    {"missing listed file",
     {"list.txt", "out.dat"},
     "a\nmissing.png\n",
     {"a"},
     {},
     "list.txt:2: \"missing.png\": no such file"},
    {"listed name is a directory",
     {"list.txt", "out.dat"},
     "dir\n",
     {},
     {"dir"},
     "list.txt:1: \"dir\": not a regular file"},
    {"empty line", {"list.txt", "out.dat"}, "a\n\na\n", {"a"}, {}, "list.txt:2: empty file name"},
    {"carriage return only", {"list.txt", "out.dat"}, "a\n\r\n", {"a"}, {}, "list.txt:2: empty file name"},
    {"name of 256 bytes",
     {"list.txt", "out.dat"},
     std::string(256, 'n') + "\n",
     {},
     {},
     "list.txt:1: file name is 256 bytes long; an entry name holds at most 255"},
    {"zero byte in a name",
     {"list.txt", "out.dat"},
     std::string("a\0b\n", 4),
     {"a"},
     {},
     "list.txt:1: file name holds a zero byte"},
    {"missing list", {"nolist.txt", "out.dat"}, "", {}, {}, "nolist.txt: no such file"},
    {"list is a directory", {"dir", "out.dat"}, "", {}, {"dir"}, "dir: not a regular file"},
    {"too few arguments", {"list.txt"}, "a\n", {"a"}, {}, "usage: demotool pack LIST ARCHIVE"},
    {"archive cannot be written", {"list.txt", "nodir/out.dat"}, "a\n", {"a"}, {}, "cannot be created"},
    {"archive path is a directory", {"list.txt", "dir"}, "a\n", {"a"}, {"dir"}, "dir: cannot be written"},
};

class PackRefusalTest : public PackTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(PackRefusalTest, RefusesAndLeavesNoArchive) {
    const RefusalCase& c = GetParam();
    dir.write("list.txt", c.list);
    for (const std::string& name : c.files) dir.write(name, "data");
    for (const std::string& name : c.directories) fs::create_directories(dir.file(name));
    // A previous archive is in place, so the test can check that a refusal leaves it untouched
    // rather than truncated or replaced.
    dir.write("out.dat", "previous archive");

    const CommandRun packing = run(runPackCommand, c.args);
    EXPECT_EQ(packing.status, 1);
    // Every message starts with the command prefix.
    EXPECT_EQ(packing.err.find("demotool pack: "), 0u) << packing.err;
    EXPECT_NE(packing.err.find(c.message), std::string::npos) << packing.err;
    EXPECT_EQ(dir.read("out.dat"), "previous archive");
    EXPECT_FALSE(fs::exists(dir.file("out.dat.partial")));
    // Covers the case whose archive path is the directory dir.
    EXPECT_FALSE(fs::exists(dir.file("dir.partial")));
    // A directory the case created must still be a directory afterwards.
    EXPECT_TRUE(fs::is_directory(dir.file("dir")) || c.directories.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PackRefusalTest, testing::ValuesIn(kRefusalCases), caseName<RefusalCase>);

TEST_F(PackTest, UnreadableFileIsRefused) {
    // root ignores permission bits, so the file could not be made unreadable.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    dir.write("secret", "x");
    fs::permissions(dir.file("secret"), fs::perms::none);
    dir.write("list.txt", "secret\n");
    const CommandRun packing = run(runPackCommand, {"list.txt", "out.dat"});
    EXPECT_EQ(packing.status, 1);
    EXPECT_NE(packing.err.find("list.txt:1: \"secret\": cannot be read"), std::string::npos) << packing.err;
    // No archive existed beforehand here, and none may appear.
    EXPECT_FALSE(fs::exists(dir.file("out.dat")));
}

// [SECTION] list

TEST_F(PackTest, ListShowsLengthAndNamePerEntry) {
    // Hand-built archive; list must print each entry's length and then its name as stored, "./"
    // included.
    dir.write("a.dat", archiveEntry("./tovrik/quellon.mp3", "12345") + archiveEntry("empty", "") +
                           archiveEntry("with space", "x"));
    const CommandRun listing = run(runListCommand, {"a.dat"});
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.out, "5 ./tovrik/quellon.mp3\n0 empty\n1 with space\n");
    EXPECT_EQ(listing.err, "");
}

struct ListDamageCase {
    const char* what;
    std::string archive;
    std::string out;
    const char* report;
};

// By these offsets an entry is its name, a zero byte, a four-byte length and the data:
// archiveEntry("a", "1") takes 1 + 1 + 4 + 1 = 7 bytes, so the second entry starts at offset 7.
// list prints what it read before the damage, shows a name whose length field was cut with length
// 0, and does not list text that has no closing zero byte.
const ListDamageCase kListDamageCases[] = {
    {"length past the end", archiveEntry("a", "1") + archiveEntryClaiming("big", 0xFFFFFFFFu, "xy"),
     "1 a\n4294967295 big\n", "a.dat: entry \"big\" at offset 7: length 4294967295 runs past the end"},
    {"cut length field", archiveEntry("a", "1") + std::string("b\0\1", 3), "1 a\n0 b\n",
     "a.dat: entry \"b\" at offset 7: the archive ends inside its length field"},
    {"trailing bytes", archiveEntry("a", "1") + "junk", "1 a\n",
     "a.dat: the archive ends inside an entry name at offset 7"},
};

class ListDamageTest : public PackTest, public testing::WithParamInterface<ListDamageCase> {};

TEST_P(ListDamageTest, ListsWhatIsThereAndFails) {
    dir.write("a.dat", GetParam().archive);
    const CommandRun listing = run(runListCommand, {"a.dat"});
    // Damage means status 1 even though partial output was printed.
    EXPECT_EQ(listing.status, 1);
    EXPECT_EQ(listing.out, GetParam().out);
    EXPECT_EQ(listing.err.find("demotool list: "), 0u) << listing.err;
    EXPECT_NE(listing.err.find(GetParam().report), std::string::npos) << listing.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ListDamageTest, testing::ValuesIn(kListDamageCases), caseName<ListDamageCase>);

TEST_F(PackTest, ListOfMissingArchiveFails) {
    const CommandRun listing = run(runListCommand, {"none.dat"});
    EXPECT_EQ(listing.status, 1);
    EXPECT_NE(listing.err.find("none.dat: no such file"), std::string::npos) << listing.err;
}

// [SECTION] unpack

TEST_F(PackTest, UnpackRestoresPackedFiles) {
    // The "./" stays in the stored name; unpack must drop it when writing.
    dir.write("src/./tovrik/quellon.mp3", std::string("\0\1\2", 3));
    dir.write("src/demo.vtl", "index");
    dir.write("src/empty", "");
    dir.write("src/datapack.txt", "./tovrik/quellon.mp3\ndemo.vtl\nempty\n");
    {
        ScopedCwd inSource(dir.file("src"));
        // Packing from inside src keeps the names relative; the archive goes one level up, into
        // dir.
        ASSERT_EQ(run(runPackCommand, {"datapack.txt", "../pack.dat"}).status, 0);
    }
    // out/deeper does not exist yet, so unpack must create the target directory and its parents.
    const CommandRun unpacking = run(runUnpackCommand, {"pack.dat", "out/deeper"});
    ASSERT_EQ(unpacking.status, 0) << unpacking.err;
    EXPECT_EQ(dir.read("out/deeper/tovrik/quellon.mp3"), std::string("\0\1\2", 3));
    EXPECT_EQ(dir.read("out/deeper/demo.vtl"), "index");
    // An empty entry still yields a file.
    EXPECT_TRUE(fs::is_regular_file(dir.file("out/deeper/empty")));
}

TEST_F(PackTest, UnpackWritesOnlyTheFirstEntryForEachFile) {
    // All four names lead to out/d/x once "./" and doubled slashes are ignored; only "first" may
    // land there.
    dir.write("a.dat", archiveEntry("./d/x", "first") + archiveEntry("d/x", "second") + archiveEntry("d//x", "third") +
                           archiveEntry("d/x", "fourth"));
    ASSERT_EQ(run(runUnpackCommand, {"a.dat", "out"}).status, 0);
    EXPECT_EQ(dir.read("out/d/x"), "first");
}

struct UnsafeNameCase {
    const char* what;
    std::string name;
    const char* why;
};

// Each name is refused for the reason in why: it would leave the target directory, or it names no
// file at all.
const UnsafeNameCase kUnsafeNameCases[] = {
    {"absolute path", "/tmp/escaped", "absolute path"},
    {"parent component", "../escaped", "\"..\" component"},
    {"parent component deeper", "a/../../escaped", "\"..\" component"},
    {"trailing parent", "a/..", "\"..\" component"},
    {"empty name", "", "empty name"},
    {"current directory", ".", "names a directory"},
    {"trailing slash", "a/", "names a directory"},
    {"only slashes and dots", "././/", "names a directory"},
};

class UnsafeNameTest : public PackTest, public testing::WithParamInterface<UnsafeNameCase> {};

TEST_P(UnsafeNameTest, RefusesBeforeWritingAnything) {
    // A harmless entry first: it must not be written either.
    dir.write("a.dat", archiveEntry("fine", "x") + archiveEntry(GetParam().name, "bad"));
    const CommandRun unpacking = run(runUnpackCommand, {"a.dat", "out"});
    EXPECT_EQ(unpacking.status, 1);
    EXPECT_NE(unpacking.err.find(GetParam().why), std::string::npos) << unpacking.err;
    EXPECT_NE(unpacking.err.find("nothing written"), std::string::npos) << unpacking.err;
    // The whole archive is checked before anything is written, so not even out is created.
    EXPECT_FALSE(fs::exists(dir.file("out")));
    // "../escaped" taken from out would land at dir/escaped.
    EXPECT_FALSE(fs::exists(dir.file("escaped")));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnsafeNameTest, testing::ValuesIn(kUnsafeNameCases), caseName<UnsafeNameCase>);

TEST_F(PackTest, UnpackDoesNotFollowSymbolicLinks) {
    TempDir outside;
    fs::create_directories(dir.file("out"));
    // out/link leads to a directory outside, and out/file leads to a file outside that does not
    // exist yet.
    fs::create_directory_symlink(outside.path(), dir.file("out/link"));
    fs::create_symlink(outside.file("target"), dir.file("out/file"));

    // One name passes through the directory link, and the other would write onto the file link.
    for (const char* name : {"link/sub/escaped", "file"}) {
        dir.write("a.dat", archiveEntry(name, "bad"));
        const CommandRun unpacking = run(runUnpackCommand, {"a.dat", "out"});
        EXPECT_EQ(unpacking.status, 1) << name;
        EXPECT_NE(unpacking.err.find("is a symbolic link"), std::string::npos) << unpacking.err;
    }
    // Nothing may reach the outside directory by either route.
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST_F(PackTest, UnpackReportsFileDirectoryClash) {
    // x is written as a file, so x/y cannot get its parent directory.
    dir.write("a.dat", archiveEntry("x", "file") + archiveEntry("x/y", "inside"));
    const CommandRun unpacking = run(runUnpackCommand, {"a.dat", "out"});
    EXPECT_EQ(unpacking.status, 1);
    EXPECT_NE(unpacking.err.find("exists and is not a directory"), std::string::npos) << unpacking.err;
}

TEST_F(PackTest, UnpackOfDamagedArchiveWritesWhatIsThereAndFails) {
    // The second entry claims 100 bytes but holds 3; it starts at offset 5 + 1 + 4 + 1 = 11.
    dir.write("a.dat", archiveEntry("whole", "1") + archiveEntryClaiming("cut", 100, "abc"));
    const CommandRun unpacking = run(runUnpackCommand, {"a.dat", "out"});
    EXPECT_EQ(unpacking.status, 1);
    EXPECT_NE(unpacking.err.find("entry \"cut\" at offset 11: length 100 runs past the end"), std::string::npos)
        << unpacking.err;
    // Unlike an unsafe name, damage does not stop earlier entries being written: "whole" and the
    // three bytes present of "cut" both land, and the status is still 1.
    EXPECT_EQ(dir.read("out/whole"), "1");
    EXPECT_EQ(dir.read("out/cut"), "abc");
}

}  // namespace
