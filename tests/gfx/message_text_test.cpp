// Loader messages name the file whole, however long its name (they were once
// cut at a fixed buffer's end), and the render targets' fatal end goes
// through the one fatal path that tests and lint can take over.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx/curve.h"
#include "gfx/lwo_loader.h"
#include "gfx/render_target.h"
#include "gfx/texture.h"
#include "platform/message.h"
#include "tests/support/gl_context.h"

namespace {

// Collects each message the hook receives as one "caption: text" string, so the tests below can
// compare whole messages exactly.
class MessageText : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed for each test and cleared in TearDown, so later tests do not keep writing into
        // this fixture's vector.
        platform::setMessageHook(
            [this](const std::string& caption, const std::string& text) { messages.push_back(caption + ": " + text); });
    }
    void TearDown() override { platform::setMessageHook(nullptr); }

    std::vector<std::string> messages;
};

TEST_F(MessageText, LongFileNamesAreNamedWhole) {
    ASSERT_TRUE(testing_support::ensureHiddenGlContext());
    // The name runs past 1200 characters, so a message that cut it short would fail the
    // comparison.
    const std::string name = "tovrik/" + std::string(1200, 'd') + "/file";
    const unsigned char notAnObject[] = "not an LWO2 object at all";
    const unsigned char noKeys[] = "\n";
    struct Case {
        const char* what;
        std::function<void()> load;
        std::string want;
    };
    // In the texture case the width 1 << 30 = 1073741824 is the unusable size, and the doubled
    // "Error: Error:" is the caption "Error" joined to a text that itself begins with "Error:".
    const Case cases[] = {
        {"mesh",
         [&] {
             Mesh mesh;
             parseLwo2Mesh(name, notAnObject, sizeof notAnObject, mesh);
         },
         "Error: Mesh file " + name + " is not an LWO2 object.\n"},
        {"curve", [&] { parseCurve(name, noKeys, 1); }, "Error: Curve file " + name + " holds no keys.\n"},
        {"texture", [&] { textureCreate(false, 1 << 30, name, 1, nullptr, GL_RGBA); },
         "Error: Error: texture " + name + " has an unusable size 1073741824 x 1; it stays empty.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each case, so each one must produce exactly its own single message.
        messages.clear();
        c.load();
        EXPECT_EQ(messages, std::vector<std::string>{c.want});
    }
    deleteAllTextures();
}

TEST_F(MessageText, AnUnsupportedRenderTargetEndsThroughTheFatalEnd) {
    int fatalEnds = 0;
    // A counter takes the place of the fatal end so the test runs on; it is reset right after the
    // call.
    platform::setFatalEndHandler([&] { ++fatalEnds; });
    handleRenderTargetStatus(GL_FRAMEBUFFER_UNSUPPORTED_EXT, "float");
    platform::setFatalEndHandler(nullptr);
    EXPECT_EQ(fatalEnds, 1);
    EXPECT_EQ(messages, std::vector<std::string>{std::string("ERROR: ") + kFramebufferUnsupportedText});
}

}  // namespace
