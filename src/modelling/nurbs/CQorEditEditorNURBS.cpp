/*
 * Runs the NURBS editing panel: five roll-up pages, the selection and drag handling of the views,
 * and the undo records around each change. The edited surface is the master; a clone moved through
 * the node's matrix, worldCopy_, stands in for it wherever World mode draws, picks or measures. An
 * edit opens a history record, changes the surface, drops the record if nothing changed, and then
 * refreshes samples, display bits, world copy, pivot, normal and pages in that order. A drag runs
 * from BeginDrag through repeated StepDrag calls to ViewLButtonUp, with the gesture flags deciding
 * whether its record stays. Node and surface are kept as ids and looked up on each use, so a
 * lookup can come back null at any time.
 */
#include "modelling/nurbs/CQorEditEditorNURBS.h"

#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorGlobal.h"
#include "modelling/common/QorEditorViewQueries.h"
#include "modelling/nurbs/CQorEditEditorNURBSDisplay.h"
#include "modelling/nurbs/CQorEditEditorNURBSPatches.h"
#include "modelling/nurbs/CQorEditEditorNURBSPoints.h"
#include "modelling/nurbs/CQorEditEditorNURBSSelect.h"
#include "modelling/nurbs/CQorEditEditorNURBSTools.h"
#include "modelling/nurbs/QorNurbsContextMenu.h"
#include "modelling/nurbs/QorNurbsEditSelection.h"
#include "modelling/nurbs/QorNurbsPatchOperations.h"
#include "raster/QorEditorView.h"
#include "raster/QorPickList.h"
#include "raster/QorViewContextMenu.h"
#include "raster/tools/QorEditorTool.h"
#include "raster/tools/QorEditorTools.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "scene/QorEditorDisplayBits.h"
#include "scene/QorNurbsSelectionUndo.h"
#include "scene/QorObject.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "ui/QorContextMenuRun.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/controls/CQorRollupControl.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLEditedSurfaceMesh.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPoint>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <new>

namespace P = QorNurbsPatchOperations;
namespace NS = QorNurbsEditSelection;

namespace {

// Indexed by the page constants: the constructor inserts title i together with page i, so the
// order here has to follow those constants.
constexpr const char* kNurbsPageTitles[CQorEditEditorNURBS::kPageCount] = {
    "Selection Parameters", "Control Points Parameters", "Patches Parameters", "Tools Settings", "Display Options"};

// Sent along with QOR_MESSAGE_UI_VIEW_UPDATE after an edit or a pivot step; a change of tool sends
// kToolUpdateParam instead.
constexpr int32_t kNurbsUpdateParam = 1;
constexpr int32_t kToolUpdateParam = 255;
constexpr int32_t kNurbsStatusParam = 1;

// The first index is the command (0 select, 1 unselect, 2 toggle), the second the element mode
// less one. Command 1 with mode 2 reads [1][1], "Unselect All Patches".
constexpr const char* kNurbsWholeKindTitles[3][2] = {
    {"Select All Control Points", "Select All Patches"},
    {"Unselect All Control Points", "Unselect All Patches"},
    {"Toggle All Control Points", "Toggle All Patches"},
};

// The colour elements of the software drawing.
enum : int {
    // These numbers are passed straight to SchemeColor, so they must agree with the element
    // numbering of the colour scheme.
    kColorControlPoints = 33,
    kColorSelectedControlPoints = 34,
    kColorControlNet = 35,
    kColorIsoparms = 36,
    kColorStartIsoparmU = 37,
    kColorStartIsoparmV = 38,
    kColorWireframe = 39
};
constexpr double kNurbsPointSize = 4.0;
constexpr double kLineWidth = 1.0;

// Where the views see a point of the drawn surface: local positions go through the node's matrix.
QorVector NurbsToWorld(const QorMatrix* model, const QorVector& p) {
    // A null model means the point is already in world space, as with the world copy. The input's
    // w is replaced by 1 so that the matrix's translation applies in full, and the result's w is
    // set to 1 as well, so a point's own w has no say in where it appears.
    QorVector world = model == nullptr ? p : QorMatrix::Transform(*model, QorVector(p.x, p.y, p.z, 1.0));
    world.w = 1.0;
    return world;
}

// The selection words of the mode, to tell whether a pick changed anything.
std::vector<uint32_t> SelectionWords(const QorSurfaceNURBS& surface, int32_t mode) {
    // Callers take one list before a pick and one after and compare them. A mode other than the
    // two handled gives an empty list both times, which reads as "no change".
    std::vector<uint32_t> words;
    if (mode == NS::kControlPoints) {
        for (const QorControlPoint& point : surface.GetControlPoints())
            words.push_back(point.flags);
    } else if (mode == NS::kPatches) {
        for (int32_t i = 0; i < surface.GetPatchCount(); ++i)
            words.push_back(static_cast<uint32_t>(surface.GetPatch(i)->GetSelectionFlags()));
    }
    return words;
}

// The display mesh the views keep of a drawn surface takes the re-tessellated patches in place;
// where there is none, or it cannot, the surface's rebuild mark stays and the next draw builds it.
void UpdateDisplayPatches(const QorSurfaceNURBS& drawn, const std::vector<int32_t>& patches) {
    // A negative slot means that no view has built a mesh for this surface yet.
    QorDrawingSystem* system = QorDrawingSystem::GetInstance();
    if (system == nullptr || drawn.GetEditedDisplaySlot() < 0)
        return;
    // The slot is trusted only if it holds a mesh of the right type that was built from this very
    // surface; otherwise patch indices could be applied to another surface's mesh.
    if (auto* mesh = dynamic_cast<QorGLEditedSurfaceMesh*>(system->FindRenderObject(drawn.GetEditedDisplaySlot())))
        if (mesh->GetSurface() == &drawn)
            mesh->UpdatePatches(patches);
}

// Pairs a bus message with the tool mode it switches to.
struct NurbsToolMessage {
    int32_t id;
    int32_t mode;
};
// The modes are the same numbers DragRecordName names and ViewLButtonDown tests, so a new tool
// needs an entry in all three places.
constexpr NurbsToolMessage kNurbsToolMessages[] = {
    {QOR_MESSAGE_EDITNURBS_SET_MOVE_NORMAL, 5}, {QOR_MESSAGE_EDITNURBS_SET_BEND, 15},
    {QOR_MESSAGE_EDITNURBS_SET_SKEW, 16},       {QOR_MESSAGE_EDITNURBS_SET_SQUEEZE, 17},
    {QOR_MESSAGE_EDITNURBS_SET_STRETCH, 18},    {QOR_MESSAGE_EDITNURBS_SET_TAPER, 19},
    {QOR_MESSAGE_EDITNURBS_SET_TWIST, 20},      {QOR_MESSAGE_EDITNURBS_SET_NOISE, 21},
    {QOR_MESSAGE_EDITNURBS_SET_SMOOTH, 22},     {QOR_MESSAGE_EDITNURBS_SET_POLE, 23},
    {QOR_MESSAGE_EDITNURBS_SET_VORTEX, 24},
};

} // namespace

const char* CQorEditEditorNURBS::GetPageTitle(int32_t page) {
    // An index outside the pages gives an empty string, so callers need no range check and no null
    // check.
    return page >= 0 && page < kPageCount ? kNurbsPageTitles[page] : "";
}

int32_t CQorEditEditorNURBS::QualityLevel(int32_t quality) {
    // Quality 0 gives level 1, quality 2 gives level 8, and everything else, including a stored
    // value out of range, falls on the middle level 4.
    return quality == 0 ? 1 : quality == 2 ? 8 : 4;
}

double CQorEditEditorNURBS::ScaleFactor(int32_t d) {
    double factor = 1.0;
    // Opposite drags of equal length cancel out: d = 100 gives 1.3 and d = -100 gives 1 / 1.3,
    // about 0.77. The conversion to double comes before the negation, so even the smallest int32_t
    // does not overflow.
    if (d > 0)
        factor = 1.0 + 0.003 * d;
    else if (d < 0)
        factor = 1.0 / (1.0 + 0.003 * -static_cast<double>(d));
    // The floor is reached at d = -3000, where 1 / (1 + 9) is exactly 0.1; longer steps shrink no
    // further.
    return std::max(factor, 0.1);
}

const char* CQorEditEditorNURBS::DragRecordName(int32_t toolMode) {
    // The name becomes the title of the drag's history record. A null result tells BeginDrag that
    // the mode has no drag here, so no record is opened and no gesture starts.
    switch (toolMode) {
    case 0:
        return "Select";
    case 1:
        return "Move";
    case 2:
        return "Rotate";
    case 3:
        return "Scale";
    case 4:
        return "Move Pivot";
    case 5:
        return "Move Normal";
    case 15:
        return "Bend Tool";
    case 16:
        return "Skew Tool";
    case 17:
        return "Squeeze Tool";
    case 18:
        return "Stretch Tool";
    case 19:
        return "Taper Tool";
    case 20:
        return "Twist Tool";
    case 21:
        return "Noise Tool";
    case 22:
        return "Smooth Pivot";
    case 23:
        return "Pole Tool";
    case 24:
        return "Vortex Tool";
    default:
        return nullptr;
    }
}

CQorEditEditorNURBS::CQorEditEditorNURBS(QorEditorBridgeNURBS& bridge, QorWorldNode* node, QorSurfaceNURBS* surface,
                                         QWidget* parent)
    : QWidget(parent), bridge_(bridge) {
    setObjectName("CQorEditEditorNURBS");
    setFocusPolicy(Qt::StrongFocus);
    // The bridge points back to the editor that is open; the destructor clears this again.
    bridge_.editor = this;
    // Only the ids are kept. A node or surface that disappears while the panel is open then shows
    // up as a null lookup instead of a dangling pointer.
    nodeId_ = node != nullptr ? node->GetId() : -1;
    surfaceInfoId_ = surface != nullptr ? surface->GetSurfaceInfoId() : -1;
    // Part of opening, not an edit: no record.
    EnsurePatchSelected();

    rollup_ = new CQorRollupControl(this);
    rollup_->setObjectName("EditorRollup");
    rollup_->move(2, 4);
    for (int32_t i = 0; i < kPageCount; ++i) {
        // Each page is kept twice: under its own type for direct calls such as
        // select_->OnSelectionMode, and in pages_ for the common refresh. ready_ is still off
        // here, so a page that asks for a refresh while it is being built gets none.
        CQorEditDialog* page = nullptr;
        switch (i) {
        case kPageSelect:
            page = select_ = new CQorEditEditorNURBSSelect(*this, rollup_);
            break;
        case kPagePoints:
            page = points_ = new CQorEditEditorNURBSPoints(*this, rollup_);
            break;
        case kPagePatches:
            page = patches_ = new CQorEditEditorNURBSPatches(*this, rollup_);
            break;
        case kPageTools:
            page = tools_ = new CQorEditEditorNURBSTools(*this, rollup_);
            break;
        default:
            page = display_ = new CQorEditEditorNURBSDisplay(*this, rollup_);
            break;
        }
        pages_[static_cast<size_t>(i)] = page;
        rollup_->InsertPage(kNurbsPageTitles[i], page, true);
    }
    for (int32_t i = 0; i < kPageCount; ++i) {
        const size_t slot = static_cast<size_t>(i);
        // The saved state is copied to a local before the roll-up receives the flag's address,
        // because the roll-up writes through that pointer and could change the flag before it is
        // read.
        expanded_[slot] = bridge_.state.pageExpanded[slot] != 0;
        const bool expand = expanded_[slot];
        rollup_->SetPageExpandedFlag(i, &expanded_[slot]);
        if (expand)
            rollup_->ExpandPage(i, true, false, false);
    }
    rollup_->RecalcLayout();

    // From here on the refresh methods do their work; until now they returned at once.
    ready_ = true;
    select_->ShowCoordinateMode();
    select_->ShowSelectionMode();
    select_->ShowSelectionOperation();

    // The order matters. Patches are sampled first, the display step then clones them into the
    // world copy, and centre and normal read that copy in World mode. The pages come last because
    // they show the results.
    RebuildAllPatches();
    RebuildDisplay();
    UpdateSelectionCentre();
    UpdateSelectionNormal();
    RefreshPages(true);
    // The first drag must find its tool without waiting for a change of tool mode.
    SelectEditorTool();

    // The bus is joined last: OnMessage uses select_ and patches_ without a null check, so no
    // message may arrive before the pages exist. joined_ remembers whether there is anything to
    // undo in the destructor.
    if (QorMessageManager* bus = QorMessageManager::Global()) {
        bus->AddClient(this);
        joined_ = true;
    }
}

CQorEditEditorNURBS::~CQorEditEditorNURBS() {
    // Leaving the bus comes first, so that no message reaches pages that are about to be deleted.
    if (joined_)
        if (QorMessageManager* bus = QorMessageManager::Global())
            bus->RemoveClient(this);
    // The open and closed pages go back to the bridge's state, which the next editor reads in its
    // constructor.
    for (int32_t i = 0; i < kPageCount; ++i)
        bridge_.state.pageExpanded[static_cast<size_t>(i)] = expanded_[static_cast<size_t>(i)] ? 1 : 0;
    // If another editor has registered with the bridge in the meantime, its pointer is left alone.
    if (bridge_.editor == this)
        bridge_.editor = nullptr;
    // With ready_ off, a refresh set off during the teardown returns early instead of touching
    // half-destroyed pages.
    ready_ = false;
    worldCopy_.reset();
    // The roll-up owns the pages; it goes before the flags it writes into.
    delete rollup_;
    rollup_ = nullptr;
}

QorEditorStateNURBS& CQorEditEditorNURBS::GetState() {
    return bridge_.state;
}

QorWorldNode* CQorEditEditorNURBS::GetNode() const {
    QorGlobal* global = QorGlobal::Get();
    QorWorld* world = global != nullptr ? global->GetWorld() : nullptr;
    // Null when there is no world, when the editor was opened without a node, or when the node has
    // since left the world.
    return world != nullptr && nodeId_ != -1 ? world->FindNode(nodeId_, false) : nullptr;
}

QorSurfaceNURBS* CQorEditEditorNURBS::GetSurface() const {
    const QorWorldNode* node = GetNode();
    QorObject* object = node != nullptr ? QorSurfaceTool::GetEditableObject(*node) : nullptr;
    // A surface without an info id cannot be found again, so -1 counts as no surface.
    if (object == nullptr || surfaceInfoId_ == -1)
        return nullptr;
    // The cast also gives null when the id now belongs to a surface of another type. Callers must
    // check the result each time and not hold it across calls that may delete the surface.
    return dynamic_cast<QorSurfaceNURBS*>(object->FindSurfaceByInfoId(surfaceInfoId_));
}

QorMatrix CQorEditEditorNURBS::WorldMatrix() const {
    const QorWorldNode* node = GetNode();
    // Without a node, surface space and world space are treated as the same. InverseWorldMatrix
    // falls back the same way, so the two still cancel out.
    return node != nullptr ? node->GetWorldMatrix() : MatrixIdentity();
}

QorMatrix CQorEditEditorNURBS::InverseWorldMatrix() const {
    const QorWorldNode* node = GetNode();
    return node != nullptr ? node->GetInverseWorldMatrix() : MatrixIdentity();
}

bool CQorEditEditorNURBS::IsWorldMode() const {
    return bridge_.coordinateMode == 1;
}

int32_t CQorEditEditorNURBS::Level() const {
    return QualityLevel(bridge_.state.displayQuality);
}

void CQorEditEditorNURBS::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Qt can deliver a resize before the roll-up exists. With its corner at (2, 4), taking 6 off
    // the width and 8 off the height leaves 4 pixels free at the right and at the bottom; the
    // clamp keeps a tiny panel from asking for a negative size.
    if (rollup_ != nullptr)
        rollup_->resize(std::max(0, width() - 6), std::max(0, height() - 8));
}

void CQorEditEditorNURBS::keyPressEvent(QKeyEvent* event) {
    // Enter only takes the focus; Escape closes nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Taking the focus ends the typing in an edit field. The event is accepted because Qt
        // passes an ignored key on to the parent widget.
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    // Swallowed here so that a parent dialog does not take Escape as a request to close.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CQorEditEditorNURBS::EnsurePatchSelected() {
    QorSurfaceNURBS* surface = GetSurface();
    // An existing patch selection is kept, and a surface without patches is left as it is, so
    // patch 0 is there when it is selected below.
    if (surface == nullptr || surface->GetPatchCount() == 0 || NS::CountSelected(*surface, NS::kPatches) != 0)
        return;
    NS::SetSelected(*surface->GetPatch(0), true);
}

// --- Refresh ---

void CQorEditEditorNURBS::UpdateAfterEdit(int32_t flags) {
    if (!ready_)
        return;
    // Sampling has to come before the display step, since the world copy is cloned from the edited
    // surface and takes over whatever samples it holds.
    if ((flags & kStructureChanged) != 0)
        RebuildAllPatches();
    // A pure selection change takes the short way and only copies flags to the world copy.
    // Everything else, including a call with no flags at all, goes through the full rebuild with a
    // new clone.
    if ((flags & (kStructureChanged | kDisplayChanged)) == 0 && (flags & kSelectionChanged) != 0)
        RefreshSelectionDisplay();
    else
        RebuildDisplay();
    // Runs after the display step because World mode reads the positions of the world copy just
    // refreshed. kKeepPivot leaves a pivot placed by hand where it is.
    if ((flags & kKeepPivot) == 0)
        UpdateSelectionCentre();
    if ((flags & kKeepNormal) == 0)
        UpdateSelectionNormal();
    RefreshPages(true);
    // kNoBroadcast is for callers that send the view update themselves or do not want one.
    if ((flags & kNoBroadcast) == 0)
        Send(QOR_MESSAGE_UI_VIEW_UPDATE, kNurbsUpdateParam, 0);
}

void CQorEditEditorNURBS::ChangeDisplay(const std::function<void()>& change, const std::function<void()>& restore,
                                        int32_t flags) {
    // Before the editor is ready there is no surface to protect; the change is still made, while
    // the refresh does nothing.
    QorSurfaceNURBS* surface = ready_ ? GetSurface() : nullptr;
    // Runs inside the catch blocks below, so a second allocation failure is swallowed here;
    // otherwise it would take the place of the exception about to be rethrown.
    const auto showAgain = [this] {
        try {
            RefreshPages(true);
        } catch (const std::bad_alloc&) {
            // No room to show it again either: the refusal is what matters.
        }
    };
    // What is shown now has to be noted before the setting changes, since afterwards it can no
    // longer be worked out from the state.
    std::vector<uint8_t> shown;
    try {
        if (surface != nullptr)
            shown = NS::ShownControlPoints(*surface, bridge_.state);
    } catch (const std::bad_alloc&) {
        // No room even to begin: the control clicked shows the setting still in effect.
        showAgain();
        throw;
    }
    // Outside the try on purpose: the callbacks passed in this file only assign a value, and
    // restore belongs to a refresh that failed after the change was made.
    change();
    try {
        UpdateAfterEdit(flags);
    } catch (const std::bad_alloc&) {
        // The setting goes back first, because the display bits written next and the Level() read
        // below both depend on it.
        restore();
        if (surface != nullptr) {
            NS::WriteDisplayBits(*surface, bridge_.state, shown);
            if ((flags & kStructureChanged) != 0) {
                // A patch takes its level back before it is sampled, so even one that finds no room
                // to sample again saves as it did.
                const int32_t level = Level();
                for (int32_t i = 0; i < surface->GetPatchCount(); ++i) {
                    try {
                        surface->GetPatch(i)->Tessellate(level);
                    } catch (const std::bad_alloc&) {
                        // Its level is back; a later rebuild samples it.
                    }
                }
                surface->SetGeometryChanged(true);
            }
        }
        showAgain();
        // Rethrown once everything is back, so the caller still learns that the change was
        // refused.
        throw;
    }
}

void CQorEditEditorNURBS::RebuildAllPatches() {
    QorSurfaceNURBS* surface = GetSurface();
    if (surface == nullptr)
        return;
    const int32_t level = Level();
    for (int32_t i = 0; i < surface->GetPatchCount(); ++i) {
        QorNURBSPatch* patch = surface->GetPatch(i);
        // Sampling depends on the knots, so they are built first. AfterPointsMoved skips this step
        // because moving points does not alter degree, knot type or point count.
        patch->BuildKnots();
        patch->Tessellate(level);
        // Counts samplings of the edited surface here and in AfterPointsMoved; the world copy's
        // samplings and the recovery in ChangeDisplay are left out.
        ++tessellations_;
    }
    // Tells the views that the geometry they hold is out of date.
    surface->SetGeometryChanged(true);
}

void CQorEditEditorNURBS::AfterPointsMoved(const std::vector<int32_t>& points) {
    QorSurfaceNURBS* surface = GetSurface();
    if (surface == nullptr)
        return;
    // Only the patches that use a moved point change shape; their knots stay as they were.
    const std::vector<int32_t> patches = NS::PatchesUsing(*surface, points);
    const int32_t level = Level();
    // With many patches and one dragged point this keeps each mouse move cheap: only the patches
    // that touch the point are sampled again.
    for (int32_t i : patches) {
        surface->GetPatch(i)->Tessellate(level);
        ++tessellations_;
    }
    // The mark is set before the in-place mesh update, so a surface that update cannot serve still
    // gets rebuilt at the next draw.
    surface->SetGeometryChanged(true);
    // Local mode draws the edited surface, World mode its world copy.
    UpdateDisplayPatches(*surface, patches);
    QorSurfaceNURBS* copy = worldCopy_.get();
    // The copy is patched in place only while its points and patches still match the edited
    // surface one to one, because the same indices are used on both. Otherwise a new clone is
    // made.
    if (copy != nullptr && copy->GetControlPointCount() == surface->GetControlPointCount() &&
        copy->GetPatchCount() == surface->GetPatchCount()) {
        const QorMatrix matrix = WorldMatrix();
        // Only the moved points go through the node's matrix again. Flags are not copied, since a
        // move changes neither the selection nor what is shown.
        for (int32_t index : points) {
            const QorControlPoint& from = *surface->GetControlPoint(index);
            QorControlPoint& to = *copy->GetControlPoint(index);
            const QorVector p = QorMatrix::Transform(matrix, from.GetPosition());
            to.x = p.x;
            to.y = p.y;
            to.z = p.z;
            to.w = p.w;
        }
        for (int32_t i : patches)
            copy->GetPatch(i)->Tessellate(level);
        copy->SetGeometryChanged(true);
        UpdateDisplayPatches(*copy, patches);
    } else {
        BuildWorldCopy();
    }
    // Needs the copy updated above, as World mode takes centre and normal from it.
    UpdateSelectionCentre();
    UpdateSelectionNormal();
    RefreshPages(true);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kNurbsUpdateParam, 0);
}

void CQorEditEditorNURBS::RefreshPages(bool redraw) {
    if (!ready_)
        return;
    // A slot is still null if its page has not been built.
    for (CQorEditDialog* page : pages_)
        if (page != nullptr)
            page->Refresh(redraw);
}

void CQorEditEditorNURBS::RebuildDisplay() {
    if (!ready_)
        return;
    QorSurfaceNURBS* surface = GetSurface();
    if (surface == nullptr) {
        // The old copy has to go too, or World mode would go on drawing a surface that no longer
        // exists.
        worldCopy_.reset();
        return;
    }
    // The bits are written before the copy is made, so that the clone starts out with them and
    // both surfaces show the same elements.
    NS::RebuildDisplayBits(*surface, bridge_.state);
    surface->MarkEditedDisplay(QorSurface::kEditedRebuild);
    BuildWorldCopy();
}

void CQorEditEditorNURBS::RefreshSelectionDisplay() {
    QorSurfaceNURBS* surface = GetSurface();
    QorSurfaceNURBS* copy = worldCopy_.get();
    // Flags are copied index by index below, so a missing copy or one with different counts sends
    // this to the full rebuild.
    if (surface == nullptr || copy == nullptr || copy->GetControlPointCount() != surface->GetControlPointCount() ||
        copy->GetPatchCount() != surface->GetPatchCount()) {
        RebuildDisplay();
        return;
    }
    NS::RebuildDisplayBits(*surface, bridge_.state);
    // The views' meshes rewrite their colours, or build again when another element is shown.
    surface->MarkEditedDisplay(QorSurface::kEditedColors);
    // Positions stay as they are; only the words that decide selection and drawing are carried
    // over, which spares a clone on each click.
    const auto& from = surface->GetControlPoints();
    auto& to = copy->GetControlPoints();
    for (size_t i = 0; i < from.size(); ++i) {
        to[i].flags = from[i].flags;
        to[i].reserved = from[i].reserved;
    }
    for (int32_t i = 0; i < surface->GetPatchCount(); ++i) {
        const QorNURBSPatch& patch = *surface->GetPatch(i);
        copy->GetPatch(i)->SetSelectionFlags(patch.GetSelectionFlags());
        copy->GetPatch(i)->SetDisplayFlags(patch.GetDisplayFlags());
    }
    // World mode reads the surface-wide switches from the copy as well, so the editor words must
    // follow along with the flags of points and patches.
    copy->SetEditorWord(0, surface->GetEditorWord(0));
    copy->SetEditorWord(1, surface->GetEditorWord(1));
    // The copy has a display mesh of its own, so it needs its own mark.
    copy->MarkEditedDisplay(QorSurface::kEditedColors);
}

void CQorEditEditorNURBS::BuildWorldCopy() {
    // The old copy goes first. If the clone fails, worldCopy_ stays null, which its users test
    // for, instead of showing an outdated surface.
    worldCopy_.reset();
    const QorSurfaceNURBS* surface = GetSurface();
    if (surface == nullptr)
        return;
    std::unique_ptr<QorSurfaceNURBS> copy(surface->Clone());
    if (copy == nullptr)
        return;
    // The clone is finished in a local pointer and handed over at the end, so worldCopy_ holds
    // either nothing or a complete world-space surface.
    copy->Transform(WorldMatrix());
    copy->SetGeometryChanged(true);
    copy->MarkEditedDisplay(QorSurface::kEditedRebuild);
    worldCopy_ = std::move(copy);
}

bool CQorEditEditorNURBS::UpdateWorkingCopies() {
    // Only the world copy is renewed; the samples and display bits of the edited surface are taken
    // as they stand. The return value is false whether or not a copy was made.
    if (ready_)
        BuildWorldCopy();
    return false;
}

void CQorEditEditorNURBS::UpdateSelectionCentre() {
    if (!ready_)
        return;
    QorStructGlobal* global = QorStructGlobal::Global();
    // A locked pivot stays put whatever is selected.
    if (global == nullptr || global->pivotLock != 0)
        return;
    const QorSurfaceNURBS* surface = GetSurface();
    const bool world = IsWorldMode();
    // Positions come from the surface of the current coordinate mode, while the selection is read
    // from the edited surface in both modes.
    const QorSurfaceNURBS* positions = world ? worldCopy_.get() : surface;
    QorVector centre(0.0, 0.0, 0.0, 1.0);
    // In World mode the copy's positions are world positions already, so a second transform would
    // move the pivot away from the selection. In Local mode the centre found in surface space is
    // carried to world space here.
    if (surface != nullptr && positions != nullptr && NS::Centre(*positions, *surface, bridge_.elementMode, centre) &&
        !world) {
        // The pivot is a world point: the views draw the manipulator there with no node matrix.
        centre = QorMatrix::Transform(WorldMatrix(), centre);
    }
    centre.w = 1.0;
    global->transformCentre = centre;
}

void CQorEditEditorNURBS::UpdateSelectionNormal() {
    if (!ready_)
        return;
    // The normal lies in world space in World mode and in surface space in Local mode. StepMove
    // depends on this when it decides whether to turn the normal first.
    const QorSurfaceNURBS* surface = GetSurface();
    const QorSurfaceNURBS* positions = IsWorldMode() ? worldCopy_.get() : surface;
    if (surface == nullptr || positions == nullptr) {
        // With no surface the normal falls back to the z axis, so that readers find a unit vector.
        bridge_.elementNormal = QorVector(0.0, 0.0, 1.0, 0.0);
        return;
    }
    bridge_.elementNormal = NS::SelectionNormal(*positions, *surface, bridge_.elementMode);
}

int32_t CQorEditEditorNURBS::GetSingleSelectedPatch() const {
    const QorSurfaceNURBS* surface = GetSurface();
    // -1 stands for no surface; otherwise the helper decides what to report when none or several
    // patches are selected.
    return surface != nullptr ? NS::GetSingleSelectedPatch(*surface) : -1;
}

bool CQorEditEditorNURBS::IsControlPointShown(int32_t point) const {
    const QorSurfaceNURBS* surface = GetSurface();
    return surface != nullptr && NS::IsControlPointShown(*surface, bridge_.state, point);
}

bool CQorEditEditorNURBS::IsPatchShown(int32_t patch) const {
    const QorSurfaceNURBS* surface = GetSurface();
    return surface != nullptr && NS::IsPatchShown(*surface, bridge_.state, patch);
}

QorVector CQorEditEditorNURBS::ControlPointNormal(int32_t point) const {
    // Follows the coordinate mode, so the normal is a world one in World mode and a surface one in
    // Local mode. Without positions the result is a zero vector.
    const QorSurfaceNURBS* positions = IsWorldMode() ? worldCopy_.get() : GetSurface();
    return positions != nullptr ? NS::ControlPointNormal(*positions, point) : QorVector(0.0, 0.0, 0.0, 0.0);
}

bool CQorEditEditorNURBS::HasSelection() const {
    const QorSurfaceNURBS* surface = GetSurface();
    // Counts only elements of the current mode: selected patches do not count while control points
    // are being edited.
    return surface != nullptr && NS::CountSelected(*surface, bridge_.elementMode) != 0;
}

void CQorEditEditorNURBS::SelectEditorTool() {
    QorGlobal* global = QorGlobal::Get();
    // A negative index means that the mode has no tool for NURBS. currentTool_ is then null, which
    // is why the drag code tests it before use.
    const int32_t index = QorEditorTools::ToolForMode(editor_view::ToolMode(), QorEditorBridge::kKindNURBS);
    currentTool_ = global != nullptr && index >= 0 ? global->GetEditorTool(index) : nullptr;
    // Called with a null tool too, so the page does not keep showing the previous tool.
    if (tools_ != nullptr)
        tools_->ShowTool(currentTool_);
}

// --- Undo ---

bool CQorEditEditorNURBS::OpenRecord(const char* action) {
    QorSurfaceNURBS* surface = GetSurface();
    QorHistoryManager* history = editor_view::History();
    if (surface == nullptr || history == nullptr)
        return false;
    // Whether a record was really added is found by comparing the newest undo entry before and
    // after. The answer matters: DiscardRecord drops the newest entry, and after a false "yes"
    // that would be the user's previous edit.
    const QorHistoryRecord* before = history->GetUndoAt(0);
    surface->RecordUndo(action);
    const QorHistoryRecord* after = history->GetUndoAt(0);
    return after != nullptr && after != before;
}

bool CQorEditEditorNURBS::OpenSelectionRecord(const char* action) {
    QorSurfaceNURBS* surface = GetSurface();
    // Selection changes go through a kind of record of their own. As with OpenRecord, callers use
    // the result to decide whether there is something to discard.
    return surface != nullptr && QorNurbsSelectionUndo::Push(*surface, action);
}

void CQorEditEditorNURBS::DiscardRecord() {
    if (QorHistoryManager* history = editor_view::History()) {
        // Removes the newest entry without restoring anything. Call it only when OpenRecord or
        // OpenSelectionRecord returned true and no other record has been pushed since.
        history->DiscardNewestUndo();
        history->UpdateEditMenu();
    }
}

bool CQorEditEditorNURBS::RunEdit(const char* action, const std::function<bool(QorSurfaceNURBS&)>& change,
                                  int32_t flags) {
    QorSurfaceNURBS* surface = GetSurface();
    if (!ready_ || surface == nullptr)
        return false;
    // The record has to be opened before the change, while the surface still holds the state that
    // undo should bring back.
    const bool opened = OpenRecord(action);
    // A change that returns false must have left the surface as it was, because the record is
    // dropped without being applied.
    if (!change(*surface)) {
        if (opened)
            DiscardRecord();
        return false;
    }
    UpdateAfterEdit(flags);
    return true;
}

void CQorEditEditorNURBS::RunWholeKind(int32_t mode, int32_t command) {
    QorSurfaceNURBS* surface = GetSurface();
    // The ranges guard the title table below, which is indexed by command and by mode less one.
    // With no element mode active the whole call does nothing.
    if (!ready_ || surface == nullptr || bridge_.elementMode == NS::kNone || mode < 1 || mode > 2 || command < 0 ||
        command > 2)
        return;
    const bool opened = OpenSelectionRecord(kNurbsWholeKindTitles[command][mode - 1]);
    // If everything was in the requested state already, as with "Select All" given twice, no
    // history step remains and nothing is refreshed.
    if (!NS::ApplyToAll(*surface, mode, command)) {
        if (opened)
            DiscardRecord();
        return;
    }
    UpdateAfterEdit(kSelectionChanged);
}

// --- The context menu ---

bool CQorEditEditorNURBS::ViewRButtonUp(QorEditorView* view, const QorViewEvent& event) {
    (void)event;
    // The menu opens at the cursor's global position, which is what the popup takes, so the
    // event's view coordinates are not needed.
    const QPoint at = QCursor::pos();
    ShowContextMenu(view, at.x(), at.y());
    return true;
}

QorViewState* CQorEditEditorNURBS::ViewRecordOf(QorEditorView* view) {
    QorGlobal* global = QorGlobal::Get();
    if (global == nullptr || view == nullptr)
        return nullptr;
    // Compared by address: a view whose record is not one of the global view states gets null, and
    // the caller then skips the view part of the menu.
    for (int i = 0; i < QorGlobal::kViewCount; ++i)
        if (QorViewState* state = global->GetViewState(i); state == &view->GetViewRecord())
            return state;
    return nullptr;
}

std::unique_ptr<QorMenuItem> CQorEditEditorNURBS::BuildContextMenu(QorEditorView* view, QorViewContextMenu& menu) {
    namespace M = QorNurbsContextMenu;
    std::unique_ptr<QorMenuItem> tree = M::BuildTree();
    QorGlobal* global = QorGlobal::Get();
    QorStructGlobal* editing = global != nullptr ? global->GetEditingState() : nullptr;
    // Without the editing state there is nothing to mark, so the plain tree is returned; it can
    // still be shown.
    if (editing == nullptr)
        return tree;
    // The view's own entries need a view record and a world. Without them the editor's entries are
    // still marked below.
    if (view != nullptr && global->GetWorld() != nullptr)
        menu.Prepare(*tree, view->GetViewRecord(), *editing, *global->GetWorld());
    const QorSurfaceNURBS* surface = GetSurface();
    // The number of selected patches is taken whatever the element mode.
    const int32_t patches = surface != nullptr ? NS::CountSelected(*surface, NS::kPatches) : 0;
    M::MarkEditorItems(*tree, *editing, bridge_.coordinateMode, bridge_.elementMode, bridge_.selectionOperation,
                       bridge_.state, patches);
    return tree;
}

void CQorEditEditorNURBS::ShowContextMenu(QorEditorView* view, int32_t x, int32_t y) {
    if (!ready_)
        return;
    // The node ids behind the generated items live as long as the menu.
    QorViewContextMenu menu;
    std::unique_ptr<QorMenuItem> tree = BuildContextMenu(view, menu);
    const int32_t id = QorContextMenuRun::Popup(*tree, QorGetCommandTable(), QPoint(x, y));
    // The items are no longer needed once an id has been chosen, while menu has to survive until
    // that id is resolved.
    tree.reset();
    RunContextChoice(view, menu, id);
}

void CQorEditEditorNURBS::RunContextChoice(QorEditorView* view, const QorViewContextMenu& menu, int32_t id) {
    namespace M = QorNurbsContextMenu;
    QorGlobal* global = QorGlobal::Get();
    // An id of zero or less means that nothing was picked.
    if (id <= 0 || global == nullptr)
        return;
    // The view's entries get the first look. Any outcome but kCommand means the choice was dealt
    // with there; kCommand lets the id go on to the editor's entries below.
    if (QorViewState* record = ViewRecordOf(view)) {
        const QorViewContextMenu::Outcome outcome = menu.Choose(id, *record, &global->GetSelection());
        if (outcome == QorViewContextMenu::kViewChanged)
            view->Redraw(true);
        if (outcome != QorViewContextMenu::kCommand)
            return;
    }
    switch (id) {
    case M::kLocalCoordinates:
    case M::kWorldCoordinates:
        select_->OnCoordinateMode(id == M::kWorldCoordinates ? 1 : 0);
        return;
    case M::kControlPointsMode:
        select_->OnSelectionMode(NS::kControlPoints);
        return;
    case M::kPatchesMode:
        select_->OnSelectionMode(NS::kPatches);
        return;
    // The difference gives the command, 0 for all, 1 for none and 2 for toggle, so the three ids
    // must stay consecutive and in this order.
    case M::kSelectAll:
    case M::kSelectNone:
    case M::kSelectToggle:
        select_->OnSelectCommand(id - M::kSelectAll);
        return;
    case M::kDeletePatches:
        patches_->OnDelete();
        return;
    case M::kFlipNormals:
        patches_->OnFlipNormals();
        return;
    case M::kReverseU:
    case M::kReverseV:
        patches_->OnReverse(id == M::kReverseU ? P::kU : P::kV);
        return;
    default:
        break;
    }
    // The selection operations also rely on consecutive ids, counted from kSetMode.
    if (id >= M::kSetMode && id <= M::kToggleMode) {
        select_->OnSelectionOperation(id - M::kSetMode);
        return;
    }
    // The pointer leads into the bridge's state, so it stays valid for both callbacks. The old
    // byte is remembered as it was: a stored 5 becomes 0, and a failed refresh brings the 5 back,
    // not 1.
    if (uint8_t* flag = M::DisplaySwitch(bridge_.state, id)) {
        const uint8_t was = *flag;
        ChangeDisplay([flag, was] { *flag = was != 0 ? 0 : 1; }, [flag, was] { *flag = was; }, kStructureChanged);
        return;
    }
    // Another quality means another sampling level, hence kStructureChanged, which samples all
    // patches again. If memory runs out, the old quality returns together with its level.
    if (id >= M::kQualityLow && id <= M::kQualityHigh) {
        int32_t& quality = bridge_.state.displayQuality;
        const int32_t was = quality;
        ChangeDisplay([&quality, id] { quality = id - M::kQualityLow; }, [&quality, was] { quality = was; },
                      kStructureChanged);
        return;
    }
    // Ids not claimed above are ordinary commands and go to the command table.
    QorContextMenuRun::RunCommand(QorGetCommandTable(), id, "CQorEditEditorNURBS");
}

// --- The bus ---

int CQorEditEditorNURBS::OnMessage(int32_t id, int32_t param, intptr_t data) {
    (void)param;
    (void)data;
    // Returns 1 for a message handled here and 0 for one left alone. Several cases pass on the
    // distance from the first id of their group, so the ids of a group must stay consecutive and
    // in step with the values the pages expect.
    switch (id) {
    case QOR_MESSAGE_EDITNURBS_SET_WORLD:
    case QOR_MESSAGE_EDITNURBS_SET_LOCAL:
        select_->OnCoordinateMode(id == QOR_MESSAGE_EDITNURBS_SET_WORLD ? 1 : 0);
        return 1;
    case QOR_MESSAGE_EDITNURBS_SET_POINTS:
        select_->OnSelectionMode(NS::kControlPoints);
        return 1;
    case QOR_MESSAGE_EDITNURBS_SET_PATCHES:
        select_->OnSelectionMode(NS::kPatches);
        return 1;
    case QOR_MESSAGE_EDITNURBS_SET_SET:
    case QOR_MESSAGE_EDITNURBS_SET_ADD:
    case QOR_MESSAGE_EDITNURBS_SET_REMOVE:
    case QOR_MESSAGE_EDITNURBS_SET_TOGGLE:
        select_->OnSelectionOperation(id - QOR_MESSAGE_EDITNURBS_SET_SET);
        return 1;
    case QOR_MESSAGE_EDITNURBS_SET_SELECT_ALL:
    case QOR_MESSAGE_EDITNURBS_SET_SELECT_NONE:
    case QOR_MESSAGE_EDITNURBS_SET_SELECT_TOGGLE:
        select_->OnSelectCommand(id - QOR_MESSAGE_EDITNURBS_SET_SELECT_ALL);
        return 1;
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_U_OPEN:
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_U_CLAMPED:
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_U_CLOSED:
        patches_->OnKnotType(P::kU, id - QOR_MESSAGE_EDITNURBS_SET_PATCH_U_OPEN);
        return 1;
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_V_OPEN:
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_V_CLAMPED:
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_V_CLOSED:
        patches_->OnKnotType(P::kV, id - QOR_MESSAGE_EDITNURBS_SET_PATCH_V_OPEN);
        return 1;
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_U_INC:
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_U_DEC:
        patches_->OnDegreeStep(P::kU, id == QOR_MESSAGE_EDITNURBS_SET_PATCH_U_INC ? 1 : -1);
        return 1;
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_V_INC:
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_V_DEC:
        patches_->OnDegreeStep(P::kV, id == QOR_MESSAGE_EDITNURBS_SET_PATCH_V_INC ? 1 : -1);
        return 1;
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_DELETE:
        patches_->OnDelete();
        return 1;
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_FLIP_NORMAL:
        patches_->OnFlipNormals();
        return 1;
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_U_REVERSE:
    case QOR_MESSAGE_EDITNURBS_SET_PATCH_V_REVERSE:
        patches_->OnReverse(id == QOR_MESSAGE_EDITNURBS_SET_PATCH_U_REVERSE ? P::kU : P::kV);
        return 1;
    // The result is 1 in control point mode too: the message counts as handled even though nothing
    // is deleted.
    case QOR_MESSAGE_UI_DELETE_ELEMENT:
        // Control points are never deleted here.
        if (bridge_.elementMode == NS::kPatches)
            patches_->OnDelete();
        return 1;
    // currentTool_ has to follow the new mode before the views redraw, since DrawOverlay draws the
    // gizmo of that tool.
    case QOR_MESSAGE_UI_VIEW_MODE_CHANGED:
        SelectEditorTool();
        // The new tool's gizmo shows at once.
        Send(QOR_MESSAGE_UI_VIEW_UPDATE, kToolUpdateParam, 0);
        return 1;
    default:
        break;
    }
    // The tool messages differ only in the mode they set, so they are looked up in the table. A
    // match counts as handled even if there is no global state to set.
    for (const NurbsToolMessage& tool : kNurbsToolMessages) {
        if (tool.id == id) {
            if (QorStructGlobal* state = QorStructGlobal::Global())
                state->SetTool(tool.mode);
            return 1;
        }
    }
    return 0;
}

// --- Views ---

const QorSurfaceNURBS* CQorEditEditorNURBS::SourceSurface(const QorMatrix*& model, QorMatrix& storage) const {
    // Gives the surface to draw or pick and the matrix that takes it to world space. In World mode
    // the matrix is null, as the copy is there already; otherwise model points into the caller's
    // storage, which must live as long as model is used.
    model = nullptr;
    if (IsWorldMode())
        return worldCopy_.get();
    storage = WorldMatrix();
    model = &storage;
    return GetSurface();
}

bool CQorEditEditorNURBS::DrawOverlay(QorEditorView* view) {
    if (!ready_ || view == nullptr)
        return false;
    // The tool's gizmo before the surface, as the polygonal editor draws it.
    if (currentTool_ != nullptr) {
        if (const QorStructGlobal* state = QorStructGlobal::Global())
            currentTool_->DrawGizmo(view, MatrixTranslation(state->transformCentre));
    }
    QorSurfaceNURBS* surface = GetSurface();
    if (surface == nullptr)
        return false;
    // Views that draw edited surfaces themselves get the surface that fits the mode: the copy
    // without a matrix, or the edited surface with the node's matrix. Drawing in software as well
    // would show everything twice.
    if (view->DrawsEditedSurfaces()) {
        const QorMatrix matrix = WorldMatrix();
        if (IsWorldMode()) {
            if (worldCopy_ != nullptr)
                view->AddEditedSurface(worldCopy_.get(), 0, nullptr);
        } else {
            view->AddEditedSurface(surface, 0, &matrix);
        }
        return false;
    }
    DrawSoftware(view);
    return false;
}

void CQorEditEditorNURBS::DrawSoftware(QorEditorView* view) {
    QorMatrix storage;
    const QorMatrix* model = nullptr;
    const QorSurfaceNURBS* source = SourceSurface(model, storage);
    // Happens in World mode when no copy could be made, or in either mode when the surface is
    // gone.
    if (source == nullptr)
        return;
    namespace D = QorEditorDisplay;
    // Read from the surface being drawn, so the copy must carry the same editor words;
    // RefreshSelectionDisplay sees to that.
    const uint32_t bits = D::GetSurfaceBits(*source);
    // Gives back the projected point as well, so the point loop need not project again. A w below
    // 0.5 counts as not visible.
    const auto inFront = [&](const QorVector& p, QorVector& normalized) {
        normalized = view->WorldToNormalized(p);
        return normalized.w >= 0.5;
    };
    // A line is dropped as a whole if either end fails the test; there is no clipping. The ends go
    // to DrawLine in world space, while DrawPoint below takes projected coordinates.
    const auto line = [&](const QorVector& a, const QorVector& b, const QorColor& color) {
        QorVector na;
        QorVector nb;
        if (inFront(a, na) && inFront(b, nb))
            view->DrawLine(a, b, kLineWidth, color);
    };

    // Index 1 is the selected colour. The scheme is read once here and not again for each point.
    const QorColor pointColors[2] = {editor_view::SchemeColor(kColorControlPoints),
                                     editor_view::SchemeColor(kColorSelectedControlPoints)};
    for (const QorControlPoint& point : source->GetControlPoints()) {
        if (!D::IsDrawn(point))
            continue;
        QorVector n;
        if (inFront(NurbsToWorld(model, editor_view::PointOf(point)), n))
            view->DrawPoint(n.x, n.y, kNurbsPointSize, pointColors[D::IsDrawnSelected(point) ? 1 : 0]);
    }

    const QorColor netColor = editor_view::SchemeColor(kColorControlNet);
    const QorColor isoColor = editor_view::SchemeColor(kColorIsoparms);
    const QorColor startU = editor_view::SchemeColor(kColorStartIsoparmU);
    const QorColor startV = editor_view::SchemeColor(kColorStartIsoparmV);
    const QorColor wireColor = editor_view::SchemeColor(kColorWireframe);
    for (int32_t i = 0; i < source->GetPatchCount(); ++i) {
        const QorNURBSPatch& patch = *source->GetPatch(i);
        if (!D::IsDrawn(patch))
            continue;
        // Net, isoparms and wireframe each have one switch for highlighted patches and one for the
        // others, so two patches of the same surface can show different parts.
        const bool highlighted = D::IsHighlighted(patch);
        const bool net = (bits & (highlighted ? D::kNetOfSelected : D::kNetOfUnselected)) != 0;
        const bool iso = (bits & (highlighted ? D::kIsoparmsOfSelected : D::kIsoparmsOfUnselected)) != 0;
        const bool wire = (bits & (highlighted ? D::kWireframeOfSelected : D::kWireframeOfUnselected)) != 0;
        const int32_t nu = patch.GetNU();
        const int32_t nv = patch.GetNV();
        const auto grid = [&](int32_t u, int32_t v) {
            const QorControlPoint* p = source->GetControlPoint(patch.GetControlIndex(u, v));
            return p != nullptr ? NurbsToWorld(model, editor_view::PointOf(*p)) : QorVector(0.0, 0.0, 0.0, 1.0);
        };
        if (net) {
            // With nv = 4 an open or clamped direction has the three segments 0-1, 1-2 and 2-3. A
            // closed one gets a fourth from 3 to 4, so GetControlIndex must wrap one step past the
            // end back to the first point.
            const int32_t lastV = patch.GetKnotTypeV() == QorNURBSPatch::kClosedKnots ? nv - 1 : nv - 2;
            for (int32_t u = 0; u < nu; ++u)
                for (int32_t v = 0; v <= lastV; ++v)
                    line(grid(u, v), grid(u, v + 1), netColor);
            const int32_t lastU = patch.GetKnotTypeU() == QorNURBSPatch::kClosedKnots ? nu - 1 : nu - 2;
            for (int32_t v = 0; v < nv; ++v)
                for (int32_t u = 0; u <= lastU; ++u)
                    line(grid(u, v), grid(u + 1, v), netColor);
        }
        const int32_t rows = patch.GetRows();
        const int32_t columns = patch.GetColumns();
        // At least 1, because the level is used as a divisor in the wireframe part below.
        const int32_t level = std::max(patch.GetLevel(), 1);
        const auto sample = [&](int32_t r, int32_t c) {
            const QorVector* p = patch.GetSamplePoint(r, c);
            return p != nullptr ? NurbsToWorld(model, *p) : QorVector(0.0, 0.0, 0.0, 1.0);
        };
        const auto row = [&](int32_t r, const QorColor& color) {
            for (int32_t c = 0; c + 1 < columns; ++c)
                line(sample(r, c), sample(r, c + 1), color);
        };
        const auto column = [&](int32_t c, const QorColor& color) {
            for (int32_t r = 0; r + 1 < rows; ++r)
                line(sample(r, c), sample(r + 1, c), color);
        };
        if (iso) {
            // Isoparms lie on each level-th sample row. With level 4, 13 rows and nu = 4 these are
            // rows 0, 4, 8 and 12. The first one has its own colour, which shows where u starts; v
            // works the same way on the columns.
            for (int32_t u = 0; u < nu && u * level < rows; ++u)
                row(u * level, u == 0 ? startU : isoColor);
            for (int32_t v = 0; v < nv && v * level < columns; ++v)
                column(v * level, v == 0 ? startV : isoColor);
        }
        if (wire) {
            // While isoparms are on, rows and columns at multiples of the level are left to them,
            // so the wireframe does not paint over their colours. With level 4 it draws 1, 2, 3, 5
            // and so on.
            for (int32_t r = 0; r < rows; ++r)
                if (!iso || r % level != 0)
                    row(r, wireColor);
            for (int32_t c = 0; c < columns; ++c)
                if (!iso || c % level != 0)
                    column(c, wireColor);
        }
    }
}

bool CQorEditEditorNURBS::PatchHitTest(QorEditorView* view, QorPickRequest& request, int32_t index) {
    QorMatrix storage;
    const QorMatrix* model = nullptr;
    const QorSurfaceNURBS* source = SourceSurface(model, storage);
    const QorSurfaceNURBS* surface = GetSurface();
    // The index must be valid in both surfaces: shape comes from the source, visibility from the
    // edited surface.
    if (view == nullptr || source == nullptr || surface == nullptr || index < 0 || index >= source->GetPatchCount() ||
        index >= surface->GetPatchCount())
        return false;
    const QorNURBSPatch& patch = *source->GetPatch(index);
    const int32_t rows = patch.GetRows();
    const int32_t columns = patch.GetColumns();
    // A patch that has not been sampled offers nothing to hit. This check also keeps the loops
    // below within the grid, where sample uses the pointer without testing it.
    if (rows <= 0 || columns <= 0)
        return false;
    // The selected bit of the edited surface decides which switch hides the patch.
    if (!NS::IsPatchShown(*surface, bridge_.state, index))
        return false;
    const auto sample = [&](int32_t r, int32_t c) { return NurbsToWorld(model, *patch.GetSamplePoint(r, c)); };
    // Sample points are tried before segments. The first hit ends the test and leaves its depth
    // and distance in the request, where CollectPicks reads them.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            if (view->PickTestPoint(request, sample(r, c)))
                return true;
    // The grid's segments follow, first along the rows and then along the columns, so a click
    // between two samples still hits the patch.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c + 1 < columns; ++c)
            if (view->PickTestSegment(request, sample(r, c), sample(r, c + 1)))
                return true;
    for (int32_t r = 0; r + 1 < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            if (view->PickTestSegment(request, sample(r, c), sample(r + 1, c)))
                return true;
    return false;
}

bool CQorEditEditorNURBS::CollectPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request) {
    const int32_t mode = bridge_.elementMode;
    const QorSurfaceNURBS* surface = GetSurface();
    if (!ready_ || mode == NS::kNone || surface == nullptr || view == nullptr || list == nullptr || request == nullptr)
        return false;
    QorMatrix storage;
    const QorMatrix* model = nullptr;
    const QorSurfaceNURBS* source = SourceSurface(model, storage);
    // Hits are reported as indices into the edited surface but tested at the source's positions,
    // so both must have the same counts.
    if (source == nullptr || source->GetControlPointCount() != surface->GetControlPointCount() ||
        source->GetPatchCount() != surface->GetPatchCount())
        return false;
    if (mode == NS::kControlPoints) {
        const auto& state = bridge_.state;
        for (int32_t i = 0; i < surface->GetPatchCount(); ++i) {
            const QorNURBSPatch& patch = *surface->GetPatch(i);
            // Slot 0 holds the switches for selected patches, slot 1 those for the rest. A point
            // can be picked only through a patch that shows both itself and its control points.
            const size_t slot = NS::IsSelected(patch) ? 0 : 1;
            if (state.showPatches[slot] == 0 || state.showControlPoints[slot] == 0)
                continue;
            for (int32_t u = 0; u < patch.GetNU(); ++u) {
                for (int32_t v = 0; v < patch.GetNV(); ++v) {
                    // A point used by several patches, or several times in one grid, can be
                    // offered more than once; the candidates then carry the same index.
                    const int32_t index = patch.GetControlIndex(u, v);
                    const QorControlPoint* point = source->GetControlPoint(index);
                    if (point != nullptr &&
                        view->PickTestPoint(*request, NurbsToWorld(model, editor_view::PointOf(*point))))
                        list->AddCandidate(index, -1, request->depth, request->distance);
                }
            }
        }
    } else {
        for (int32_t i = 0; i < surface->GetPatchCount(); ++i)
            if (PatchHitTest(view, *request, i))
                list->AddCandidate(i, -1, request->depth, request->distance);
    }
    // The view still lists nodes for its hover label; a click never reaches them (BeginDrag).
    return false;
}

bool CQorEditEditorNURBS::FindSnapPoint(QorEditorView* view, const QorVector& point, QorVector& snapped, int32_t flag) {
    // Snapping to control points exists in Local mode only; in World mode the answer is always
    // false.
    if (!ready_ || IsWorldMode() || view == nullptr)
        return false;
    const QorSurfaceNURBS* surface = GetSurface();
    if (surface == nullptr)
        return false;
    const QorMatrix matrix = WorldMatrix();
    const std::array<int32_t, 2> screen = view->WorldToScreen(point);
    QorPickRequest request;
    request.InitPoint(point, screen[0], screen[1], editor_view::SelectScale(), view->GetZoom());
    const std::vector<uint8_t> shown = NS::ShownControlPoints(*surface, bridge_.state);
    bool found = false;
    for (int32_t i = 0; i < surface->GetControlPointCount(); ++i) {
        // flag is the index of a point to leave out, normally the one being moved, which would
        // otherwise snap to itself. A negative value leaves out none. snapped is written only on a
        // hit.
        if (i == flag || shown[static_cast<size_t>(i)] == 0)
            continue;
        const QorVector p = NurbsToWorld(&matrix, editor_view::PointOf(*surface->GetControlPoint(i)));
        // Each hit overwrites the last: the highest index wins.
        if (view->PickTestPoint(request, p)) {
            snapped = p;
            found = true;
        }
    }
    return found;
}

bool CQorEditEditorNURBS::PickPoint(QorEditorView* view, int32_t x, int32_t y, bool commit) {
    QorSurfaceNURBS* surface = GetSurface();
    const int32_t mode = bridge_.elementMode;
    // True here as well: the click counts as taken although nothing was tested.
    if (!ready_ || view == nullptr || surface == nullptr || mode == NS::kNone)
        return true;
    QorPickRequest request;
    request.InitPoint(view->ScreenToWorld(x, y), x, y, editor_view::SelectScale(), view->GetZoom());
    // Opened before the pick so that it holds the old selection; it is dropped below if the words
    // turn out the same.
    const bool opened = OpenSelectionRecord("Select");
    const std::vector<uint32_t> before = SelectionWords(*surface, mode);
    QorPickList list(QorPickList::kKeepBest);
    CollectPicks(view, &list, &request);
    // With Shift held the frontmost element wins, otherwise the one nearest to the cursor.
    const QorPickCandidate* hit = editor_view::ShiftDown() ? list.FindFrontmost() : list.FindNearest();
    const int32_t operation = bridge_.selectionOperation;
    if (hit == nullptr) {
        // Only a Set click of the Select tool on empty space clears the selection.
        if (operation == NS::kSet && editor_view::ToolMode() == 0)
            NS::ClearMode(*surface, mode);
    } else if (operation == NS::kSet) {
        // Set means clearing the mode's selection and then adding the one element hit. Clicking
        // the only selected element again ends with the same words and so leaves no history step.
        NS::ClearMode(*surface, mode);
        NS::ApplyToElement(*surface, mode, hit->element, NS::kAdd);
    } else {
        NS::ApplyToElement(*surface, mode, hit->element, operation);
    }
    if (SelectionWords(*surface, mode) == before) {
        if (opened)
            DiscardRecord();
        return true;
    }
    // Without commit the selection and its record stay, but refreshing pages and views is up to
    // the caller.
    if (commit)
        UpdateAfterEdit(kSelectionChanged);
    return true;
}

bool CQorEditEditorNURBS::PickRect(QorEditorView* view, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    QorSurfaceNURBS* surface = GetSurface();
    const int32_t mode = bridge_.elementMode;
    // With no mode the rectangle is still taken, so the view selects no nodes while editing.
    if (!ready_ || view == nullptr || surface == nullptr || mode == NS::kNone)
        return true;
    QorPickRequest request;
    // The corners are sorted, so the rectangle may be dragged in any direction.
    request.InitRect(view->ScreenToWorld(x1, y1), view->ScreenToWorld(x2, y2), std::min(x1, x2), std::min(y1, y2),
                     std::max(x1, x2), std::max(y1, y2));
    const bool opened = OpenSelectionRecord("Select Rect");
    const std::vector<uint32_t> before = SelectionWords(*surface, mode);
    QorMatrix storage;
    const QorMatrix* model = nullptr;
    const QorSurfaceNURBS* source = SourceSurface(model, storage);
    const int32_t operation = bridge_.selectionOperation;
    if (source != nullptr && source->GetControlPointCount() == surface->GetControlPointCount() &&
        source->GetPatchCount() == surface->GetPatchCount()) {
        // Cleared once before the loops and not for each hit, so that all elements inside the
        // rectangle end up selected.
        if (operation == NS::kSet)
            NS::ClearMode(*surface, mode);
        if (mode == NS::kControlPoints) {
            // Visibility is worked out before the loop starts to select, so selecting one point
            // cannot change whether a later one counts as shown.
            const std::vector<uint8_t> shown = NS::ShownControlPoints(*surface, bridge_.state);
            for (int32_t i = 0; i < surface->GetControlPointCount(); ++i)
                if (shown[static_cast<size_t>(i)] != 0 &&
                    view->PickTestPoint(request,
                                        NurbsToWorld(model, editor_view::PointOf(*source->GetControlPoint(i)))))
                    NS::ApplyToElement(*surface, mode, i, operation);
        } else {
            // The hits are collected first and applied afterwards, because PatchHitTest looks at
            // the selected flags that ApplyToElement changes.
            std::vector<int32_t> inside;
            for (int32_t i = 0; i < surface->GetPatchCount(); ++i)
                if (PatchHitTest(view, request, i))
                    inside.push_back(i);
            for (int32_t i : inside)
                NS::ApplyToElement(*surface, mode, i, operation);
        }
    }
    if (SelectionWords(*surface, mode) == before) {
        if (opened)
            DiscardRecord();
        return true;
    }
    UpdateAfterEdit(kSelectionChanged);
    return true;
}

// --- Drags ---

bool CQorEditEditorNURBS::ViewLButtonDown(QorEditorView* view, const QorViewEvent& event) {
    // The pick comes first, so the tool started below already works on the new selection.
    PickPoint(view, event.x, event.y, true);
    const int32_t tool = editor_view::ToolMode();
    QorSurfaceNURBS* surface = GetSurface();
    // Only these modes have a tool that needs to copy the surface at the press; the others work
    // step by step from the current points.
    if (((tool >= 7 && tool <= 8) || (tool >= 15 && tool <= 24)) && currentTool_ != nullptr && surface != nullptr) {
        // The tool works in surface space about the editing pivot, a world point.
        const QorStructGlobal* state = QorStructGlobal::Global();
        const QorVector pivot = state != nullptr ? state->transformCentre : QorVector(0.0, 0.0, 0.0, 1.0);
        // Read from right to left: a point relative to the pivot is moved to its world place and
        // then taken into surface space. The frame's origin is therefore the pivot as seen from
        // the surface.
        const QorMatrix frame = QorMatrix::Multiply(InverseWorldMatrix(), MatrixTranslation(pivot));
        currentTool_->elementMode = bridge_.elementMode;
        currentTool_->BeginNURBS(frame, *surface);
    }
    // True when an element mode is on but nothing is selected, so there is nothing to drag. Tool 4
    // is left out because it moves the pivot, which needs no selection.
    return bridge_.elementMode != NS::kNone && !HasSelection() && tool != 4;
}

bool CQorEditEditorNURBS::ViewLButtonUp(QorEditorView* view, const QorViewEvent& event) {
    (void)view;
    (void)event;
    // The gesture is closed before the refresh, so a refresh that throws does not leave it open
    // for the next mouse move.
    EndGesture();
    try {
        // A pivot moved by hand stays where it was put.
        UpdateAfterEdit(kDisplayChanged | (editor_view::ToolMode() == 4 ? kKeepPivot : 0));
    } catch (const std::bad_alloc&) {
        // The pivot is not part of the surface's history record, so it is put back by hand to
        // where the drag began.
        PutPivotBack();
        pivotDrag_ = false;
        throw;
    }
    pivotDrag_ = false;
    return false;
}

void CQorEditEditorNURBS::PutPivotBack() {
    // Has an effect only while a pivot drag is under way; otherwise pivotAtDrag_ may be left over
    // from an earlier one.
    if (QorStructGlobal* state = QorStructGlobal::Global(); pivotDrag_ && state != nullptr)
        state->transformCentre = pivotAtDrag_;
}

void CQorEditEditorNURBS::EndGesture() {
    // A gesture that moved nothing leaves no step in the history.
    if (gestureRecord_ && !gestureChanged_)
        DiscardRecord();
    // Clearing the flags makes a second call harmless: with gestureRecord_ off it cannot discard
    // another edit's record.
    gestureRecord_ = false;
    gestureChanged_ = false;
    gestureActive_ = false;
}

bool CQorEditEditorNURBS::BeginDrag(QorEditorView* view, int32_t toolMode) {
    (void)view;
    if (!ready_ || bridge_.elementMode == NS::kNone)
        return false;
    // Closes a gesture whose release never arrived, so that its record is settled before a new one
    // is opened.
    EndGesture();
    const QorStructGlobal* state = QorStructGlobal::Global();
    // The starting pivot is kept only for the tool that moves it, for PutPivotBack to use if
    // memory runs out.
    pivotDrag_ = toolMode == 4 && state != nullptr;
    if (pivotDrag_)
        pivotAtDrag_ = state->transformCentre;
    // The drag is taken but no gesture starts, so the mouse moves that follow change nothing and
    // no record is opened.
    if (!HasSelection() && toolMode != 0 && bridge_.selectionOperation != NS::kSet)
        return true;
    const char* name = DragRecordName(toolMode);
    // The magnet, scale-normal and face tools of the polygonal editor have no NURBS drag.
    if (name == nullptr)
        return true;
    // The drag goes on even if no record could be opened; gestureRecord_ then keeps EndGesture
    // from discarding something else.
    gestureRecord_ = OpenRecord(name);
    gestureActive_ = true;
    return true;
}

bool CQorEditEditorNURBS::ViewMouseMove(QorEditorView* view, const QorViewEvent& event, int32_t dx, int32_t dy,
                                        int32_t totalDx, int32_t totalDy) {
    (void)event;
    if (!ready_ || bridge_.elementMode == NS::kNone)
        return false;
    // Still true: the move belongs to the editor even when it has no gesture to advance.
    if (!gestureActive_ || view == nullptr)
        return true;
    try {
        StepDrag(view, dx, dy, totalDx, totalDy);
    } catch (const std::bad_alloc&) {
        // A step that ran out may have moved some points before it knew: the gesture's record stays
        // at the release, for the guard to take back.
        gestureChanged_ = true;
        PutPivotBack();
        throw;
    }
    return true;
}

void CQorEditEditorNURBS::StepDrag(QorEditorView* view, int32_t dx, int32_t dy, int32_t totalDx, int32_t totalDy) {
    // The view's drag state, and not the tool mode, picks the step. StepTool uses currentTool_
    // without a check and relies on the one made here; moving along the normal needs no tool, only
    // elementNormal.
    const int32_t state = view->GetDragState();
    switch (state) {
    case kDragMove:
        if (currentTool_ != nullptr)
            StepMove(view, dx, dy, totalDx, totalDy, false);
        break;
    case kDragRotate:
        if (currentTool_ != nullptr)
            StepRotate(view, dx, dy);
        break;
    case kDragScale:
        if (currentTool_ != nullptr)
            StepScale(view, dx, dy);
        break;
    case kDragPivot:
        if (currentTool_ != nullptr)
            StepPivot(view, dx, dy, totalDx, totalDy);
        break;
    case kDragMoveNormal:
        StepMove(view, dx, dy, totalDx, totalDy, true);
        break;
    default:
        if (state >= kDragFirstTool && state <= kDragLastTool && currentTool_ != nullptr)
            StepTool(view, totalDx, totalDy);
        break;
    }
}

bool CQorEditEditorNURBS::ApplyMatrixToSelection(const QorMatrix& matrix) {
    QorSurfaceNURBS* surface = GetSurface();
    if (surface == nullptr)
        return false;
    // Each point once, however many selected patches hold it.
    const std::vector<int32_t> points = NS::MovablePoints(*surface, bridge_.elementMode);
    if (points.empty())
        return false;
    bool changed = false;
    for (int32_t index : points) {
        QorControlPoint& point = *surface->GetControlPoint(index);
        const QorVector p = QorMatrix::Transform(matrix, point.GetPosition());
        // Compared before the coordinates are overwritten. A step that leaves all points in place,
        // such as a zero move, does not count as a change, so the release can still drop the
        // record.
        changed = changed || p.x != point.x || p.y != point.y || p.z != point.z;
        point.x = p.x;
        point.y = p.y;
        point.z = p.z;
    }
    gestureChanged_ = gestureChanged_ || changed;
    // The matrix must be given in surface space. The world copy is not moved separately but
    // follows from the edited points in here.
    AfterPointsMoved(points);
    return true;
}

QorMatrix CQorEditEditorNURBS::AboutPivot(const QorMatrix& transform) const {
    // Moves the pivot to the origin, applies the transform and moves back. Scaling x by 2 about a
    // pivot at x = 5 takes a point at 6 to 1, then 2, then 7. The result works on surface-space
    // points in both coordinate modes.
    const QorStructGlobal* state = QorStructGlobal::Global();
    const QorVector pivot = state != nullptr ? state->transformCentre : QorVector(0.0, 0.0, 0.0, 1.0);
    const QorVector back(-pivot.x, -pivot.y, -pivot.z, 1.0);
    if (IsWorldMode()) {
        // World axes about the world pivot, carried into surface space and back.
        QorMatrix m = QorMatrix::Multiply(MatrixTranslation(pivot), transform);
        // The factor on the right acts first, so this is the step that brings the pivot to the
        // origin before the transform runs.
        m = QorMatrix::Multiply(m, MatrixTranslation(back));
        m = QorMatrix::Multiply(InverseWorldMatrix(), m);
        return QorMatrix::Multiply(m, WorldMatrix());
    }
    // Local axes about the pivot's place in surface space.
    QorVector local = QorMatrix::Transform(InverseWorldMatrix(), QorVector(pivot.x, pivot.y, pivot.z, 1.0));
    // Here the transform acts along the surface's own axes, so a rotated node rotates and scales
    // its points about its local axes.
    QorMatrix m = QorMatrix::Multiply(MatrixTranslation(local), transform);
    return QorMatrix::Multiply(m, MatrixTranslation(QorVector(-local.x, -local.y, -local.z, 1.0)));
}

void CQorEditEditorNURBS::StepMove(QorEditorView* view, int32_t dx, int32_t dy, int32_t totalDx, int32_t totalDy,
                                   bool normal) {
    QorStructGlobal* state = QorStructGlobal::Global();
    QorSurfaceNURBS* surface = GetSurface();
    if (state == nullptr || surface == nullptr)
        return;
    // Moving right or up gives a positive amount, as screen y grows downwards. A zoom of 0.5 with
    // dx = 6 and dy = -2 gives 0.5 * 8 = 4.
    const double amount = view->GetZoom() * static_cast<double>(dx - dy);
    const QorMatrix world = WorldMatrix();
    const QorMatrix inverse = InverseWorldMatrix();
    // The step as a world vector (pivot) and a surface-space one (points).
    QorVector worldStep(0.0, 0.0, 0.0, 0.0);
    if (normal) {
        const QorVector n = QorVector::Scale(bridge_.elementNormal, amount);
        // In World mode elementNormal is a world direction already; in Local mode it still has to
        // be turned by the node's matrix.
        worldStep = IsWorldMode() ? n : editor_view::Direction(world, n);
    } else {
        const int32_t axis = state->GetAxisConstraint();
        const int32_t viewType = view->GetViewRecord().viewType;
        // On a single axis handle the amount runs along that axis of the node and is then turned
        // into world space. Any other handle drag moves freely in the front, top and side views,
        // while in other view types the step stays zero.
        if (view->IsAxisHandleDrag() && axis >= 0 && axis <= 2) {
            QorVector local(0.0, 0.0, 0.0, 0.0);
            (axis == 0 ? local.x : axis == 1 ? local.y : local.z) = amount;
            worldStep = editor_view::Direction(world, local);
        } else if (!view->IsAxisHandleDrag() ||
                   (viewType >= QorViewState::kTypeFront && viewType <= QorViewState::kTypeSide)) {
            worldStep = view->ScreenDeltaToWorld(dx, -dy);
        }
        worldStep.w = 0.0;
        // Snapping needs one definite point to snap, so it applies when exactly one point moves,
        // and only in Local mode, the mode in which FindSnapPoint answers.
        if (!IsWorldMode() && bridge_.elementMode == NS::kControlPoints) {
            const std::vector<int32_t> moved = NS::MovablePoints(*surface, NS::kControlPoints);
            if (moved.size() == 1) {
                const QorVector at = NurbsToWorld(&world, editor_view::PointOf(*surface->GetControlPoint(moved[0])));
                worldStep = view->SnapTranslation(at, worldStep);
                worldStep.w = 0.0;
            }
        }
    }
    // The pivot follows the selection even when it is locked.
    state->transformCentre = QorVector::Add(state->transformCentre, worldStep);
    // If the pivot is not locked, UpdateSelectionCentre works it out afresh while the points are
    // applied below; if it is, this sum is what remains.
    state->transformCentre.w = 1.0;
    // The points are stored in surface space, so the world step goes back through the inverse
    // matrix. Only the direction part is used, as a step must not pick up the node's position.
    const QorVector localStep = editor_view::Direction(inverse, worldStep);
    ApplyMatrixToSelection(MatrixTranslation(QorVector(localStep.x, localStep.y, localStep.z, 1.0)));
    // The status shows the way since the press, not this step. The message carries the address of
    // a local, so a receiver has to read it during the call.
    QorVector total = view->ScreenDeltaToWorld(totalDx, -totalDy);
    Send(QOR_MESSAGE_STATUS_XYZ, kNurbsStatusParam, reinterpret_cast<intptr_t>(&total));
}

void CQorEditEditorNURBS::StepRotate(QorEditorView* view, int32_t dx, int32_t dy) {
    const QorStructGlobal* state = QorStructGlobal::Global();
    if (state == nullptr)
        return;
    // Half a unit of angle for each pixel before snapping: dx = 20 and dy = -10 give 15.
    const double a = view->SnapAngle(static_cast<double>(dx - dy) / 2.0);
    // The larger movement decides the axis; a tie counts as horizontal.
    const bool vertical = std::abs(dx) < std::abs(dy);
    const QorViewState& record = view->GetViewRecord();
    // Turns about the screen's own axes: the view's up vector for a horizontal drag, and the
    // vector across direction and up for a vertical one.
    const auto viewAxis = [&]() {
        const QorVector axis =
            vertical ? QorVector::Cross(record.direction, record.up).Normalized() : record.up.Normalized();
        return QorVector::Scale(axis, -a);
    };
    QorVector angles(0.0, 0.0, 0.0, 0.0);
    const int32_t axis = state->GetAxisConstraint();
    if (view->IsAxisHandleDrag()) {
        if (axis >= 0 && axis <= 2)
            (axis == 0 ? angles.x : axis == 1 ? angles.y : angles.z) = a;
        else
            angles = viewAxis();
    } else {
        // Each flat view turns about one of the two axes lying in its plane: in the front view a
        // vertical drag turns about x and a horizontal one about y. Other views use the screen
        // axes.
        switch (record.viewType) {
        case QorViewState::kTypeFront:
            angles = vertical ? QorVector(a, 0.0, 0.0, 0.0) : QorVector(0.0, -a, 0.0, 0.0);
            break;
        case QorViewState::kTypeTop:
            angles = vertical ? QorVector(a, 0.0, 0.0, 0.0) : QorVector(0.0, 0.0, -a, 0.0);
            break;
        case QorViewState::kTypeSide:
            angles = vertical ? QorVector(0.0, 0.0, -a, 0.0) : QorVector(0.0, -a, 0.0, 0.0);
            break;
        default:
            angles = viewAxis();
            break;
        }
    }
    // Each call turns the current points by this step only, so the rotation builds up over the
    // drag.
    ApplyMatrixToSelection(AboutPivot(MatrixRotationEuler(angles)));
    // The angle the view has gathered so far plus this step, for the status display.
    double total = view->GetDragAngle() + a;
    Send(QOR_MESSAGE_STATUS_ANGLE, kNurbsStatusParam, reinterpret_cast<intptr_t>(&total));
}

void CQorEditEditorNURBS::StepScale(QorEditorView* view, int32_t dx, int32_t dy) {
    QorStructGlobal* state = QorStructGlobal::Global();
    if (state == nullptr)
        return;
    const double f = view->SnapScale(ScaleFactor(dx - dy));
    const bool axisBound = view->IsAxisHandleDrag();
    // The default is an even scale. It remains for a handle that is not bound to one axis and for
    // views other than front, top and side.
    QorVector s(f, f, f, 0.0);
    if (axisBound) {
        switch (state->GetAxisConstraint()) {
        case 0:
            s = QorVector(f, 1.0, 1.0, 0.0);
            break;
        case 1:
            s = QorVector(1.0, f, 1.0, 0.0);
            break;
        case 2:
            s = QorVector(1.0, 1.0, f, 0.0);
            break;
        default:
            break;
        }
        // Steps multiply: two steps of 1.1 make 1.21.
        state->scaleFactor *= f;
    } else {
        // In a flat view the larger movement picks which of the two visible axes is scaled; in the
        // top view these are x for a horizontal drag and z for a vertical one.
        const bool horizontal = std::abs(dx) >= std::abs(dy);
        switch (view->GetViewRecord().viewType) {
        case QorViewState::kTypeFront:
            s = horizontal ? QorVector(f, 1.0, 1.0, 0.0) : QorVector(1.0, f, 1.0, 0.0);
            break;
        case QorViewState::kTypeTop:
            s = horizontal ? QorVector(f, 1.0, 1.0, 0.0) : QorVector(1.0, 1.0, f, 0.0);
            break;
        case QorViewState::kTypeSide:
            s = horizontal ? QorVector(1.0, 1.0, f, 0.0) : QorVector(1.0, f, 1.0, 0.0);
            break;
        default:
            break;
        }
    }
    ApplyMatrixToSelection(AboutPivot(MatrixScaling(s.x, s.y, s.z)));
    double total = state->scaleFactor;
    Send(QOR_MESSAGE_STATUS_SCALE, kNurbsStatusParam, reinterpret_cast<intptr_t>(&total));
}

void CQorEditEditorNURBS::StepPivot(QorEditorView* view, int32_t dx, int32_t dy, int32_t totalDx, int32_t totalDy) {
    QorStructGlobal* state = QorStructGlobal::Global();
    if (state == nullptr)
        return;
    // Same measure as in StepMove, but a single axis handle moves the pivot along the world axis
    // and not along the node's.
    const double amount = view->GetZoom() * static_cast<double>(dx - dy);
    const int32_t axis = state->GetAxisConstraint();
    const int32_t viewType = view->GetViewRecord().viewType;
    QorVector step(0.0, 0.0, 0.0, 0.0);
    if (view->IsAxisHandleDrag() && axis >= 0 && axis <= 2)
        (axis == 0 ? step.x : axis == 1 ? step.y : step.z) = amount;
    else if (!view->IsAxisHandleDrag() || (viewType >= QorViewState::kTypeFront && viewType <= QorViewState::kTypeSide))
        step = view->ScreenDeltaToWorld(dx, -dy);
    step.w = 0.0;
    step = view->SnapTranslation(state->transformCentre, step);
    // No point moves and gestureChanged_ stays off, so EndGesture drops the record that BeginDrag
    // opened for this drag.
    state->transformCentre = QorVector::Add(state->transformCentre, step);
    state->transformCentre.w = 1.0;
    QorVector total = view->ScreenDeltaToWorld(totalDx, -totalDy);
    Send(QOR_MESSAGE_STATUS_XYZ, kNurbsStatusParam, reinterpret_cast<intptr_t>(&total));
    // Sent here because this step does not pass through AfterPointsMoved, which sends the update
    // for the others.
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kNurbsUpdateParam, 0);
}

void CQorEditEditorNURBS::StepTool(QorEditorView* view, int32_t totalDx, int32_t totalDy) {
    QorSurfaceNURBS* surface = GetSurface();
    if (surface == nullptr)
        return;
    // The distance since the press: the tool recomputes every point from its copy.
    double amount = view->GetZoom() * static_cast<double>(totalDx - totalDy);
    const bool axisHandle = view->IsAxisHandleDrag();
    // The order for each step is DragStep once, ApplyToControlPoint for each point, then EndStep.
    // BeginNURBS must have run at the press, since the tool starts from the copy taken then.
    currentTool_->DragStep(view, amount, axisHandle);
    const std::vector<int32_t> points = NS::MovablePoints(*surface, bridge_.elementMode);
    // The tool writes to the points itself, so the only way to tell whether it moved anything is
    // to compare with the positions before. w is compared too, unlike in ApplyMatrixToSelection,
    // which leaves it alone.
    std::vector<QorVector> before;
    before.reserve(points.size());
    for (int32_t index : points)
        before.push_back(surface->GetControlPoint(index)->GetPosition());
    for (int32_t index : points)
        currentTool_->ApplyToControlPoint(view, surface, index, amount, axisHandle ? 1 : 0);
    currentTool_->EndStep(view);
    bool moved = false;
    for (size_t i = 0; i < points.size() && !moved; ++i) {
        const QorVector now = surface->GetControlPoint(points[i])->GetPosition();
        moved = now.x != before[i].x || now.y != before[i].y || now.z != before[i].z || now.w != before[i].w;
    }
    // gestureChanged_ stays on once it is set: dragging a tool back to its start still leaves a
    // history step.
    if (!points.empty()) {
        gestureChanged_ = gestureChanged_ || moved;
        AfterPointsMoved(points);
    }
    Send(QOR_MESSAGE_STATUS_TOOL, kNurbsStatusParam, reinterpret_cast<intptr_t>(&amount));
}

QorEditorPanel MakeNURBSEditorPanel(QorEditorBridge* bridge, QorWorldNode* node, QorObject* object, QorSurface* surface,
                                    QorCurves* curves, QWidget* parent) {
    (void)object;
    (void)curves;
    // The casts also turn null pointers into null, so one check covers a missing argument and one
    // of the wrong type. The caller then gets an empty panel.
    auto* nurbs = dynamic_cast<QorEditorBridgeNURBS*>(bridge);
    auto* edited = dynamic_cast<QorSurfaceNURBS*>(surface);
    if (nurbs == nullptr || node == nullptr || edited == nullptr)
        return {};
    auto* editor = new CQorEditEditorNURBS(*nurbs, node, edited, parent);
    // The panel holds the same object twice, as the widget to show and as the editor to call.
    // Deleting the widget ends both.
    return {static_cast<QWidget*>(editor), editor};
}
