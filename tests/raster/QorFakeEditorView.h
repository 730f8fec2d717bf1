/*
 * Stands in for an editor's view so that tool code can run with plain numbers and have its drawing
 * inspected. Projection passes coordinates through, snapping returns its input, and the draw calls
 * append to one list in call order. Drag state, angles and snap remainder are public fields that a
 * test sets before it calls the tool and that the getters hand back. Nothing is cleared between
 * calls, so a test that looks at one step must empty the list itself.
 */
#pragma once

// A view for the editors' tools without a widget: identity projection, zoom 1, a chosen view
// record, and every draw recorded.

#include "raster/QorEditorView.h"
#include "raster/QorPickList.h"
#include "scene/QorViewState.h"

#include <cmath>
#include <vector>

class QorFakeEditorView : public QorEditorView {
public:
    // For a point only a is filled and b stays default; size holds the point size or the line
    // width. The colour is dropped.
    struct Drawn {
        bool line = false;
        QorVector a;
        QorVector b;
        double size = 0.0;
    };

    explicit QorFakeEditorView(int32_t viewType = QorViewState::kTypeFront) { record.viewType = viewType; }

    double GetZoom() const override { return zoom; }
    double GetGizmoScale() const override { return zoom * 96.0; }
    const QorViewState& GetViewRecord() const override { return record; }
    QorViewState* GetEditableViewRecord() override { return &record; }
    QorVector ScreenToWorld(int32_t x, int32_t y) const override { return QorVector(x, y, 0.0, 1.0); }
    std::array<int32_t, 2> WorldToScreen(const QorVector& p) const override {
        return {static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
    }
    QorVector WorldToNormalized(const QorVector& p) const override { return QorVector(p.x, p.y, p.z, 1.0); }
    // Negates y, while ScreenToWorld passes it through: moving 5 pixels down gives -5 here but +5
    // as the difference of two converted points.
    QorVector ScreenDeltaToWorld(double dx, double dy) const override { return QorVector(dx, -dy, 0.0, 0.0); }
    std::array<bool, 3> GetFreeAxes() const override { return {true, true, false}; }
    // Distance ignores z, which goes to depth instead. Both are written even on a miss, and the
    // strict comparison means that a radius of 0 hits nothing.
    bool PickTestPoint(QorPickRequest& request, const QorVector& p) override {
        request.distance = std::hypot(p.x - request.worldPoint.x, p.y - request.worldPoint.y);
        request.depth = p.z;
        return request.distance < request.radius;
    }
    // Tests the ends only, so a pick near the middle of a long segment misses. When a hits, b is
    // not tried and the request keeps the values of a.
    bool PickTestSegment(QorPickRequest& request, const QorVector& a, const QorVector& b) override {
        return PickTestPoint(request, a) || PickTestPoint(request, b);
    }
    QorVector SnapTranslation(const QorVector& origin, const QorVector& delta) override { return delta; }
    double SnapAngle(double degrees) override { return degrees; }
    double SnapScale(double factor) override { return factor; }
    void DrawPoint(double x, double y, double size, const QorColor&) override {
        drawn.push_back({false, QorVector(x, y, 0.0, 1.0), QorVector(), size});
    }
    void DrawLine(const QorVector& from, const QorVector& to, double width, const QorColor&) override {
        drawn.push_back({true, from, to, width});
    }
    void Redraw(bool) override { ++redraws; }
    bool IsAxisHandleDrag() const override { return axisHandle; }
    int32_t GetDragState() const override { return dragState; }
    double GetDragAngle() const override { return dragAngle; }
    QorVector GetSnapRemainder() const override { return snapRemainder; }
    int32_t GetDraggedNode() const override { return draggedNode; }

    QorViewState record;
    double zoom = 1.0;
    std::vector<Drawn> drawn;
    int redraws = 0;
    bool axisHandle = false;
    int32_t dragState = 0;
    double dragAngle = 0.0;
    QorVector snapRemainder;
    int32_t draggedNode = -1;
};
