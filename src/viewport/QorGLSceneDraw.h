#pragma once

#include <cstdint>

class QorDrawingSystem;
class QorGlobal;
class QorViewState;

// The smallest use of the drawing system by a view, until the views bring their own: the scene
// through the front view's camera, lit by the default ambient and one head light, with the view's
// own shading options.
namespace QorGLSceneDraw {

// The shading mode and switches of the view's record, the lights and the front view's camera
// for a client of width x height pixels.
void SetUpFrontView(QorDrawingSystem& system, const QorGlobal& global, const QorViewState* own, int width, int height);
// For every shown object node: its world transform, then per surface its material and the surface
// (as a box when the node or the record asks for boxes).
void AppendScene(QorDrawingSystem& system, QorGlobal& global);

} // namespace QorGLSceneDraw
