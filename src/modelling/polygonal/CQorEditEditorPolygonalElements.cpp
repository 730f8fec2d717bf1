// The polygonal editor's side of the Vertices, Groups, Mirror and Subdivision pages: the one undo
// step every element operation runs in, the bus messages of those pages, the mirror preview and
// the two operations that replace the edited mesh (Mirror, Subdivide).

#include "modelling/polygonal/CQorEditEditorPolygonal.h"

#include "core/QorMessageIds.h"
#include "modelling/polygonal/CQorEditEditorPolygonalMirror.h"
#include "modelling/polygonal/CQorEditEditorPolygonalSubdivision.h"
#include "modelling/polygonal/CQorEditEditorPolygonalVertices.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorPolyMirror.h"
#include "scene/QorPolySelectionUndo.h"
#include "scene/QorSurfacePolygonal.h"

#include <new>
#include <utility>

namespace {

// Returns a reference, so the same call reads and writes the chosen coordinate. 0 is x, 1 is y and
// any other value lands on z, so the caller has to check the range first, as RebuildMirrorImage
// does.
double& Component(QorVector& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The edited surface takes the other's five element arrays; its record and groups stay.
void TakeElements(QorSurfacePolygonal& surface, QorSurfacePolygonal& other) {
    // The arrays are moved, not copied, so the other surface must not be used as a source again
    // afterwards.
    surface.GetVertices() = std::move(other.GetVertices());
    surface.GetTriangles() = std::move(other.GetTriangles());
    surface.GetFaces() = std::move(other.GetFaces());
    surface.GetTriangleEdges() = std::move(other.GetTriangleEdges());
    surface.GetFaceEdges() = std::move(other.GetFaceEdges());
    // Fitted after the move, so that the box covers the new vertices. The volume keeps its type,
    // and a surface without one is left without one.
    if (QorBoundingVolume* volume = surface.GetBoundingVolume())
        volume->SetFromBox(volume->GetType(), surface.GetBoundingBox(MatrixIdentity()));
    surface.SetGeometryChanged(true);
}

} // namespace

// The record is opened as an argument of RunOpened, so it exists before the change runs. With no
// surface, nothing is opened at all.
bool CQorEditEditorPolygonal::RunRecorded(const char* action, const std::function<bool(QorSurfacePolygonal&)>& change,
                                          int32_t flags) {
    if (GetSurface() == nullptr)
        return false;
    return RunOpened(OpenRecord(action), change, flags);
}

// Here collect first names the elements that the record is opened for. It runs on the still
// unchanged surface, so it has to work out beforehand what the change is going to touch.
bool CQorEditEditorPolygonal::RunRecorded(const char* action, const CollectElements& collect,
                                          const std::function<bool(QorSurfacePolygonal&)>& change, int32_t flags) {
    QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr)
        return false;
    QorPolyElementSet elements;
    collect(*surface, elements);
    return RunOpened(OpenElementRecord(action, elements), change, flags);
}

// The same sequence for edits of the selection: kinds tells the undo step which selection lists it
// is about, and no element record is opened.
bool CQorEditEditorPolygonal::RunSelectionRecorded(const char* action, uint32_t kinds,
                                                   const std::function<bool(QorSurfacePolygonal&)>& change,
                                                   int32_t flags) {
    QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr)
        return false;
    return RunOpened(QorPolySelectionUndo::Push(*surface, action, kinds), change, flags);
}

// The common end of the three recorded runs. If no record could be opened, the change still runs,
// just without an undo step to discard. A change returns false to say that it altered nothing.
// Exceptions pass through uncaught, and CreateMirrorSurface and SubdivideSurface rely on that to
// restore their switches.
bool CQorEditEditorPolygonal::RunOpened(bool opened, const std::function<bool(QorSurfacePolygonal&)>& change,
                                        int32_t flags) {
    QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr) {
        if (opened)
            DiscardRecord();
        return false;
    }
    if (!change(*surface)) {
        // An undo step that undoes nothing looks broken.
        if (opened)
            DiscardRecord();
        return false;
    }
    // A negative value skips the refresh, as the group edits do with -1; 0 still refreshes.
    if (flags >= 0)
        UpdateAfterEdit(flags);
    return true;
}

// The result is a separate surface owned by the caller, and the edited one stays untouched. Null
// means that there is nothing to mirror or that the build gave no result.
std::unique_ptr<QorSurfacePolygonal> CQorEditEditorPolygonal::BuildMirrorSurface() const {
    const QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr)
        return nullptr;
    return QorPolyMirror::BuildMirrorSurface(*surface, mirrorValues_.axis, mirrorValues_.threshold);
}

void CQorEditEditorPolygonal::RebuildMirrorImage() {
    if (!ready_)
        return;
    // Dropped before the checks below, so that switching the preview off or losing the surface
    // leaves no stale image behind.
    mirrorImage_.reset();
    mirrorWorld_.reset();
    const QorSurfacePolygonal* surface = GetSurface();
    const int axis = mirrorValues_.axis;
    if (surface == nullptr || !mirrorValues_.preview || axis < 0 || axis > 2)
        return;
    // Only the mirrored half: the edited surface is drawn beside it.
    std::unique_ptr<QorSurfacePolygonal> image(surface->Clone());
    // Negating one coordinate reflects across the plane through the local origin: with axis 0, a
    // vertex at (2, 1, 3) goes to (-2, 1, 3) and a normal (1, 0, 0) becomes (-1, 0, 0).
    for (QorPolyVertex& vertex : image->GetVertices()) {
        Component(vertex.position, axis) = -Component(vertex.position, axis);
        Component(vertex.normal, axis) = -Component(vertex.normal, axis);
    }
    for (QorPolyTriangle& triangle : image->GetTriangles()) {
        Component(triangle.normal, axis) = -Component(triangle.normal, axis);
        // A reflection reverses the winding. Swapping the outer corners, (4, 7, 9) to (9, 7, 4),
        // turns it back so that it agrees with the negated normal.
        std::swap(triangle.vertices[0], triangle.vertices[2]);
    }
    image->SetGeometryChanged(true);
    mirrorImage_ = std::move(image);
}

// The result is built before any switch or record is touched, so a failed build returns with the
// editor unchanged.
bool CQorEditEditorPolygonal::CreateMirrorSurface() {
    std::unique_ptr<QorSurfacePolygonal> result = BuildMirrorSurface();
    if (result == nullptr)
        return false;
    const bool preview = mirrorValues_.preview;
    // Switched off before the run, because the refresh at its end would otherwise still find the
    // preview on and draw a mirrored half over the finished mesh.
    mirrorValues_.preview = false;
    bool done = false;
    try {
        done = RunRecorded(
            "Mirror",
            [&](QorSurfacePolygonal& surface) {
                TakeElements(surface, *result);
                return true;
            },
            kTopologyChanged);
    } catch (...) {
        // Refused: the preview switch as it was, for the refresh after the take-back.
        mirrorValues_.preview = preview;
        ShowValuesIfRoom();
        throw;
    }
    // The page still shows the old switch until it is told; it may not exist.
    if (mirror_ != nullptr)
        mirror_->ShowValues();
    return done;
}

// Applies the preview that is already built instead of subdividing again, so without a preview
// there is nothing to do.
bool CQorEditEditorPolygonal::SubdivideSurface() {
    if (subdivision_ == nullptr)
        return false;
    // Refused, the preview, its steps and the mirror's switch are as they were; once the surface
    // has taken the preview's elements, the refresh after the take-back builds it again.
    const SubdivisionValues values = subdivisionValues_;
    const bool mirrorPreview = mirrorValues_.preview;
    // The members stay empty during the edit, while these locals keep both surfaces alive for the
    // lambda and for putting them back on failure.
    std::unique_ptr<QorSurfacePolygonal> preview = std::move(subdivision_);
    std::unique_ptr<QorSurfacePolygonal> world = std::move(subdivisionWorld_);
    bool taken = false;
    try {
        // The triangles are handed over as they are, normals included, so the normals have to be
        // right before the move.
        preview->ComputeTriangleNormals();
        // With 2 steps left set, the refresh would go on to preview the new mesh two levels finer
        // still.
        subdivisionValues_.iterations = 0;
        mirrorValues_.preview = false;
        if (mirror_ != nullptr)
            mirror_->ShowValues();
        if (subdivisionPage_ != nullptr)
            subdivisionPage_->ShowValues();
        return RunRecorded(
            "Subdivide",
            [&](QorSurfacePolygonal& surface) {
                // Set before the move: an exception halfway through leaves the preview partly
                // emptied, and it must not be put back then.
                taken = true;
                TakeElements(surface, *preview);
                return true;
            },
            kTopologyChanged);
    } catch (...) {
        subdivisionValues_ = values;
        mirrorValues_.preview = mirrorPreview;
        if (!taken) {
            subdivision_ = std::move(preview);
            subdivisionWorld_ = std::move(world);
        }
        ShowValuesIfRoom();
        throw;
    }
}

// Called from catch blocks that rethrow. Running out of memory here must not replace the exception
// on its way out; other exceptions are not held back.
void CQorEditEditorPolygonal::ShowValuesIfRoom() {
    try {
        if (mirror_ != nullptr)
            mirror_->ShowValues();
        if (subdivisionPage_ != nullptr)
            subdivisionPage_->ShowValues();
    } catch (const std::bad_alloc&) {
        // The pages show their values again with the next refresh.
    }
}

// Returns 1 for a message that belongs to these pages, even if the command then changes nothing,
// and -1 for one that the caller has to handle elsewhere.
int CQorEditEditorPolygonal::OnElementMessage(int32_t id) {
    // The switches of the previews keep the positions: no normal pass.
    const auto switched = [this] {
        if (mirror_ != nullptr)
            mirror_->ShowValues();
        if (subdivisionPage_ != nullptr)
            subdivisionPage_->ShowValues();
        UpdateAfterEdit(kRestored);
        return 1;
    };
    SubdivisionValues& sub = subdivisionValues_;
    switch (id) {
    case QOR_MESSAGE_EDITPOLY_SET_VERTEX_DELETE:
        vertices_->OnDelete();
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_VERTEX_DELETE_ISOLATED:
        vertices_->OnDeleteIsolated();
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_VERTEX_COLOR:
        vertices_->OnChangeColor();
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_VERTEX_WELD:
        vertices_->OnWeld();
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_VERTEX_SEPARATE:
        vertices_->OnSeparate();
        return 1;
    case QOR_MESSAGE_UI_DELETE_ELEMENT:
        // This message is not tied to vertices, so in the other selection modes it is handed back
        // as not handled.
        if (bridge_.elementMode != QorPolyEditSelection::kVertices)
            return -1;
        vertices_->OnDelete();
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_MIRROR_ENABLE:
        mirrorValues_.preview = !mirrorValues_.preview;
        return switched();
    case QOR_MESSAGE_EDITPOLY_SET_MIRROR_X:
    case QOR_MESSAGE_EDITPOLY_SET_MIRROR_Y:
    case QOR_MESSAGE_EDITPOLY_SET_MIRROR_Z:
        // Works only while the three ids are consecutive in the order X, Y, Z: the Y message then
        // gives 1, the index that Component takes for y.
        mirrorValues_.axis = id - QOR_MESSAGE_EDITPOLY_SET_MIRROR_X;
        return switched();
    case QOR_MESSAGE_EDITPOLY_SET_MIRROR_EXECUTE:
        CreateMirrorSurface();
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_INC:
        // At the limit the message counts as handled, but no refresh is run since no value
        // changed.
        if (sub.iterations >= kMaxSubdivisions)
            return 1;
        ++sub.iterations;
        return switched();
    case QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_DEC:
        if (sub.iterations <= 0)
            return 1;
        --sub.iterations;
        return switched();
    case QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_HIDE:
        sub.hideSource = !sub.hideSource;
        return switched();
    case QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_CONTOUR:
        sub.freezeContour = !sub.freezeContour;
        return switched();
    case QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_FACES:
        sub.useFacesEdges = !sub.useFacesEdges;
        return switched();
    case QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_SELECTED:
        sub.selectedFaces = !sub.selectedFaces;
        return switched();
    case QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_EXECUTE:
        SubdivideSurface();
        return 1;
    default:
        return -1;
    }
}
