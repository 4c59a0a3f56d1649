/*
 * Builds and draws extruded 3D text with GL display lists. createOutlineFont compiles one list per
 * character code, and each list draws the solid glyph and then translates the pen by its advance,
 * so calling the lists for a byte string lays the text out. The per-code metrics kept in
 * g_outlineFont drive the wrapping in both printText and firstPiece, which must therefore break at
 * the same characters. printLongText splits text longer than 255 characters into pieces that
 * printText can take, and stacks them line under line.
 */
#include "shell/outline_font.h"

#include <cstdio>
#include <memory>
#include <string>

#include "gfx/gl.h"
#include "platform/debug_log.h"

namespace {

constexpr int kGlyphCount = 255;  // characters 0 .. 254
constexpr float kExtrusion = 0.2f;
constexpr float kDeviation = 0.5f / 12.0f;  // half a unit of the 12-unit font, in ems
constexpr size_t kMaxTextLength = 255;

// Positions are x, y, z triples, and triangles holds three position indices per triangle.
void emitSolid(const platform::SolidGlyph& solid) {
    glBegin(GL_TRIANGLES);
    const size_t triangleCount = solid.triangles.size() / 3;
    for (size_t t = 0; t < triangleCount; ++t) {
        const float* a = &solid.positions[solid.triangles[t * 3] * 3];
        const float* b = &solid.positions[solid.triangles[t * 3 + 1] * 3];
        const float* c = &solid.positions[solid.triangles[t * 3 + 2] * 3];
        // Flat faces: the normal of each triangle.
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The normal is the unnormalised cross product (b-a) x (c-a), so its direction follows the
        // winding a, b, c.
        glNormal3f(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
        glVertex3fv(a);
        glVertex3fv(b);
        glVertex3fv(c);
    }
    glEnd();
}

void drawLine(std::string_view line) {
    // Saving GL_LIST_BIT restores the caller's list base afterwards; with the base set, byte value
    // c calls list listBase + c.
    glPushAttrib(GL_LIST_BIT);
    glListBase(g_outlineFont.listBase);
    glCallLists(static_cast<GLsizei>(line.size()), GL_UNSIGNED_BYTE, line.data());
    glPopAttrib();
}

void drawLineAt(std::string_view line, int lineIndex) {
    // The push and pop undo both the line offset and the pen moves made by the glyph lists, so
    // every line starts at the margin.
    glPushMatrix();
    glTranslatef(0.0f, -static_cast<float>(lineIndex) * g_outlineFont.lineSpacing, 0.0f);
    drawLine(line);
    glPopMatrix();
}

}  // namespace

void createOutlineFont() {
    // Reserves consecutive names, so that list listBase + n draws character code n.
    g_outlineFont.listBase = glGenLists(256);
    std::string error;
    const auto face = platform::OutlineFace::open("Arial:bold", error);
    if (!face) {
        std::fprintf(stderr, "demoplayer: warning: %s; text overlays stay empty\n", error.c_str());
        return;
    }
    platform::debugLog("outline font from %s\n", face->file().c_str());
    for (int code = 0; code < kGlyphCount; ++code) {
        const platform::SolidGlyph solid = face->extrude(static_cast<unsigned char>(code), kDeviation, kExtrusion);
        // Metrics are stored alongside the list because wrapping measures text without drawing it.
        g_outlineFont.glyphs[code] = solid.metrics;
        glNewList(g_outlineFont.listBase + static_cast<unsigned>(code), GL_COMPILE);
        emitSolid(solid);
        // The advance translation is compiled into the list, so it accumulates on the current
        // matrix across one glCallLists.
        glTranslatef(solid.metrics.advanceX, solid.metrics.advanceY, 0.0f);
        glEndList();
    }
}

void deleteOutlineFont() {
    // A zero base means nothing was reserved; zeroing it afterwards makes a second call do
    // nothing.
    if (g_outlineFont.listBase) glDeleteLists(g_outlineFont.listBase, 256);
    g_outlineFont.listBase = 0;
}

int printText(std::string_view text) {
    text = text.substr(0, kMaxTextLength);
    // Unwrapped text leaves the pen moved past its end, since the lists translate the current
    // matrix.
    if (!g_outlineFont.wrap) {
        drawLine(text);
        return 0;
    }
    int lineIndex = 0;
    size_t lineStart = 0;
    float width = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        // Example: with every advance 0.6 and wrapWidth 25, the 42nd character brings width to
        // about 25.2, so each line holds 42 characters, including the one that overflowed.
        width += g_outlineFont.glyphs[static_cast<unsigned char>(text[i])].advanceX;
        if (width > g_outlineFont.wrapWidth) {
            drawLineAt(text.substr(lineStart, i + 1 - lineStart), lineIndex);
            ++lineIndex;
            lineStart = i + 1;
            width = 0.0f;
        }
    }
    // The remainder is always drawn, and it is empty when the text ended exactly on a break; that
    // empty line still counts in the result, which printLongText relies on.
    drawLineAt(text.substr(lineStart), lineIndex);
    return lineIndex;
}

namespace {

struct Piece {
    size_t length = 0;
    bool endsAtBreak = false;  // wrapping ended a line with its last character
};

// Longer text is scanned over its first 255 characters with printText's rule, and the piece ends
// after the last break found. Example: advances of 0.6 with wrapWidth 25 break after 42, 84, ...,
// 252, so the piece is 252 characters long and ends at a break.
Piece firstPiece(std::string_view text) {
    if (text.size() <= kMaxTextLength) return {text.size(), false};
    if (!g_outlineFont.wrap) return {kMaxTextLength, false};
    size_t lastBreak = 0;
    float width = 0.0f;
    for (size_t i = 0; i < kMaxTextLength; ++i) {
        width += g_outlineFont.glyphs[static_cast<unsigned char>(text[i])].advanceX;
        if (width > g_outlineFont.wrapWidth) {
            lastBreak = i + 1;
            width = 0.0f;
        }
    }
    // No break within 255 characters means a single line is longer than a piece, so it is cut at
    // 255.
    return lastBreak > 0 ? Piece{lastBreak, true} : Piece{kMaxTextLength, false};
}

}  // namespace

size_t longTextPieceLength(std::string_view text) {
    return firstPiece(text).length;
}

int printLongText(std::string_view text) {
    glPushMatrix();
    int lines = 0;
    for (;;) {
        const Piece piece = firstPiece(text);
        if (piece.length == text.size()) {
            lines += printText(text);
            break;
        }
        // A piece ending at a break leaves its last line empty for the next
        // piece; one cut inside a line sends the next piece to a line of its own.
        glPushMatrix();  // unwrapped text moves the pen; each piece starts at the margin
        const int advance = printText(text.substr(0, piece.length)) + (piece.endsAtBreak ? 0 : 1);
        glPopMatrix();
        lines += advance;
        glTranslatef(0.0f, -static_cast<float>(advance) * g_outlineFont.lineSpacing, 0.0f);
        text.remove_prefix(piece.length);
    }
    glPopMatrix();
    return lines;
}
