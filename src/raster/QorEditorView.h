#pragma once

#include "core/QorColor.h"
#include "core/QorVector.h"

#include <array>
#include <cstdint>

class QorCurves;
class QorMatrix;
class QorPickRequest;
class QorPickTests;
class QorSurface;
class QorViewPrimitives;
class QorViewState;
struct QorOverlayScene;

// What the surface editors and their tools ask of a 3D view, free of any widget: its scale, its
// record and projection, pick tests, snapping, drawing and the state of the drag it runs. The view
// window implements it; tests use a fake.
class QorEditorView {
public:
    virtual ~QorEditorView() = default;

    // World units per pixel.
    virtual double GetZoom() const = 0;
    // The length of a gizmo arm in world units.
    virtual double GetGizmoScale() const = 0;
    virtual const QorViewState& GetViewRecord() const = 0;
    // The record a menu choice changes (another camera, an orbit); null when it cannot change.
    virtual QorViewState* GetEditableViewRecord() { return nullptr; }

    virtual QorVector ScreenToWorld(int32_t x, int32_t y) const = 0;
    virtual std::array<int32_t, 2> WorldToScreen(const QorVector& p) const = 0;
    // w below 0.5: behind the camera.
    virtual QorVector WorldToNormalized(const QorVector& p) const = 0;
    // A pointer step (dx, dy pixels, y down) as a world displacement.
    virtual QorVector ScreenDeltaToWorld(double dx, double dy) const = 0;
    // Which world axes a drag in this view may move along.
    virtual std::array<bool, 3> GetFreeAxes() const = 0;

    // A point or segment (world) against a pick request; the request keeps depth and distance.
    virtual bool PickTestPoint(QorPickRequest& request, const QorVector& p) = 0;
    virtual bool PickTestSegment(QorPickRequest& request, const QorVector& a, const QorVector& b) = 0;
    // Around a run of pick tests over many elements, during which the view does not change: the
    // view may build its maths once for the run instead of once per test. Runs may nest.
    virtual void BeginPickRun() {}
    virtual void EndPickRun() {}
    // Inside a pick run, the tests the view answers with, so that a caller testing many elements
    // can share them among threads, each with a copy; null when the view has none.
    virtual const QorPickTests* GetPickRunTests() const { return nullptr; }

    // BeginPickRun and EndPickRun for a scope; view may be null.
    class PickRun {
    public:
        explicit PickRun(QorEditorView* view) : view_(view) {
            if (view_ != nullptr)
                view_->BeginPickRun();
        }
        ~PickRun() {
            if (view_ != nullptr)
                view_->EndPickRun();
        }
        PickRun(const PickRun&) = delete;
        PickRun& operator=(const PickRun&) = delete;

    private:
        QorEditorView* view_;
    };

    // The snap modes applied to a step of a drag, carrying the remainder in the view.
    virtual QorVector SnapTranslation(const QorVector& origin, const QorVector& delta) = 0;
    virtual double SnapAngle(double degrees) = 0;
    virtual double SnapScale(double factor) = 0;

    // x, y normalised (-1 .. 1, +1 at the top); a line between two world points.
    virtual void DrawPoint(double x, double y, double size, const QorColor& color) = 0;
    virtual void DrawLine(const QorVector& from, const QorVector& to, double width, const QorColor& color) = 0;
    virtual void Redraw(bool force) = 0;
    // True when the view draws edited surfaces (and curves) through the drawing system's commands:
    // the editor then hands its surfaces over (role 0 edited, 1 mirror preview, 2 subdivision
    // preview; model carries the surface into the world, null when it is there already) instead
    // of drawing points and lines.
    virtual bool DrawsEditedSurfaces() const { return false; }
    virtual void AddEditedSurface(QorSurface* surface, int32_t role, const QorMatrix* model) {}
    // The same for the curves editor: its curves go over as one edited-curves command.
    virtual void AddEditedCurves(QorCurves* curves, const QorMatrix* model) {}

    // The overlay pass under way in this view, for the tools' gizmos; null outside it.
    virtual QorViewPrimitives* GetOverlayPrimitives() { return nullptr; }
    virtual const QorOverlayScene* GetOverlayScene() const { return nullptr; }

    // The drag the view runs.
    virtual bool IsAxisHandleDrag() const = 0;
    // The drag cursor: 50 move, 53 rotate, 57 scale, 60 pivot, 63 .. 82 the tool modes 5 .. 24.
    virtual int32_t GetDragState() const = 0;
    // Degrees turned since the rotate drag began.
    virtual double GetDragAngle() const = 0;
    virtual QorVector GetSnapRemainder() const = 0;
    // -1 when no node is dragged.
    virtual int32_t GetDraggedNode() const = 0;
};
