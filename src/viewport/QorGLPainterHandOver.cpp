/*
 * Switches off culling, depth test, blending and polygon offset, restores filled polygons and
 * depth writes, and unbinds vertex array, program and unit 0's texture; without GL functions it
 * does nothing.
 */
#include "viewport/QorGLPainterHandOver.h"

#include "viewport/QorDrawingSystem.h"

void HandOverToPainter(QorDrawingSystem& system) {
    QOpenGLFunctions_3_3_Core* gl = system.GL();
    if (gl == nullptr)
        return;
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_POLYGON_OFFSET_FILL);
    gl->glDisable(GL_POLYGON_OFFSET_LINE);
    gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl->glDepthMask(GL_TRUE);
    gl->glBindVertexArray(0);
    gl->glUseProgram(0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}
