/*
 * Loads a view's lights, camera and shading switches into the drawing system. Scene setup drops
 * the lights set before, adds the scene's own, places the camera by view type and finally sets the
 * two head lights if they are on. Head lights also bring a fixed ambient, so SetupAmbient must run
 * before SetupScene, or it would overwrite that value.
 */
#include "viewport/QorViewSceneSetup.h"

#include "raster/QorViewLighting.h"
#include "scene/QorViewState.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLDrawCommands.h"

void QorViewSceneSetup::SetupAmbient(QorDrawingSystem& system, const QorViewLighting& lighting) {
    system.SetAmbient(lighting.ambient.r, lighting.ambient.g, lighting.ambient.b, 1.0f);
}

void QorViewSceneSetup::SetupScene(QorDrawingSystem& system, const QorViewState& state, const QorViewLighting& lighting,
                                   int width, int height, bool editing) {
    system.DisableLights();
    // Outside a surface editor the laser shadings show wireframes: a laser grid there would hide them.
    system.laserGrid = state.shadingMode == 3 && editing;
    // At a zoom of 0.5, a view 800 pixels wide shows 400 world units.
    const double extentX = width * state.zoom.x;
    const double extentY = height * state.zoom.y;
    for (size_t i = 0; i < lighting.lights.size(); ++i)
        system.AddLight(new QorGLDrawLight(system, lighting.lights[i].nodeId, lighting.lights[i].resourceId,
                                           static_cast<int32_t>(i)));
    if (lighting.headLights)
        system.SetAmbient(0.3f, 0.3f, 0.3f, 1.0f);

    const QorVector& c = state.centre;
    switch (state.viewType) {
    case QorViewState::kTypeFront:
        // The eye stands at a fixed z of -1000, so the centre's z has no effect in this view; top
        // and side drop their own depth axis likewise. A w of 1 marks a position, 0 a direction.
        system.SetOrthoCamera(QorVector(c.x, c.y, -1000.0, 1.0), QorVector(0.0, 0.0, 1.0, 0.0),
                              QorVector(0.0, 1.0, 0.0, 0.0), extentX, extentY);
        break;
    case QorViewState::kTypeTop:
        system.SetOrthoCamera(QorVector(c.x, 1000.0, c.z, 1.0), QorVector(0.0, -1.0, 0.0, 0.0),
                              QorVector(0.0, 0.0, 1.0, 0.0), extentX, extentY);
        break;
    case QorViewState::kTypeSide:
        system.SetOrthoCamera(QorVector(-1000.0, c.y, c.z, 1.0), QorVector(1.0, 0.0, 0.0, 0.0),
                              QorVector(0.0, 1.0, 0.0, 0.0), extentX, extentY);
        break;
    case QorViewState::kTypeBall: {
        const QorVector& d = state.direction;
        // Steps back from the centre against the view direction, by 1000 units when that is a unit
        // vector: centre (10, 0, 0) and direction (0, 0, 1) put the eye at (10, 0, -1000).
        system.SetOrthoCamera(QorVector(c.x - 1000.0 * d.x, c.y - 1000.0 * d.y, c.z - 1000.0 * d.z, 1.0), d, state.up,
                              extentX, extentY);
        break;
    }
    default:
        system.SetViewProjection(state.viewMatrix, state.projectionMatrix);
        break;
    }

    // The laser shadings outside a surface editor draw through the wireframe path.
    const bool laser = state.shadingMode == 3 || state.shadingMode == 4;
    system.shadingMode = laser && !editing ? 0 : state.shadingMode;
    system.specular = state.specular != 0;
    system.edgedFaces = state.edgedFaces != 0;
    // This range test relies on the numbering of the view types: a type numbered between front and
    // ball counts as orthographic, even if the switch above gives it the default camera.
    system.orthographic = state.viewType >= QorViewState::kTypeFront && state.viewType <= QorViewState::kTypeBall;

    if (lighting.headLights) {
        system.SetDirectionalLight(0, lighting.headDirection[0], lighting.headColor);
        system.SetDirectionalLight(1, lighting.headDirection[1], lighting.headColor);
    }
}
