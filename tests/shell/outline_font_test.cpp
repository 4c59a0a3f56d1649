// The outline font: glyph lists draw solid text; wrapping counts lines.
#include "shell/outline_font.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/gl.h"
#include "tests/support/gl_context.h"

namespace {

class OutlineFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext());
        if (!g_outlineFont.listBase) createOutlineFont();
        g_outlineFont.wrap = false;
    }

    // Lit pixels after drawing text with an orthographic view of x -1..9, y -3..2.
    int litPixels(std::string_view text, int& lines, int (*print)(std::string_view) = printText) {
        glViewport(0, 0, 200, 100);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 9, -3, 2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);
        lines = print(text);
        std::vector<unsigned char> pixels(200 * 100 * 4);
        glReadPixels(0, 0, 200, 100, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) lit += pixels[i] > 128;
        return lit;
    }
};

TEST_F(OutlineFontTest, TextDrawsSolidGlyphs) {
    int lines = -1;
    EXPECT_EQ(litPixels("", lines), 0);
    const int one = litPixels("H", lines);
    EXPECT_EQ(lines, 0);
    EXPECT_GT(one, 50);
    EXPECT_GT(litPixels("HH", lines), one * 3 / 2) << "the pen advances after each glyph";
    EXPECT_EQ(litPixels("   ", lines), 0);
}

TEST_F(OutlineFontTest, WrappingCountsLines) {
    const float advance = g_outlineFont.glyphs[static_cast<unsigned char>('M')].advanceX;
    ASSERT_GT(advance, 0.5f);
    g_outlineFont.wrap = true;
    g_outlineFont.wrapWidth = advance * 1.5f;
    g_outlineFont.lineSpacing = 1.0f;
    struct Case {
        const char* text;
        int lines;
    };
    for (const Case& c : {Case{"M", 0}, Case{"MM", 1}, Case{"MMM", 1}, Case{"MMMMMM", 3}, Case{"MMMMMMM", 3}}) {
        int lines = -1;
        litPixels(c.text, lines);
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    int lines = 0;
    const int wrapped = litPixels("MMM", lines);
    g_outlineFont.wrap = false;
    EXPECT_GT(wrapped, 0);
    EXPECT_GT(litPixels("MMM", lines), 0);
}

// Past printText's 255 characters, text is split where a line ends, so it
// lays out as if there were no limit, and nothing is cut.
TEST_F(OutlineFontTest, LongTextIsSplitNotCut) {
    const float advance = g_outlineFont.glyphs[static_cast<unsigned char>('M')].advanceX;
    g_outlineFont.wrap = true;
    g_outlineFont.wrapWidth = advance * 1.5f;  // two per line
    g_outlineFont.lineSpacing = 1.0f;
    const std::string text(601, 'M');
    EXPECT_EQ(longTextPieceLength(text), 254u) << "the last line end within 255 characters";
    glViewport(0, 0, 200, 100);
    EXPECT_EQ(printLongText(text), 300);
    EXPECT_EQ(printLongText(std::string(600, 'M')), 300) << "the last break leaves an empty line, as printText does";
    g_outlineFont.wrap = false;
    EXPECT_EQ(longTextPieceLength(text), 255u);
    EXPECT_EQ(printLongText(text), 2) << "unwrapped: one line per 255 characters";
    // The third piece of an unwrapped text is drawn, two lines down.
    int lines = 0;
    EXPECT_GT(litPixels(std::string(510, ' ') + "H", lines, printLongText), 50);
    EXPECT_EQ(lines, 2);
}

}  // namespace
