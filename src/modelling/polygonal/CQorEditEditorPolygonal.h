#pragma once

#include "core/QorMatrix.h"
#include "core/QorMessageClient.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "modelling/polygonal/QorPolySelectionIndex.h"
#include "scene/QorEditorWindow.h"
#include "scene/QorPolyFaceNormals.h"
#include "scene/QorPolyLocalNormals.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CQorEditDialog;
class CQorEditEditorPolygonalDisplay;
class CQorEditEditorPolygonalEdges;
class CQorEditEditorPolygonalFaces;
class CQorEditEditorPolygonalGroups;
class CQorEditEditorPolygonalMirror;
class CQorEditEditorPolygonalSelect;
class CQorEditEditorPolygonalSubdivision;
class CQorEditEditorPolygonalTools;
class CQorEditEditorPolygonalVertices;
class CQorRollupControl;
class QorEditorBridgePolygonal;
class QorHistoryRecord;
class QorMenuItem;
class QorViewContextMenu;
class QorViewState;
class QorEditorTool;
class QorObject;
class QorSurfacePolygonal;
class QorWorldNode;
struct QorEditorStatePolygonal;
namespace QorPolySplit {
struct Parts;
}
struct QorPolyElementSet;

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

    // UpdateAfterEdit flags.
    enum : int32_t {
        kTopologyChanged = 0x1,
        kGeometryChanged = 0x2,
        kSelectionChanged = 0x4,
        kNoBroadcast = 0x10,
        kKeepPivot = 0x20,
        kKeepNormal = 0x40,
        // An undo or redo restored the surface: previews, copies and display, no normal pass.
        kRestored = 0x80,
        // With a geometry or topology change: the caller's local normal pass has run, so no
        // whole-surface pass (it would re-average rings an element record does not hold).
        kNormalsDone = 0x100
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
    // A middle press is a secondary drag's.
    bool ViewMButtonDown(QorEditorView* view, const QorViewEvent& event) override { return Press(view, event, true); }
    bool ViewMButtonUp(QorEditorView* view, const QorViewEvent& event) override { return ViewLButtonUp(view, event); }
    bool ViewRButtonDblClk(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewRButtonDown(QorEditorView*, const QorViewEvent&) override { return true; }
    // Opens the editor's context menu at the cursor and runs the choice.
    bool ViewRButtonUp(QorEditorView* view, const QorViewEvent& event) override;
    void UpdateAfterEdit(int32_t flags) override;

    // The display after a display setting changed, refreshed with flags. Refused for memory,
    // restore puts the setting back (no undo step keeps it), the surface's display bits (stored
    // with it) follow it again and the pages show it before the refusal goes on.
    void UpdateDisplay(int32_t flags, const std::function<void()>& restore);

    // --- The surface-editor pattern ---
    void RefreshPages(bool redraw);
    void RebuildDisplay();
    void SelectEditorTool();
    // Click selection at a view point; true. Without record the caller's open record covers it.
    bool PickPoint(QorEditorView* view, int32_t x, int32_t y, bool refresh, bool record = true);

    // The face operations of the Extrude, Inset and Bevel presses on the edited surface, refreshed;
    // false when no face was selected.
    bool ExtrudeFaces(bool region);
    bool InsetFaces();
    bool BevelFaces(bool region);

    // The Faces and Edges pages' operations on the selection, each one undo record; false, with
    // no record, when nothing would change. Deleting faces follows the selection kind (triangles
    // or faces). Extract and the loop cut put the part they split off into a new surface of the
    // Object and leave the editor on the edited surface; a loop cut that finds no dividing loop
    // says why on the status line.
    bool FlipSelectedFaces();
    bool FlattenSelectedFaces();
    // No refresh: the group shows nowhere but on the Faces page.
    bool SetSelectedFacesGroup(int32_t group);
    bool DeleteSelectedEdges();
    bool DeleteSelectedFaces();
    bool SplitSelectedFaces();
    bool ExtractFaces();
    bool CutAlongEdgeLoop();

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
    const QorSurfacePolygonal* GetWorldCopy() const { return WorldCopy(); }
    const QorSurfacePolygonal* GetSubdivisionPreview() const { return subdivision_.get(); }
    const QorSurfacePolygonal* GetSubdivisionWorldCopy() const { return subdivisionWorld_.get(); }
    CQorRollupControl* GetRollup() const { return rollup_; }
    CQorEditEditorPolygonalSelect* GetSelectPage() const { return select_; }
    CQorEditEditorPolygonalEdges* GetEdgesPage() const { return edgesPage_; }
    CQorEditEditorPolygonalFaces* GetFacesPage() const { return facesPage_; }
    CQorEditEditorPolygonalTools* GetToolsPage() const { return toolsPage_; }
    CQorEditEditorPolygonalDisplay* GetDisplayPage() const { return displayPage_; }
    QorEditorTool* GetCurrentTool() const { return currentTool_; }
    int32_t GetSubdivisionIterations() const { return subdivisionValues_.iterations; }
    bool IsHideSourceSurface() const { return subdivisionValues_.hideSource; }
    void SetHideSourceSurface(bool hide) { subdivisionValues_.hideSource = hide; }
    // The selection of the current kind as the Select page shows it, and the first or last
    // selected element of a kind (-1 when none), answered from the selection index when it holds.
    QorPolyEditSelection::Counts CountSelection() const;
    int32_t FirstSelected(int32_t kind) const;
    int32_t LastSelected(int32_t kind) const;
    // The working copies rebuilt so far (a node move rebuilds them).
    int64_t GetCopyBuildCount() const { return copyBuilds_; }

    // --- The Vertices, Groups, Mirror and Subdivision pages ---
    // What the Mirror and Subdivision pages set and the previews read.
    struct MirrorValues {
        bool preview = false;
        int32_t axis = 0;
        double threshold = 0.01;
    };
    struct SubdivisionValues {
        int32_t iterations = 0;
        double weight = 0.5;
        bool useFacesEdges = true;
        bool freezeContour = false;
        bool hideSource = false;
        bool selectedFaces = false;
    };
    MirrorValues& GetMirrorValues() { return mirrorValues_; }
    SubdivisionValues& GetSubdivisionValues() { return subdivisionValues_; }
    const QorSurfacePolygonal* GetMirrorImage() const { return mirrorImage_.get(); }
    CQorEditEditorPolygonalVertices* GetVerticesPage() const { return vertices_; }
    CQorEditEditorPolygonalGroups* GetGroupsPage() const { return groups_; }
    CQorEditEditorPolygonalMirror* GetMirrorPage() const { return mirror_; }
    CQorEditEditorPolygonalSubdivision* GetSubdivisionPage() const { return subdivisionPage_; }
    // The edited surface with its mirror across the Mirror page's plane, shared within its threshold.
    std::unique_ptr<QorSurfacePolygonal> BuildMirrorSurface() const;
    // "Mirror": the edited surface becomes its mirror, whether or not the preview is on, and the
    // preview goes off. False when there is no surface.
    bool CreateMirrorSurface();
    // "Subdivide": the edited surface becomes the subdivision preview (the steps it was built
    // with); the iterations go back to 0 and the mirror preview off. False without a preview.
    bool SubdivideSurface();

    // --- The context menu ---
    // "Polygonal Editor Context Menu" with the element submenu of the mode (none in triangle mode
    // or with no mode), unmarked, with empty view lists.
    static std::unique_ptr<QorMenuItem> BuildContextMenuTree(int32_t elementMode);
    // The tree for the current mode with its check marks, and the view's lists from its record.
    std::unique_ptr<QorMenuItem> BuildContextMenu(QorViewContextMenu& viewMenu, const QorViewState* record);
    // Runs a chosen id: the view entries through viewMenu, which built them, on the view's record
    // (then the view redraws), the rest of the command table as a menu command. False when it did
    // nothing.
    bool RunContextMenuCommand(int32_t id, const QorViewContextMenu& viewMenu, QorEditorView* view,
                               QorViewState* record);
    // Opens the undo record of an edit that changes only the listed elements in place and may
    // append (QorPolyElementUndo): their old records, not a copy of the whole surface, so large
    // meshes record in proportion to the edit. Open it before the edit's first change and list
    // everything the edit and its normal pass can change; an edit that renumbers or removes
    // elements needs the whole copy instead. False when nothing could be recorded. The second form
    // lists whole vertices, triangles and faces only.
    bool OpenElementRecord(const char* action, const QorPolyElementSet& elements);
    bool OpenElementRecord(const char* action, const std::vector<int32_t>& vertices,
                           const std::vector<int32_t>& triangles, const std::vector<int32_t>& faces);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class CQorEditEditorPolygonalVertices;
    friend class CQorEditEditorPolygonalGroups;
    friend class CQorEditEditorPolygonalMirror;
    friend class CQorEditEditorPolygonalSubdivision;

    // Every operation of the element pages and the context menu runs here as one undo step: the
    // record is opened first and kept only when change reports a change; then UpdateAfterEdit with
    // flags (none when negative). False when nothing changed.
    bool RunRecorded(const char* action, const std::function<bool(QorSurfacePolygonal&)>& change, int32_t flags);
    // The same in the element form (QorPolyElementUndo): collect adds to the set, before the
    // change, everything the change can touch.
    using CollectElements = std::function<void(const QorSurfacePolygonal&, QorPolyElementSet&)>;
    bool RunRecorded(const char* action, const CollectElements& collect,
                     const std::function<bool(QorSurfacePolygonal&)>& change, int32_t flags);
    // The same in the selection form (QorPolySelectionUndo): the change sets nothing but the
    // selection bits of the lists (QorPolySelectionUndo::ListBit of QorPolyIndexMap's kinds, or kAllLists).
    bool RunSelectionRecorded(const char* action, uint32_t kinds,
                              const std::function<bool(QorSurfacePolygonal&)>& change, int32_t flags);
    // The change under the record opened (or not) before it; the record discarded without a change.
    bool RunOpened(bool opened, const std::function<bool(QorSurfacePolygonal&)>& change, int32_t flags);
    // The bus messages of the element pages; -1 for another message.
    int OnElementMessage(int32_t id);
    void RebuildMirrorImage();

    bool Press(QorEditorView* view, const QorViewEvent& event, bool middle);
    // A middle press, or the current tool's "Left Mouse Button Mode" set to secondary.
    bool IsSecondaryDrag() const;
    // The vertices the selection moves: selected vertices, the rings of the ends of selected face
    // edges and of the corners of selected triangles and faces, each once, in index order.
    void CollectDragVertices();
    // A matrix of the surface's local space to the positions of the drag's vertices.
    void ApplyToDragVertices(const QorMatrix& matrix);
    // The editing pivot in editing space: the node's local space, or the world in World mode.
    QorVector EditingPivot() const;
    // A matrix or direction of editing space in the surface's local space.
    QorMatrix ToLocal(const QorMatrix& matrix) const;
    QorVector DirectionToLocal(const QorVector& v) const;
    // The move vector of a step (secondary by the axis constraint, else the screen plane).
    QorVector StepVector(QorEditorView* view, int32_t dx, int32_t dy, bool snap);
    void MovePivot(const QorVector& v, bool evenWhenLocked);
    // A refused drag puts the pivot back where the drag found it: a move carries it, a pivot drag
    // moves it, and no record holds it.
    void PutPivotBack();
    // The refresh of a step: geometry, copies and views, no pages.
    void AfterStep();
    void StepMove(QorEditorView* view, int32_t dx, int32_t dy, bool pivotOnly);
    void StepRotate(QorEditorView* view, int32_t dx, int32_t dy);
    void StepScale(QorEditorView* view, int32_t dx, int32_t dy, bool acrossNormal);
    void StepMoveNormal(QorEditorView* view, int32_t dx, int32_t dy);
    void StepMagnet(QorEditorView* view, int32_t dx, int32_t dy, bool alongNormal);
    void StepBevel(QorEditorView* view, int32_t dx, int32_t dy);
    void StepTool(QorEditorView* view, int32_t totalDx, int32_t totalDy);
    // The current tool on every vertex of the drag; true when a position changed.
    bool ApplyTool(QorEditorView* view, QorSurfacePolygonal& surface, double amount, int32_t flag);
    void SendVector(int32_t id, const QorVector& v);
    void SendNumber(int32_t id, double value);

    // Opens the surface's undo record of the action, a copy of the whole surface; false when none
    // can be recorded.
    bool OpenRecord(const char* action);
    // Opens the selection record of a click, rectangle or whole-kind command on the current kind:
    // the selection and display bits of the lists (QorPolySelectionUndo), not a copy of the
    // surface. False with no kind.
    bool OpenSelectionRecord(const char* action);
    // Moves the marked part into a new surface named with the suffix, recorded under the action.
    bool SplitOffMarkedPart(const QorPolySplit::Parts& parts, const char* action, const char* suffix);
    // A part split off and added that its record could not take: out of the Object and its
    // surface record out of the list, its id given back.
    static void TakeOutPart(QorObject& object, QorSurfacePolygonal& part);
    // The Mirror and Subdivision pages show the values again, unless memory has run out.
    void ShowValuesIfRoom();
    // The side bar's Editors page lists the Object's surfaces again, when it hosts this editor.
    void RefillSurfaceList();
    // The page of the kind, or null when the page is not built.
    CQorEditDialog* MakePage(int32_t page);
    // The face operations of the presses: a spread one keeps to its faces (element record, local
    // normal pass), a region one renumbers (whole record, whole pass).
    bool GrowFaces(int32_t mode, bool region);
    // Opens the record of an Extrude, Inset or Bevel press after its click: the click's face
    // selection (before: the bits of every face ahead of it) is set aside while it is made.
    bool OpenFaceOperationRecord(int32_t mode, bool region, const std::vector<uint32_t>& before);
    void DiscardRecord();
    // The changed-elements form of a pick's selection record (QorPolySelectionUndo::PushChanges),
    // opened before the pick and given what it changed after.
    bool OpenChangesRecord(const char* action);
    void FillChangesRecord(const QorSurfacePolygonal& surface, const QorPolyEditSelection::Changes& changes);
    // The selection index when it answers for the surface and the display bits follow the
    // selection as the last whole refresh left them, else null.
    const QorPolySelectionIndex* ValidIndex(const QorSurfacePolygonal& surface) const;
    // The first or the last selected element of a kind, -1 for none.
    int32_t EndSelected(int32_t kind, bool first) const;
    // True when a pick may refresh only what it changed: the index, the display bits and the world
    // copy all follow the surface as the last whole refresh left them (the kind's flags are read
    // again to be sure).
    bool CanRefreshSelection(const QorSurfacePolygonal& surface);
    // After a pick changed the listed elements' selection: what UpdateAfterEdit with
    // kSelectionChanged gives, rewriting those elements alone. Without refresh the index follows
    // and the display waits for the caller's own refresh.
    void AfterPick(QorSurfacePolygonal& surface, const QorPolyEditSelection::Changes& changes, bool refresh);
    // The switches and mode the display bits were last rebuilt with.
    struct DisplayKey {
        const QorSurfacePolygonal* surface = nullptr;
        int32_t kind = -1;
        std::array<uint8_t, 5> shown{};
        std::array<uint8_t, 5> others{};
        uint8_t vertexColors = 0;
        uint8_t transparent = 0;
        uint8_t doubleSided = 0;
        bool operator==(const DisplayKey&) const = default;
    };
    DisplayKey CurrentDisplayKey(const QorSurfacePolygonal* surface) const;
    void RunWholeKind(int32_t kind, int32_t command);
    // The display bits of every element, with the selection index beside them.
    void RebuildDisplayBits(QorSurfacePolygonal& surface);
    // Step 3 and 5 of the display rebuild: the world copies from the current node matrix.
    void BuildWorldCopies();
    // The world copy, first brought up to the surface when a drag's steps in Local mode left it
    // behind: every reader of the copy takes it here.
    QorSurfacePolygonal* WorldCopy() const;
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
    // Set by a step in Local mode, which leaves the copy to the drag's normal pass until something
    // reads it (WorldCopy); cleared when the copy is brought up or built again.
    mutable bool worldCopyBehind_ = false;
    std::unique_ptr<QorSurfacePolygonal> subdivision_;
    std::unique_ptr<QorSurfacePolygonal> subdivisionWorld_;
    CQorRollupControl* rollup_ = nullptr;
    CQorEditEditorPolygonalSelect* select_ = nullptr;
    CQorEditEditorPolygonalEdges* edgesPage_ = nullptr;
    CQorEditEditorPolygonalFaces* facesPage_ = nullptr;
    CQorEditEditorPolygonalTools* toolsPage_ = nullptr;
    CQorEditEditorPolygonalDisplay* displayPage_ = nullptr;
    std::array<CQorEditDialog*, kPageCount> pages_{};
    std::array<bool, kPageCount> expanded_{};
    bool ready_ = false;
    bool joined_ = false;
    MirrorValues mirrorValues_;
    SubdivisionValues subdivisionValues_;
    std::unique_ptr<QorSurfacePolygonal> mirrorImage_;
    std::unique_ptr<QorSurfacePolygonal> mirrorWorld_;
    CQorEditEditorPolygonalVertices* vertices_ = nullptr;
    CQorEditEditorPolygonalGroups* groups_ = nullptr;
    CQorEditEditorPolygonalMirror* mirror_ = nullptr;
    CQorEditEditorPolygonalSubdivision* subdivisionPage_ = nullptr;
    int64_t copyBuilds_ = 0;
    QorPolySelectionIndex selectionIndex_;
    DisplayKey displayKey_;
    // The changed-elements record the current pick opened; null when none.
    QorHistoryRecord* changesRecord_ = nullptr;
    std::vector<std::vector<int32_t>> pickBlocks_;

    // The gesture under way: from the press to the release.
    bool middlePress_ = false;
    bool dragActive_ = false;
    bool dragRecord_ = false;
    bool dragChanged_ = false;
    int32_t dragMode_ = 0;
    // The pivot as the current drag found it.
    QorVector pivotAtDrag_;
    double dragAngle_ = 0.0;
    double dragScale_ = 1.0;
    QorVector dragTotal_;
    QorVector magnetTotal_;
    std::vector<int32_t> dragVertices_;
    // Taken at the drag's start, as the selection holds still while it runs: the selected faces
    // (for the per-face steps) and whether exactly one vertex is selected (snapping).
    std::vector<int32_t> dragFaces_;
    bool dragSingleVertex_ = false;
    QorPolyLocalNormals localNormals_;
    // Flip's and Flatten's normal pass, its working arrays kept between edits.
    QorPolyFaceNormals faceNormals_;
    // How long the last subdivision preview took: a slow one waits for the release.
    double previewMilliseconds_ = 0.0;
};
