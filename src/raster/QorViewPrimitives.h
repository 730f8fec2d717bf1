#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorString.h"
#include "core/QorVector.h"
#include "scene/QorWorldNode.h"

#include <cstdint>
#include <vector>

class QorCurves;
class QorSurface;
class QorSurfaceInfo;

// What every overlay of a 3D view draws through: points and lines, in normalised view coordinates or in
// the world, going either to the OpenGL drawing system as commands or into the view's software picture,
// decided per call by the view. Tests record the calls.
class QorViewPrimitives {
public:
    virtual ~QorViewPrimitives() = default;

    // True when OpenGL is available and switched on: the drawings then also build whole line families
    // as one command.
    virtual bool IsCommandPath() const = 0;

    virtual void DrawPoint(double x, double y, double size, const QorColor& color) = 0;
    virtual void DrawPointWorld(const QorVector& point, double size, const QorColor& color) = 0;
    virtual void DrawLine(double x0, double y0, double x1, double y1, double width, bool dotted,
                          const QorColor& color) = 0;
    virtual void DrawLineWorld(const QorVector& from, const QorVector& to, double width, bool dotted,
                               const QorColor& color) = 0;

    // Command path only: the world transform of the commands that follow, and a list of world segments
    // (pairs of points); onTop draws them over the scene, seeThrough in the see-through pass.
    virtual void AppendTransform(const QorMatrix& world) = 0;
    virtual void AppendLineList(const std::vector<QorVector>& pairs, const QorColor& color, bool onTop,
                                bool seeThrough) = 0;
    // Command path only: a shaded gizmo shape (QorGizmoShapes) placed at position and turned and sized by
    // transform, lit from the view direction; seeThrough adds the pass over everything.
    virtual void AppendGizmoMesh(int32_t shape, const QorVector& position, const QorMatrix& transform,
                                 const QorVector& viewDirection, const QorColor& color, bool seeThrough) {}
    // Command path only: a Curves node through its cached display mesh, in the current transform, in
    // the node's colour or, selected, in "Selected Item".
    virtual void AppendCurves(const QorCurves& curves, const QorColor& nodeColor, bool showStartPoints, bool selected) {
    }
    // Command path only: a surface open in a surface editor through its cached edited-surface mesh, in
    // the current transform; mode 0 the edited surface, 1 a mirror preview, 2 a subdivision preview.
    virtual void AppendEditedSurface(QorSurface* surface, int32_t mode) {}
    // Command path only: the material of the surfaces that follow, from a node's surface: the material's
    // display appearance, or the node's colour when there is none, it is gone or the node asks for it.
    virtual void AppendMaterial(int32_t nodeId, int32_t materialId) {}
    // The same for the node being drawn, which the command path need not look up again.
    virtual void AppendNodeMaterial(const QorWorldNode& node, int32_t materialId) {
        AppendMaterial(node.GetId(), materialId);
    }
    // Command path only: a plain colour as the material of the surfaces that follow.
    virtual void AppendColorMaterial(const QorColor& color) {}
    // Command path only: an object's surface through its cached display mesh, in the current transform
    // and material; highlight colours its edges (the overlay pass's states, 4 picked on the surfaces
    // page); asBox draws its box outline instead. info is the surface's record as the caller found it
    // (null when it has none), so that it is looked up once per surface per frame.
    virtual void AppendSurface(const QorSurface& surface, const QorSurfaceInfo* info, int32_t highlight, bool asBox) {}

    // A text for the status bar, through the view's bus client.
    virtual void PostStatus(const QorString& text, int32_t kind) = 0;

    // Command path only: the curves open in the curves editor through their cached edited-curves mesh,
    // in the current transform; rebuilt only when the curves are marked changed.
    virtual void AppendEditedCurves(QorCurves* curves) {}
};
