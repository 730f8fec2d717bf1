// The polygonal editor's presses and drags in the views: the tool modes' steps, the face
// operations of the Extrude, Inset and Bevel presses, one undo record per gesture.

#include "modelling/polygonal/CQorEditEditorPolygonal.h"

#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "core/QorString.h"
#include "engine/QorGlobal.h"
#include "modelling/common/QorEditorViewQueries.h"
#include "modelling/polygonal/CQorEditEditorPolygonalSelect.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "platform/QorParallelFor.h"
#include "raster/QorEditorView.h"
#include "raster/tools/QorEditorTool.h"
#include "raster/tools/QorEditorToolMagnet.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorPolyDragMath.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorPolyFaceOperations.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorldNode.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLEditedSurfaceMesh.h"

#include <atomic>
#include <cmath>
#include <new>

namespace PS = QorPolyEditSelection;
namespace D = QorPolyDragMath;

namespace {

constexpr int32_t kDragStatusParam = 1;
constexpr int32_t kUpdateParamView = 1;
// A subdivision preview that rebuilds faster than this follows the drag step by step.
constexpr double kLivePreviewMilliseconds = 8.0;
// Vertices per block of a tool step shared by the worker threads.
constexpr size_t kPlaceGrain = 1 << 12;

enum : int32_t {
    kModeSelect = 0,
    kModeMovePivot = 4,
    kModeMagnet = 7,
    kModeNormalMagnet = 8,
    kModeExtrude = 10,
    kModeInset = 11,
    kModeBevel = 12,
    kModeFirstTool = 15,
    kModeLastTool = 24
};

bool UsesTool(int32_t mode) {
    return mode == kModeMagnet || mode == kModeNormalMagnet || (mode >= kModeFirstTool && mode <= kModeLastTool);
}

bool IsZero(const QorVector& v) {
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

QorMatrix Inverse(const QorMatrix& m) {
    QorMatrix inverse = m;
    if (!inverse.Invert())
        return MatrixIdentity();
    return inverse;
}

// The display mesh the views keep of a drawn surface takes the rewritten vertices in place; where
// there is none, or it cannot, the surface's rebuild mark stays and the next draw builds it.
// known: where the vertices lie and their normals, as the drag's normal pass holds them.
void UpdateDisplayVertices(const QorSurfacePolygonal& drawn, const std::vector<int32_t>& vertices,
                           const QorPolyLocalNormals::ChangedPlaces* known = nullptr) {
    QorDrawingSystem* system = QorDrawingSystem::GetInstance();
    if (system == nullptr || drawn.GetEditedDisplaySlot() < 0)
        return;
    if (auto* mesh = dynamic_cast<QorGLEditedSurfaceMesh*>(system->FindRenderObject(drawn.GetEditedDisplaySlot())))
        if (mesh->GetSurface() == &drawn)
            mesh->UpdateVertices(vertices, known);
}

// The selected faces' flags, to tell whether a click changed them.
std::vector<uint32_t> FaceSelection(const QorSurfacePolygonal& surface) {
    std::vector<uint32_t> bits;
    bits.reserve(surface.GetFaces().size());
    for (const QorPolyFace& face : surface.GetFaces())
        bits.push_back(face.flags & PS::kSelected);
    return bits;
}

// The selected faces' flags as FaceSelection gave them.
void RestoreFaceSelection(QorSurfacePolygonal& surface, const std::vector<uint32_t>& bits) {
    auto& faces = surface.GetFaces();
    for (size_t f = 0; f < faces.size() && f < bits.size(); ++f)
        faces[f].flags = (faces[f].flags & ~static_cast<uint32_t>(PS::kSelected)) | bits[f];
}

} // namespace

// --- Face operations ---

bool CQorEditEditorPolygonal::GrowFaces(int32_t mode, bool region) {
    QorSurfacePolygonal* surface = GetSurface();
    if (!ready_ || surface == nullptr)
        return false;
    const bool spread = mode == kModeInset || !region;
    const std::vector<int32_t> corners =
        spread ? QorPolyFaceOperations::SelectedFaceCorners(*surface) : std::vector<int32_t>();
    const int32_t firstNew = surface->GetVertexCount();
    int32_t extra = 0;
    int32_t grown = 0;
    if (mode == kModeExtrude)
        grown = QorPolyFaceOperations::ExtrudeFaces(*surface, region);
    else if (mode == kModeInset)
        grown = QorPolyFaceOperations::InsetFaces(*surface);
    else
        grown = QorPolyFaceOperations::BevelFaces(*surface, region, &extra);
    if (grown == 0)
        return false;
    for (int32_t i = 0; i < extra; ++i) {
        QorString text("Three or more faces share a common edge.");
        Send(QOR_MESSAGE_STATUS_INFO, kDragStatusParam, reinterpret_cast<intptr_t>(&text));
    }
    if (spread) {
        // Only around the moved faces: the element record holds nothing else.
        QorPolyFaceOperations::UpdateSpreadNormals(*surface, corners, firstNew);
        UpdateAfterEdit(kTopologyChanged | kNormalsDone);
    } else {
        UpdateAfterEdit(kTopologyChanged);
    }
    return true;
}

bool CQorEditEditorPolygonal::ExtrudeFaces(bool region) {
    return GrowFaces(kModeExtrude, region);
}

bool CQorEditEditorPolygonal::InsetFaces() {
    return GrowFaces(kModeInset, false);
}

bool CQorEditEditorPolygonal::BevelFaces(bool region) {
    return GrowFaces(kModeBevel, region);
}

bool CQorEditEditorPolygonal::OpenFaceOperationRecord(int32_t mode, bool region, const std::vector<uint32_t>& before) {
    QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr)
        return false;
    // The click's changes are set aside while the record is made, so it holds the state before
    // the press.
    auto& faces = surface->GetFaces();
    std::vector<int32_t> clicked;
    for (size_t f = 0; f < faces.size() && f < before.size(); ++f)
        if ((faces[f].flags & PS::kSelected) != before[f])
            clicked.push_back(static_cast<int32_t>(f));
    const bool spread = mode == kModeInset || !region;
    QorPolyElementSet elements;
    if (spread) {
        QorPolyFaceOperations::CollectSpreadChanges(*surface, elements);
        // The click's faces with their triangles, whose display words follow the selection.
        const int32_t triangleCount = surface->GetTriangleCount();
        for (int32_t f : clicked) {
            elements.Faces().push_back(f);
            for (int32_t t : faces[static_cast<size_t>(f)].triangles)
                if (t >= 0 && t < triangleCount)
                    elements.Triangles().push_back(t);
        }
    }
    for (int32_t f : clicked)
        faces[static_cast<size_t>(f)].flags ^= PS::kSelected;
    const bool opened = spread ? OpenElementRecord(D::ModeName(mode), elements) : OpenRecord(D::ModeName(mode));
    for (int32_t f : clicked)
        faces[static_cast<size_t>(f)].flags ^= PS::kSelected;
    return opened;
}

// --- The press ---

bool CQorEditEditorPolygonal::ViewLButtonDown(QorEditorView* view, const QorViewEvent& event) {
    return Press(view, event, false);
}

bool CQorEditEditorPolygonal::Press(QorEditorView* view, const QorViewEvent& event, bool middle) {
    middlePress_ = middle;
    dragActive_ = false;
    dragRecord_ = false;
    dragChanged_ = false;
    const int32_t kind = bridge_.elementMode;
    if (!ready_ || kind == PS::kNone)
        return false;
    const int32_t mode = editor_view::ToolMode();
    QorSurfacePolygonal* surface = GetSurface();
    if (mode == kModeExtrude || mode == kModeInset || mode == kModeBevel) {
        if (kind == PS::kFaces && surface != nullptr) {
            // One record for the click, the operation and the drag that follows: Undo gives back
            // the surface as it was before the press.
            const std::vector<uint32_t> before = FaceSelection(*surface);
            bool selectionChanged = false;
            bool opened = false;
            const bool region = editor_view::ShiftDown();
            try {
                PickPoint(view, event.x, event.y, false, false);
                selectionChanged = FaceSelection(*surface) != before;
                opened = OpenFaceOperationRecord(mode, region, before);
            } catch (...) {
                // No record holds the click's selection yet: it goes back by hand.
                RestoreFaceSelection(*surface, before);
                throw;
            }
            const bool grown = GrowFaces(mode, region);
            if (!grown && !selectionChanged) {
                if (opened)
                    DiscardRecord();
            } else {
                dragRecord_ = opened;
                dragChanged_ = true;
                if (!grown)
                    UpdateAfterEdit(kSelectionChanged);
            }
        }
    } else {
        PickPoint(view, event.x, event.y, true);
    }
    surface = GetSurface();
    if (UsesTool(mode) && currentTool_ != nullptr && surface != nullptr) {
        const QorStructGlobal* state = QorStructGlobal::Global();
        const QorVector pivot = state != nullptr ? state->transformCentre : QorVector(0.0, 0.0, 0.0, 1.0);
        // Tool space is centred on the pivot; the frame carries it into the surface's space.
        const QorMatrix frame = IsWorldMode() ? QorMatrix::Multiply(Inverse(WorldMatrix()), MatrixTranslation(pivot))
                                              : MatrixTranslation(EditingPivot());
        currentTool_->elementMode = kind;
        currentTool_->BeginPolygonal(frame, *surface);
    }
    const bool nothingSelected = surface == nullptr || CountSelection().selected == 0;
    return nothingSelected && mode != kModeMovePivot;
}

// --- The start of a drag ---

bool CQorEditEditorPolygonal::BeginDrag(QorEditorView* view, int32_t toolMode) {
    (void)view;
    const int32_t kind = bridge_.elementMode;
    if (!ready_ || kind == PS::kNone)
        return false;
    QorSurfacePolygonal* surface = GetSurface();
    dragActive_ = true;
    dragMode_ = toolMode;
    if (const QorStructGlobal* state = QorStructGlobal::Global())
        pivotAtDrag_ = state->transformCentre;
    dragAngle_ = 0.0;
    dragScale_ = 1.0;
    dragTotal_ = QorVector(0.0, 0.0, 0.0, 0.0);
    magnetTotal_ = QorVector(0.0, 0.0, 0.0, 0.0);
    if (toolMode != kModeExtrude && toolMode != kModeInset && toolMode != kModeBevel) {
        dragRecord_ = false;
        dragChanged_ = false;
    }
    if (surface == nullptr)
        return true;
    CollectDragVertices();
    // A copy left behind by the last drag is brought up while its pass still holds it.
    WorldCopy();
    localNormals_.Begin(*surface, dragVertices_);
    dragFaces_.clear();
    const QorPolySelectionIndex* index = ValidIndex(*surface);
    if (kind == PS::kFaces) {
        const auto& faces = surface->GetFaces();
        if (index != nullptr) {
            index->ForEach(PS::kFaces, [&](int32_t f) { dragFaces_.push_back(f); });
        } else {
            for (size_t f = 0; f < faces.size(); ++f)
                if (PS::IsSelected(faces[f]))
                    dragFaces_.push_back(static_cast<int32_t>(f));
        }
    }
    const int32_t selected = PS::Count(*surface, kind, index).selected;
    dragSingleVertex_ = kind == PS::kVertices && selected == 1;
    const bool nothing = selected == 0;
    if (nothing && toolMode != kModeSelect && bridge_.selectionOperation != PS::kSet)
        return true;
    if (toolMode == kModeSelect)
        return true;
    // The press opened the gesture's record when it grew faces; a drag after a press that did not
    // still changes the surface, so it opens its own.
    if ((toolMode == kModeExtrude || toolMode == kModeInset || toolMode == kModeBevel) && dragRecord_)
        return true;
    if (const char* name = D::ModeName(toolMode)) {
        // What the drag can move, by place (a drag changes no other field of a vertex), with the
        // normals its local pass rewrites around them.
        QorPolyElementSet elements;
        elements.vertexPlaces = localNormals_.GetMovedRings();
        elements.vertexNormals = localNormals_.GetVertices();
        elements.triangleNormals = localNormals_.GetTriangles();
        dragRecord_ = OpenElementRecord(name, elements);
    }
    return true;
}

void CQorEditEditorPolygonal::CollectDragVertices() {
    dragVertices_.clear();
    const QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr)
        return;
    if (dragMode_ == kModeMagnet || dragMode_ == kModeNormalMagnet) {
        // The magnet moves the vertices its distances at the press put within its range.
        const auto* magnet = dynamic_cast<const QorEditorToolMagnet*>(currentTool_);
        const std::vector<double>& distances =
            currentTool_ != nullptr ? currentTool_->GetDistances() : std::vector<double>();
        for (int32_t v = 0; v < surface->GetVertexCount(); ++v) {
            const double d = static_cast<size_t>(v) < distances.size() ? distances[static_cast<size_t>(v)] : -1.0;
            if (magnet == nullptr ? d >= -0.5 : (d >= -0.5 && d < magnet->range))
                dragVertices_.push_back(v);
        }
        return;
    }
    PS::CollectMovedVertices(*surface, bridge_.elementMode, dragVertices_, ValidIndex(*surface));
}

// --- Steps ---

bool CQorEditEditorPolygonal::IsSecondaryDrag() const {
    return middlePress_ || (currentTool_ != nullptr && currentTool_->leftButtonMode == 1);
}

QorVector CQorEditEditorPolygonal::EditingPivot() const {
    const QorStructGlobal* state = QorStructGlobal::Global();
    QorVector pivot = state != nullptr ? state->transformCentre : QorVector(0.0, 0.0, 0.0, 1.0);
    pivot.w = 1.0;
    if (IsWorldMode())
        return pivot;
    // The pivot is kept as the world image of the local point.
    QorVector local = QorMatrix::Transform(Inverse(WorldMatrix()), pivot);
    local.w = 1.0;
    return local;
}

QorMatrix CQorEditEditorPolygonal::ToLocal(const QorMatrix& matrix) const {
    if (!IsWorldMode())
        return matrix;
    const QorMatrix world = WorldMatrix();
    return QorMatrix::Multiply(Inverse(world), QorMatrix::Multiply(matrix, world));
}

QorVector CQorEditEditorPolygonal::DirectionToLocal(const QorVector& v) const {
    QorVector direction(v.x, v.y, v.z, 0.0);
    if (IsWorldMode())
        direction = QorMatrix::Transform(Inverse(WorldMatrix()).GetRotation(), direction);
    direction.w = 0.0;
    return direction;
}

void CQorEditEditorPolygonal::ApplyToDragVertices(const QorMatrix& matrix) {
    // matrix is in the surface's local space.
    QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr || dragVertices_.empty())
        return;
    const QorMatrix& local = matrix;
    QorPolyVertex* vertices = surface->GetVertices().data();
    const int32_t count = surface->GetVertexCount();
    // Each vertex is listed once, so the blocks share the worker threads.
    QorParallel::For(dragVertices_.size(), kPlaceGrain, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            const int32_t v = dragVertices_[k];
            if (v < 0 || v >= count)
                continue;
            QorPolyVertex& vertex = vertices[static_cast<size_t>(v)];
            const double w = vertex.position.w;
            vertex.position =
                QorMatrix::Transform(local, QorVector(vertex.position.x, vertex.position.y, vertex.position.z, 1.0));
            vertex.position.w = w;
        }
    });
    dragChanged_ = true;
}

QorVector CQorEditEditorPolygonal::StepVector(QorEditorView* view, int32_t dx, int32_t dy, bool snap) {
    const double amount = D::StepAmount(dx, dy, view->GetZoom());
    QorVector screen = view->ScreenDeltaToWorld(dx, -dy);
    screen.w = 0.0;
    QorVector v = screen;
    if (IsSecondaryDrag()) {
        const QorStructGlobal* state = QorStructGlobal::Global();
        const int32_t axis = state != nullptr ? state->GetAxisConstraint() : 3;
        const QorMatrix rotation = WorldMatrix().GetRotation();
        v = D::SecondaryMove(axis, amount, screen, view->GetViewRecord().viewType, IsWorldMode() ? &rotation : nullptr);
    }
    const QorSurfacePolygonal* surface = GetSurface();
    if (snap && !IsWorldMode() && bridge_.elementMode == PS::kVertices && surface != nullptr && dragSingleVertex_) {
        const QorStructGlobal* state = QorStructGlobal::Global();
        v = view->SnapTranslation(state != nullptr ? state->transformCentre : QorVector(0.0, 0.0, 0.0, 1.0), v);
        v.w = 0.0;
    }
    return v;
}

void CQorEditEditorPolygonal::MovePivot(const QorVector& v, bool evenWhenLocked) {
    QorStructGlobal* state = QorStructGlobal::Global();
    if (state == nullptr || (state->pivotLock != 0 && !evenWhenLocked))
        return;
    state->transformCentre.x += v.x;
    state->transformCentre.y += v.y;
    state->transformCentre.z += v.z;
}

void CQorEditEditorPolygonal::PutPivotBack() {
    if (QorStructGlobal* state = QorStructGlobal::Global())
        state->transformCentre = pivotAtDrag_;
}

void CQorEditEditorPolygonal::AfterStep() {
    QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr)
        return;
    // Only what the drag's vertices touch; the release runs the whole refresh.
    localNormals_.Update(*surface);
    surface->SetGeometryChanged(true);
    if (subdivision_ != nullptr && previewMilliseconds_ < kLivePreviewMilliseconds) {
        RebuildSubdivisionPreview();
        RebuildDisplay();
    } else if (worldCopy_ != nullptr && worldCopy_->GetVertexCount() == surface->GetVertexCount()) {
        // Local mode draws the edited surface, World mode its world copy; either redraws only the
        // vertices whose place or normal the step changed. What is not drawn waits: the surface's
        // views' mesh keeps the mark the geometry change left, and is built again when drawn.
        if (IsWorldMode()) {
            // The pass rewrites its whole footprint: a copy that missed steps is brought up too,
            // but its views' mesh missed them as well and keeps the mark that builds it again.
            // The copy's normals are kept compactly only for a copy the views draw.
            const bool behind = worldCopyBehind_;
            worldCopyBehind_ = false;
            localNormals_.UpdateTransformedCopy(*surface, WorldMatrix(), *worldCopy_,
                                                worldCopy_->GetEditedDisplaySlot() >= 0);
            worldCopy_->SetGeometryChanged(true);
            if (!behind) {
                const QorPolyLocalNormals::ChangedPlaces world = localNormals_.GetChangedPlaces(true);
                UpdateDisplayVertices(*worldCopy_, localNormals_.GetChanged(), &world);
            }
        } else {
            const QorPolyLocalNormals::ChangedPlaces local = localNormals_.GetChangedPlaces(false);
            UpdateDisplayVertices(*surface, localNormals_.GetChanged(), &local);
            // Nothing draws or picks the copy in Local mode: it waits for its next reader.
            worldCopyBehind_ = true;
        }
    } else {
        RebuildDisplay();
    }
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kUpdateParamView, 0);
}

QorSurfacePolygonal* CQorEditEditorPolygonal::WorldCopy() const {
    if (worldCopyBehind_) {
        worldCopyBehind_ = false;
        const QorSurfacePolygonal* surface = GetSurface();
        // One update covers every step it missed: the pass rewrites its whole footprint each time.
        // The geometry mark has a views' mesh made of the copy before built again.
        if (surface != nullptr && worldCopy_ != nullptr) {
            localNormals_.UpdateTransformedCopy(*surface, WorldMatrix(), *worldCopy_);
            worldCopy_->SetGeometryChanged(true);
        }
    }
    return worldCopy_.get();
}

void CQorEditEditorPolygonal::SendVector(int32_t id, const QorVector& v) {
    QorVector copy = v;
    Send(id, kDragStatusParam, reinterpret_cast<intptr_t>(&copy));
}

void CQorEditEditorPolygonal::SendNumber(int32_t id, double value) {
    Send(id, kDragStatusParam, reinterpret_cast<intptr_t>(&value));
}

void CQorEditEditorPolygonal::StepMove(QorEditorView* view, int32_t dx, int32_t dy, bool pivotOnly) {
    if (currentTool_ == nullptr)
        return;
    const QorVector v = StepVector(view, dx, dy, true);
    dragTotal_.AddTo(v);
    MovePivot(v, false);
    if (pivotOnly) {
        SendVector(QOR_MESSAGE_STATUS_XYZ, dragTotal_);
        Send(QOR_MESSAGE_UI_VIEW_UPDATE, kUpdateParamView, 0);
        return;
    }
    if (!IsZero(v)) {
        ApplyToDragVertices(MatrixTranslation(DirectionToLocal(v)));
        AfterStep();
    }
    SendVector(QOR_MESSAGE_STATUS_XYZ, dragTotal_);
}

void CQorEditEditorPolygonal::StepRotate(QorEditorView* view, int32_t dx, int32_t dy) {
    if (currentTool_ == nullptr)
        return;
    const double angle = view->SnapAngle(D::RotationStep(dx, dy));
    const QorStructGlobal* state = QorStructGlobal::Global();
    const int32_t axis = state != nullptr ? state->GetAxisConstraint() : 3;
    const QorViewState& record = view->GetViewRecord();
    const QorVector angles =
        D::RotationAngles(angle, IsSecondaryDrag(), axis, record.viewType, dx, dy, record.direction, record.up);
    dragAngle_ += angle;
    if (angle != 0.0) {
        ApplyToDragVertices(ToLocal(D::AboutPivot(MatrixRotationEuler(angles), EditingPivot())));
        AfterStep();
    }
    SendNumber(QOR_MESSAGE_STATUS_ANGLE, dragAngle_);
}

void CQorEditEditorPolygonal::StepScale(QorEditorView* view, int32_t dx, int32_t dy, bool acrossNormal) {
    if (currentTool_ == nullptr)
        return;
    const double s = view->SnapScale(D::ScaleFactor(dx - dy));
    dragScale_ *= s;
    const QorStructGlobal* state = QorStructGlobal::Global();
    const int32_t axis = state != nullptr ? state->GetAxisConstraint() : 3;
    if (s != 1.0) {
        QorMatrix matrix;
        if (acrossNormal) {
            // In the plane across the normal: the frame turns Z onto it, Z keeps its length.
            QorVector factors = IsSecondaryDrag() ? D::ScaleAxes(s, true, axis, 0, dx, dy) : QorVector(s, s, s, 0.0);
            factors.z = 1.0;
            const QorMatrix frame = D::FrameToNormal(bridge_.elementNormal);
            matrix = QorMatrix::Multiply(frame, QorMatrix::Multiply(MatrixScalingVector(factors), Inverse(frame)));
        } else {
            matrix =
                MatrixScalingVector(D::ScaleAxes(s, IsSecondaryDrag(), axis, view->GetViewRecord().viewType, dx, dy));
        }
        ApplyToDragVertices(ToLocal(D::AboutPivot(matrix, EditingPivot())));
        AfterStep();
    }
    SendNumber(QOR_MESSAGE_STATUS_SCALE, dragScale_);
}

void CQorEditEditorPolygonal::StepMoveNormal(QorEditorView* view, int32_t dx, int32_t dy) {
    QorSurfacePolygonal* surface = GetSurface();
    if (currentTool_ == nullptr || surface == nullptr)
        return;
    const double amount = D::StepAmount(dx, dy, view->GetZoom());
    if (IsSecondaryDrag() && bridge_.elementMode == PS::kFaces) {
        // Each face along its own normal, the rings of its corners with it.
        auto& vertices = surface->GetVertices();
        const auto& triangles = surface->GetTriangles();
        const int32_t count = surface->GetVertexCount();
        const auto& faces = surface->GetFaces();
        for (int32_t f : dragFaces_) {
            if (f >= surface->GetFaceCount())
                continue;
            const QorPolyFace& face = faces[static_cast<size_t>(f)];
            QorVector normal(0.0, 0.0, 0.0, 0.0);
            for (int32_t t : face.triangles)
                if (t >= 0 && t < surface->GetTriangleCount())
                    normal.AddTo(triangles[static_cast<size_t>(t)].normal);
            normal = normal.Normalized();
            for (int32_t k = 0; k < (face.IsQuad() ? 4 : 3); ++k) {
                int32_t member = face.vertices[k];
                const int32_t n = surface->GetLinkedVertexCount(member);
                for (int32_t m = 0; m < n && member >= 0 && member < count; ++m) {
                    QorPolyVertex& vertex = vertices[static_cast<size_t>(member)];
                    vertex.position.x += amount * normal.x;
                    vertex.position.y += amount * normal.y;
                    vertex.position.z += amount * normal.z;
                    member = vertex.next;
                }
            }
        }
        dragChanged_ = dragChanged_ || amount != 0.0;
        dragTotal_.AddTo(QorVector(amount, 0.0, 0.0, 0.0));
        AfterStep();
        SendVector(QOR_MESSAGE_STATUS_XYZ, dragTotal_);
        return;
    }
    const QorVector& n = bridge_.elementNormal;
    const QorVector v(amount * n.x, amount * n.y, amount * n.z, 0.0);
    dragTotal_.AddTo(v);
    MovePivot(v, true);
    if (!IsZero(v)) {
        ApplyToDragVertices(MatrixTranslation(DirectionToLocal(v)));
        AfterStep();
    }
    SendVector(QOR_MESSAGE_STATUS_XYZ, dragTotal_);
}

void CQorEditEditorPolygonal::StepMagnet(QorEditorView* view, int32_t dx, int32_t dy, bool alongNormal) {
    QorSurfacePolygonal* surface = GetSurface();
    if (currentTool_ == nullptr || surface == nullptr)
        return;
    QorVector v;
    if (alongNormal) {
        const double amount = D::StepAmount(dx, dy, view->GetZoom());
        const QorVector& n = bridge_.elementNormal;
        v = QorVector(amount * n.x, amount * n.y, amount * n.z, 0.0);
        MovePivot(v, true);
    } else {
        v = StepVector(view, dx, dy, true);
        MovePivot(v, false);
    }
    dragTotal_.AddTo(v);
    magnetTotal_.AddTo(DirectionToLocal(v));
    // The tool moves each vertex from the press's copy by the whole move so far.
    currentTool_->moveVector = magnetTotal_;
    const int32_t flag = IsSecondaryDrag() ? 1 : 0;
    if (ApplyTool(view, *surface, 0.0, flag))
        AfterStep();
    SendVector(QOR_MESSAGE_STATUS_XYZ, dragTotal_);
}

bool CQorEditEditorPolygonal::ApplyTool(QorEditorView* view, QorSurfacePolygonal& surface, double amount,
                                        int32_t flag) {
    auto& vertices = surface.GetVertices();
    std::atomic<bool> moved{false};
    const auto place = [&](size_t begin, size_t end) {
        bool any = false;
        for (size_t k = begin; k < end; ++k) {
            const int32_t index = dragVertices_[k];
            if (index < 0 || index >= surface.GetVertexCount())
                continue;
            QorPolyVertex& vertex = vertices[static_cast<size_t>(index)];
            const QorVector before = vertex.position;
            const QorVector normal = vertex.normal;
            currentTool_->ApplyToVertex(view, &surface, index, amount, flag);
            const QorVector& after = vertex.position;
            if (before.x != after.x || before.y != after.y || before.z != after.z) {
                // Noted at once, so a vertex whose tool runs out of memory after it is still counted.
                if (!any)
                    moved.store(true, std::memory_order_relaxed);
                any = true;
            } else {
                // A vertex the tool left in place keeps its normal: the local pass rewrites the
                // normals only after a step that moved something, and a step that moved nothing is
                // no change.
                vertex.normal = normal;
            }
        }
    };
    // The magnet places each vertex from the press's copy by itself: its vertices share the worker
    // threads. The other tools may read their neighbours or keep state from one vertex to the next.
    try {
        if (dynamic_cast<const QorEditorToolMagnet*>(currentTool_) != nullptr)
            QorParallel::For(dragVertices_.size(), kPlaceGrain, place);
        else
            place(0, dragVertices_.size());
    } catch (const std::bad_alloc&) {
        // A step cut short has placed some vertices already: the release keeps the record that
        // takes them back.
        dragChanged_ = dragChanged_ || moved.load();
        throw;
    }
    // A step back to where the drag began still changed the surface since the last step.
    dragChanged_ = dragChanged_ || moved.load();
    return moved.load();
}

void CQorEditEditorPolygonal::StepBevel(QorEditorView* view, int32_t dx, int32_t dy) {
    QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr || bridge_.elementMode != PS::kFaces)
        return;
    const auto& faces = surface->GetFaces();
    auto& vertices = surface->GetVertices();
    double smallest = 10000000.0;
    for (int32_t f : dragFaces_) {
        if (f >= surface->GetFaceCount())
            continue;
        const QorPolyFace& face = faces[static_cast<size_t>(f)];
        const QorVector centre = PS::FaceCentre(*surface, f);
        double radius = -1.0;
        for (int32_t k = 0; k < (face.IsQuad() ? 4 : 3); ++k) {
            const double d =
                QorVector::Subtract(vertices[static_cast<size_t>(face.vertices[k])].position, centre).Length();
            if (radius < 0.0 || d < radius)
                radius = d;
        }
        if (radius >= 0.0 && radius < smallest)
            smallest = radius;
    }
    const double amount = D::BevelAmount(D::StepAmount(dx, dy, view->GetZoom()), smallest);
    if (amount != 0.0) {
        const int32_t count = surface->GetVertexCount();
        const auto& triangles = surface->GetTriangles();
        for (int32_t f : dragFaces_) {
            if (f >= surface->GetFaceCount())
                continue;
            const QorPolyFace& face = faces[static_cast<size_t>(f)];
            const QorVector centre = PS::FaceCentre(*surface, f);
            QorVector normal(0.0, 0.0, 0.0, 0.0);
            for (int32_t t : face.triangles)
                if (t >= 0 && t < surface->GetTriangleCount())
                    normal.AddTo(triangles[static_cast<size_t>(t)].normal);
            normal = normal.Normalized();
            for (int32_t k = 0; k < (face.IsQuad() ? 4 : 3); ++k) {
                const int32_t corner = face.vertices[k];
                const QorVector out =
                    QorVector::Subtract(vertices[static_cast<size_t>(corner)].position, centre).Normalized();
                const QorVector step(amount * (out.x + normal.x), amount * (out.y + normal.y),
                                     amount * (out.z + normal.z), 0.0);
                int32_t member = corner;
                const int32_t n = surface->GetLinkedVertexCount(member);
                for (int32_t m = 0; m < n && member >= 0 && member < count; ++m) {
                    QorPolyVertex& vertex = vertices[static_cast<size_t>(member)];
                    vertex.position.x += step.x;
                    vertex.position.y += step.y;
                    vertex.position.z += step.z;
                    member = vertex.next;
                }
            }
        }
        dragChanged_ = true;
        AfterStep();
    }
    SendNumber(QOR_MESSAGE_STATUS_TOOL, amount);
}

void CQorEditEditorPolygonal::StepTool(QorEditorView* view, int32_t totalDx, int32_t totalDy) {
    QorSurfacePolygonal* surface = GetSurface();
    if (currentTool_ == nullptr || surface == nullptr)
        return;
    // The tools work from the press's copy: the amount is the whole drag's.
    const double amount = D::ToolAmount(totalDx, totalDy, view->GetZoom());
    currentTool_->DragStep(view, amount, middlePress_);
    const int32_t flag = middlePress_ ? 1 : 0;
    if (ApplyTool(view, *surface, amount, flag))
        AfterStep();
    currentTool_->EndStep(view);
    SendNumber(QOR_MESSAGE_STATUS_TOOL, amount);
}

bool CQorEditEditorPolygonal::ViewMouseMove(QorEditorView* view, const QorViewEvent& event, int32_t dx, int32_t dy,
                                            int32_t totalDx, int32_t totalDy) {
    (void)event;
    if (!ready_ || bridge_.elementMode == PS::kNone)
        return false;
    if (view == nullptr || !dragActive_)
        return true;
    try {
        switch (view->GetDragState()) {
        case 50:
            StepMove(view, dx, dy, false);
            break;
        case 53:
            StepRotate(view, dx, dy);
            break;
        case 57:
            StepScale(view, dx, dy, false);
            break;
        case 60:
            StepMove(view, dx, dy, true);
            break;
        case 63:
        case 68:
            StepMoveNormal(view, dx, dy);
            break;
        case 65:
            StepMagnet(view, dx, dy, false);
            break;
        case 66:
            StepMagnet(view, dx, dy, true);
            break;
        case 67:
        case 69:
            StepScale(view, dx, dy, true);
            break;
        case 70:
            StepBevel(view, dx, dy);
            break;
        default:
            if (view->GetDragState() >= 73 && view->GetDragState() <= 82)
                StepTool(view, totalDx, totalDy);
            break;
        }
    } catch (const std::bad_alloc&) {
        // The drag ends here, refused.
        PutPivotBack();
        throw;
    }
    return true;
}

// --- The release ---

bool CQorEditEditorPolygonal::ViewLButtonUp(QorEditorView* view, const QorViewEvent& event) {
    (void)view;
    (void)event;
    if (!dragActive_)
        return false;
    dragActive_ = false;
    middlePress_ = false;
    if (dragRecord_ && !dragChanged_)
        DiscardRecord();
    dragRecord_ = false;
    try {
        // Each step ran the local normal pass already.
        if (dragChanged_)
            UpdateAfterEdit(kGeometryChanged | kNormalsDone | (dragMode_ == kModeMovePivot ? kKeepPivot : 0));
        else if (dragMode_ == kModeMovePivot)
            Send(QOR_MESSAGE_UI_VIEW_UPDATE, kUpdateParamView, 0);
    } catch (const std::bad_alloc&) {
        PutPivotBack();
        throw;
    }
    dragChanged_ = false;
    dragVertices_.clear();
    dragFaces_.clear();
    // The whole refresh above builds the copy again; after a drag that changed nothing it is
    // brought up before the pass goes.
    WorldCopy();
    localNormals_.Clear();
    return false;
}
