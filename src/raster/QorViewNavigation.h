#pragma once

#include "core/QorVector.h"

#include <cstdint>

class QorStructGlobal;
class QorViewState;
class QorWorld;

// What navigation asks of the view it moves: a redraw and the bus (sender "CQorEditView").
class QorViewNavigationClient {
public:
    virtual ~QorViewNavigationClient() = default;
    // Not forced: a frozen view stays as it is.
    virtual void Redraw() = 0;
    virtual void Send(int32_t id, int32_t param, intptr_t data) = 0;
};

// Pan, rotate and zoom of one view record by pointer deltas (client pixels, y down). The axis
// views and the ortho ball move the record's centre, axes and zoom; camera and spotlight views
// move their node and its target (first child) in the scene, with no undo record; orbit views
// swing the record's axes and change the orbit distance kept in the centre's x.
//
// A camera or spotlight view whose node, resource or target is missing is left alone.
class QorViewNavigation {
public:
    static constexpr double kDegreesPerPixel = 0.3;
    static constexpr double kZoomPerPixel = 0.003;
    static constexpr double kMinZoomFactor = 0.1;
    // Above this |up · direction| the up reference is taken as (0, 0, 1).
    static constexpr double kParallel = 0.9999;

    // world and editing may be null (no camera navigation, no zoom total). All must outlive the
    // object; width and height are the view's logical size.
    QorViewNavigation(QorViewState& state, QorWorld* world, QorStructGlobal* editing, QorViewNavigationClient& client,
                      int width, int height);

    // Each returns whether anything moved.
    bool Pan(double dx, double dy, double totalDx, double totalDy);
    // shift: a camera or spotlight orbits its target instead of turning in place.
    bool Rotate(double dx, double dy, bool shift);
    bool Zoom(double dx, double dy);

    // 1 + 0.003 dy down, its inverse up, never below 0.1.
    static double ZoomFactor(double dy);
    // The up vector, or (0, 0, 1) when it runs (anti)parallel to the direction.
    static QorVector UpReference(const QorVector& up, const QorVector& direction);

private:
    bool PanEye(double dx, double dy);
    bool RotateEye(double dx, double dy, bool shift);
    bool ZoomEye(double dx, double dy);
    void SendNodesMoved();

    QorViewState& state_;
    QorWorld* world_;
    QorStructGlobal* editing_;
    QorViewNavigationClient& client_;
    int width_;
    int height_;
};
