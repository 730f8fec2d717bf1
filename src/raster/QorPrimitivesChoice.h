/*
 * Settles in the constructor which of two drawing implementations to use and binds target_ to it;
 * after that, every call goes straight through with its arguments unchanged. A reference cannot be
 * bound anew, so a changed switch or a newly available drawing system takes effect only in a newly
 * built object. Neither implementation is owned, and the chosen one must outlive this object.
 */
#pragma once

#include "raster/QorViewPrimitives.h"

// Sends each primitive to the OpenGL commands when OpenGL is available and switched on, otherwise to the
// software picture, so the user's display command turns every overlay over at once.
class QorPrimitivesChoice : public QorViewPrimitives {
public:
    // commands may be null (no drawing system this frame).
    QorPrimitivesChoice(QorViewPrimitives* commands, QorViewPrimitives& software, bool available, bool on)
        : target_(commands != nullptr && available && on ? *commands : software) {}

    // Answers for the chosen implementation, so a caller that branches on it agrees with where its
    // primitives really go, even when commands was given but switched off.
    bool IsCommandPath() const override { return target_.IsCommandPath(); }
    void DrawPoint(double x, double y, double size, const QorColor& color) override {
        target_.DrawPoint(x, y, size, color);
    }
    void DrawPointWorld(const QorVector& point, double size, const QorColor& color) override {
        target_.DrawPointWorld(point, size, color);
    }
    void DrawLine(double x0, double y0, double x1, double y1, double width, bool dotted,
                  const QorColor& color) override {
        target_.DrawLine(x0, y0, x1, y1, width, dotted, color);
    }
    void DrawLineWorld(const QorVector& from, const QorVector& to, double width, bool dotted,
                       const QorColor& color) override {
        target_.DrawLineWorld(from, to, width, dotted, color);
    }
    // Appended items reach the same target in the order of the calls, so a transform and the items
    // after it are never split between the two implementations.
    void AppendTransform(const QorMatrix& world) override { target_.AppendTransform(world); }
    void AppendLineList(const std::vector<QorVector>& pairs, const QorColor& color, bool onTop,
                        bool seeThrough) override {
        target_.AppendLineList(pairs, color, onTop, seeThrough);
    }
    void AppendGizmoMesh(int32_t shape, const QorVector& position, const QorMatrix& transform,
                         const QorVector& viewDirection, const QorColor& color, bool seeThrough) override {
        target_.AppendGizmoMesh(shape, position, transform, viewDirection, color, seeThrough);
    }
    void AppendCurves(const QorCurves& curves, const QorColor& nodeColor, bool showStartPoints,
                      bool selected) override {
        target_.AppendCurves(curves, nodeColor, showStartPoints, selected);
    }
    // The pointer is handed on untested; what null means is up to the target.
    void AppendEditedSurface(QorSurface* surface, int32_t mode) override { target_.AppendEditedSurface(surface, mode); }
    void AppendMaterial(int32_t nodeId, int32_t materialId) override { target_.AppendMaterial(nodeId, materialId); }
    void AppendNodeMaterial(const QorWorldNode& node, int32_t materialId) override {
        target_.AppendNodeMaterial(node, materialId);
    }
    void AppendColorMaterial(const QorColor& color) override { target_.AppendColorMaterial(color); }
    void AppendSurface(const QorSurface& surface, const QorSurfaceInfo* info, int32_t highlight, bool asBox) override {
        target_.AppendSurface(surface, info, highlight, asBox);
    }
    void PostStatus(const QorString& text, int32_t kind) override { target_.PostStatus(text, kind); }
    void AppendEditedCurves(QorCurves* curves) override { target_.AppendEditedCurves(curves); }

private:
    // There is always a target: software comes in as a reference, and commands is dereferenced
    // only after its null test.
    QorViewPrimitives& target_;
};
