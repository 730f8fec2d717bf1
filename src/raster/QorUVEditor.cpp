/*
 * Holds the UV editor's view arithmetic, its choice of surface, and the gesture frame that turns
 * edits into undo records. An edit starts with BeginGesture, which captures the surface's UV
 * state, and finishes with EndGesture, which compares and pushes a record only on a difference.
 * Between them, Whole restores the captured state if memory runs out. Edits report to the views
 * through AfterChange, while the pixel buffers are refreshed separately by Redraw.
 */
#include "raster/QorUVEditor.h"

#include "core/QorResource.h"
#include "geometry/QorKdTree.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cmath>

void QorUVViewMapping::ScreenToUV(double x, double y, double& u, double& v) const {
    // The offsets are pixels from the view's centre, with y turned round because V grows upwards.
    // In a 400 by 400 view at corner (0, 0) with the default scale, (300, 100) is 100 pixels right
    // and up, giving UV (0.7, 0.7).
    const double ox = x - left - (width / 2);
    const double oy = (height / 2) + top - y;
    u = cu + ox * su;
    v = cv + oy * sv;
}

void QorUVViewMapping::UVToNormalized(double u, double v, double& nx, double& ny) const {
    DeltaToNormalized(u - cu, v - cv, nx, ny);
}

void QorUVViewMapping::DeltaToNormalized(double du, double dv, double& nx, double& ny) const {
    // Dividing by the scale gives pixels, and by half the size gives the -1 to 1 range: 0.2 /
    // 0.002 = 100 pixels, which is 0.5 in a view 400 wide. The view must have a size.
    nx = (du / su) / (width / 2.0);
    ny = (dv / sv) / (height / 2.0);
}

void QorUVViewMapping::NormalizedToPixel(double nx, double ny, double& x, double& y) const {
    // Pixels here count from the buffer's own corner; left and top play no part, unlike in
    // ScreenToUV.
    x = (width / 2.0) * (nx + 1);
    y = height - (height / 2.0) * (ny + 1);
}

void QorUVViewMapping::PixelToNormalized(double x, double y, double& nx, double& ny) const {
    nx = x / (width / 2.0) - 1;
    ny = 1 - y / (height / 2.0);
}

void QorUVViewMapping::Pan(double dx, double dy) {
    // The signs differ because pixel rows run downwards and V upwards: dragging right lowers the
    // centre's u, dragging down raises its v.
    cu -= dx * su;
    cv += dy * sv;
}

void QorUVViewMapping::Zoom(double dy) {
    double factor = 1.0;
    if (dy > 0)
        factor = 1 + 0.003 * dy;
    else if (dy < 0)
        factor = 1 / (1 + 0.003 * std::fabs(dy));
    // Opposite moves cancel while no limit is hit: 100 down gives 1.3 and 100 up gives 1 / 1.3.
    // The floor of 0.1 takes hold beyond 3000 pixels up in a single step.
    factor = std::max(factor, 0.1);
    su = std::clamp(su * factor, kMinScale, kMaxScale);
    sv = std::clamp(sv * factor, kMinScale, kMaxScale);
}

QorUVEditor::QorUVEditor(QorObject* object) : object_(object) {
    QorWorldNode* node = object != nullptr ? object->GetNode() : nullptr;
    if (node != nullptr) {
        QorSurfaceInfoList& infos = node->GetSurfaceInfos();
        for (int i = 0; i < infos.GetCount(); ++i) {
            if (const QorSurfaceInfo* info = infos.GetAt(i)) {
                QorUVSurfaceDisplay display;
                display.id = info->GetId();
                displays_.push_back(display);
            }
        }
    }
    // Without any surface record the id stays -1, and GetCurrentSurface then returns null.
    if (!displays_.empty())
        currentSurface = displays_.front().id;
}

QorUVEditor::~QorUVEditor() {
    delete softTree_;
}

// The result points into displays_, so it holds only until that list is reallocated.
QorUVSurfaceDisplay* QorUVEditor::FindDisplay(int32_t id) {
    for (QorUVSurfaceDisplay& display : displays_)
        if (display.id == id)
            return &display;
    return nullptr;
}

const QorUVSurfaceDisplay* QorUVEditor::FindDisplay(int32_t id) const {
    return const_cast<QorUVEditor*>(this)->FindDisplay(id);
}

QorSurface* QorUVEditor::GetCurrentSurface() const {
    if (object_ == nullptr || currentSurface < 0)
        return nullptr;
    for (int i = 0; i < object_->GetSurfaceCount(); ++i) {
        QorSurface* surface = object_->GetSurface(i);
        // Matches by surface record id, not by index; when several surfaces carry the same id, the
        // first one wins.
        if (surface != nullptr && surface->GetSurfaceInfoId() == currentSurface)
            return surface;
    }
    return nullptr;
}

void QorUVEditor::SetTexture(int32_t id, const QorTexture* texture) {
    // A null texture forces the id to -1, so id and pointer agree on there being none. The pointer
    // is only borrowed: the destructor does not delete it.
    textureId_ = texture != nullptr ? id : -1;
    texture_ = texture;
}

void QorUVEditor::Resize(int32_t width, int32_t height) {
    mapping_.width = std::max(width, 0);
    mapping_.height = std::max(height, 0);
    pixels_.assign(static_cast<size_t>(mapping_.width) * mapping_.height, 0);
    // The background is rebuilt before Redraw because the view is drawn over that cached buffer.
    RebuildBackground();
    Redraw();
}

void QorUVEditor::AfterChange(QorSurface& surface) {
    if (!autoUpdate)
        return;
    surface.SetGeometryChanged(true);
    surface.SetSecondChanged(true);
    if (onViewUpdate)
        onViewUpdate();
}

void QorUVEditor::UpdateViews() {
    if (object_ == nullptr)
        return;
    for (int i = 0; i < object_->GetSurfaceCount(); ++i) {
        if (QorSurface* surface = object_->GetSurface(i)) {
            surface->SetGeometryChanged(true);
            surface->SetSecondChanged(true);
        }
    }
    // Sent once after the loop, so that a listener finds the flags of all surfaces already set.
    if (onViewUpdate)
        onViewUpdate();
}

void QorUVEditor::BeginGesture() {
    // A fresh cache keeps weights and candidates of an earlier drag from serving this one.
    dragCache_ = DragCache();
    gestureSurface_ = GetCurrentSurface();
    gestureBefore_ =
        gestureSurface_ != nullptr ? QorSurfaceUVState::Capture(*gestureSurface_, channel) : QorSurfaceUVState();
}

void QorUVEditor::EndGesture(const QorString& changedName, const QorString& selectedName) {
    // The gesture stays open until its record is pushed: a caller that runs out before takes it back.
    QorSurface* surface = gestureSurface_;
    if (surface != nullptr && !gestureBefore_.IsEmpty() && surface == GetCurrentSurface()) {
        // Captures the channel the gesture began with, so a channel setting changed meanwhile does
        // not make unlike states meet.
        const QorSurfaceUVState after = QorSurfaceUVState::Capture(*surface, gestureBefore_.channel);
        if (!(after == gestureBefore_)) {
            // A gesture that only selected is named after its selection, whatever the tool.
            bool moved = false;
            // The polygonal state opens with a count and two words for each counted item; a
            // difference only after that part counts as selection. A count of 4 makes the first 9
            // words decide.
            const size_t layoutWords =
                after.kind == QorSurface::kPolygonal ? 1 + 2 * static_cast<size_t>(after.words[0]) : 0;
            if (after.kind == QorSurface::kPolygonal) {
                moved = !std::equal(after.words.begin(), after.words.begin() + static_cast<std::ptrdiff_t>(layoutWords),
                                    gestureBefore_.words.begin());
            } else {
                for (size_t i = 1; i < after.words.size() && !moved; ++i)
                    moved = (i - 1) % 21 != 20 && after.words[i] != gestureBefore_.words[i];
            }
            QorSurfaceUVUndo::Push(*surface, gestureBefore_,
                                   moved || selectedName.IsEmpty() ? changedName : selectedName);
        }
    }
    gestureSurface_ = nullptr;
    dragCache_ = DragCache();
}

void QorUVEditor::TakeBackGesture() {
    // The words go back in place: restoring takes no room.
    if (gestureSurface_ != nullptr && !gestureBefore_.IsEmpty())
        gestureBefore_.Restore(*gestureSurface_);
    gestureSurface_ = nullptr;
    dragCache_ = DragCache();
    dragState_ = kIdle;
}

void QorUVEditor::Flip(bool flipU) {
    // Stays outside Whole, since the state to go back to must exist before any work can be taken
    // back.
    BeginGesture();
    Whole([&] {
        if (QorSurface* surface = GetCurrentSurface()) {
            if (auto* polygonal = dynamic_cast<QorSurfacePolygonal*>(surface))
                FlipPolygonalUV(*polygonal, flipU);
            else if (auto* nurbs = dynamic_cast<QorSurfaceNURBS*>(surface))
                FlipPatchUV(*nurbs, flipU);
            else
                return;
            Redraw();
            AfterChange(*surface);
        }
        EndGesture(flipU ? "UV Flip U" : "UV Flip V", QorString());
    });
}

void QorUVEditor::FlipU() {
    Flip(true);
}

void QorUVEditor::FlipV() {
    Flip(false);
}

void QorUVEditor::SetSelectedTyped(bool isU) {
    BeginGesture();
    Whole([&] {
        SetSelectedUV(isU);
        // With no selection name passed, the record takes the typed-value name whatever part of
        // the state differs.
        EndGesture(isU ? "UV Set U" : "UV Set V", QorString());
    });
}

void QorUVEditor::SetSelectedU() {
    SetSelectedTyped(true);
}

void QorUVEditor::SetSelectedV() {
    SetSelectedTyped(false);
}
