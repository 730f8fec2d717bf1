/*
 * Turns pointer deltas into view movement. Pan, Rotate and Zoom each switch on the record's view
 * type: the axis views, the ball and the orbit change the record and ask the client for a redraw,
 * while camera and spotlight views go to PanEye, RotateEye and ZoomEye. Those three first look up
 * the node and its target with FindEyeNodes, then move them in the scene and end in
 * SendNodesMoved, which sends messages instead of redrawing. A false return means that neither the
 * record nor the scene was touched.
 */
#include "raster/QorViewNavigation.h"

#include "core/QorMatrix.h"
#include "core/QorMessageIds.h"
#include "raster/QorViewEye.h"
#include "raster/QorViewMath.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cmath>

namespace {

// The node a camera or spotlight view looks through, its target, and the up vector it pans with.
struct EyeNodes {
    QorWorldNode* node = nullptr;
    QorWorldNode* target = nullptr;
    QorVector up{0.0, 1.0, 0.0, 0.0};
};

// On false the struct may be half filled (a node without a target), so callers leave before using
// it.
bool FindEyeNodes(QorWorld* world, const QorViewState& state, EyeNodes& nodes) {
    if (world == nullptr)
        return false;
    if (state.viewType == QorViewState::kTypeCamera) {
        QorWorldNode* node = world->FindNode(state.cameraNodeId, false);
        // A dynamic_cast of null gives null, so the one test below covers a missing node, a node
        // without a resource and a resource of another type.
        const auto* camera = node != nullptr ? dynamic_cast<const QorCamera*>(node->GetCameraResource()) : nullptr;
        if (camera == nullptr)
            return false;
        nodes.node = node;
        nodes.up = camera->GetUpVector();
    } else if (state.viewType == QorViewState::kTypeSpotlight) {
        QorWorldNode* node = world->FindNode(state.lightNodeId, false);
        if (node == nullptr || dynamic_cast<const QorLight*>(node->GetLightResource()) == nullptr)
            return false;
        // Only a camera brings its own up vector; a spotlight keeps the struct's default (0, 1,
        // 0).
        nodes.node = node;
    } else {
        return false;
    }
    nodes.target = nodes.node->GetChildCount() > 0 ? nodes.node->GetChild(0) : nullptr;
    return nodes.target != nullptr;
}

void MoveNode(QorWorldNode& node, const QorVector& offset) {
    node.GetTransform().Translate(offset.x, offset.y, offset.z);
    node.UpdateTransform();
}

// Replaces x, y and z only; the translation's w is carried over from the old value.
void SetNodePosition(QorWorldNode& node, const QorVector& position) {
    const QorVector& old = node.GetTransform().GetTranslate();
    node.GetTransform().SetTranslate(position.x, position.y, position.z, old.w);
    node.UpdateTransform();
}

// Turns the view's direction and up by the matrix, keeping both of unit length.
void TurnAxes(QorViewState& state, const QorMatrix& turn) {
    // Each drag step starts from the result of the last one, so without the normalising, rounding
    // errors in the length would build up over a long drag.
    state.direction = QorMatrix::Transform(turn, state.direction).Normalized();
    state.up = QorMatrix::Transform(turn, state.up).Normalized();
}

// At 0.3 degrees per pixel, a drag of 100 pixels turns by 30 degrees.
double Degrees(double pixels) {
    return pixels * QorViewNavigation::kDegreesPerPixel;
}

} // namespace

QorViewNavigation::QorViewNavigation(QorViewState& state, QorWorld* world, QorStructGlobal* editing,
                                     QorViewNavigationClient& client, int width, int height)
    : state_(state), world_(world), editing_(editing), client_(client), width_(width), height_(height) {}

// Equal drags down and up cancel out: dy 100 gives 1.3 and dy -100 gives 1 / 1.3, about 0.77. The
// floor of 0.1 takes effect for upward steps of more than 3000 pixels.
double QorViewNavigation::ZoomFactor(double dy) {
    double factor = 1.0;
    if (dy > 0.0)
        factor = 1.0 + kZoomPerPixel * dy;
    else if (dy < 0.0)
        factor = 1.0 / (1.0 + kZoomPerPixel * -dy);
    return std::max(factor, kMinZoomFactor);
}

// Both vectors must be of unit length for the dot product to be a cosine; 0.9999 is reached at
// about 0.8 degrees. Closer than that, the cross products of the callers would be almost zero and
// their direction mostly rounding error.
QorVector QorViewNavigation::UpReference(const QorVector& up, const QorVector& direction) {
    if (std::abs(QorVector::Dot(up, direction)) > kParallel)
        return QorVector(0.0, 0.0, 1.0, 0.0);
    return up;
}

// The step (dx, dy) does the moving; the totals feed only the status message of the axis and ball
// views.
bool QorViewNavigation::Pan(double dx, double dy, double totalDx, double totalDy) {
    switch (state_.viewType) {
    case QorViewState::kTypeFront:
    case QorViewState::kTypeTop:
    case QorViewState::kTypeSide:
    case QorViewState::kTypeBall: {
        // QorViewMath holds a reference to the eye, so it has to be a named local and not a
        // temporary. A default one is enough, as these views are worked out from the record.
        const QorViewEye eye;
        const QorViewMath math(state_, width_, height_, eye);
        // The centre moves against the pointer so that the picture follows it. For y the sign
        // flips twice, once for pointer y running down and once for moving against it, which
        // leaves plain dy.
        state_.centre = QorVector::Add(state_.centre, math.ScreenDeltaToWorld(-dx, dy));
        client_.Redraw();
        // The message carries the address of this local, so it is valid only while Send runs.
        QorVector moved = math.ScreenDeltaToWorld(totalDx, totalDy);
        client_.Send(QOR_MESSAGE_STATUS_XYZ, 1, reinterpret_cast<intptr_t>(&moved));
        return true;
    }
    case QorViewState::kTypeCamera:
    case QorViewState::kTypeSpotlight:
        return PanEye(dx, dy);
    case QorViewState::kTypeOrbit: {
        // The axis for vertical drags is taken before TurnAxes changes direction and up. Here
        // horizontal drags turn about the record's own up, whereas Rotate turns an orbit view
        // about the Y axis.
        const QorVector right = QorVector::Cross(state_.direction, state_.up).Normalized();
        TurnAxes(state_, QorMatrix::Multiply(MatrixRotationAxis(state_.up, Degrees(dx)),
                                             MatrixRotationAxis(right, Degrees(-dy))));
        client_.Redraw();
        return true;
    }
    default:
        return false;
    }
}

// Shifts node and target by one common offset, so the difference between their translations stays
// as it was. The zoom scales pixels to world units: dx 10 at zoom.x 0.5 moves both 5 units along
// right.
bool QorViewNavigation::PanEye(double dx, double dy) {
    EyeNodes nodes;
    if (!FindEyeNodes(world_, state_, nodes))
        return false;
    const QorVector d =
        QorVector::Subtract(nodes.target->GetWorldPosition(), nodes.node->GetWorldPosition()).Normalized();
    const QorVector up = UpReference(nodes.up, d);
    const QorVector right = QorVector::Cross(d, up).Normalized();
    // The camera's up need not be at a right angle to the view line; this rebuilt one is, so a
    // vertical drag does not also move along the line of sight.
    const QorVector trueUp = QorVector::Cross(right, d).Normalized();
    const QorVector offset =
        QorVector::Add(QorVector::Scale(right, dx * state_.zoom.x), QorVector::Scale(trueUp, dy * state_.zoom.y));
    MoveNode(*nodes.node, offset);
    MoveNode(*nodes.target, offset);
    SendNodesMoved();
    return true;
}

bool QorViewNavigation::Rotate(double dx, double dy, bool shift) {
    switch (state_.viewType) {
    case QorViewState::kTypeBall: {
        const QorVector right = QorVector::Cross(state_.direction, state_.up);
        TurnAxes(state_, QorMatrix::Multiply(MatrixRotationAxis(state_.up, Degrees(dx)),
                                             MatrixRotationAxis(right, Degrees(-dy))));
        client_.Redraw();
        return true;
    }
    case QorViewState::kTypeOrbit: {
        const QorVector right = QorVector::Cross(state_.direction, state_.up).Normalized();
        TurnAxes(state_, QorMatrix::Multiply(MatrixRotationY(Degrees(dx)), MatrixRotationAxis(right, Degrees(-dy))));
        client_.Redraw();
        return true;
    }
    case QorViewState::kTypeCamera:
    case QorViewState::kTypeSpotlight:
        return RotateEye(dx, dy, shift);
    default:
        // The axis views keep their fixed orientation.
        return false;
    }
}

// Turns the record's direction, then places one end of the eye-target line from the other at the
// old distance. With the eye at the origin and a distance of 5, the target goes to 5 times the
// turned direction; with shift the target stays and the node goes to the target minus that vector.
bool QorViewNavigation::RotateEye(double dx, double dy, bool shift) {
    EyeNodes nodes;
    if (!FindEyeNodes(world_, state_, nodes))
        return false;
    // The transform blocks' own translations, as the node and target are placed in the scene.
    const QorVector eye = nodes.node->GetTransform().GetTranslate();
    const QorVector target = nodes.target->GetTransform().GetTranslate();
    const double distance = QorVector::Subtract(eye, target).Length();
    const QorVector d = state_.direction;
    const QorVector up = UpReference(QorVector(0.0, 1.0, 0.0, 0.0), d);
    const QorVector right = QorVector::Cross(d, up).Normalized();
    const QorMatrix turn = QorMatrix::Multiply(MatrixRotationY(Degrees(dx)), MatrixRotationAxis(right, Degrees(-dy)));
    const QorVector turned = QorMatrix::Transform(turn, d).Normalized();
    if (shift)
        SetNodePosition(*nodes.node, QorVector::Subtract(target, QorVector::Scale(turned, distance)));
    else
        SetNodePosition(*nodes.target, QorVector::Add(eye, QorVector::Scale(turned, distance)));
    // SetNodePosition updated only the node it moved; here both are brought up to date, the parent
    // before its child.
    nodes.node->UpdateTransform();
    nodes.target->UpdateTransform();
    // Stored at once, so a further drag step that arrives before the next paint turns on from here
    // and not from the old direction.
    state_.direction = turned;
    SendNodesMoved();
    return true;
}

bool QorViewNavigation::Zoom(double dx, double dy) {
    switch (state_.viewType) {
    case QorViewState::kTypeFront:
    case QorViewState::kTypeTop:
    case QorViewState::kTypeSide:
    case QorViewState::kTypeBall: {
        const double factor = ZoomFactor(dy);
        // All three components take the same factor, which keeps their ratios.
        state_.zoom.x *= factor;
        state_.zoom.y *= factor;
        state_.zoom.z *= factor;
        double total = factor;
        // With editing state the status shows the product of the factors so far; without it, just
        // the factor of this step.
        if (editing_ != nullptr) {
            editing_->secondScaleFactor *= factor;
            total = editing_->secondScaleFactor;
        }
        client_.Redraw();
        client_.Send(QOR_MESSAGE_STATUS_SCALE, 1, reinterpret_cast<intptr_t>(&total));
        return true;
    }
    case QorViewState::kTypeCamera:
    case QorViewState::kTypeSpotlight:
        return ZoomEye(dx, dy);
    case QorViewState::kTypeOrbit: {
        // An orbit view keeps its distance in centre.x. From 10, with dx 0, dy 20 and zoom.x 0.1,
        // it becomes 10 + 2 = 12; a drag the other way stops at 0 and cannot pass through the
        // centre.
        const double distance = std::max(0.0, state_.centre.x - (dx - dy) * state_.zoom.x);
        state_.centre = QorVector(distance, 0.0, 0.0, 1.0);
        client_.Redraw();
        return true;
    }
    default:
        return false;
    }
}

// Moves the node along its view line and takes the target with it, so the eye cannot run into its
// target, and the zoom stays unchanged. With dx 0, dy 20 and zoom.x 0.1 both go back 2 units.
bool QorViewNavigation::ZoomEye(double dx, double dy) {
    EyeNodes nodes;
    if (!FindEyeNodes(world_, state_, nodes))
        return false;
    const QorVector d =
        QorVector::Subtract(nodes.target->GetWorldPosition(), nodes.node->GetWorldPosition()).Normalized();
    const QorVector offset = QorVector::Scale(d, (dx - dy) * state_.zoom.x);
    MoveNode(*nodes.node, offset);
    MoveNode(*nodes.target, offset);
    SendNodesMoved();
    return true;
}

void QorViewNavigation::SendNodesMoved() {
    client_.Send(QOR_MESSAGE_UI_XFORM_UPDATE, 1, 0);
    client_.Send(QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0);
}
