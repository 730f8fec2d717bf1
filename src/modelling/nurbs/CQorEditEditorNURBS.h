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
class CQorEditEditorNURBSDisplay;
class CQorEditEditorNURBSPatches;
class CQorEditEditorNURBSPoints;
class CQorEditEditorNURBSSelect;
class CQorEditEditorNURBSTools;
class CQorRollupControl;
class QorCurves;
class QorEditorBridge;
class QorEditorBridgeNURBS;
class QorEditorTool;
class QorMenuItem;
class QorViewContextMenu;
class QorViewState;
class QorObject;
class QorSurface;
class QorSurfaceNURBS;
class QorWorldNode;
struct QorEditorStateNURBS;

// The NURBS editor: one NURBS surface of an editable node, edited control point by control point
// or patch by patch in the 3D views. A child widget of the side bar's Editors page hosting five
// roll-up pages; the views reach it through the NURBS bridge. Like the polygonal editor it keeps
// the node's and surface's ids and resolves them whenever it acts, so a node deleted or a surface
// undone away leaves it doing nothing until the page closes it.
class CQorEditEditorNURBS : public QWidget, public QorEditorWindow, public QorMessageClient {
    Q_OBJECT
public:
    enum Page : int32_t { kPageSelect, kPagePoints, kPagePatches, kPageTools, kPageDisplay, kPageCount };

    // UpdateAfterEdit flags.
    enum : int32_t {
        // Positions, weights, degrees, knot types or the patch set changed: knots and samples again.
        kStructureChanged = 0x1,
        kDisplayChanged = 0x2,
        kSelectionChanged = 0x4,
        kNoBroadcast = 0x10,
        kKeepPivot = 0x20,
        kKeepNormal = 0x40
    };

    // The drag states of the view that run a step here.
    enum : int32_t {
        kDragMove = 50,
        kDragRotate = 53,
        kDragScale = 57,
        kDragPivot = 60,
        kDragMoveNormal = 63,
        kDragFirstTool = 73,
        kDragLastTool = 82
    };

    CQorEditEditorNURBS(QorEditorBridgeNURBS& bridge, QorWorldNode* node, QorSurfaceNURBS* surface,
                        QWidget* parent = nullptr);
    ~CQorEditEditorNURBS() override;

    static const char* GetPageTitle(int32_t page);
    // The tessellation level of a display quality (0 low, 1 normal, 2 high).
    static int32_t QualityLevel(int32_t quality);
    // The factor of a scale step of d pixels (before snapping).
    static double ScaleFactor(int32_t d);
    // The undo text of a drag in the tool mode; null for the modes without a drag.
    static const char* DragRecordName(int32_t toolMode);

    // --- QorEditorWindow ---
    bool UpdateWorkingCopies() override;
    bool DrawOverlay(QorEditorView* view) override;
    bool CollectPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request) override;
    bool FindSnapPoint(QorEditorView* view, const QorVector& point, QorVector& snapped, int32_t flag) override;
    bool PickRect(QorEditorView* view, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    bool ViewPickClick(QorEditorView*, const QorViewEvent&) override { return false; }
    bool BeginDrag(QorEditorView* view, int32_t toolMode) override;
    bool ViewKeyDown(QorEditorView*, int32_t, int32_t, int32_t) override { return false; }
    bool ViewKeyUp(QorEditorView*, int32_t, int32_t, int32_t) override { return false; }
    bool ViewMouseMove(QorEditorView* view, const QorViewEvent& event, int32_t dx, int32_t dy, int32_t totalDx,
                       int32_t totalDy) override;
    bool ViewLButtonDblClk(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewLButtonDown(QorEditorView* view, const QorViewEvent& event) override;
    bool ViewLButtonUp(QorEditorView* view, const QorViewEvent& event) override;
    bool ViewMButtonDblClk(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewMButtonDown(QorEditorView* view, const QorViewEvent& event) override {
        return ViewLButtonDown(view, event);
    }
    bool ViewMButtonUp(QorEditorView* view, const QorViewEvent& event) override { return ViewLButtonUp(view, event); }
    bool ViewRButtonDblClk(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewRButtonDown(QorEditorView*, const QorViewEvent&) override { return true; }
    // The editor's menu instead of the view's, at the cursor.
    bool ViewRButtonUp(QorEditorView* view, const QorViewEvent& event) override;
    void UpdateAfterEdit(int32_t flags) override;

    // A display setting changed by change, then the views follow it with the flags. Refused for
    // memory, restore puts the setting back, the surface's display words and its patches' levels
    // follow it again (the room for the words taken before the change), the pages show it, and the
    // refusal goes on to the gesture's guard.
    void ChangeDisplay(const std::function<void()>& change, const std::function<void()>& restore, int32_t flags);

    // --- The surface-editor pattern ---
    void RefreshPages(bool redraw);
    void RebuildDisplay();
    void UpdateSelectionCentre();
    void UpdateSelectionNormal();
    void SelectEditorTool();
    bool PickPoint(QorEditorView* view, int32_t x, int32_t y, bool commit);
    bool PatchHitTest(QorEditorView* view, QorPickRequest& request, int32_t patch);
    // Every point the selection holds goes through the matrix (surface space); true when one moved.
    bool ApplyMatrixToSelection(const QorMatrix& matrix);

    void SelectAllControlPoints() { RunWholeKind(1, 0); }
    void SelectAllPatches() { RunWholeKind(2, 0); }
    void UnselectAllControlPoints() { RunWholeKind(1, 1); }
    void UnselectAllPatches() { RunWholeKind(2, 1); }
    void ToggleAllControlPoints() { RunWholeKind(1, 2); }
    void ToggleAllPatches() { RunWholeKind(2, 2); }

    // The right-button menu at the global point: built fresh, shown, and its choice carried out.
    void ShowContextMenu(QorEditorView* view, int32_t x, int32_t y);
    // The menu's tree with the view's lists and every mark, as it is shown; menu keeps the node
    // ids of the generated items.
    std::unique_ptr<QorMenuItem> BuildContextMenu(QorEditorView* view, QorViewContextMenu& menu);
    // What a chosen id does: view items change the view, the editor's items run their page's
    // handler or flip a display switch, any other id is the command table's; 0 does nothing.
    void RunContextChoice(QorEditorView* view, const QorViewContextMenu& menu, int32_t id);

    // One edit of the surface under its undo record: the record is dropped when change answers
    // false (nothing changed), else the editor updates with flags. False without a surface.
    bool RunEdit(const char* action, const std::function<bool(QorSurfaceNURBS&)>& change, int32_t flags);

    int32_t GetSingleSelectedPatch() const;
    bool IsControlPointShown(int32_t point) const;
    bool IsPatchShown(int32_t patch) const;
    // Of the world copy in World mode, else of the surface.
    QorVector ControlPointNormal(int32_t point) const;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CQorEditEditorNURBS"; }

    // --- Reached by the pages and the tests ---
    bool IsReady() const { return ready_; }
    QorEditorBridgeNURBS& GetBridge() { return bridge_; }
    QorEditorStateNURBS& GetState();
    QorWorldNode* GetNode() const;
    QorSurfaceNURBS* GetSurface() const;
    const QorSurfaceNURBS* GetWorldCopy() const { return worldCopy_.get(); }
    CQorRollupControl* GetRollup() const { return rollup_; }
    CQorEditEditorNURBSSelect* GetSelectPage() const { return select_; }
    CQorEditEditorNURBSPoints* GetPointsPage() const { return points_; }
    CQorEditEditorNURBSPatches* GetPatchesPage() const { return patches_; }
    CQorEditEditorNURBSTools* GetToolsPage() const { return tools_; }
    CQorEditEditorNURBSDisplay* GetDisplayPage() const { return display_; }
    QorEditorTool* GetCurrentTool() const { return currentTool_; }
    // Patches tessellated again since opening: a drag step redoes only those its points touch.
    int64_t GetTessellationCount() const { return tessellations_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool OpenRecord(const char* action);
    // The lean record of a change of selection: the words of points and patches, no geometry.
    bool OpenSelectionRecord(const char* action);
    // The engine's record of the view, which its menu items change; null for a view of its own.
    static QorViewState* ViewRecordOf(QorEditorView* view);
    void DiscardRecord();
    void RunWholeKind(int32_t mode, int32_t command);
    void EnsurePatchSelected();
    void BuildWorldCopy();
    // After a change of selection only: the display words again, copied to the world copy, whose
    // positions and samples stay.
    void RefreshSelectionDisplay();
    void RebuildAllPatches();
    // After points moved: their patches sampled again, the world copy follows in place.
    void AfterPointsMoved(const std::vector<int32_t>& points);
    QorMatrix WorldMatrix() const;
    QorMatrix InverseWorldMatrix() const;
    bool IsWorldMode() const;
    int32_t Level() const;
    // The surface the views draw and pick, and the matrix that takes it into the world (null when it
    // is there already); null without one.
    const QorSurfaceNURBS* SourceSurface(const QorMatrix*& model, QorMatrix& storage) const;
    void DrawSoftware(QorEditorView* view);
    bool HasSelection() const;
    // The pivot-framed matrix in surface space for a world-space (World mode) or surface-space
    // (Local mode) transform about the editing pivot.
    QorMatrix AboutPivot(const QorMatrix& transform) const;
    // A step of the view's drag state.
    void StepDrag(QorEditorView* view, int32_t dx, int32_t dy, int32_t totalDx, int32_t totalDy);
    void StepMove(QorEditorView* view, int32_t dx, int32_t dy, int32_t totalDx, int32_t totalDy, bool normal);
    void StepRotate(QorEditorView* view, int32_t dx, int32_t dy);
    void StepScale(QorEditorView* view, int32_t dx, int32_t dy);
    void StepPivot(QorEditorView* view, int32_t dx, int32_t dy, int32_t totalDx, int32_t totalDy);
    void StepTool(QorEditorView* view, int32_t totalDx, int32_t totalDy);
    void EndGesture();
    // A refused pivot drag puts the pivot back where the drag found it: no record holds it.
    void PutPivotBack();

    QorEditorBridgeNURBS& bridge_;
    int32_t nodeId_ = -1;
    int32_t surfaceInfoId_ = -1;
    QorEditorTool* currentTool_ = nullptr;
    std::unique_ptr<QorSurfaceNURBS> worldCopy_;
    CQorRollupControl* rollup_ = nullptr;
    CQorEditEditorNURBSSelect* select_ = nullptr;
    CQorEditEditorNURBSPoints* points_ = nullptr;
    CQorEditEditorNURBSPatches* patches_ = nullptr;
    CQorEditEditorNURBSTools* tools_ = nullptr;
    CQorEditEditorNURBSDisplay* display_ = nullptr;
    std::array<CQorEditDialog*, kPageCount> pages_{};
    std::array<bool, kPageCount> expanded_{};
    bool ready_ = false;
    bool joined_ = false;
    // The gesture under way: its record is open and is dropped at the release when nothing changed.
    bool gestureRecord_ = false;
    bool gestureChanged_ = false;
    bool gestureActive_ = false;
    // The pivot as the current drag found it, when it is a pivot drag.
    bool pivotDrag_ = false;
    QorVector pivotAtDrag_;
    int64_t tessellations_ = 0;
};

// The Editors page's maker of the NURBS editor (the edit-panel factory's NURBS kind): nothing
// unless the bridge, node and surface are the NURBS ones.
QorEditorPanel MakeNURBSEditorPanel(QorEditorBridge* bridge, QorWorldNode* node, QorObject* object, QorSurface* surface,
                                    QorCurves* curves, QWidget* parent);
