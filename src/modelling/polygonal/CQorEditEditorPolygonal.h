#pragma once

#include "core/QorMatrix.h"
#include "core/QorMessageClient.h"
#include "scene/QorEditorWindow.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class CQorEditDialog;
class CQorEditEditorPolygonalSelect;
class CQorRollupControl;
class QorEditorBridgePolygonal;
class QorEditorTool;
class QorObject;
class QorSurfacePolygonal;
class QorWorldNode;
struct QorEditorStatePolygonal;

// The polygonal editor: one polygonal surface of an editable node, edited element by element in
// the 3D views. A child widget of the side bar's Editors page (Enter and Escape never close it)
// hosting nine roll-up pages; the views reach it through the polygonal bridge. It keeps the node's
// and surface's ids rather than pointers and resolves them whenever it acts, so a node deleted or
// a surface undone away leaves it doing nothing until the page closes it.
class CQorEditEditorPolygonal : public QWidget, public QorEditorWindow, public QorMessageClient {
    Q_OBJECT
public:
    // Roll-up pages, in roll-up order.
    enum Page : int32_t {
        kPageSelect,
        kPageVertices,
        kPageEdges,
        kPageFaces,
        kPageGroups,
        kPageMirror,
        kPageSubdivision,
        kPageTools,
        kPageDisplay,
        kPageCount
    };
    static constexpr int32_t kMaxSubdivisions = 6;
    // The subdivision preview stops at the last step below this many triangles.
    static constexpr int64_t kMaxPreviewTriangles = 4000000;
    static constexpr double kSubdivisionWeight = 0.5;

    // UpdateAfterEdit flags.
    enum : int32_t {
        kTopologyChanged = 0x1,
        kGeometryChanged = 0x2,
        kSelectionChanged = 0x4,
        kNoBroadcast = 0x10,
        kKeepPivot = 0x20,
        kKeepNormal = 0x40,
        // An undo or redo restored the surface: previews, copies and display, no normal pass.
        kRestored = 0x80
    };

    CQorEditEditorPolygonal(QorEditorBridgePolygonal& bridge, QorWorldNode* node, QorObject* object,
                            QorSurfacePolygonal* surface, QWidget* parent = nullptr);
    ~CQorEditEditorPolygonal() override;

    static const char* GetPageTitle(int32_t page);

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
    bool ViewRButtonUp(QorEditorView*, const QorViewEvent&) override { return true; }
    void UpdateAfterEdit(int32_t flags) override;

    // --- The surface-editor pattern ---
    void RefreshPages(bool redraw);
    void RebuildDisplay();
    void SelectEditorTool();
    // Click selection at a view point; true.
    bool PickPoint(QorEditorView* view, int32_t x, int32_t y, bool refresh);

    void SelectAllVertices() { RunWholeKind(1, 0); }
    void SelectAllEdges() { RunWholeKind(2, 0); }
    void SelectAllTriangles() { RunWholeKind(3, 0); }
    void SelectAllFaces() { RunWholeKind(4, 0); }
    void UnselectAllVertices() { RunWholeKind(1, 1); }
    void UnselectAllEdges() { RunWholeKind(2, 1); }
    void UnselectAllTriangles() { RunWholeKind(3, 1); }
    void UnselectAllFaces() { RunWholeKind(4, 1); }
    void ToggleAllVertices() { RunWholeKind(1, 2); }
    void ToggleAllEdges() { RunWholeKind(2, 2); }
    void ToggleAllTriangles() { RunWholeKind(3, 2); }
    void ToggleAllFaces() { RunWholeKind(4, 2); }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CQorEditEditorPolygonal"; }

    // --- Reached by the pages and the tests ---
    bool IsReady() const { return ready_; }
    QorEditorBridgePolygonal& GetBridge() { return bridge_; }
    QorEditorStatePolygonal& GetState();
    // Null when the ids no longer resolve.
    QorWorldNode* GetNode() const;
    QorSurfacePolygonal* GetSurface() const;
    const QorSurfacePolygonal* GetWorldCopy() const { return worldCopy_.get(); }
    const QorSurfacePolygonal* GetSubdivisionPreview() const { return subdivision_.get(); }
    const QorSurfacePolygonal* GetSubdivisionWorldCopy() const { return subdivisionWorld_.get(); }
    CQorRollupControl* GetRollup() const { return rollup_; }
    CQorEditEditorPolygonalSelect* GetSelectPage() const { return select_; }
    QorEditorTool* GetCurrentTool() const { return currentTool_; }
    int32_t GetSubdivisionIterations() const { return subdivisionIterations_; }
    bool IsHideSourceSurface() const { return hideSource_; }
    void SetHideSourceSurface(bool hide) { hideSource_ = hide; }
    // The working copies rebuilt so far (a node move rebuilds them).
    int64_t GetCopyBuildCount() const { return copyBuilds_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Opens the surface's undo record of the action; false when none can be recorded.
    bool OpenRecord(const char* action);
    void DiscardRecord();
    void RunWholeKind(int32_t kind, int32_t command);
    // Step 3 and 5 of the display rebuild: the world copies from the current node matrix.
    void BuildWorldCopies();
    void RebuildSubdivisionPreview();
    void UpdatePivot();
    void UpdateSelectionNormal();
    // The node's world matrix; identity without a node.
    QorMatrix WorldMatrix() const;
    bool IsWorldMode() const;
    // The surface the views draw and pick: the world copy or the edited surface with the node's
    // matrix (model), the subdivision preview first when one is wanted.
    const QorSurfacePolygonal* PickSurface(const QorMatrix*& model) const;
    void DrawSoftware(QorEditorView* view);

    QorEditorBridgePolygonal& bridge_;
    int32_t nodeId_ = -1;
    int32_t surfaceInfoId_ = -1;
    QorEditorTool* currentTool_ = nullptr;
    std::unique_ptr<QorSurfacePolygonal> worldCopy_;
    std::unique_ptr<QorSurfacePolygonal> subdivision_;
    std::unique_ptr<QorSurfacePolygonal> subdivisionWorld_;
    CQorRollupControl* rollup_ = nullptr;
    CQorEditEditorPolygonalSelect* select_ = nullptr;
    std::array<CQorEditDialog*, kPageCount> pages_{};
    std::array<bool, kPageCount> expanded_{};
    bool ready_ = false;
    bool joined_ = false;
    // The Subdivision page's values until it is built.
    int32_t subdivisionIterations_ = 0;
    bool hideSource_ = false;
    bool freezeContour_ = false;
    bool useFacesEdges_ = false;
    bool selectedFaces_ = false;
    int64_t copyBuilds_ = 0;
};
