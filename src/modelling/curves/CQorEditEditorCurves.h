#pragma once

#include "core/QorMatrix.h"
#include "core/QorMessageClient.h"
#include "scene/QorEditPanelFactory.h"
#include "scene/QorEditorWindow.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CQorEditDialog;
class CQorRollupControl;
class QorCurve;
class QorCurves;
class QorCurvesCtr;
class QorEditorBridge;
class QorEditorBridgeCurves;
class QorMenuItem;
class QorViewContextMenu;
class QorWorldNode;
struct QorEditorStateCurves;

// The curves editor: the Curves of a curves node, edited control point by control point, knot by
// knot, span by span or curve by curve in the 3D views. A child widget of the side bar's Curves page
// hosting seven roll-up pages; the views reach it through the curves bridge. It keeps the node's id
// and finds the node's editable Curves whenever it acts, so a node deleted leaves it doing nothing
// until the page closes it. The pivot is the editing state's transform centre, a world point.
class CQorEditEditorCurves : public QWidget, public QorEditorWindow, public QorMessageClient {
    Q_OBJECT
public:
    enum Page : int32_t {
        kPageSelect,
        kPagePoints,
        kPageKnots,
        kPageSpans,
        kPageCurves,
        kPageCreator,
        kPageDisplay,
        kPageCount
    };

    // UpdateAfterEdit flags.
    enum : int32_t {
        kPointsChanged = 0x1,
        kGeometryChanged = 0x2,
        kSelectionChanged = 0x4,
        kNoBroadcast = 0x10,
    };

    // The pending pick the Curves page's attach waits for.
    static constexpr int32_t kAttachPick = 0x1000;

    CQorEditEditorCurves(QorEditorBridgeCurves& bridge, QorWorldNode* node, QorCurves* curves,
                         QWidget* parent = nullptr);
    ~CQorEditEditorCurves() override;

    static const char* GetPageTitle(int32_t page);
    // The edit-panel factory's maker: an editor for a curves bridge, a node and its Curves; none
    // for anything else.
    static QorEditorPanel MakePanel(QorEditorBridge* bridge, QorWorldNode* node, QorObject* object, QorSurface* surface,
                                    QorCurves* curves, QWidget* parent);

    // --- QorEditorWindow ---
    bool UpdateWorkingCopies() override;
    bool DrawOverlay(QorEditorView* view) override;
    bool CollectPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request) override;
    bool FindSnapPoint(QorEditorView* view, const QorVector& point, QorVector& snapped, int32_t flag) override;
    bool PickRect(QorEditorView* view, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    bool ViewPickClick(QorEditorView* view, const QorViewEvent& event) override;
    bool BeginDrag(QorEditorView* view, int32_t toolMode) override;
    bool ViewKeyDown(QorEditorView*, int32_t, int32_t, int32_t) override { return false; }
    bool ViewKeyUp(QorEditorView*, int32_t, int32_t, int32_t) override { return false; }
    bool ViewMouseMove(QorEditorView* view, const QorViewEvent& event, int32_t dx, int32_t dy, int32_t totalDx,
                       int32_t totalDy) override;
    bool ViewLButtonDblClk(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewLButtonDown(QorEditorView* view, const QorViewEvent& event) override;
    bool ViewLButtonUp(QorEditorView* view, const QorViewEvent& event) override;
    bool ViewMButtonDblClk(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewMButtonDown(QorEditorView* view, const QorViewEvent& event) override;
    bool ViewMButtonUp(QorEditorView* view, const QorViewEvent& event) override { return ViewLButtonUp(view, event); }
    bool ViewRButtonDblClk(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewRButtonDown(QorEditorView*, const QorViewEvent&) override { return true; }
    bool ViewRButtonUp(QorEditorView* view, const QorViewEvent& event) override;
    void UpdateAfterEdit(int32_t flags) override;

    // --- The editor's own operations ---
    void RefreshPages(bool redraw);
    void RebuildDisplay();
    void SetCurrentCurve(int32_t index);
    void UpdateSelectionCentre();
    void UpdateSlideDirection();

    void SelectAllPoints() { RunWholeKind(1, 0); }
    void SelectAllKnots() { RunWholeKind(2, 0); }
    void SelectAllSpans() { RunWholeKind(3, 0); }
    void SelectAllCurves() { RunWholeKind(4, 0); }
    void UnselectAllPoints() { RunWholeKind(1, 1); }
    void UnselectAllKnots() { RunWholeKind(2, 1); }
    void UnselectAllSpans() { RunWholeKind(3, 1); }
    void UnselectAllCurves() { RunWholeKind(4, 1); }
    void ToggleAllPoints() { RunWholeKind(1, 2); }
    void ToggleAllKnots() { RunWholeKind(2, 2); }
    void ToggleAllSpans() { RunWholeKind(3, 2); }
    void ToggleAllCurves() { RunWholeKind(4, 2); }

    // The Select page's choices (the page's controls come later; the bus and the tool bar reach
    // them here). Choosing the element mode already set turns element editing off.
    void SetCoordinateMode(int32_t mode);
    void SetElementMode(int32_t mode);
    void SetSelectionOperation(int32_t operation);
    // 0 all, 1 none, 2 toggle of the element mode.
    void RunSelectCommand(int32_t command);
    int32_t GetSelectedCount() const;

    // --- The pages' operations: one undo step each, none when nothing changes ---
    // Curves page, on the selected curves and the current one.
    void SetParametrization(int32_t parametrization);
    void SetKnotType(int32_t knotType);
    // step -1 or +1 from the current curve's degree (1 without one), within 1 to 8.
    void StepDegree(int32_t step);
    void DeleteCurves();
    void ReverseCurves();
    void FlattenCurves();
    void ControlPointsToKnots();
    void KnotsToControlPoints();
    // The first step of attaching: asks the views for a pick of the other curve's end.
    void StartAttach();
    // The second: the click of that pick.
    void AttachPick(QorEditorView* view, int32_t x, int32_t y);
    bool GetBridgeCurves() const { return bridgeCurves_; }
    void SetBridgeCurves(bool bridge) { bridgeCurves_ = bridge; }
    // Control Points page, on the current curve.
    void StepPoint(int32_t step);
    // False (nothing changed) for a weight that is not positive.
    bool ChangeWeight(double weight);
    void ScaleWeight(double factor);
    void DeletePoints();
    void SplitPoints();
    // Knots page.
    void StepKnot(int32_t step);
    void DeleteKnot();
    // Spans page.
    void InsertCenterPoints();
    void SplitCurves();
    // Curve Creator page: the constructor's curves added, selected alone.
    void CreateCurves(QorCurvesCtr& constructor);
    // The Delete key: the delete of the element mode.
    void DeleteElements();
    // The right-button menu at the global point: built, shown, and its choice carried out.
    void ShowContextMenu(QorEditorView* view, int32_t globalX, int32_t globalY);
    // The menu's tree for the view as the editor and the editing state are now; viewMenu keeps the
    // node ids behind the camera and spot-light items for the choice.
    std::unique_ptr<QorMenuItem> BuildContextMenu(QorEditorView* view, QorViewContextMenu& viewMenu);
    // What the menu does with the chosen id.
    void RunMenuCommand(QorEditorView* view, const QorViewContextMenu& viewMenu, int32_t id);
    // The display switches of the Display page and the menu.
    void ToggleDisplaySwitch(int32_t index);
    void SetDisplayQuality(int32_t quality);
    // The display after one of those settings changed. Refused for memory, restore puts the setting
    // back (no undo step keeps it) and the pages show it again before the refusal goes on.
    void UpdateDisplay(const std::function<void()>& restore);

    // --- Picking and drags ---
    bool PickPoint(QorEditorView* view, int32_t x, int32_t y, bool refresh);
    void CollectPointPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request);
    void CollectKnotPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request);
    void CollectSpanPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request);
    // The matrix acts on the edited curves' local coordinates.
    void ApplyMatrixToSelection(const QorMatrix& matrix);
    void DragTranslate(QorEditorView* view, int32_t dx, int32_t dy, int32_t totalDx, int32_t totalDy);
    void DragRotate(QorEditorView* view, int32_t dx, int32_t dy);
    void DragScale(QorEditorView* view, int32_t dx, int32_t dy);
    void DragPivot(QorEditorView* view, int32_t dx, int32_t dy, int32_t totalDx, int32_t totalDy);
    void DragMoveTangent(QorEditorView* view, int32_t dx, int32_t dy, int32_t totalDx, int32_t totalDy);
    void AddPoint(QorEditorView* view, int32_t x, int32_t y);
    void InsertPoint(QorEditorView* view, int32_t x, int32_t y);
    void InsertKnot(QorEditorView* view, int32_t x, int32_t y, int32_t button);

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CQorEditEditorCurves"; }

    // --- Reached by the pages and the tests ---
    bool IsReady() const { return ready_; }
    bool IsClosing() const { return closing_; }
    // From here on the pages, the bus and the operations do nothing; the destructor begins with it,
    // and a host may call it before it takes the editor down.
    void BeginClose() { closing_ = true; }
    QorEditorBridgeCurves& GetBridge() { return bridge_; }
    QorEditorStateCurves& GetState();
    // Null when the node is gone.
    QorWorldNode* GetNode() const;
    QorCurves* GetCurves() const;
    const QorCurves* GetWorkingCopy() const { return workingCopy_.get(); }
    int32_t GetCurrentCurve() const { return currentCurve_; }
    CQorRollupControl* GetRollup() const { return rollup_; }
    CQorEditDialog* GetPage(int32_t page) const;
    // How many arc-length tables the refreshes have built so far.
    int64_t GetTableBuildCount() const { return tableBuilds_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Opens the record, runs the operation and refreshes with flags; the record is dropped when the
    // operation changed nothing.
    template <typename Operation> bool RunOperation(const char* action, int32_t flags, Operation&& operation);
    QorCurve* CurrentCurve() const;
    // The control point nearest the click (front-most with Shift); false when none is there.
    bool PickControlPoint(QorEditorView* view, int32_t x, int32_t y, int32_t& curve, int32_t& point);
    bool OpenRecord(const char* action);
    void DiscardRecord();
    void RunWholeKind(int32_t mode, int32_t command);
    CQorEditDialog* MakePage(int32_t page);
    void RebuildLengthTables(QorCurves& curves);
    void BuildWorkingCopy();
    void UpdateWorkingCopy(const QorCurves& curves);
    void ShowCoordinateMode();
    void ShowElementMode();
    void ShowSelectionOperation();
    void StatusText(const char* text);
    bool IsWorldMode() const;
    QorMatrix WorldMatrix() const;
    QorMatrix InverseWorldMatrix() const;
    // The positions the views see: the working copy (world) or the edited curves with the node's
    // matrix as model.
    const QorCurves* PickCurves(const QorMatrix*& model) const;
    void DrawSoftware(QorEditorView* view);
    bool ElementModeTakesClick() const;
    // Add Point and Insert Point: the click's own action by element mode.
    void ToolClick(QorEditorView* view, int32_t x, int32_t y, int32_t button);
    // The translation of a drag step in world axes (steps 1 and 2 of the translate drag); turn: the
    // constrained axes follow the node's rotation in World mode.
    QorVector DragMove(QorEditorView* view, int32_t dx, int32_t dy, bool turn) const;
    QorMatrix AboutPivot(const QorMatrix& transform, const QorMatrix* nodeAxes) const;

    QorEditorBridgeCurves& bridge_;
    int32_t nodeId_ = -1;
    std::unique_ptr<QorCurves> workingCopy_;
    CQorRollupControl* rollup_ = nullptr;
    std::array<CQorEditDialog*, kPageCount> pages_{};
    std::array<bool, kPageCount> expanded_{};
    bool ready_ = false;
    bool joined_ = false;
    bool closing_ = false;
    int32_t currentCurve_ = -1;
    // What each curve's arc-length table was built from, and at which quality.
    std::vector<uint64_t> tableKeys_;
    // Which curves the last refresh sampled again (1) or found moved whole (2).
    std::vector<uint8_t> tableChanged_;
    // Curves a drag step moved whole, by stepMatrix_: their tables moved with them.
    std::vector<uint8_t> movedWhole_;
    QorMatrix stepMatrix_ = MatrixIdentity();
    // A step of this gesture moved curves whole, their knot records carried by the step's matrix.
    bool knotsCarried_ = false;
    // The node matrix the working copy was made with.
    QorMatrix copyMatrix_ = MatrixIdentity();
    int32_t tableQuality_ = -1;
    int64_t tableBuilds_ = 0;
    // The press that began the gesture left its own record: the drag opens none.
    bool pressRecorded_ = false;
    // The press added or inserted a point: the drag that follows places it.
    bool placing_ = false;
    // Degrees turned since the rotate drag began.
    double dragAngle_ = 0.0;
    // An attach bridges the gap by a span rather than moving the other curve.
    bool bridgeCurves_ = true;
};
