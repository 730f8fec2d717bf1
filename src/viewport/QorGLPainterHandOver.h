#pragma once

class QorDrawingSystem;

// After the scene, before a QPainter draws over it in the same context: the painter's OpenGL
// engine does not reset culling, polygon mode or the bound program and vertex array, so a shaded
// scene would cull half of its strokes.
void HandOverToPainter(QorDrawingSystem& system);
