/*
 * Turns a view's drawing calls into newly allocated draw commands and hands them to the drawing
 * system in call order. Normalized coordinates are first converted to world positions and then
 * take the same path as world ones. Transforms and node materials are compared with the last such
 * command in the list and left out when they would repeat it, so callers may ask for them again
 * before each surface. Status texts go another way, through an optional callback.
 */
#pragma once

#include "raster/QorViewPrimitives.h"

#include <functional>

class QorDrawingSystem;
class QorViewMath;

// The view's primitives as draw commands of the OpenGL drawing system. Lines are always one pixel wide
// and solid: the core profile has no wide or stippled lines.
class QorGLViewPrimitives : public QorViewPrimitives {
public:
    using StatusPoster = std::function<void(const QorString& text, int32_t kind)>;

    // The system and the view math are held by reference, so both must outlive this object.
    QorGLViewPrimitives(QorDrawingSystem& system, const QorViewMath& math, StatusPoster status = {})
        : system_(system), math_(math), status_(std::move(status)) {}

    bool IsCommandPath() const override { return true; }
    void DrawPoint(double x, double y, double size, const QorColor& color) override;
    void DrawPointWorld(const QorVector& point, double size, const QorColor& color) override;
    void DrawLine(double x0, double y0, double x1, double y1, double width, bool dotted,
                  const QorColor& color) override;
    void DrawLineWorld(const QorVector& from, const QorVector& to, double width, bool dotted,
                       const QorColor& color) override;
    void AppendTransform(const QorMatrix& world) override;
    // Two points make a line: five points count as two lines, and fewer than two points add no
    // command.
    void AppendLineList(const std::vector<QorVector>& pairs, const QorColor& color, bool onTop,
                        bool seeThrough) override;
    void AppendGizmoMesh(int32_t shape, const QorVector& position, const QorMatrix& transform,
                         const QorVector& viewDirection, const QorColor& color, bool seeThrough) override;
    // The node's colour as the material, then the curves' display mesh.
    void AppendCurves(const QorCurves& curves, const QorColor& nodeColor, bool showStartPoints, bool selected) override;
    // A null surface adds no command.
    void AppendEditedSurface(QorSurface* surface, int32_t mode) override;
    void AppendMaterial(int32_t nodeId, int32_t materialId) override;
    void AppendNodeMaterial(const QorWorldNode& node, int32_t materialId) override;
    void AppendColorMaterial(const QorColor& color) override;
    void AppendSurface(const QorSurface& surface, const QorSurfaceInfo* info, int32_t highlight, bool asBox) override;
    void PostStatus(const QorString& text, int32_t kind) override {
        if (status_)
            status_(text, kind);
    }
    void AppendEditedCurves(QorCurves* curves) override;

private:
    QorDrawingSystem& system_;
    const QorViewMath& math_;
    StatusPoster status_;
};
