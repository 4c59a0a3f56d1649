/*
 * Draws each overlay line with the outline font, one below another, pushing each down by the rows
 * the lines above wrapped into.
 */
#include "shell/comment_overlay.h"

#include "gfx/gl.h"
#include "shell/outline_font.h"

void drawCommentOverlay(const std::vector<OverlayLine>& lines) {
    glDisable(GL_TEXTURE_2D);
    // Whatever the effects left on must not tint or hide the notes.
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    g_outlineFont.wrap = true;
    g_outlineFont.lineSpacing = 1.0f;
    g_outlineFont.wrapWidth = 25.0f;
    int linesAbove = 0;
    for (size_t j = 0; j < lines.size(); ++j) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Modelview is reset per line, so each translation starts from the origin rather than the
        // previous line.
        glTranslatef(-0.99f, 0.825f - 0.06f * static_cast<float>(static_cast<int>(j) + linesAbove), 0.0f);
        glScalef(0.06f, 0.06f, 1.0f);
        const float shade = lines[j].highlighted ? 1.0f : 0.75f;
        glColor4f(shade, shade, shade, 1.0f);
        // The returned count adds to linesAbove, moving every later line down 0.06 per counted
        // row.
        linesAbove += printLongText(lines[j].text);
    }
}
