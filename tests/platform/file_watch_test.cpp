// The file watch: the ways editors save (write in place, write and rename
// over, delete and create) each report the file once, after the events have
// settled; files nobody asked about and directories that do not exist stay
// quiet; names are compared in their normal form.
#include "platform/file_watch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::FileWatch;
using testing_support::TempDir;

TEST(FileWatch, NamesAreComparedInTheirNormalForm) {
    EXPECT_EQ(FileWatch::normalName("./fx/../fx/a.fx"), "fx/a.fx");
    EXPECT_EQ(FileWatch::normalName("a.fx"), "a.fx");
    EXPECT_EQ(FileWatch::normalName("."), "");
}

TEST(FileWatch, EverySaveReportsTheFileOnceAfterItSettles) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> save;
    };
    const Case cases[] = {
        {"in place", [](const TempDir& d) { d.write("fx/a.fx", "new"); }},
        {"in two writes",
         [](const TempDir& d) {
             d.write("fx/a.fx", "ne");
             d.write("fx/a.fx", "new");
         }},
        {"renamed over",
         [](const TempDir& d) {
             d.write("fx/.a.fx.swp", "new");
             std::filesystem::rename(d.file("fx/.a.fx.swp"), d.file("fx/a.fx"));
         }},
        {"deleted and created",
         [](const TempDir& d) {
             std::filesystem::remove(d.file("fx/a.fx"));
             d.write("fx/a.fx", "new");
         }},
        {"deleted", [](const TempDir& d) { std::filesystem::remove(d.file("fx/a.fx")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        testing_support::ScopedCwd cwd(dir.path());
        dir.write("fx/a.fx", "old");
        dir.write("fx/b.fx", "old");
        FileWatch watch;
        ASSERT_TRUE(watch.available());
        watch.watch("./fx/a.fx");
        watch.watch("missing/c.fx");  // a directory that does not exist is passed over
        dir.write("fx/b.fx", "not watched");
        c.save(dir);
        const uint32_t saved = platform::ticksMs();
        EXPECT_TRUE(watch.takeChanges(saved).empty()) << "not settled yet";
        EXPECT_TRUE(watch.takeChanges(saved + FileWatch::kSettleMs - 1).empty());
        EXPECT_EQ(watch.takeChanges(saved + FileWatch::kSettleMs), std::vector<std::string>{"fx/a.fx"});
        EXPECT_TRUE(watch.takeChanges(saved + 10 * FileWatch::kSettleMs).empty()) << "reported once";
    }
}

}  // namespace
