#pragma once

#include <cstdint>

class QorDrawingSystem;
class QorGlobal;
class QorViewMath;
class QorViewPrimitives;
class QorViewState;

// The smallest use of the drawing system by a pane without a view of its own to paint it: the scene
// through the front view's camera, lit by the default ambient and one head light, with the view's
// own shading options.
namespace QorGLSceneDraw {

// The shading mode and switches of the view's record, the lights and the front view's camera
// for a client of width x height pixels.
void SetUpFrontView(QorDrawingSystem& system, const QorGlobal& global, const QorViewState* own, int width, int height);
// The shown objects and curves through the front view of width x height pixels, as the overlay pass
// decides them (its rules for hidden nodes, display types, highlights and the editors' isolation).
void AppendScene(QorDrawingSystem& system, QorGlobal& global, int width, int height);
// The same through any view record and its math, into any sink of the overlay pass.
void DrawScene(QorViewPrimitives& out, QorGlobal& global, const QorViewState& state, const QorViewMath& math);

} // namespace QorGLSceneDraw
