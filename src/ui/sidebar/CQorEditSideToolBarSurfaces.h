#pragma once

#include "core/QorMessageClient.h"
#include "scene/QorSurfaceSelection.h"
#include "ui/QorScriptDeferral.h"
#include "ui/controls/CQorEditDialog.h"

#include <cstdint>
#include <vector>

class QFrame;
class QTableView;
class QorGlobal;
class QorSurfaceRowsModel;
class QorSurfaceInfo;
class QorSurfaceInfoList;
class QorWorldNode;

// The Surfaces page: one row per surface record of the selected node with its material and
// rendering switches, sortable by number, name and material. The rows the user selects are the
// surface selection the surface tools below the list act on, and the views highlight them while
// the page is on show.
//
// The selection is kept as record ids and looked up in the list when read, so a record a tool or an
// undo removed is never handed out.
//
// While the page is hidden its rows are not refilled: the changes it is told of are noted, and the
// rows are brought up to date once, when the page is shown or its table is read. What the page tells
// its readers (the selection, the records' highlight, the tools panel) follows every change.
class CQorEditSideToolBarSurfaces : public CQorEditDialog, public QorMessageClient, public QorSurfaceSelection {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditSideToolBarSurfaces";
    static constexpr int kColumnCount = 7;
    // The columns that sort.
    static constexpr int kSortableColumns = 3;

    // Not owned; outlives the page.
    explicit CQorEditSideToolBarSurfaces(QorGlobal& global, QWidget* parent = nullptr);
    ~CQorEditSideToolBarSurfaces() override;

    // QorSurfaceSelection: what the surface tools act on.
    int32_t GetSelectedCount() const override;
    QorSurfaceInfo* GetSelected(int index) const override;
    // The rows anew, the first record selected and the tools panel made again.
    void Rebuild() override;
    void UpdateSurfaceList() override { UpdateRows(true); }

    // The node's records are shown (none for null).
    void SetNode(QorWorldNode* node);
    // The selection becomes that record alone (none for null).
    void SelectSurface(QorSurfaceInfo* record);
    // The rows again from the records, the selection kept where its records still are.
    void FillList();
    // Columns 1 to 6 read again and the rows sorted; the rows' selection follows the page's.
    void UpdateRows(bool reselect = true);
    // Every shown record's highlight off; with apply, on for the selected ones; with notify the
    // views are told.
    void SetSelectionFlags(bool apply, bool notify);
    // As a click on the column's header: the sort column again reverses the order.
    void SortBy(int column);

    QorSurfaceInfoList* GetList() const;
    int32_t GetNodeId() const { return nodeId_; }
    const std::vector<int32_t>& GetSelectedIds() const;
    int GetSortColumn() const { return sortColumn_; }
    bool IsAscending() const { return ascending_; }
    // The table with its rows up to date.
    QTableView* GetTable();
    QFrame* GetToolsFrame() const { return frame_; }
    QWidget* GetToolsPanel() const { return tools_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

    void Activate() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What the rows owe the records: nothing, columns 1 to 6, or a refill.
    enum class Owed { kNothing, kColumns, kRows };

    void OnRowsSelected();
    void SelectRows();
    void Sort();
    // Notes what the rows owe; pays it at once when shown.
    void Owe(Owed owed);
    // The rows' contents and order, then the view's selection, brought up to date.
    void SettleModel();
    void SettleRows();
    // The selection without the records a refill took away, when a refill is owed.
    void Prune() const;
    void DestroyTools();
    void MakeTools();
    void UpdateToolPages();
    void FollowSelection();
    void ClearFlags();

    QorGlobal& global_;
    QTableView* table_ = nullptr;
    QorSurfaceRowsModel* model_ = nullptr;
    QFrame* frame_ = nullptr;
    QWidget* tools_ = nullptr;

    int32_t nodeId_ = -1;
    // The selected records' ids, in the order they were selected; pruned when read.
    mutable std::vector<int32_t> selected_;
    mutable bool pruneOwed_ = false;
    Owed owed_ = Owed::kNothing;
    bool selectionOwed_ = false;
    int sortColumn_ = 0;
    bool ascending_ = true;
    bool filling_ = false;
    // Whether the records' highlight flags are set from the selection.
    bool highlighted_ = false;
    QorScriptDeferral deferral_{this};
};
