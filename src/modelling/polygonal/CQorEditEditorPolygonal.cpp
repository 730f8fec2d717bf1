/*
 * Runs the polygon editor of one surface: it builds the roll-up pages, answers bus messages and
 * view picks, and keeps the drawn copies in step with the edited mesh. Node and surface are held
 * by id and looked up at each use. A selection change opens an undo record first and discards it
 * if nothing changed. UpdateAfterEdit then renews normals, previews, display bits, world copies,
 * pivot and selection normal in that order. Picks have a shorter path through AfterPick, which
 * rewrites the changed elements alone as long as the selection index still matches the surface.
 */
#include "modelling/polygonal/CQorEditEditorPolygonal.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorGlobal.h"
#include "modelling/common/QorEditorViewQueries.h"
#include "modelling/polygonal/CQorEditEditorPolygonalDisplay.h"
#include "modelling/polygonal/CQorEditEditorPolygonalEdges.h"
#include "modelling/polygonal/CQorEditEditorPolygonalFaces.h"
#include "modelling/polygonal/CQorEditEditorPolygonalGroups.h"
#include "modelling/polygonal/CQorEditEditorPolygonalMirror.h"
#include "modelling/polygonal/CQorEditEditorPolygonalSelect.h"
#include "modelling/polygonal/CQorEditEditorPolygonalSubdivision.h"
#include "modelling/polygonal/CQorEditEditorPolygonalTools.h"
#include "modelling/polygonal/CQorEditEditorPolygonalVertices.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "platform/QorParallelFor.h"
#include "raster/QorEditorView.h"
#include "raster/QorPickList.h"
#include "raster/QorPickTests.h"
#include "raster/tools/QorEditorTool.h"
#include "raster/tools/QorEditorTools.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorEditorDisplayBits.h"
#include "scene/QorMeshSubdivider.h"
#include "scene/QorObject.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorPolySelectionUndo.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/controls/CQorRollupControl.h"

#include <QKeyEvent>
#include <chrono>
#include <QResizeEvent>

#include <new>

namespace PS = QorPolyEditSelection;

namespace {

// Indexed by page number, so the order here has to match both the page constants and kStateSlot.
constexpr const char* kPolyPageTitles[CQorEditEditorPolygonal::kPageCount] = {
    "Selection Parameters", "Vertices Parameters",  "Edges Parameters", "Faces Parameters", "Groups Parameters",
    "Mirror Surfaces",      "Subdivision Surfaces", "Tools Settings",   "Display Options"};

// The state record keeps its expanded flags in its own order (Select, Vertices, Edges, Faces,
// Tools, Display, Groups, Mirror, Subdivision); the roll-up shows the pages in title order.
constexpr int32_t kStateSlot[CQorEditEditorPolygonal::kPageCount] = {0, 1, 2, 3, 6, 7, 8, 4, 5};

constexpr int32_t kPolyUpdateParam = 1;

// The tool messages of the bus and the tool modes they choose.
struct PolyToolMessage {
    int32_t id;
    int32_t mode;
};
// OnMessage searches this table after its switch has found no case, so an id present in both would
// take the switch's branch.
constexpr PolyToolMessage kPolyToolMessages[] = {
    {QOR_MESSAGE_EDITPOLY_SET_MOVE_NORMAL, 5}, {QOR_MESSAGE_EDITPOLY_SET_SCALE_NORMAL, 9},
    {QOR_MESSAGE_EDITPOLY_SET_MOVE_MAGNET, 7}, {QOR_MESSAGE_EDITPOLY_SET_MOVE_NORMAL_MAGNET, 8},
    {QOR_MESSAGE_EDITPOLY_SET_BEND, 15},       {QOR_MESSAGE_EDITPOLY_SET_SKEW, 16},
    {QOR_MESSAGE_EDITPOLY_SET_SQUEEZE, 17},    {QOR_MESSAGE_EDITPOLY_SET_STRETCH, 18},
    {QOR_MESSAGE_EDITPOLY_SET_TAPER, 19},      {QOR_MESSAGE_EDITPOLY_SET_TWIST, 20},
    {QOR_MESSAGE_EDITPOLY_SET_NOISE, 21},      {QOR_MESSAGE_EDITPOLY_SET_SMOOTH, 22},
    {QOR_MESSAGE_EDITPOLY_SET_POLE, 23},       {QOR_MESSAGE_EDITPOLY_SET_VORTEX, 24},
    {QOR_MESSAGE_EDITPOLY_SET_EXTRUDE, 10},    {QOR_MESSAGE_EDITPOLY_SET_INSET, 11},
    {QOR_MESSAGE_EDITPOLY_SET_BEVEL, 12},
};

// Rows follow the command and columns the kind minus one: command 1 on kind 3 gives "Unselect All
// Triangles".
constexpr const char* kPolyWholeKindTitles[3][4] = {
    {"Select All Vertices", "Select All Edges", "Select All Triangles", "Select All Faces"},
    {"Unselect All Vertices", "Unselect All Edges", "Unselect All Triangles", "Unselect All Faces"},
    {"Toggle All Vertices", "Toggle All Edges", "Toggle All Triangles", "Toggle All Faces"},
};

// Selection flags and display words follow the edited surface into a copy of the same counts.
template <typename Element> void CopyWords(const std::vector<Element>& from, std::vector<Element>& to) {
    // Lists of different length do not describe the same elements, so the target is then left as
    // it is. Each index is written by one block, which is why the threads need no lock.
    if (from.size() != to.size())
        return;
    QorParallel::For(from.size(), size_t{1} << 15, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            to[i].flags = from[i].flags;
            to[i].spare = from[i].spare;
        }
    });
}

// Brings a copy up to date after a selection or display change without cloning it again. Positions
// and normals are not touched, so a geometry change needs a new clone instead.
void CopyDisplay(const QorSurfacePolygonal& from, QorSurfacePolygonal& to) {
    CopyWords(from.GetVertices(), to.GetVertices());
    CopyWords(from.GetTriangles(), to.GetTriangles());
    CopyWords(from.GetFaces(), to.GetFaces());
    CopyWords(from.GetTriangleEdges(), to.GetTriangleEdges());
    CopyWords(from.GetFaceEdges(), to.GetFaceEdges());
    to.SetSpareWord(0, from.GetSpareWord(0));
    to.MarkEditedDisplay(QorSurface::kEditedColors);
}

// The triangle normals are computed after the transform because they have to fit the moved
// positions. The caller owns the clone; null comes back when the surface could not be cloned.
std::unique_ptr<QorSurfacePolygonal> TransformedClone(const QorSurfacePolygonal& surface, const QorMatrix& matrix) {
    std::unique_ptr<QorSurfacePolygonal> copy(surface.Clone());
    if (copy == nullptr)
        return nullptr;
    copy->Transform(matrix);
    copy->ComputeTriangleNormals();
    copy->SetGeometryChanged(true);
    return copy;
}

} // namespace

// A page number outside the range gives an empty title instead of a read past the table.
const char* CQorEditEditorPolygonal::GetPageTitle(int32_t page) {
    return page >= 0 && page < kPageCount ? kPolyPageTitles[page] : "";
}

// The order of the steps matters. The refresh methods return at once until ready_ is set, so a
// call that arrives while the pages are being built does nothing. The bus is joined last, because
// OnMessage uses the page pointers without testing them.
CQorEditEditorPolygonal::CQorEditEditorPolygonal(QorEditorBridgePolygonal& bridge, QorWorldNode* node,
                                                 QorObject* object, QorSurfacePolygonal* surface, QWidget* parent)
    : QWidget(parent), bridge_(bridge) {
    (void)object;
    setObjectName("CQorEditEditorPolygonal");
    setFocusPolicy(Qt::StrongFocus);
    bridge_.editor = this;
    // Ids are kept rather than pointers, with -1 for none. GetNode and GetSurface resolve them at
    // each call, so a node or surface that has gone shows up as null and not as a dangling
    // pointer.
    nodeId_ = node != nullptr ? node->GetId() : -1;
    surfaceInfoId_ = surface != nullptr ? surface->GetSurfaceInfoId() : -1;

    rollup_ = new CQorRollupControl(this);
    rollup_->setObjectName("EditorRollup");
    rollup_->move(2, 4);
    for (int32_t i = 0; i < kPageCount; ++i) {
        CQorEditDialog* page = MakePage(i);
        if (page == nullptr) {
            page = new CQorEditDialog(rollup_);
            page->setObjectName(kPolyPageTitles[i]);
            page->setMinimumHeight(8);
        }
        pages_[static_cast<size_t>(i)] = page;
        rollup_->InsertPage(kPolyPageTitles[i], page, true);
    }
    for (int32_t i = 0; i < kPageCount; ++i) {
        // The slot map turns page order into record order: page 4, Groups, reads slot 6, and page
        // 7, Tools, reads slot 4. The destructor writes back through the same map.
        expanded_[static_cast<size_t>(i)] = bridge_.state.pageExpanded[static_cast<size_t>(kStateSlot[i])] != 0;
        // Read before the roll-up receives the address of the flag, which it writes into, so the
        // choice to expand rests on the stored state.
        const bool expand = expanded_[static_cast<size_t>(i)];
        rollup_->SetPageExpandedFlag(i, &expanded_[static_cast<size_t>(i)]);
        if (expand)
            rollup_->ExpandPage(i, true, false, false);
    }
    rollup_->RecalcLayout();

    ready_ = true;
    select_->ShowCoordinateMode();
    select_->ShowSelectionMode();
    select_->ShowSelectionOperation();

    // Normals come first, since the preview, the world copies and the selection normal below all
    // start from this surface.
    if (QorSurfacePolygonal* edited = GetSurface()) {
        edited->ComputeTriangleNormals();
        edited->ComputeVertexNormals();
    }
    // The preview has to exist before RebuildDisplay, which sets its display bits and clones it
    // for world mode.
    RebuildSubdivisionPreview();
    RebuildDisplay();
    UpdatePivot();
    UpdateSelectionNormal();
    RefreshPages(true);
    // The first drag must find its tool without waiting for a change of tool mode.
    SelectEditorTool();

    // joined_ remembers whether a bus was there, so the destructor removes a client only if it was
    // added.
    if (QorMessageManager* bus = QorMessageManager::Global()) {
        bus->AddClient(this);
        joined_ = true;
    }
}

// Each page is also kept under its own typed pointer, through which OnMessage and SelectEditorTool
// reach it. The roll-up is handed over as parent and owns the page, so these pointers end with it.
CQorEditDialog* CQorEditEditorPolygonal::MakePage(int32_t page) {
    switch (page) {
    case kPageSelect:
        return select_ = new CQorEditEditorPolygonalSelect(*this, rollup_);
    case kPageVertices:
        return vertices_ = new CQorEditEditorPolygonalVertices(*this, rollup_);
    case kPageEdges:
        return edgesPage_ = new CQorEditEditorPolygonalEdges(*this, rollup_);
    case kPageFaces:
        return facesPage_ = new CQorEditEditorPolygonalFaces(*this, rollup_);
    case kPageGroups:
        return groups_ = new CQorEditEditorPolygonalGroups(*this, rollup_);
    case kPageMirror:
        return mirror_ = new CQorEditEditorPolygonalMirror(*this, rollup_);
    case kPageSubdivision:
        return subdivisionPage_ = new CQorEditEditorPolygonalSubdivision(*this, rollup_);
    case kPageTools:
        return toolsPage_ = new CQorEditEditorPolygonalTools(*this, rollup_);
    case kPageDisplay:
        return displayPage_ = new CQorEditEditorPolygonalDisplay(*this, rollup_);
    default:
        return nullptr;
    }
}

CQorEditEditorPolygonal::~CQorEditEditorPolygonal() {
    // Leaving the bus comes first, so no message can reach an editor whose pages are being torn
    // down.
    if (joined_)
        if (QorMessageManager* bus = QorMessageManager::Global())
            bus->RemoveClient(this);
    // The flags are saved while the roll-up still exists, because its deletion may write into
    // them.
    for (int32_t i = 0; i < kPageCount; ++i)
        bridge_.state.pageExpanded[static_cast<size_t>(kStateSlot[i])] = expanded_[static_cast<size_t>(i)] ? 1 : 0;
    // Another editor may have entered itself in the bridge meanwhile; its entry must not be
    // cleared.
    if (bridge_.editor == this)
        bridge_.editor = nullptr;
    ready_ = false;
    // The roll-up owns the pages; it goes before the flags it writes into.
    delete rollup_;
    rollup_ = nullptr;
}

QorEditorStatePolygonal& CQorEditEditorPolygonal::GetState() {
    return bridge_.state;
}

QorWorldNode* CQorEditEditorPolygonal::GetNode() const {
    QorGlobal* global = QorGlobal::Get();
    QorWorld* world = global != nullptr ? global->GetWorld() : nullptr;
    return world != nullptr && nodeId_ != -1 ? world->FindNode(nodeId_, false) : nullptr;
}

// Goes from the node id to the editable object and on to the surface id at every call. The cast
// gives null when the surface found is of another kind, so every caller has to test the result.
QorSurfacePolygonal* CQorEditEditorPolygonal::GetSurface() const {
    const QorWorldNode* node = GetNode();
    QorObject* object = node != nullptr ? QorSurfaceTool::GetEditableObject(*node) : nullptr;
    if (object == nullptr || surfaceInfoId_ == -1)
        return nullptr;
    return dynamic_cast<QorSurfacePolygonal*>(object->FindSurfaceByInfoId(surfaceInfoId_));
}

// Without a node the identity is used, so local and world positions coincide.
QorMatrix CQorEditEditorPolygonal::WorldMatrix() const {
    const QorWorldNode* node = GetNode();
    return node != nullptr ? node->GetWorldMatrix() : MatrixIdentity();
}

// Mode 1 is world, any other value local. In world mode drawing and picking use copies with the
// node matrix already applied and pass no matrix; in local mode they use the surface itself
// together with the matrix.
bool CQorEditEditorPolygonal::IsWorldMode() const {
    return bridge_.coordinateMode == 1;
}

void CQorEditEditorPolygonal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A very small widget would give negative sizes: a width of 4 less 6 is -2, which is held to
    // 0.
    if (rollup_ != nullptr)
        rollup_->resize(std::max(0, width() - 6), std::max(0, height() - 8));
}

void CQorEditEditorPolygonal::keyPressEvent(QKeyEvent* event) {
    // Enter only takes the focus; Escape closes nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps Qt from handing the key on to the parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- Refresh ---

void CQorEditEditorPolygonal::UpdateAfterEdit(int32_t flags) {
    // The steps below depend on each other: normals first, then the mirror image, then the
    // subdivision preview, which may start from the mirrored surface, then the display copies made
    // from all of them. The pivot and the selection normal follow once the index has been rebuilt,
    // and the pages are refreshed after those.
    if (!ready_)
        return;
    QorSurfacePolygonal* surface = GetSurface();
    if ((flags & (kTopologyChanged | kGeometryChanged)) != 0 && surface != nullptr) {
        // A caller that has already computed both kinds of normals passes kNormalsDone to spare
        // the work; passing it without having done so leaves old normals on the changed mesh.
        if ((flags & kNormalsDone) == 0) {
            surface->ComputeTriangleNormals();
            surface->ComputeVertexNormals();
        }
        surface->SetGeometryChanged(true);
    }
    // A restored surface rebuilds the previews and copies as an edit does, but by itself this flag
    // does not recompute the normals.
    const bool rebuild = (flags & (kTopologyChanged | kGeometryChanged | kRestored)) != 0;
    if (rebuild) {
        RebuildMirrorImage();
        RebuildSubdivisionPreview();
    }
    // The shorter branch writes into an existing world copy and dereferences the surface, so a
    // missing one of either kind takes the whole rebuild, which also drops copies of a surface
    // that has gone.
    if (rebuild || worldCopy_ == nullptr || surface == nullptr) {
        RebuildDisplay();
    } else {
        // A selection or display change: the bits again, the copies keep their positions.
        RebuildDisplayBits(*surface);
        surface->MarkEditedDisplay(QorSurface::kEditedColors);
        CopyDisplay(*surface, *WorldCopy());
    }
    if ((flags & kKeepPivot) == 0)
        UpdatePivot();
    if ((flags & kKeepNormal) == 0)
        UpdateSelectionNormal();
    RefreshPages(true);
    if ((flags & kNoBroadcast) == 0)
        Send(QOR_MESSAGE_UI_VIEW_UPDATE, kPolyUpdateParam, 0);
}

// Runs the refresh and, when memory runs out, calls restore so that the caller can put the surface
// back. The restored state is then shown with steps that need little or no room, and the failure
// is passed on. Exceptions of other types leave without calling restore.
void CQorEditEditorPolygonal::UpdateDisplay(int32_t flags, const std::function<void()>& restore) {
    try {
        UpdateAfterEdit(flags);
    } catch (const std::bad_alloc&) {
        restore();
        // The bits alone, which take no room; the index, left for the switched bits, is no longer
        // trusted, so the next refresh builds it whole.
        if (QorSurfacePolygonal* surface = GetSurface())
            PS::RebuildDisplayBits(*surface, bridge_.elementMode, bridge_.state);
        if (subdivision_ != nullptr)
            PS::RebuildDisplayBits(*subdivision_, bridge_.elementMode, bridge_.state);
        try {
            RefreshPages(true);
        } catch (const std::bad_alloc&) {
            // No room to show it again either: the refusal is what matters.
        }
        // Rethrows the failure of the refresh; the one from RefreshPages has been dealt with by
        // its own handler.
        throw;
    }
}

void CQorEditEditorPolygonal::RefreshPages(bool redraw) {
    for (CQorEditDialog* page : pages_)
        if (page != nullptr)
            page->Refresh(redraw);
}

void CQorEditEditorPolygonal::RebuildDisplay() {
    if (!ready_)
        return;
    QorSurfacePolygonal* surface = GetSurface();
    // Without a surface the copies are dropped, so the views have nothing left over to draw.
    if (surface == nullptr) {
        worldCopy_.reset();
        worldCopyBehind_ = false;
        subdivisionWorld_.reset();
        mirrorWorld_.reset();
        return;
    }
    RebuildDisplayBits(*surface);
    surface->MarkEditedDisplay(QorSurface::kEditedRebuild);
    if (subdivision_ != nullptr) {
        PS::RebuildDisplayBits(*subdivision_, bridge_.elementMode, bridge_.state);
        subdivision_->MarkEditedDisplay(QorSurface::kEditedRebuild);
    }
    mirrorWorld_.reset();
    if (mirrorImage_ != nullptr) {
        mirrorImage_->MarkEditedDisplay(QorSurface::kEditedRebuild);
        mirrorWorld_ = TransformedClone(*mirrorImage_, WorldMatrix());
    }
    // Comes after the display bits are set, so that the clones start with the new words.
    BuildWorldCopies();
}

// The key stores the surface and the settings these bits were made with. ValidIndex compares it
// with the current ones, so changing the element kind or a switch without a refresh makes the
// index unusable until this runs again.
void CQorEditEditorPolygonal::RebuildDisplayBits(QorSurfacePolygonal& surface) {
    PS::RebuildDisplayBits(surface, bridge_.elementMode, bridge_.state);
    // Whatever changed the selection before, the index and the picks' refresh follow it from here.
    displayKey_ = CurrentDisplayKey(&surface);
    selectionIndex_.Rebuild(surface);
}

void CQorEditEditorPolygonal::BuildWorldCopies() {
    // The old copies are released before new ones are made, which keeps the peak of memory lower.
    // If a clone then throws, the null copy sends the next UpdateAfterEdit through the whole
    // rebuild.
    worldCopy_.reset();
    worldCopyBehind_ = false;
    subdivisionWorld_.reset();
    const QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr)
        return;
    const QorMatrix matrix = WorldMatrix();
    worldCopy_ = TransformedClone(*surface, matrix);
    if (subdivision_ != nullptr)
        subdivisionWorld_ = TransformedClone(*subdivision_, matrix);
    ++copyBuilds_;
}

bool CQorEditEditorPolygonal::UpdateWorkingCopies() {
    // The world copies have the node's matrix worked into their positions, so they are out of date
    // once the node moves. This makes them again without touching display bits or previews. The
    // answer is false in either case and tells nothing about success.
    if (ready_)
        BuildWorldCopies();
    return false;
}

void CQorEditEditorPolygonal::RebuildSubdivisionPreview() {
    if (!ready_)
        return;
    // Dropped before the early returns, so that setting the iterations to 0 removes the preview.
    subdivision_.reset();
    const QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr || subdivisionValues_.iterations <= 0)
        return;
    const auto started = std::chrono::steady_clock::now();
    // Writes the elapsed time when the scope ends, whichever way it is left, an exception
    // included. It is declared before the meshes and so destroyed after them, which means that
    // freeing the intermediate ones is counted as well.
    struct Timer {
        std::chrono::steady_clock::time_point started;
        double& milliseconds;
        ~Timer() {
            milliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        }
    } timer{started, previewMilliseconds_};
    std::unique_ptr<QorSurfacePolygonal> result;
    // With the mirror preview on, the mirrored surface is what gets subdivided.
    std::unique_ptr<QorSurfacePolygonal> mirrored = mirrorImage_ != nullptr ? BuildMirrorSurface() : nullptr;
    const QorSurfacePolygonal* source = mirrored != nullptr ? mirrored.get() : surface;
    const SubdivisionValues& values = subdivisionValues_;
    // With 100 triangles and two iterations the test is made on 400 and then on 1600. If the first
    // step already reaches the cap, result stays null and there is no preview. The product is
    // taken in 64 bits, since 536,870,912 triangles times 4 no longer fits in 32.
    for (int32_t i = 0; i < values.iterations; ++i) {
        // Each step makes four triangles of one: the preview stops at the last step below the cap.
        if (static_cast<int64_t>(source->GetTriangleCount()) * 4 >= kMaxPreviewTriangles)
            break;
        QorMeshSubdivider subdivider;
        std::unique_ptr<QorSurfacePolygonal> next(subdivider.Subdivide(
            *source, values.weight, values.useFacesEdges, values.freezeContour, true, !values.selectedFaces));
        // From the second step on, source points into result. The new mesh therefore has to be
        // finished before this assignment frees the old one.
        result = std::move(next);
        source = result.get();
    }
    if (result == nullptr)
        return;
    // Vertices no triangle or face uses any more go, with everything that touches them.
    result->ClearSelection();
    // DeleteSelected removes whatever is selected, so the selection had to be emptied first;
    // otherwise selected elements of the preview would go together with the orphans.
    result->SelectOrphanVertices(false);
    result->DeleteSelected();
    result->ComputeTriangleNormals();
    // Stored only when complete: if a step above throws, subdivision_ stays null and no half-made
    // preview is drawn.
    subdivision_ = std::move(result);
}

void CQorEditEditorPolygonal::UpdatePivot() {
    if (!ready_)
        return;
    QorStructGlobal* global = QorStructGlobal::Global();
    // A locked pivot stays where it is, whatever is selected.
    if (global == nullptr || global->pivotLock != 0)
        return;
    const QorSurfacePolygonal* surface = GetSurface();
    const QorMatrix matrix = WorldMatrix();
    QorVector centre;
    // ValidIndex may pass null here, and the centroid is then found without the index. The centre
    // is in the surface's local coordinates, so both modes need the transform below.
    if (surface != nullptr && PS::Centroid(*surface, bridge_.elementMode, centre, ValidIndex(*surface))) {
        // Local mode keeps the world image of the local centroid: the views draw the manipulator
        // there with no node matrix.
        centre = QorMatrix::Transform(matrix, centre);
        centre.w = 1.0;
        global->transformCentre = centre;
        return;
    }
    // Nothing selected: the frame's origin.
    global->transformCentre =
        IsWorldMode() ? QorVector(0.0, 0.0, 0.0, 1.0) : QorMatrix::Transform(matrix, QorVector(0.0, 0.0, 0.0, 1.0));
    // For a node moved to (5, 0, 0) with no scale or rotation, an empty selection puts the pivot
    // at (5, 0, 0) in local mode and at (0, 0, 0) in world mode.
    global->transformCentre.w = 1.0;
}

void CQorEditEditorPolygonal::UpdateSelectionNormal() {
    if (!ready_)
        return;
    const QorSurfacePolygonal* surface = GetSurface();
    QorVector normal;
    if (surface == nullptr || !PS::MeanNormal(*surface, bridge_.elementMode, normal, ValidIndex(*surface))) {
        // A zero vector stands for no direction; it is set so that the normal of an earlier
        // selection does not linger in the bridge.
        bridge_.elementNormal = QorVector(0.0, 0.0, 0.0, 0.0);
        return;
    }
    if (IsWorldMode()) {
        // With w = 0 the matrix turns and scales the normal but does not shift it. In local mode
        // the normal stays in the surface's own frame.
        normal.w = 0.0;
        normal = QorMatrix::Transform(WorldMatrix(), normal);
    }
    // A scale in the node matrix changes the length, so the normal is brought back to unit length
    // after the transform.
    normal = normal.Normalized();
    normal.w = 0.0;
    bridge_.elementNormal = normal;
}

// Looks up the tool for the current tool mode and the polygonal kind. A mode without such a tool
// gives a negative index and a null currentTool_, which DrawOverlay tests before drawing; the
// Tools page is told in that case too.
void CQorEditEditorPolygonal::SelectEditorTool() {
    QorGlobal* global = QorGlobal::Get();
    QorStructGlobal* state = QorStructGlobal::Global();
    const int32_t index =
        QorEditorTools::ToolForMode(state != nullptr ? state->GetTool() : 0, QorEditorBridge::kKindPolygonal);
    currentTool_ = global != nullptr && index >= 0 ? global->GetEditorTool(index) : nullptr;
    if (toolsPage_ != nullptr)
        toolsPage_->SetTool(currentTool_);
}

// --- Undo ---

bool CQorEditEditorPolygonal::OpenRecord(const char* action) {
    QorSurfacePolygonal* surface = GetSurface();
    QorHistoryManager* history = editor_view::History();
    if (surface == nullptr || history == nullptr)
        return false;
    // RecordUndo's outcome is read from the history: a new record was made only if the newest
    // entry is a different one afterwards. A caller told true by mistake would discard a record
    // that belongs to an earlier action.
    const QorHistoryRecord* before = history->GetUndoAt(0);
    surface->RecordUndo(action);
    const QorHistoryRecord* after = history->GetUndoAt(0);
    return after != nullptr && after != before;
}

// Has to be called before the elements are changed, since the record is there to bring back their
// present state.
bool CQorEditEditorPolygonal::OpenElementRecord(const char* action, const QorPolyElementSet& elements) {
    QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr || editor_view::History() == nullptr)
        return false;
    return QorPolyElementUndo::Push(*surface, action, elements);
}

bool CQorEditEditorPolygonal::OpenElementRecord(const char* action, const std::vector<int32_t>& vertices,
                                                const std::vector<int32_t>& triangles,
                                                const std::vector<int32_t>& faces) {
    QorPolyElementSet elements;
    elements.Vertices() = vertices;
    elements.Triangles() = triangles;
    elements.Faces() = faces;
    return OpenElementRecord(action, elements);
}

bool CQorEditEditorPolygonal::OpenSelectionRecord(const char* action) {
    QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr || editor_view::History() == nullptr)
        return false;
    // With no element kind chosen there is no selection to change, so no record is opened.
    if (bridge_.elementMode == PS::kNone)
        return false;
    // The refresh after the change rewrites the display bits of every list, not only the kind's.
    const uint32_t lists = QorPolySelectionUndo::kAllLists;
    return QorPolySelectionUndo::Push(*surface, action, lists);
}

// Takes off the newest record whatever it is. Call it only after one of the Open methods has
// answered true and with nothing recorded since.
void CQorEditEditorPolygonal::DiscardRecord() {
    if (QorHistoryManager* history = editor_view::History()) {
        history->DiscardNewestUndo();
        history->UpdateEditMenu();
    }
}

bool CQorEditEditorPolygonal::OpenChangesRecord(const char* action) {
    // Cleared first, so that a failure below cannot leave the record of an earlier pick to be
    // filled. This opens the record before the pick, when the changed elements are not yet known;
    // FillChangesRecord adds them afterwards.
    changesRecord_ = nullptr;
    QorSurfacePolygonal* surface = GetSurface();
    QorHistoryManager* history = editor_view::History();
    if (surface == nullptr || history == nullptr || bridge_.elementMode == PS::kNone)
        return false;
    const QorHistoryRecord* before = history->GetUndoAt(0);
    if (!QorPolySelectionUndo::PushChanges(*surface, action))
        return false;
    // Remembered only if the newest entry is really new; FillChangesRecord does nothing while
    // changesRecord_ is null.
    QorHistoryRecord* after = history->GetUndoAt(0);
    if (after != nullptr && after != before)
        changesRecord_ = after;
    return true;
}

void CQorEditEditorPolygonal::FillChangesRecord(const QorSurfacePolygonal& surface, const PS::Changes& changes) {
    QorHistoryManager* history = editor_view::History();
    // Only while it is still the newest: nothing else may have been recorded since the pick began.
    if (changesRecord_ == nullptr || history == nullptr || history->GetUndoAt(0) != changesRecord_)
        return;
    // These triangles are handed over apart from the changed elements. AfterPick asks for the same
    // set and copies their words into the world copy.
    PS::Changes redrawn;
    redrawn.lists[QorPolyIndexMap::kTriangles] = PS::RedrawnTriangles(surface, bridge_.elementMode, changes);
    QorPolySelectionUndo::SetChanges(*changesRecord_, surface, changes.lists, redrawn.lists);
    // A record is filled once. The history can drop it later, so the pointer is not kept.
    changesRecord_ = nullptr;
}

// Null tells the caller to do without the index, as EndSelected does by scanning the flags.
const QorPolySelectionIndex* CQorEditEditorPolygonal::ValidIndex(const QorSurfacePolygonal& surface) const {
    // Trusted only while the surface is as the last whole refresh left it, with the picks since.
    return selectionIndex_.IsValidFor(surface) && displayKey_ == CurrentDisplayKey(&surface) ? &selectionIndex_
                                                                                             : nullptr;
}

// Gathers what the display bits depend on besides the selection. A further setting used for those
// bits has to be added here as well, or a pick would take old bits for current ones.
CQorEditEditorPolygonal::DisplayKey
CQorEditEditorPolygonal::CurrentDisplayKey(const QorSurfacePolygonal* surface) const {
    DisplayKey key;
    key.surface = surface;
    key.kind = bridge_.elementMode;
    key.shown = bridge_.state.showSelected;
    key.others = bridge_.state.showUnselected;
    key.vertexColors = bridge_.state.useVertexColors;
    key.transparent = bridge_.state.transparent;
    key.doubleSided = bridge_.state.doubleSided;
    return key;
}

// Decides whether a pick may rewrite only what it changes. The size tests are there for AfterPick,
// which writes into the world copy at the surface's own indices without checking them. A false
// answer costs time only, since the caller then runs the whole refresh.
bool CQorEditEditorPolygonal::CanRefreshSelection(const QorSurfacePolygonal& surface) {
    const auto same = [](const auto& a, const auto& b) { return a.size() == b.size(); };
    // The kind's flags are read again: a selection changed without a refresh leaves display bits
    // that only the whole refresh puts right.
    return ready_ && ValidIndex(surface) != nullptr && selectionIndex_.Verify(surface, bridge_.elementMode) &&
           worldCopy_ != nullptr && same(worldCopy_->GetVertices(), surface.GetVertices()) &&
           same(worldCopy_->GetTriangles(), surface.GetTriangles()) &&
           same(worldCopy_->GetFaces(), surface.GetFaces()) &&
           same(worldCopy_->GetTriangleEdges(), surface.GetTriangleEdges()) &&
           same(worldCopy_->GetFaceEdges(), surface.GetFaceEdges());
}

// Brings index, display bits and world copy up to date for the changed elements alone.
// CanRefreshSelection must have answered true before the pick, because worldCopy_ is used here
// without a test. With refresh false only the index follows, and the caller owes a whole refresh.
void CQorEditEditorPolygonal::AfterPick(QorSurfacePolygonal& surface, const PS::Changes& changes, bool refresh) {
    const int32_t kind = bridge_.elementMode;
    const auto follow = [&](int listKind, int32_t selectionKind, const auto& list) {
        for (int32_t i : changes.lists[static_cast<size_t>(listKind)])
            selectionIndex_.Set(selectionKind, i, PS::IsSelected(list[static_cast<size_t>(i)]));
    };
    // The index gets the state now in the flags, so it does not matter which operation made the
    // change. Its edge kind follows the face edges; changed triangle edges have no entry here.
    follow(QorPolyIndexMap::kVertices, PS::kVertices, surface.GetVertices());
    follow(QorPolyIndexMap::kFaceEdges, PS::kEdges, surface.GetFaceEdges());
    follow(QorPolyIndexMap::kTriangles, PS::kTriangles, surface.GetTriangles());
    follow(QorPolyIndexMap::kFaces, PS::kFaces, surface.GetFaces());
    if (!refresh) {
        // The display bits now lag the selection until the caller's whole refresh.
        displayKey_ = DisplayKey();
        return;
    }
    const std::vector<int32_t> redrawn = PS::RedrawnTriangles(surface, kind, changes);
    PS::UpdateDisplayBits(surface, kind, bridge_.state, changes);
    surface.MarkEditedDisplay(QorSurface::kEditedColors);
    // The world copy takes the words of the same elements, as CopyDisplay gives them.
    const auto copyList = [&](const std::vector<int32_t>& indices, const auto& from, auto& to) {
        QorParallel::For(indices.size(), size_t{1} << 15, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) {
                const size_t i = static_cast<size_t>(indices[k]);
                to[i].flags = from[i].flags;
                to[i].spare = from[i].spare;
            }
        });
    };
    const auto copy = [&](int listKind, const auto& from, auto& to) {
        copyList(changes.lists[static_cast<size_t>(listKind)], from, to);
    };
    copy(QorPolyIndexMap::kVertices, surface.GetVertices(), worldCopy_->GetVertices());
    copy(QorPolyIndexMap::kTriangles, surface.GetTriangles(), worldCopy_->GetTriangles());
    copy(QorPolyIndexMap::kFaces, surface.GetFaces(), worldCopy_->GetFaces());
    copy(QorPolyIndexMap::kTriangleEdges, surface.GetTriangleEdges(), worldCopy_->GetTriangleEdges());
    copy(QorPolyIndexMap::kFaceEdges, surface.GetFaceEdges(), worldCopy_->GetFaceEdges());
    // The redrawn triangles need not be in the changed lists, so their words are copied in a pass
    // of their own.
    copyList(redrawn, surface.GetTriangles(), worldCopy_->GetTriangles());
    worldCopy_->SetSpareWord(0, surface.GetSpareWord(0));
    worldCopy_->MarkEditedDisplay(QorSurface::kEditedColors);
    UpdatePivot();
    UpdateSelectionNormal();
    RefreshPages(true);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kPolyUpdateParam, 0);
}

PS::Counts CQorEditEditorPolygonal::CountSelection() const {
    const QorSurfacePolygonal* surface = GetSurface();
    return surface != nullptr ? PS::Count(*surface, bridge_.elementMode, ValidIndex(*surface)) : PS::Counts();
}

int32_t CQorEditEditorPolygonal::FirstSelected(int32_t kind) const {
    return EndSelected(kind, true);
}

int32_t CQorEditEditorPolygonal::LastSelected(int32_t kind) const {
    return EndSelected(kind, false);
}

// Gives the lowest or the highest selected index of the kind, and -1 without a surface, without a
// selection or for an unknown kind.
int32_t CQorEditEditorPolygonal::EndSelected(int32_t kind, bool first) const {
    const QorSurfacePolygonal* surface = GetSurface();
    if (surface == nullptr)
        return -1;
    if (const QorPolySelectionIndex* index = ValidIndex(*surface))
        return first ? index->First(kind) : index->Last(kind);
    // Without a current index the flags themselves are scanned from the asked end.
    const auto find = [first](const auto& list) -> int32_t {
        const size_t n = list.size();
        for (size_t k = 0; k < n; ++k) {
            // From the back, a list of 5 is read at 4, 3, 2, 1 and 0.
            const size_t i = first ? k : n - 1 - k;
            if (PS::IsSelected(list[i]))
                return static_cast<int32_t>(i);
        }
        return -1;
    };
    if (kind == PS::kVertices)
        return find(surface->GetVertices());
    if (kind == PS::kEdges)
        return find(surface->GetFaceEdges());
    if (kind == PS::kTriangles)
        return find(surface->GetTriangles());
    if (kind == PS::kFaces)
        return find(surface->GetFaces());
    return -1;
}

void CQorEditEditorPolygonal::RunWholeKind(int32_t kind, int32_t command) {
    QorSurfacePolygonal* surface = GetSurface();
    // The range tests also guard the title table below, which is indexed by command and by kind -
    // 1.
    if (!ready_ || surface == nullptr || kind < 1 || kind > 4 || command < 0 || command > 2)
        return;
    // The record has to be opened before the flags change, at a point where it is not known
    // whether they will. A command without effect, such as selecting all when all are selected,
    // takes it off again.
    const bool opened = OpenSelectionRecord(kPolyWholeKindTitles[command][kind - 1]);
    const bool changed = PS::ApplyToAll(*surface, kind, command);
    if (!changed) {
        if (opened)
            DiscardRecord();
        return;
    }
    UpdateAfterEdit(kSelectionChanged);
}

// --- The bus ---

int CQorEditEditorPolygonal::OnMessage(int32_t id, int32_t param, intptr_t data) {
    (void)param;
    (void)data;
    // A negative answer means that the message was not one of these; 0 or more is the final
    // answer.
    if (const int answer = OnElementMessage(id); answer >= 0)
        return answer;
    switch (id) {
    case QOR_MESSAGE_EDITPOLY_SET_WORLD:
    case QOR_MESSAGE_EDITPOLY_SET_LOCAL:
        select_->OnCoordinateMode(id == QOR_MESSAGE_EDITPOLY_SET_WORLD ? 1 : 0);
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_VERTICES:
    case QOR_MESSAGE_EDITPOLY_SET_EDGES:
    case QOR_MESSAGE_EDITPOLY_SET_TRIANGLES:
    case QOR_MESSAGE_EDITPOLY_SET_FACES:
        // The kind is the distance from the vertices id plus 1, so the triangles id, third in the
        // row, gives 3. The operation and the command below are found in the same way but start at
        // 0. All three need their ids to stay consecutive and in this order.
        select_->OnSelectionMode(id - QOR_MESSAGE_EDITPOLY_SET_VERTICES + 1);
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_SET:
    case QOR_MESSAGE_EDITPOLY_SET_ADD:
    case QOR_MESSAGE_EDITPOLY_SET_REMOVE:
    case QOR_MESSAGE_EDITPOLY_SET_TOGGLE:
        select_->OnSelectionOperation(id - QOR_MESSAGE_EDITPOLY_SET_SET);
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_SELECT_ALL:
    case QOR_MESSAGE_EDITPOLY_SET_SELECT_NONE:
    case QOR_MESSAGE_EDITPOLY_SET_SELECT_TOGGLE:
        select_->OnSelectCommand(id - QOR_MESSAGE_EDITPOLY_SET_SELECT_ALL);
        return 1;
    // The Edges and Faces pages' operations.
    case QOR_MESSAGE_EDITPOLY_SET_EDGE_DELETE:
        edgesPage_->OnDelete();
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_EDGE_LOOP_CUT:
        edgesPage_->OnLoopCut();
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_FACE_DELETE:
        facesPage_->OnDelete();
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_FACE_EXTRACT:
        facesPage_->OnExtract();
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_FACE_FLATTEN:
        facesPage_->OnFlatten();
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_FACE_FLIP_NORMAL:
        facesPage_->OnFlipNormals();
        return 1;
    case QOR_MESSAGE_EDITPOLY_SET_FACE_SPLIT:
        facesPage_->OnSplitFaces();
        return 1;
    case QOR_MESSAGE_UI_DELETE_ELEMENT:
        // Triangles and no kind delete nothing; vertices are the element pages'.
        if (bridge_.elementMode == PS::kEdges)
            edgesPage_->OnDelete();
        else if (bridge_.elementMode == PS::kFaces)
            facesPage_->OnDelete();
        return 1;
    case QOR_MESSAGE_UI_VIEW_MODE_CHANGED:
        SelectEditorTool();
        // The new tool's gizmo shows at once.
        Send(QOR_MESSAGE_UI_VIEW_UPDATE, kPolyUpdateParam, 0);
        return 1;
    default:
        break;
    }
    for (const PolyToolMessage& tool : kPolyToolMessages) {
        if (tool.id == id) {
            // Only the shared tool mode is set here. currentTool_ is looked up again when the
            // view-mode message arrives and calls SelectEditorTool.
            if (QorStructGlobal* state = QorStructGlobal::Global())
                state->SetTool(tool.mode);
            return 1;
        }
    }
    return 0;
}

// --- Views ---

const QorSurfacePolygonal* CQorEditEditorPolygonal::PickSurface(const QorMatrix*& model) const {
    // The model is null in both modes. In local mode the caller has to set it to a matrix of its
    // own, as CollectPicks and PickRect do, since a pointer to a matrix made here would be dead
    // after the return.
    model = nullptr;
    if (IsWorldMode())
        return WorldCopy();
    return GetSurface();
}

namespace {

// Where the views see a point of the drawn surface: local positions go through the node's matrix.
QorVector PolyToWorld(const QorMatrix* model, const QorVector& p) {
    // No model means that the position is already in world coordinates, as in the world copies.
    if (model == nullptr)
        return p;
    QorVector world = QorMatrix::Transform(*model, QorVector(p.x, p.y, p.z, 1.0));
    world.w = 1.0;
    return world;
}

QorVector DirectionToWorld(const QorMatrix* model, const QorVector& d) {
    if (model == nullptr)
        return d;
    // w = 0 leaves the translation out, and normalizing takes away the scale of the matrix.
    return QorMatrix::Transform(*model, QorVector(d.x, d.y, d.z, 0.0)).Normalized();
}

// The colour elements of the software drawing.
enum : int {
    kColorVertices = 19,
    kColorWeldedVertices = 20,
    kColorEdges = 21,
    kColorSelectedVertices = 23,
    kColorSelectedWeldedVertices = 24,
    kColorSelectedEdges = 25,
    kColorNormals = 31,
    kColorCentres = 32
};

constexpr double kVertexPointSize = 4.0;
constexpr double kCentrePointSize = 3.0;
constexpr double kEdgeWidth = 2.0;
constexpr double kNormalWidth = 1.0;
// Normals are this many pixels long whatever the zoom.
constexpr double kNormalPixels = 16.0;

// Elements per block of a pick's tests shared among the worker threads.
constexpr size_t kPickGrain = 1 << 14;

// One element that passed its test. The next test writes over the depth and distance in the
// request, so they are saved here straight away.
struct PickHit {
    int32_t index;
    double depth;
    double distance;
};

// body(tests, request, begin, end, list) over [0, count) in blocks, the lists joined in block order,
// so the result is a serial loop's. With the view's run tests the blocks share the worker threads,
// each with its own copy of the tests and of the request (a test writes into both); otherwise the
// view answers every test in turn on this thread.
template <typename T, typename Body>
void InPickBlocks(QorEditorView& view, const QorPickRequest& request, size_t count, std::vector<std::vector<T>>& blocks,
                  std::vector<T>& out, Body&& body) {
    out.clear();
    const QorPickTests* shared = view.GetPickRunTests();
    // Small counts and views without run tests are handled in one piece on this thread. The view
    // itself is then passed in place of the tests, so body has to accept either type.
    if (shared == nullptr || count <= kPickGrain) {
        QorPickRequest local = request;
        body(view, local, size_t{0}, count, out);
        return;
    }
    // Rounded up so that a remainder gets its own block: 40000 elements make 3 blocks, the last
    // one from 32768 to 40000.
    const size_t blockCount = (count + kPickGrain - 1) / kPickGrain;
    // Grown before the threads start, so no list moves while one of them writes to it. It never
    // shrinks: PickRect keeps its blocks between calls to reuse their room, and lists beyond
    // blockCount are not read.
    if (blocks.size() < blockCount)
        blocks.resize(blockCount);
    QorParallel::For(blockCount, 1, [&](size_t first, size_t last) {
        for (size_t b = first; b < last; ++b) {
            QorPickTests tests = *shared;
            QorPickRequest local = request;
            // A reused block still holds the indices of the previous pick.
            blocks[b].clear();
            body(tests, local, b * kPickGrain, std::min(count, (b + 1) * kPickGrain), blocks[b]);
        }
    });
    // Adding up the sizes first lets the joined list be allocated once.
    size_t total = 0;
    for (size_t b = 0; b < blockCount; ++b)
        total += blocks[b].size();
    out.reserve(total);
    for (size_t b = 0; b < blockCount; ++b)
        out.insert(out.end(), blocks[b].begin(), blocks[b].end());
}

} // namespace

// Draws the tool's gizmo at the pivot and then either hands the surfaces to a view that draws them
// itself or draws points and lines in software. The answer is false on every path.
bool CQorEditEditorPolygonal::DrawOverlay(QorEditorView* view) {
    if (!ready_ || view == nullptr)
        return false;
    if (currentTool_ != nullptr) {
        if (const QorStructGlobal* state = QorStructGlobal::Global())
            currentTool_->DrawGizmo(view, MatrixTranslation(state->transformCentre));
    }
    QorSurfacePolygonal* edited = GetSurface();
    if (edited == nullptr)
        return false;
    if (view->DrawsEditedSurfaces()) {
        // Back to front: the preview first, the edited surface last; Hide Source Surface leaves
        // only the subdivision preview.
        const bool world = IsWorldMode();
        const QorMatrix matrix = WorldMatrix();
        const QorMatrix* model = world ? nullptr : &matrix;
        // World copies go with a null model and local surfaces with the node matrix. Mixing the
        // two would apply the matrix twice or not at all.
        QorSurfacePolygonal* subdivision = world ? subdivisionWorld_.get() : subdivision_.get();
        QorSurfacePolygonal* source = world ? WorldCopy() : edited;
        if (subdivision != nullptr)
            view->AddEditedSurface(subdivision, 2, model);
        QorSurfacePolygonal* mirrorImage = world ? mirrorWorld_.get() : mirrorImage_.get();
        // With the mirror on, the subdivision preview is made from the mirrored surface and
        // already shows that half, so the image is drawn only when there is no preview.
        if (mirrorImage != nullptr && subdivision == nullptr)
            view->AddEditedSurface(mirrorImage, 1, model);
        // Hiding the source works only while a preview exists; otherwise nothing would be left to
        // see.
        if (subdivision == nullptr || !subdivisionValues_.hideSource) {
            if (source != nullptr)
                view->AddEditedSurface(source, 0, model);
        }
        return false;
    }
    DrawSoftware(view);
    return false;
}

void CQorEditEditorPolygonal::DrawSoftware(QorEditorView* view) {
    const bool world = IsWorldMode();
    const QorMatrix matrix = WorldMatrix();
    const QorMatrix* model = world ? nullptr : &matrix;
    // The software path draws one surface: the subdivision preview if there is one, else the
    // edited surface, in the copy that fits the mode.
    const QorSurfacePolygonal* surface = world ? (subdivisionWorld_ != nullptr ? subdivisionWorld_.get() : WorldCopy())
                                               : (subdivision_ != nullptr ? subdivision_.get() : GetSurface());
    if (surface == nullptr)
        return;
    namespace D = QorEditorDisplay;
    const uint32_t bits = D::GetSurfaceBits(*surface);
    const auto& vertices = surface->GetVertices();
    const auto& triangles = surface->GetTriangles();
    const auto& faces = surface->GetFaces();
    const bool triangleMode = (bits & D::kTriangleMode) != 0;
    const auto at = [&](int32_t v) { return PolyToWorld(model, vertices[static_cast<size_t>(v)].position); };
    // Fills normalized and rejects a point whose w is below 0.5; each point and line end drawn
    // below has to pass this test.
    const auto inFront = [&](const QorVector& p, QorVector& normalized) {
        normalized = view->WorldToNormalized(p);
        return normalized.w >= 0.5;
    };

    const QorColor colors[4] = {
        editor_view::SchemeColor(kColorVertices), editor_view::SchemeColor(kColorWeldedVertices),
        editor_view::SchemeColor(kColorSelectedVertices), editor_view::SchemeColor(kColorSelectedWeldedVertices)};
    const bool vertexColors = (bits & D::kUseVertexColors) != 0;
    for (size_t v = 0; v < vertices.size(); ++v) {
        const QorPolyVertex& vertex = vertices[v];
        if (!D::IsDrawn(vertex))
            continue;
        QorVector n;
        if (!inFront(at(static_cast<int32_t>(v)), n))
            continue;
        // Selection adds 2 and welding 1, in the order of colors: a selected welded vertex takes
        // entry 3. With vertex colours switched on, this choice is overridden by the vertex's own
        // colour.
        const int index = (D::IsDrawnSelected(vertex) ? 2 : 0) + (D::IsWelded(vertex) ? 1 : 0);
        view->DrawPoint(n.x, n.y, kVertexPointSize, vertexColors ? vertex.color : colors[index]);
    }

    // Centres and normals of the triangles in triangle mode, else of the faces.
    struct Element {
        QorVector centre;
        QorVector normal;
        bool selected;
    };
    // Fills e in world coordinates, and answers false for an element that is not drawn. The passes
    // for centres and for normals both use it, so they agree on which elements count as drawn and
    // as selected.
    const auto element = [&](size_t i, Element& e) {
        if (triangleMode) {
            const QorPolyTriangle& t = triangles[i];
            if (!D::IsDrawn(t))
                return false;
            e.centre = PolyToWorld(model, QorPolyEditSelection::TriangleCentre(*surface, static_cast<int32_t>(i)));
            e.normal = DirectionToWorld(model, t.normal);
            e.selected = D::IsDrawnSelected(t);
            return true;
        }
        const QorPolyFace& f = faces[i];
        if (!D::IsDrawn(f))
            return false;
        e.centre = PolyToWorld(model, QorPolyEditSelection::FaceCentre(*surface, static_cast<int32_t>(i)));
        // A face's normal is the direction of the sum of its triangles' normals: (0, 0, 1) and (1,
        // 0, 0) give about (0.71, 0, 0.71). Triangle indices outside the list are left out of the
        // sum.
        QorVector sum;
        for (int32_t t : f.triangles)
            if (t >= 0 && t < static_cast<int32_t>(triangles.size()))
                sum.AddTo(triangles[static_cast<size_t>(t)].normal);
        e.normal = DirectionToWorld(model, sum.Normalized());
        e.selected = D::IsDrawnSelected(f);
        return true;
    };
    const size_t elementCount = triangleMode ? triangles.size() : faces.size();
    const QorColor centreColor = editor_view::SchemeColor(kColorCentres);
    for (size_t i = 0; i < elementCount; ++i) {
        Element e;
        if (!element(i, e))
            continue;
        // Selected and unselected elements have separate switches, so the bit tested depends on
        // the element.
        if ((bits & (e.selected ? D::kCentresOfSelected : D::kCentresOfUnselected)) == 0)
            continue;
        QorVector n;
        if (inFront(e.centre, n))
            view->DrawPoint(n.x, n.y, kCentrePointSize, centreColor);
    }

    const QorColor edgeColors[2] = {editor_view::SchemeColor(kColorEdges),
                                    editor_view::SchemeColor(kColorSelectedEdges)};
    for (const QorPolyEdge& edge : triangleMode ? surface->GetTriangleEdges() : surface->GetFaceEdges()) {
        if (!D::IsDrawn(edge))
            continue;
        const QorVector a = at(edge.vertices[0]);
        const QorVector b = at(edge.vertices[1]);
        QorVector na;
        QorVector nb;
        // An edge with one end out of range is left out whole; it is not clipped.
        if (!inFront(a, na) || !inFront(b, nb))
            continue;
        view->DrawLine(a, b, kEdgeWidth, edgeColors[D::IsDrawnSelected(edge) ? 1 : 0]);
    }

    const QorColor normalColor = editor_view::SchemeColor(kColorNormals);
    // The zoom turns pixels into world units: at a zoom of 0.5 the line is 8 units long and still
    // covers 16 pixels.
    const double length = kNormalPixels * view->GetZoom();
    for (size_t i = 0; i < elementCount; ++i) {
        Element e;
        if (!element(i, e))
            continue;
        if ((bits & (e.selected ? D::kNormalsOfSelected : D::kNormalsOfUnselected)) == 0)
            continue;
        QorVector tip = QorVector::Add(e.centre, QorVector::Scale(e.normal, length));
        tip.w = 1.0;
        QorVector na;
        QorVector nb;
        if (!inFront(e.centre, na) || !inFront(tip, nb))
            continue;
        view->DrawLine(e.centre, tip, kNormalWidth, normalColor);
    }
}

bool CQorEditEditorPolygonal::CollectPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request) {
    const int32_t kind = bridge_.elementMode;
    // False means that the editor takes no picks at present. Later exits answer true even when no
    // candidate was found.
    if (!ready_ || kind == PS::kNone)
        return false;
    const QorSurfacePolygonal* edited = GetSurface();
    if (edited == nullptr || view == nullptr || list == nullptr || request == nullptr)
        return true;
    const QorMatrix matrix = WorldMatrix();
    const QorMatrix* model = nullptr;
    const QorSurfacePolygonal* positions = PickSurface(model);
    if (!IsWorldMode())
        model = &matrix;
    // Positions come from the drawn surface and selection flags from the edited one, and both are
    // read at the same index. Different vertex counts would pair the wrong elements or read past a
    // list.
    if (positions == nullptr || positions->GetVertexCount() != edited->GetVertexCount())
        return true;
    const auto& shownSelected = bridge_.state.showSelected;
    const auto& shownOthers = bridge_.state.showUnselected;
    // An element that its switch hides cannot be picked. Slot 0 is for vertices, 1 for edges, and
    // triangles and faces share slot 2.
    const auto shown = [&](bool selected, int slot) {
        return (selected ? shownSelected : shownOthers)[static_cast<size_t>(slot)] != 0;
    };
    const auto& vertices = positions->GetVertices();
    const auto at = [&](int32_t v) { return PolyToWorld(model, vertices[static_cast<size_t>(v)].position); };
    // Held to the end of the function, so that every test below falls within the run.
    const QorEditorView::PickRun run(view);
    // Each block lists its hits with the depth and distance its test wrote, in index order.
    const auto collect = [&](size_t count, auto&& hit) {
        std::vector<std::vector<PickHit>> blocks;
        std::vector<PickHit> hits;
        InPickBlocks(*view, *request, count, blocks, hits,
                     [&](auto& tests, QorPickRequest& local, size_t begin, size_t end, std::vector<PickHit>& out) {
                         for (size_t i = begin; i < end; ++i)
                             if (hit(tests, local, i))
                                 out.push_back({static_cast<int32_t>(i), local.depth, local.distance});
                     });
        // The candidates are added on this thread and in index order, so the outcome does not
        // depend on how the blocks were spread over the threads.
        for (const PickHit& h : hits)
            list->AddCandidate(h.index, -1, h.depth, h.distance);
    };
    switch (kind) {
    case PS::kVertices: {
        const auto& flags = edited->GetVertices();
        collect(vertices.size(), [&](auto& tests, QorPickRequest& local, size_t v) {
            return shown(PS::IsSelected(flags[v]), 0) && tests.PickTestPoint(local, at(static_cast<int32_t>(v)));
        });
        break;
    }
    case PS::kEdges: {
        const auto& edges = edited->GetFaceEdges();
        // Candidates are face edges only, so the element number of a hit refers to that list. The
        // switch is looked at before the test, which spares the test for hidden edges.
        collect(edges.size(), [&](auto& tests, QorPickRequest& local, size_t e) {
            return shown(PS::IsSelected(edges[e]), 1) &&
                   tests.PickTestSegment(local, at(edges[e].vertices[0]), at(edges[e].vertices[1]));
        });
        break;
    }
    case PS::kTriangles: {
        const auto& triangles = edited->GetTriangles();
        // A triangle is hit at its centre and not over its area; faces below work the same way.
        collect(triangles.size(), [&](auto& tests, QorPickRequest& local, size_t t) {
            return shown(PS::IsSelected(triangles[t]), 2) &&
                   tests.PickTestPoint(local,
                                       PolyToWorld(model, PS::TriangleCentre(*positions, static_cast<int32_t>(t))));
        });
        break;
    }
    case PS::kFaces: {
        const auto& faces = edited->GetFaces();
        collect(faces.size(), [&](auto& tests, QorPickRequest& local, size_t f) {
            return shown(PS::IsSelected(faces[f]), 2) &&
                   tests.PickTestPoint(local, PolyToWorld(model, PS::FaceCentre(*positions, static_cast<int32_t>(f))));
        });
        break;
    }
    default:
        break;
    }
    return true;
}

bool CQorEditEditorPolygonal::FindSnapPoint(QorEditorView* view, const QorVector& point, QorVector& snapped,
                                            int32_t flag) {
    // World mode offers no snapping. snapped is written only on a hit, so after a false answer it
    // still holds the caller's value.
    if (!ready_ || IsWorldMode() || view == nullptr)
        return false;
    const QorSurfacePolygonal* edited = GetSurface();
    if (edited == nullptr)
        return false;
    const QorMatrix matrix = WorldMatrix();
    const std::array<int32_t, 2> screen = view->WorldToScreen(point);
    QorPickRequest request;
    request.InitPoint(point, screen[0], screen[1], editor_view::SelectScale(), view->GetZoom());
    const auto& vertices = edited->GetVertices();
    const QorEditorView::PickRun run(view);
    bool found = false;
    for (size_t v = 0; v < vertices.size(); ++v) {
        // flag is compared as a vertex index, and that vertex is passed over; a value such as -1
        // leaves none out.
        if (static_cast<int32_t>(v) == flag)
            continue;
        const bool selected = PS::IsSelected(vertices[v]);
        if ((selected ? bridge_.state.showSelected[0] : bridge_.state.showUnselected[0]) == 0)
            continue;
        const QorVector p = PolyToWorld(&matrix, vertices[v].position);
        // Each hit overwrites the last: the highest index wins.
        if (view->PickTestPoint(request, p)) {
            snapped = p;
            found = true;
        }
    }
    return found;
}

bool CQorEditEditorPolygonal::PickPoint(QorEditorView* view, int32_t x, int32_t y, bool refresh, bool record) {
    QorSurfacePolygonal* edited = GetSurface();
    const int32_t kind = bridge_.elementMode;
    // The answer is true on every path, this one included, so it does not tell whether something
    // was selected.
    if (!ready_ || view == nullptr || edited == nullptr || kind == PS::kNone)
        return true;
    QorPickRequest request;
    request.InitPoint(view->ScreenToWorld(x, y), x, y, editor_view::SelectScale(), view->GetZoom());
    // What the pick changes is rewritten alone when everything else still follows the surface.
    const bool incremental = CanRefreshSelection(*edited);
    const QorPolySelectionIndex* index = incremental ? &selectionIndex_ : nullptr;
    // A changes record is opened empty and filled after the pick, while a selection record is
    // complete from the start. With record false there is none, and opened keeps the later steps
    // from discarding someone else's.
    const bool opened = record && (incremental ? OpenChangesRecord("Select") : OpenSelectionRecord("Select"));
    QorPickList list(QorPickList::kKeepBest);
    CollectPicks(view, &list, &request);
    const QorPickCandidate* hit = editor_view::ShiftDown() ? list.FindFrontmost() : list.FindNearest();
    const int32_t operation = bridge_.selectionOperation;
    PS::Changes changes;
    bool changed = false;
    if (hit == nullptr) {
        // A click on nothing clears the selection only for Set and with tool mode 0. With a tool
        // active, or with Add, Remove or Toggle, a miss leaves the selection alone.
        const QorStructGlobal* state = QorStructGlobal::Global();
        if (operation == PS::kSet && (state == nullptr || state->GetTool() == 0))
            changed = PS::ClearKind(*edited, kind, index, &changes);
    } else if (operation == PS::kSet) {
        changed = PS::SelectOnly(*edited, kind, hit->element, index, &changes);
    } else {
        changed = PS::ApplyToElement(*edited, kind, hit->element, operation, true, &changes);
    }
    if (!changed) {
        // Forgotten before the record is discarded, so the pointer cannot outlive it.
        changesRecord_ = nullptr;
        if (opened)
            DiscardRecord();
        return true;
    }
    // The index did not follow this pick, so it is marked invalid. With refresh false the display
    // stays as it was until the caller refreshes it.
    if (!incremental) {
        selectionIndex_.Invalidate();
        if (refresh)
            UpdateAfterEdit(kSelectionChanged);
        return true;
    }
    // Done before AfterPick, so the record receives the surface while its display words are still
    // those from before the pick.
    if (opened)
        FillChangesRecord(*edited, changes);
    AfterPick(*edited, changes, refresh);
    return true;
}

bool CQorEditEditorPolygonal::PickRect(QorEditorView* view, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    QorSurfacePolygonal* edited = GetSurface();
    const int32_t kind = bridge_.elementMode;
    // With no kind the rectangle is still taken, so the view selects no nodes while editing.
    if (!ready_ || view == nullptr || edited == nullptr || kind == PS::kNone)
        return true;
    QorPickRequest request;
    // The screen corners are sorted so that a drag in any direction works: from x 300 to 100 the
    // rectangle spans 100 to 300. The world corners are passed in the order of the drag.
    request.InitRect(view->ScreenToWorld(x1, y1), view->ScreenToWorld(x2, y2), std::min(x1, x2), std::min(y1, y2),
                     std::max(x1, x2), std::max(y1, y2));
    const bool incremental = CanRefreshSelection(*edited);
    const bool opened = incremental ? OpenChangesRecord("Select Rect") : OpenSelectionRecord("Select Rect");
    const QorMatrix matrix = WorldMatrix();
    const QorMatrix* model = nullptr;
    const QorSurfacePolygonal* positions = PickSurface(model);
    if (!IsWorldMode())
        model = &matrix;
    PS::Changes changes;
    // If the drawn surface does not match the edited one, nothing is tested; the changes stay
    // empty and the record is dropped below.
    if (positions != nullptr && positions->GetVertexCount() == edited->GetVertexCount()) {
        const auto& vertices = positions->GetVertices();
        const auto at = [&](int32_t v) { return PolyToWorld(model, vertices[static_cast<size_t>(v)].position); };
        const int32_t operation = bridge_.selectionOperation;
        const QorEditorView::PickRun run(view);
        // Every element of the kind: Set makes the inside the selection, the others act on it only;
        // rings are not followed, so each element changes by itself and the blocks may share the
        // threads. Each block lists the elements it changed.
        const auto apply = [&](auto& list, int listKind, auto&& inside) {
            InPickBlocks(*view, request, list.size(), pickBlocks_, changes.lists[static_cast<size_t>(listKind)],
                         [&](auto& tests, QorPickRequest& local, size_t begin, size_t end, std::vector<int32_t>& out) {
                             for (size_t i = begin; i < end; ++i) {
                                 const bool in = inside(tests, local, i);
                                 const bool selected = PS::IsSelected(list[i]);
                                 // Inside the rectangle, a selected element becomes unselected
                                 // under Remove and Toggle and stays selected under Add; an
                                 // unselected one becomes selected under Toggle and Add. Outside,
                                 // only Set changes an element, by unselecting it.
                                 const bool target = operation == PS::kSet      ? in
                                                     : !in                      ? selected
                                                     : operation == PS::kRemove ? false
                                                     : operation == PS::kToggle ? !selected
                                                                                : true;
                                 if (PS::SetSelected(list[i], target))
                                     out.push_back(static_cast<int32_t>(i));
                             }
                         });
        };
        const auto point = [&](auto&& place) {
            // place is captured by value, because the returned function is used after this call
            // has ended and the parameter is gone.
            return [&, place](auto& tests, QorPickRequest& local, size_t i) {
                return tests.PickTestPoint(local, place(i));
            };
        };
        switch (kind) {
        case PS::kVertices:
            apply(edited->GetVertices(), QorPolyIndexMap::kVertices,
                  point([&](size_t v) { return at(static_cast<int32_t>(v)); }));
            break;
        case PS::kEdges: {
            const auto segment = [&](const std::vector<QorPolyEdge>& edges) {
                return [&](auto& tests, QorPickRequest& local, size_t e) {
                    return tests.PickTestSegment(local, at(edges[e].vertices[0]), at(edges[e].vertices[1]));
                };
            };
            // Triangle edges and face edges are separate lists with their own selection flags, so
            // the rectangle is applied to each. A click looks for its candidates among the face
            // edges alone.
            apply(edited->GetTriangleEdges(), QorPolyIndexMap::kTriangleEdges, segment(edited->GetTriangleEdges()));
            apply(edited->GetFaceEdges(), QorPolyIndexMap::kFaceEdges, segment(edited->GetFaceEdges()));
            break;
        }
        case PS::kTriangles:
            apply(edited->GetTriangles(), QorPolyIndexMap::kTriangles, point([&](size_t t) {
                      return PolyToWorld(model, PS::TriangleCentre(*positions, static_cast<int32_t>(t)));
                  }));
            break;
        case PS::kFaces:
            apply(edited->GetFaces(), QorPolyIndexMap::kFaces, point([&](size_t f) {
                      return PolyToWorld(model, PS::FaceCentre(*positions, static_cast<int32_t>(f)));
                  }));
            break;
        default:
            break;
        }
    }
    // Nothing changed, for example when the rectangle took in what was already selected under Add.
    // The record opened above would then be an undo step without effect.
    if (changes.IsEmpty()) {
        changesRecord_ = nullptr;
        if (opened)
            DiscardRecord();
        return true;
    }
    // The changed lists are not used on this path; the whole refresh rebuilds the display bits and
    // the index from the flags.
    if (!incremental) {
        selectionIndex_.Invalidate();
        UpdateAfterEdit(kSelectionChanged);
        return true;
    }
    if (opened)
        FillChangesRecord(*edited, changes);
    AfterPick(*edited, changes, true);
    return true;
}
