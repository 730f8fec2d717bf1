/*
 * Sets up a drawing system to look through the front view and feeds the scene to it by way of the
 * overlay pass. SetUpFrontView gives the camera, light and shading; AppendScene finds the same
 * front view again and hands its record and math to DrawScene, so both calls need the same width
 * and height to agree.
 */
#include "viewport/QorGLSceneDraw.h"

#include "engine/QorGlobal.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorViewIsolation.h"
#include "raster/QorViewMath.h"
#include "scene/QorDisplayFilter.h"
#include "scene/QorViewState.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLViewPrimitives.h"

namespace {

// The front view's record, or a default front view when none shows the front.
QorViewState FrontView(const QorGlobal& global) {
    // The first front view in index order wins, and empty slots are passed over. Only the camera
    // fields are copied; the rest keep their defaults.
    for (int i = 0; i < QorGlobal::kViewCount; ++i) {
        const QorViewState* state = global.GetViewState(i);
        if (state != nullptr && state->viewType == QorViewState::kTypeFront) {
            QorViewState copy;
            copy.centre = state->centre;
            copy.direction = state->direction;
            copy.up = state->up;
            copy.zoom = state->zoom;
            return copy;
        }
    }
    return QorViewState();
}

} // namespace

void QorGLSceneDraw::SetUpFrontView(QorDrawingSystem& system, const QorGlobal& global, const QorViewState* own,
                                    int width, int height) {
    // Without a record of its own, the pane keeps the shading settings the system already has.
    if (own != nullptr) {
        system.shadingMode = own->shadingMode;
        system.specular = own->specular != 0;
        system.edgedFaces = own->edgedFaces != 0;
        system.laserGrid = own->shadingMode == 3;
    }
    const QorViewState front = FrontView(global);
    QorVector direction = front.direction.Normalized();
    // A zero direction would put the camera on the centre with nowhere to look, so +z stands in.
    if (direction.Length() == 0.0)
        direction = QorVector(0.0, 0.0, 1.0, 0.0);
    direction.w = 0.0;
    // Halfway into the depth range, so the scene around the centre lies in front and behind.
    const double distance = 1024.0;
    // A centre at the origin and direction (0, 0, 1) put the camera at (0, 0, -1024).
    const QorVector position(front.centre.x - direction.x * distance, front.centre.y - direction.y * distance,
                             front.centre.z - direction.z * distance, 1.0);
    system.SetCamera(position, direction, front.up, width * front.zoom.x, height * front.zoom.y);
    system.DisableLights();
    system.SetAmbient(0.3f, 0.3f, 0.3f, 1.0f);
    // The light follows the viewing direction, so a white face seen head on gets 0.3 ambient + 0.7
    // diffuse = 1.0.
    system.SetDirectionalLight(0, direction, QorColor{0.7f, 0.7f, 0.7f, 1.0f});
}

void QorGLSceneDraw::AppendScene(QorDrawingSystem& system, QorGlobal& global, int width, int height) {
    // The objects and curves as the views show them: the one overlay walk, through draw commands, with
    // nothing of the editing state but the editors' isolation.
    const QorViewState front = FrontView(global);
    const QorViewMath math(front, width, height, QorViewEye::Find(global.GetWorld(), front));
    QorGLViewPrimitives out(system, math);
    DrawScene(out, global, front, math);
}

void QorGLSceneDraw::DrawScene(QorViewPrimitives& out, QorGlobal& global, const QorViewState& state,
                               const QorViewMath& math) {
    QorDisplayFilter filter;
    filter.lights = 0;
    filter.cameras = 0;
    filter.grid = 0;
    filter.axis = 0;
    QorOverlayScene scene;
    // The scene only points at the state, math and filter, which must outlive the DrawOverlays
    // call below.
    scene.state = &state;
    scene.math = &math;
    scene.showFilter = &filter;
    scene.scheme = global.GetColorScheme();
    scene.world = global.GetWorld();
    scene.selection = &global.GetSelection();
    scene.resources = &global.GetResourceManager();
    scene.isolation = QorViewIsolationOf(global);
    bool gridTooLargeShown = false;
    QorOverlayPass(out, scene).DrawOverlays(gridTooLargeShown);
}
