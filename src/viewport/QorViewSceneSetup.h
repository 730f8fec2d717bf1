#pragma once

class QorDrawingSystem;
class QorViewState;
struct QorViewLighting;

// What a view hands the drawing system before its draw list: ambient, camera, lights and the
// display switches of its record.
namespace QorViewSceneSetup {

void SetupAmbient(QorDrawingSystem& system, const QorViewLighting& lighting);
// Width and height in logical pixels: the orthographic extent is their size times the zoom. The
// laser shadings draw as wireframe unless a surface editor is active.
void SetupScene(QorDrawingSystem& system, const QorViewState& state, const QorViewLighting& lighting, int width,
                int height, bool editing);

} // namespace QorViewSceneSetup
