#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"
#include "viewport/QorGLDrawCommand.h"

#include <cstdint>

// Kind 8: a small shaded shape that marks something in a view (a manipulator head, a deformer's
// marker, a light or camera icon). It keeps only its parameters: the triangles are made each time it
// executes, coloured unlit with the fixed light from the viewer, and drawn from memory. See-through
// (only with the helper-transparency preference) draws them again over everything at 35 % opacity, so
// the hidden parts show through.
class QorGLGizmoMesh : public QorGLDrawCommand {
public:
    // shape: a QorGizmoShapes kind; transform turns and sizes the shape (its translation has no
    // effect), position places it.
    QorGLGizmoMesh(QorDrawingSystem& system, int32_t shape, const QorVector& position, const QorMatrix& transform,
                   const QorVector& viewDirection, const QorColor& color, bool seeThrough);
    int32_t GetKind() const override { return kGizmoMesh; }
    // False for a shape outside the eight.
    bool Execute() override;
    bool IsSeeThrough() const { return seeThrough_; }
    int32_t GetShape() const { return shape_; }

private:
    int32_t shape_;
    QorVector position_;
    QorMatrix transform_;
    QorVector viewDirection_;
    QorColor color_;
    bool seeThrough_;
};
