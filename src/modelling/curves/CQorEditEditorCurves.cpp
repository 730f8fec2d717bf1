/*
 * Hosts the roll-up pages that edit one node's curves, and keeps the length tables, the display
 * bits and a world-space copy of the curves in step with the edits. Bus messages and page calls
 * change the modes held in the bridge or the curves themselves. UpdateAfterEdit then refreshes in
 * a fixed order: knots and spans, current curve, display bits, length tables, working copy, pivot,
 * slide direction, pages and last the broadcast to the views. The curves are looked up through the
 * node's id at each use, so a null result is an ordinary case. The destructor writes back into the
 * bridge, which therefore has to outlive the editor.
 */
#include "modelling/curves/CQorEditEditorCurves.h"

#include "constructors/QorEditableResource.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorGlobal.h"
#include "modelling/curves/CQorEditEditorCurvesCreator.h"
#include "modelling/curves/CQorEditEditorCurvesCurves.h"
#include "modelling/curves/CQorEditEditorCurvesDisplay.h"
#include "modelling/curves/CQorEditEditorCurvesKnots.h"
#include "modelling/curves/CQorEditEditorCurvesPoints.h"
#include "modelling/curves/CQorEditEditorCurvesSelect.h"
#include "modelling/curves/CQorEditEditorCurvesSpans.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/controls/CQorRollupControl.h"

#include <QKeyEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>

namespace CS = QorCurvesEditSelection;

namespace {

// Indexed by the Page enum, so the order here has to follow kPageSelect to kPageDisplay.
constexpr const char* kCurvesPageTitles[CQorEditEditorCurves::kPageCount] = {
    "Selection Parameters", "Control Points Parameters", "Knots Parameters",
    "Spans Parameters",     "Curves Parameters",         "Curve Creator",
    "Display Options"};

constexpr int32_t kCurvesUpdateParam = 1;
constexpr int32_t kCurvesToolBarParam = 1;
constexpr int32_t kCurvesEnableParam = 255;

// The row is the command (0 select, 1 unselect, 2 toggle) and the column the element mode less
// one: command 2 with mode 3 reads [2][2], "Toggle Select All Spans".
constexpr const char* kCurvesWholeKindTitles[3][4] = {
    {"Select All Points", "Select All Knots", "Select All Spans", "Select All Curves"},
    {"Unselect All Points", "Unselect All Knots", "Unselect All Spans", "Unselect All Curves"},
    {"Toggle Select All Points", "Toggle Select All Knots", "Toggle Select All Spans", "Toggle Select All Curves"},
};

// A fingerprint of what a curve's arc-length table is sampled from: degree, parametrization, knot
// type, the points with their weights and the knot values and positions.
uint64_t TableKey(const QorCurve& curve) {
    // The words are folded in one after another, so the key depends on their order as well as
    // their values. RebuildLengthTables takes an equal key to mean that the table still fits, so
    // whatever else the sampling comes to depend on must be mixed in here too.
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](uint64_t word) {
        hash ^= word;
        hash *= 1099511628211ull;
        // Multiplication carries a bit's influence only upwards; the shift folds the high bits
        // back into the low ones.
        hash ^= hash >> 29;
    };
    const auto mixDouble = [&mix](double value) {
        // The bit pattern is hashed, not the number, so the smallest change of a value counts. 0.0
        // and -0.0 differ as well, which costs no more than a needless sampling.
        uint64_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        mix(word);
    };
    // Two 32-bit values share one word: degree 3 with parametrization 1 gives 0x0000000300000001.
    // The step through uint32_t keeps a negative value from spreading its sign over the other
    // half.
    mix(static_cast<uint64_t>(static_cast<uint32_t>(curve.GetDegree())) << 32 |
        static_cast<uint32_t>(curve.GetParametrization()));
    mix(static_cast<uint64_t>(static_cast<uint32_t>(curve.GetKnotType())) << 32 |
        static_cast<uint32_t>(curve.GetControlPointCount()));
    for (int32_t i = 0; i < curve.GetControlPointCount(); ++i) {
        const QorControlPoint& p = curve.ControlPointAt(i);
        for (double value : {p.x, p.y, p.z, p.w, p.weight})
            mixDouble(value);
    }
    for (int32_t i = 0; i < curve.GetKnotCount(); ++i) {
        const QorControlPoint* k = curve.GetKnotPtr(i);
        for (double value : {k->x, k->y, k->z, k->weight})
            mixDouble(value);
    }
    return hash;
}

// The display words of a curve whose geometry the copy already has.
void CopyFlags(const QorCurve& from, QorCurve& to) {
    // The loops take their counts from the source and index the copy with them, so SameShape must
    // hold before this is called.
    to.SetFlags(from.GetFlags());
    for (int32_t i = 0; i < from.GetControlPointCount(); ++i)
        to.GetControlPointPtr(i)->flags = from.ControlPointAt(i).flags;
    for (int32_t i = 0; i < from.GetKnotCount(); ++i)
        to.GetKnotPtr(i)->flags = from.GetKnotPtr(i)->flags;
    for (int32_t i = 0; i < from.GetSpanCount(); ++i)
        to.GetSpanPtr(i)->flags = from.GetSpanPtr(i)->flags;
}

// Only the counts are compared, which is what matching elements by index needs; the positions may
// differ.
bool SameShape(const QorCurve& a, const QorCurve& b) {
    return a.GetControlPointCount() == b.GetControlPointCount() && a.GetKnotCount() == b.GetKnotCount() &&
           a.GetSpanCount() == b.GetSpanCount();
}

// An exact comparison without tolerance. Matrices that differ only in the sign of a zero count as
// different, which merely has the working copy built anew.
bool SameMatrix(const QorMatrix& a, const QorMatrix& b) {
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

} // namespace

const char* CQorEditEditorCurves::GetPageTitle(int32_t page) {
    return page >= 0 && page < kPageCount ? kCurvesPageTitles[page] : "";
}

QorEditorPanel CQorEditEditorCurves::MakePanel(QorEditorBridge* bridge, QorWorldNode* node, QorObject* object,
                                               QorSurface* surface, QorCurves* curves, QWidget* parent) {
    (void)object;
    (void)surface;
    auto* curvesBridge = dynamic_cast<QorEditorBridgeCurves*>(bridge);
    if (curvesBridge == nullptr || node == nullptr || curves == nullptr)
        return {};
    auto* editor = new CQorEditEditorCurves(*curvesBridge, node, curves, parent);
    // The editor is both a QWidget and a QorEditorWindow, so the panel carries two pointers to one
    // object.
    return {static_cast<QWidget*>(editor), editor};
}

CQorEditEditorCurves::CQorEditEditorCurves(QorEditorBridgeCurves& bridge, QorWorldNode* node, QorCurves* curves,
                                           QWidget* parent)
    : QWidget(parent), bridge_(bridge) {
    (void)curves;
    setObjectName("CQorEditEditorCurves");
    setFocusPolicy(Qt::StrongFocus);
    bridge_.editor = this;
    nodeId_ = node != nullptr ? node->GetId() : -1;

    rollup_ = new CQorRollupControl(this);
    rollup_->setObjectName("EditorRollup");
    rollup_->move(2, 4);
    for (int32_t i = 0; i < kPageCount; ++i) {
        CQorEditDialog* page = MakePage(i);
        pages_[static_cast<size_t>(i)] = page;
        rollup_->InsertPage(kCurvesPageTitles[i], page, true);
    }
    for (int32_t i = 0; i < kPageCount; ++i) {
        expanded_[static_cast<size_t>(i)] = bridge_.state.pageExpanded[static_cast<size_t>(i)] != 0;
        // Read before the roll-up gets the flag's address, so the state saved in the bridge
        // decides whatever the roll-up does with the flag.
        const bool expand = expanded_[static_cast<size_t>(i)];
        rollup_->SetPageExpandedFlag(i, &expanded_[static_cast<size_t>(i)]);
        if (expand)
            rollup_->ExpandPage(i, true, false, false);
    }
    rollup_->RecalcLayout();

    // Until this is set UpdateAfterEdit and RebuildDisplay return at once. The roll-up and the
    // pages have to exist first, because the calls below reach into them.
    ready_ = true;
    ShowCoordinateMode();
    ShowElementMode();
    ShowSelectionOperation();
    // The first refresh also rebuilds knots and spans, and kNoBroadcast keeps it from sending the
    // views an update.
    UpdateAfterEdit(kPointsChanged | kGeometryChanged | kSelectionChanged | kNoBroadcast);

    // Joining comes last so that no message reaches a half-built editor. There may be no bus, and
    // joined_ tells the destructor whether there is anything to leave.
    if (QorMessageManager* bus = QorMessageManager::Global()) {
        bus->AddClient(this);
        joined_ = true;
    }
}

CQorEditDialog* CQorEditEditorCurves::MakePage(int32_t page) {
    switch (page) {
    case kPageSelect:
        return new CQorEditEditorCurvesSelect(*this, rollup_);
    case kPagePoints:
        return new CQorEditEditorCurvesPoints(*this, rollup_);
    case kPageKnots:
        return new CQorEditEditorCurvesKnots(*this, rollup_);
    case kPageSpans:
        return new CQorEditEditorCurvesSpans(*this, rollup_);
    case kPageCurves:
        return new CQorEditEditorCurvesCurves(*this, rollup_);
    case kPageCreator:
        return new CQorEditEditorCurvesCreator(*this, rollup_);
    // The Display page has no case of its own: kPageDisplay lands here.
    default:
        return new CQorEditEditorCurvesDisplay(*this, rollup_);
    }
}

CQorEditEditorCurves::~CQorEditEditorCurves() {
    // Comes first so that OnMessage turns away whatever is sent while the editor is being taken
    // down.
    BeginClose();
    workingCopy_.reset();
    if (joined_)
        if (QorMessageManager* bus = QorMessageManager::Global())
            bus->RemoveClient(this);
    for (int32_t i = 0; i < kPageCount; ++i)
        bridge_.state.pageExpanded[static_cast<size_t>(i)] = expanded_[static_cast<size_t>(i)] ? 1 : 0;
    // If another editor has registered with the bridge in the meantime, its pointer must stay.
    if (bridge_.editor == this)
        bridge_.editor = nullptr;
    // From here refreshes return at once. The explicit delete below is needed because Qt would
    // otherwise destroy the child in the QWidget base destructor, which runs after this class's
    // members, expanded_ among them, have ended.
    ready_ = false;
    // The roll-up owns the pages; it goes before the flags it writes into.
    delete rollup_;
    rollup_ = nullptr;
}

QorEditorStateCurves& CQorEditEditorCurves::GetState() {
    return bridge_.state;
}

QorWorldNode* CQorEditEditorCurves::GetNode() const {
    QorGlobal* global = QorGlobal::Get();
    QorWorld* world = global != nullptr ? global->GetWorld() : nullptr;
    // -1 is the id kept when the constructor was given no node, and it is not looked up.
    return world != nullptr && nodeId_ != -1 ? world->FindNode(nodeId_, false) : nullptr;
}

QorCurves* CQorEditEditorCurves::GetCurves() const {
    const QorWorldNode* node = GetNode();
    return node != nullptr ? QorEditableResource::FindCurves(*node) : nullptr;
}

CQorEditDialog* CQorEditEditorCurves::GetPage(int32_t page) const {
    return page >= 0 && page < kPageCount ? pages_[static_cast<size_t>(page)] : nullptr;
}

QorMatrix CQorEditEditorCurves::WorldMatrix() const {
    const QorWorldNode* node = GetNode();
    // Without a node the identity makes world and local coordinates coincide, so callers need no
    // case of their own.
    return node != nullptr ? node->GetWorldMatrix() : MatrixIdentity();
}

QorMatrix CQorEditEditorCurves::InverseWorldMatrix() const {
    const QorWorldNode* node = GetNode();
    return node != nullptr ? node->GetInverseWorldMatrix() : MatrixIdentity();
}

bool CQorEditEditorCurves::IsWorldMode() const {
    return bridge_.coordinateMode == 1;
}

void CQorEditEditorCurves::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The roll-up sits at (2, 4), so these sizes leave 4 pixels at the right and at the bottom: a
    // 300 by 200 editor gives 294 by 192. The max keeps an editor smaller than the margins from
    // asking for a negative size.
    if (rollup_ != nullptr)
        rollup_->resize(std::max(0, width() - 6), std::max(0, height() - 8));
}

void CQorEditEditorCurves::keyPressEvent(QKeyEvent* event) {
    // Enter only takes the focus; Escape closes nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key stops Qt from passing it to the parent widgets, where a QDialog, for
        // one, would close on it.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- Refresh ---

void CQorEditEditorCurves::UpdateAfterEdit(int32_t flags) {
    // Only kPointsChanged and kNoBroadcast are tested in here. A call with kSelectionChanged alone
    // still refreshes the display, the pivot, the slide direction and the pages.
    if (!ready_)
        return;
    QorCurves* curves = GetCurves();
    if ((flags & kPointsChanged) != 0 && curves != nullptr) {
        // This goes before everything else because the length-table keys and the working copy read
        // the knots and spans.
        for (int32_t i = 0; i < curves->GetCurveCount(); ++i) {
            curves->GetCurve(i)->RebuildKnots();
            curves->GetCurve(i)->RebuildSpans();
        }
        curves->SetChanged(true);
    }
    // The index is read back from the curves, since an edit may have added, removed or reordered
    // them. RebuildDisplay and the two updates after it all use it.
    currentCurve_ = curves != nullptr ? CS::FindCurrentCurve(*curves) : -1;
    RebuildDisplay();
    UpdateSelectionCentre();
    UpdateSlideDirection();
    RefreshPages(true);
    // Sent last, so that views which redraw on it find the copy, the pivot and the pages up to
    // date.
    if ((flags & kNoBroadcast) == 0)
        Send(QOR_MESSAGE_UI_VIEW_UPDATE, kCurvesUpdateParam, 0);
}

void CQorEditEditorCurves::RefreshPages(bool redraw) {
    for (CQorEditDialog* page : pages_)
        if (page != nullptr)
            page->Refresh(redraw);
}

void CQorEditEditorCurves::RebuildDisplay() {
    if (!ready_)
        return;
    QorCurves* curves = GetCurves();
    if (curves == nullptr) {
        workingCopy_.reset();
        return;
    }
    // The order of these steps matters. The display bits must be set before the working copy takes
    // them over, and RebuildLengthTables fills the tableChanged_ marks by which UpdateWorkingCopy
    // chooses what to do with each curve.
    CS::RebuildDisplayBits(*curves, currentCurve_, bridge_.elementMode, bridge_.state);
    curves->SetChanged(true);
    RebuildLengthTables(*curves);
    UpdateWorkingCopy(*curves);
}

void CQorEditEditorCurves::RebuildLengthTables(QorCurves& curves) {
    // A drag step changes a few curves: only theirs are sampled again, all of them when the
    // quality changes.
    const int32_t quality = bridge_.state.displayQuality;
    // tableQuality_ starts at -1, so a first refresh at quality 0 or above samples every curve.
    const bool all = quality != tableQuality_;
    const size_t count = static_cast<size_t>(curves.GetCurveCount());
    // Keys belong to positions in the list, not to curves. When curve 0 of three is deleted, the
    // former curve 1 is compared with curve 0's key and is sampled again if the two differ. New
    // positions start with key 0.
    tableKeys_.resize(count, 0);
    tableChanged_.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        QorCurve& curve = *curves.GetCurve(static_cast<int>(i));
        // movedWhole_ is empty or shorter than the list when no drag step has filled it, hence the
        // size test. A change of quality overrules the mark, because a carried table would still
        // have the old quality.
        if (!all && i < movedWhole_.size() && movedWhole_[i] != 0) {
            // A curve moved whole carries its table along: no sampling.
            tableKeys_[i] = TableKey(curve);
            // The 2 tells UpdateWorkingCopy to move its curve by the step instead of copying it
            // again. The key is renewed as well, or the next refresh would see the new positions
            // as a change and sample the curve.
            tableChanged_[i] = 2;
            continue;
        }
        if (!all && tableKeys_[i] == TableKey(curve))
            continue;
        curve.BuildLengthTable(quality);
        tableKeys_[i] = TableKey(curve);
        tableChanged_[i] = 1;
        ++tableBuilds_;
    }
    tableQuality_ = quality;
    // The marks hold for one refresh only. Left set, they would make the next one apply
    // stepMatrix_ to the working copy a second time.
    movedWhole_.clear();
}

void CQorEditEditorCurves::UpdateWorkingCopy(const QorCurves& curves) {
    // The copy follows the curves whose geometry changed; the others take only their display words.
    const QorMatrix matrix = WorldMatrix();
    // Updating curve by curve needs a copy with as many curves, made under the same node matrix,
    // and one mark for each curve. If any of these fails, the whole copy is made again.
    if (workingCopy_ == nullptr || workingCopy_->GetCurveCount() != curves.GetCurveCount() ||
        !SameMatrix(matrix, copyMatrix_) || tableChanged_.size() != static_cast<size_t>(curves.GetCurveCount())) {
        BuildWorkingCopy();
        return;
    }
    // What the drag step did in the node's frame, done in the world.
    const QorMatrix worldStep =
        QorMatrix::Multiply(matrix, QorMatrix::Multiply(stepMatrix_, InverseWorldMatrix()));
    for (int32_t i = 0; i < curves.GetCurveCount(); ++i) {
        const QorCurve& from = *curves.GetCurve(i);
        QorCurve& to = *workingCopy_->GetCurve(i);
        // The copy holds world points, so it needs the step as seen in the world: under a node
        // scaled by 2, a local move of 1 shifts the copy by 2.
        if (tableChanged_[static_cast<size_t>(i)] == 2 && SameShape(from, to)) {
            to.Transform(worldStep);
            CopyFlags(from, to);
        } else if (tableChanged_[static_cast<size_t>(i)] != 0 || !SameShape(from, to)) {
            // CopyFrom brings in local coordinates, so the full node matrix has to follow, not
            // just the last step.
            to.CopyFrom(from);
            to.Transform(matrix);
        } else {
            // The geometry is unchanged, but a selection may have altered the flags, and those are
            // what the views show.
            CopyFlags(from, to);
        }
    }
    workingCopy_->SetDisplayFlags(curves.GetDisplayFlags());
    workingCopy_->SetChanged(true);
}

void CQorEditEditorCurves::BuildWorkingCopy() {
    // Dropped first, so that an early return leaves no copy at all rather than one that no longer
    // matches the curves.
    workingCopy_.reset();
    const QorCurves* curves = GetCurves();
    if (curves == nullptr)
        return;
    auto* copy = dynamic_cast<QorCurves*>(curves->Clone(curves->GetOwnerNodeId()));
    if (copy == nullptr)
        return;
    // Kept to compare with the node's matrix at the next refresh; a node that has moved since then
    // forces a new copy.
    copyMatrix_ = WorldMatrix();
    workingCopy_.reset(copy);
    workingCopy_->Transform(copyMatrix_);
    workingCopy_->SetChanged(true);
}

bool CQorEditEditorCurves::UpdateWorkingCopies() {
    if (ready_)
        BuildWorkingCopy();
    // The result is false whether or not a copy was built, so it says nothing about success.
    return false;
}

void CQorEditEditorCurves::SetCurrentCurve(int32_t index) {
    QorCurves* curves = GetCurves();
    if (curves == nullptr)
        return;
    // The choice has to be stored in the curves too, because UpdateAfterEdit reads the index back
    // from them and would overwrite currentCurve_ alone. An index out of range leaves no current
    // curve (-1). Nothing is refreshed here; that is up to the caller.
    CS::SetCurrentCurve(*curves, index);
    currentCurve_ = index >= 0 && index < curves->GetCurveCount() ? index : -1;
}

void CQorEditEditorCurves::UpdateSelectionCentre() {
    QorStructGlobal* global = QorStructGlobal::Global();
    // A locked pivot stays where it is, whatever the selection does.
    if (!ready_ || global == nullptr || global->pivotLock != 0)
        return;
    const QorCurves* curves = GetCurves();
    QorVector centre;
    if (curves != nullptr && CS::SelectionCentre(*curves, currentCurve_, bridge_.elementMode, centre)) {
        // The views draw the manipulator at a world point: the local mean goes through the node.
        centre.w = 1.0;
        centre = QorMatrix::Transform(WorldMatrix(), centre);
        global->transformCentre = centre;
        return;
    }
    // Nothing selected: the frame's origin.
    global->transformCentre =
        IsWorldMode() ? QorVector(0.0, 0.0, 0.0, 1.0) : QorMatrix::Transform(WorldMatrix(), QorVector(0, 0, 0, 1.0));
    // The pivot has to remain a point, so w is set to 1 whichever branch supplied it. With nothing
    // selected, a node moved to (5, 0, 0) puts the pivot there in local mode and at (0, 0, 0) in
    // world mode.
    global->transformCentre.w = 1.0;
}

void CQorEditEditorCurves::UpdateSlideDirection() {
    // Cleared before any return, so that a direction from an earlier selection cannot linger.
    bridge_.tangent = QorVector(0.0, 0.0, 0.0, 0.0);
    if (!ready_)
        return;
    // World mode reads the working copy to get the direction in world axes, which is why
    // UpdateAfterEdit calls this after RebuildDisplay. Without a copy the local curves stand in.
    const QorCurves* positions = IsWorldMode() && workingCopy_ != nullptr ? workingCopy_.get() : GetCurves();
    if (positions == nullptr)
        return;
    bridge_.tangent = CS::SlideDirection(*positions, currentCurve_, bridge_.elementMode);
}

// --- Undo ---

bool CQorEditEditorCurves::OpenRecord(const char* action) {
    QorCurves* curves = GetCurves();
    QorHistoryManager* history = QorCurves::GetHistoryManager();
    if (curves == nullptr || history == nullptr)
        return false;
    // RecordUndo's outcome is judged by whether the newest record is a different one afterwards.
    // After a false result the caller must not discard, since DiscardRecord would then drop an
    // earlier step.
    const QorHistoryRecord* before = history->GetUndoAt(0);
    curves->RecordUndo(action);
    const QorHistoryRecord* after = history->GetUndoAt(0);
    return after != nullptr && after != before;
}

void CQorEditEditorCurves::DiscardRecord() {
    if (QorHistoryManager* history = QorCurves::GetHistoryManager()) {
        // This drops whatever record is newest, so it belongs only after an OpenRecord that
        // returned true, with no other record opened in between.
        history->DiscardNewestUndo();
        history->UpdateEditMenu();
    }
}

void CQorEditEditorCurves::RunWholeKind(int32_t mode, int32_t command) {
    QorCurves* curves = GetCurves();
    // The ranges also protect the title lookup below, which uses command and mode - 1 as indices.
    if (!ready_ || curves == nullptr || mode < 1 || mode > 4 || command < 0 || command > 2)
        return;
    // Points, knots and spans are handled on the current curve and need one; curve mode works
    // without it.
    if (mode != CS::kCurves && (currentCurve_ < 0 || currentCurve_ >= curves->GetCurveCount()))
        return;
    // Opened before the change, so that undo has the earlier selection to go back to.
    OpenRecord(kCurvesWholeKindTitles[command][mode - 1]);
    CS::ApplyToAll(*curves, currentCurve_, mode, command);
    UpdateAfterEdit(kSelectionChanged);
}

// --- The Select page's choices ---

void CQorEditEditorCurves::ShowCoordinateMode() {
    const bool world = bridge_.coordinateMode == 1;
    // The two messages carry opposite values, so exactly one of the World and Local buttons shows
    // as set.
    bridge_.state.localShown = world ? 0 : 1;
    Send(QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_WORLD, kCurvesToolBarParam, world ? 1 : 0);
    Send(QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_LOCAL, kCurvesToolBarParam, world ? 0 : 1);
}

void CQorEditEditorCurves::ShowElementMode() {
    const int32_t mode = bridge_.elementMode;
    bridge_.state.elementModeShown = mode != 0 ? 1 : 0;
    constexpr int32_t kModeMessages[] = {
        QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_POINTS, QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_KNOTS,
        QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_SPANS, QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_CURVES};
    constexpr int32_t kEnables[] = {
        QOR_MESSAGE_MODELING_CURVES_ENABLE_POINTS_DELETE, QOR_MESSAGE_MODELING_CURVES_ENABLE_POINTS_SPLIT,
        QOR_MESSAGE_MODELING_CURVES_ENABLE_KNOTS_DELETE, QOR_MESSAGE_MODELING_CURVES_ENABLE_SPANS_INSERT_CENTER,
        QOR_MESSAGE_MODELING_CURVES_ENABLE_SPANS_SPLIT_CURVES};
    // Everything is switched off first, so that no operation of the previous mode stays enabled;
    // the loop further down switches on those of the new one.
    for (int32_t id : kEnables)
        Send(id, kCurvesEnableParam, 0);
    // Button k stands for mode k + 1, so in mode 0 all four are shown as off.
    for (int32_t k = 0; k < 4; ++k)
        Send(kModeMessages[k], kCurvesToolBarParam, mode == k + 1 ? 1 : 0);
    // The element operations the mode offers: points 0-1, knots 2, spans 3-4.
    const int32_t first = mode == CS::kPoints ? 0 : mode == CS::kKnots ? 2 : mode == CS::kSpans ? 3 : 5;
    // Spans give 3 to 4, which enables inserting centres and splitting curves. Curve mode and mode
    // 0 give 5 to -1, so the loop does not run and all five stay disabled.
    const int32_t last = mode == CS::kPoints ? 1 : mode == CS::kKnots ? 2 : mode == CS::kSpans ? 4 : -1;
    for (int32_t i = first; i <= last; ++i)
        Send(kEnables[i], kCurvesEnableParam, 1);
    if (auto* select = dynamic_cast<CQorEditEditorCurvesSelect*>(GetPage(kPageSelect)))
        select->ShowModes();
}

void CQorEditEditorCurves::ShowSelectionOperation() {
    const int32_t operation = bridge_.selectionOperation;
    constexpr int32_t kMessages[] = {
        QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_SET, QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_ADD,
        QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_REMOVE, QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_TOGGLE};
    for (int32_t i = 0; i < 4; ++i)
        Send(kMessages[i], kCurvesToolBarParam, i == operation ? 1 : 0);
}

void CQorEditEditorCurves::SetCoordinateMode(int32_t mode) {
    if (mode != 0 && mode != 1)
        return;
    bridge_.coordinateMode = mode;
    ShowCoordinateMode();
    // The mode decides the frame of the slide direction and of the pivot used when nothing is
    // selected, so both are worked out again.
    UpdateAfterEdit(kSelectionChanged);
}

void CQorEditEditorCurves::SetElementMode(int32_t mode) {
    if (mode < 0 || mode > 4)
        return;
    bridge_.elementMode = bridge_.elementMode == mode ? 0 : mode;
    ShowElementMode();
    UpdateAfterEdit(kSelectionChanged);
}

void CQorEditEditorCurves::SetSelectionOperation(int32_t operation) {
    if (operation < 0 || operation > 3 || bridge_.selectionOperation == operation)
        return;
    // Changing the operation alters neither selection nor geometry, so showing the choice is
    // enough and UpdateAfterEdit is not called.
    bridge_.selectionOperation = operation;
    ShowSelectionOperation();
    if (auto* select = dynamic_cast<CQorEditEditorCurvesSelect*>(GetPage(kPageSelect)))
        select->ShowModes();
}

void CQorEditEditorCurves::RunSelectCommand(int32_t command) {
    // Plain calls: GCC's undefined-behaviour checker misreads a table of member-function pointers.
    const int32_t mode = bridge_.elementMode;
    if (command < 0 || command > 2 || mode < 1 || mode > 4)
        return;
    // Each command takes four consecutive cases, one per mode: toggle (2) on knots (2) gives 2 * 4
    // + 2 - 1 = 9. After the range check above, default can only be 11, toggling curves.
    switch (command * 4 + mode - 1) {
    case 0:
        SelectAllPoints();
        break;
    case 1:
        SelectAllKnots();
        break;
    case 2:
        SelectAllSpans();
        break;
    case 3:
        SelectAllCurves();
        break;
    case 4:
        UnselectAllPoints();
        break;
    case 5:
        UnselectAllKnots();
        break;
    case 6:
        UnselectAllSpans();
        break;
    case 7:
        UnselectAllCurves();
        break;
    case 8:
        ToggleAllPoints();
        break;
    case 9:
        ToggleAllKnots();
        break;
    case 10:
        ToggleAllSpans();
        break;
    default:
        ToggleAllCurves();
        break;
    }
}

int32_t CQorEditEditorCurves::GetSelectedCount() const {
    const QorCurves* curves = GetCurves();
    return curves != nullptr ? CS::CountSelected(*curves, currentCurve_, bridge_.elementMode) : 0;
}

void CQorEditEditorCurves::StatusText(const char* text) {
    // The message carries the address of this local string, so a receiver has to read it during
    // the call and must not keep the pointer.
    const QorString message(text);
    Send(QOR_MESSAGE_STATUS_INFO, 1, reinterpret_cast<intptr_t>(&message));
}

// --- The bus ---

int CQorEditEditorCurves::OnMessage(int32_t id, int32_t param, intptr_t data) {
    (void)param;
    (void)data;
    // 1 reports a message as taken and 0 as not; once closing, the editor takes none.
    if (closing_)
        return 0;
    switch (id) {
    case QOR_MESSAGE_EDITCURVES_SET_WORLD:
    case QOR_MESSAGE_EDITCURVES_SET_LOCAL:
        SetCoordinateMode(id == QOR_MESSAGE_EDITCURVES_SET_WORLD ? 1 : 0);
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_POINTS:
    case QOR_MESSAGE_EDITCURVES_SET_KNOTS:
    case QOR_MESSAGE_EDITCURVES_SET_SPANS:
    case QOR_MESSAGE_EDITCURVES_SET_CURVES:
        // The subtraction relies on the four ids being consecutive and in the order of the modes 1
        // to 4. Sending the id of the mode already set turns element editing off, because
        // SetElementMode toggles.
        SetElementMode(id - QOR_MESSAGE_EDITCURVES_SET_POINTS + 1);
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_SET:
    case QOR_MESSAGE_EDITCURVES_SET_ADD:
    case QOR_MESSAGE_EDITCURVES_SET_REMOVE:
    case QOR_MESSAGE_EDITCURVES_SET_TOGGLE:
        // The ids must be consecutive here too: set, add, remove and toggle become 0 to 3.
        SetSelectionOperation(id - QOR_MESSAGE_EDITCURVES_SET_SET);
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_MOVE_TANGENT:
    case QOR_MESSAGE_EDITCURVES_SET_ADD_POINT:
    case QOR_MESSAGE_EDITCURVES_SET_INSERT_POINT: {
        const int32_t tool = id == QOR_MESSAGE_EDITCURVES_SET_MOVE_TANGENT ? 6
                             : id == QOR_MESSAGE_EDITCURVES_SET_ADD_POINT  ? 13
                                                                           : 14;
        // Without an editing state no tool is set, but the views are still updated and the message
        // still counts as taken.
        if (QorStructGlobal* state = QorStructGlobal::Global())
            state->SetTool(tool);
        Send(QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
        return 1;
    }
    case QOR_MESSAGE_EDITCURVES_SET_SELECT_ALL:
    case QOR_MESSAGE_EDITCURVES_SET_SELECT_NONE:
    case QOR_MESSAGE_EDITCURVES_SET_SELECT_TOGGLE:
        // All, none and toggle become commands 0, 1 and 2. The message is taken even in element
        // mode 0, where the command does nothing.
        RunSelectCommand(id - QOR_MESSAGE_EDITCURVES_SET_SELECT_ALL);
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_POINTS_DELETE:
        DeletePoints();
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_POINTS_SPLIT:
        SplitPoints();
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_KNOTS_DELETE:
        DeleteKnot();
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_SPANS_INSERT_CENTER:
        InsertCenterPoints();
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_SPANS_SPLIT_CURVES:
        SplitCurves();
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_CURVES_OPEN:
    case QOR_MESSAGE_EDITCURVES_SET_CURVES_CLAMPED:
    case QOR_MESSAGE_EDITCURVES_SET_CURVES_CLOSED:
        // Open, clamped and closed become knot types 0, 1 and 2, again by consecutive ids.
        SetKnotType(id - QOR_MESSAGE_EDITCURVES_SET_CURVES_OPEN);
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_CURVES_INC:
    case QOR_MESSAGE_EDITCURVES_SET_CURVES_DEC:
        StepDegree(id == QOR_MESSAGE_EDITCURVES_SET_CURVES_INC ? 1 : -1);
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_CURVES_DELETE:
        DeleteCurves();
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_CURVES_REVERSE:
        ReverseCurves();
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_CURVES_FLATTEN:
        FlattenCurves();
        return 1;
    case QOR_MESSAGE_EDITCURVES_SET_CURVES_ATTACH:
        StartAttach();
        return 1;
    case QOR_MESSAGE_UI_DELETE_ELEMENT:
        // Spans and no mode delete nothing, but the key is still taken.
        DeleteElements();
        return 1;
    default:
        return 0;
    }
}
