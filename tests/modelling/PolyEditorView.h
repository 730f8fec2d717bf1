/*
 * Drawing calls are appended to lists instead of reaching a screen, so a test can read back what a
 * tool drew, in order. Rectangle picks are decided here by comparing x and y; other pick modes go
 * to the base view. Set behindBelow and drawsSurfaces before the call under test; the lists grow
 * until the test clears them.
 */
#pragma once

// The editor tests' view: the tools' fake (identity projection, zoom 1) that also answers
// rectangle requests, records each drawing's colour, puts points below a depth behind the camera
// and can stand for a view that draws edited surfaces through the drawing system.

#include "core/QorMatrix.h"
#include "raster/QorFakeEditorView.h"
#include "raster/QorPickList.h"

#include <limits>
#include <utility>
#include <vector>

namespace modelling_test {

class PolyEditorView : public QorFakeEditorView {
public:
    // For a point, size is its size, a its position and b stays default; for a line, size is the
    // width and a and b are its ends.
    struct Painted {
        bool line;
        QorColor color;
        double size;
        QorVector a;
        QorVector b;
    };
    struct Handed {
        QorSurface* surface;
        int32_t role;
        bool model;
    };

    // A w of 0 marks a point behind the camera. With behindBelow at 5, z = 4 gives 0 and z = 5
    // gives 1.
    QorVector WorldToNormalized(const QorVector& p) const override {
        return QorVector(p.x, p.y, p.z, p.z < behindBelow ? 0.0 : 1.0);
    }
    bool PickTestPoint(QorPickRequest& request, const QorVector& p) override {
        if (request.mode == QorPickRequest::kRectangle)
            return p.x >= request.x1 && p.x <= request.x2 && p.y >= request.y1 && p.y <= request.y2;
        return QorFakeEditorView::PickTestPoint(request, p);
    }
    bool PickTestSegment(QorPickRequest& request, const QorVector& a, const QorVector& b) override {
        // Both ends must be inside, so a segment that merely crosses the rectangle is not picked.
        if (request.mode == QorPickRequest::kRectangle)
            return PickTestPoint(request, a) && PickTestPoint(request, b);
        return QorFakeEditorView::PickTestSegment(request, a, b);
    }
    void DrawPoint(double x, double y, double size, const QorColor& color) override {
        painted.push_back({false, color, size, QorVector(x, y, 0.0, 1.0), QorVector()});
    }
    void DrawLine(const QorVector& from, const QorVector& to, double width, const QorColor& color) override {
        painted.push_back({true, color, width, from, to});
    }
    bool DrawsEditedSurfaces() const override { return drawsSurfaces; }
    void AddEditedSurface(QorSurface* surface, int32_t role, const QorMatrix* model) override {
        handed.push_back({surface, role, model != nullptr});
    }
    void AddEditedCurves(QorCurves* curves, const QorMatrix* model) override {
        // A null model is stored as the identity, while surfaces record only whether a model was
        // given.
        handedCurves.push_back({curves, model != nullptr ? *model : MatrixIdentity()});
    }

    // No depth is below minus infinity, so by default every point is in front.
    double behindBelow = -std::numeric_limits<double>::infinity();
    bool drawsSurfaces = false;
    std::vector<Painted> painted;
    std::vector<Handed> handed;
    std::vector<std::pair<QorCurves*, QorMatrix>> handedCurves;
};

} // namespace modelling_test
