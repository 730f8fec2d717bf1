#pragma once

#include "core/QorColor.h"
#include "raster/QorCurveDisplayMesh.h"
#include "raster/QorGLRenderObject.h"
#include "viewport/QorGLVertexBuffer.h"

#include <memory>

class QorCurves;
class QorDrawingSystem;

// The cached display meshes of curves (render-object kinds 4 and 5). Build makes the streams on the
// CPU (QorCurveDisplay); they go to the GPU at the first draw, in a view's context.

// A Curves node: its start points and sampled curves, drawn lit by the ambient colour alone (black
// diffuse, white ambient material), so everything shows in that colour: "Selected Item" when
// selected, otherwise the diffuse colour of the material set before it (the node's).
class QorGLCurvesMesh : public QorGLRenderObject {
public:
    static constexpr float kPointSize = 6.0f;

    QorGLCurvesMesh(QorDrawingSystem& system, const QorCurves* curves, const QorColor& nodeColor, bool showStartPoints);
    ~QorGLCurvesMesh() override;

    bool Build() override;
    bool Draw(bool selected);
    bool ShowsStartPoints() const { return showStartPoints_; }
    const QorCurveDisplay::QorCurvesMeshData& GetData() const { return data_; }

private:
    QorDrawingSystem& system_;
    const QorCurves* curves_;
    QorColor nodeColor_;
    bool showStartPoints_;
    bool built_ = false;
    bool uploaded_ = false;
    QorCurveDisplay::QorCurvesMeshData data_;
    std::unique_ptr<QorGLVertexBuffer> startPoints_, curveLines_;
};

// The curves being edited: spans and tangents, curves, control points and knots in the colours of
// their selection, drawn unlit.
class QorGLEditedCurvesMesh : public QorGLRenderObject {
public:
    static constexpr float kControlPointSize = 6.0f;
    static constexpr float kKnotSize = 4.0f;

    QorGLEditedCurvesMesh(QorDrawingSystem& system, const QorCurves* curves);
    ~QorGLEditedCurvesMesh() override;

    bool Build() override;
    bool Draw();
    const QorCurveDisplay::QorEditedCurvesMeshData& GetData() const { return data_; }

private:
    QorDrawingSystem& system_;
    const QorCurves* curves_;
    bool built_ = false;
    bool uploaded_ = false;
    QorCurveDisplay::QorEditedCurvesMeshData data_;
    std::unique_ptr<QorGLVertexBuffer> controlPoints_, knots_, spansAndTangents_, curveLines_;
};
