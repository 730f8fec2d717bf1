#pragma once

#include "core/QorMessageClient.h"
#include "scene/QorSurfaceSelection.h"
#include "ui/QorScriptDeferral.h"
#include "ui/controls/CQorEditDialog.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class QFrame;
class QTableWidget;
class QorGlobal;
class QorSurfaceInfo;
class QorSurfaceInfoList;
class QorWorldNode;

// The Surfaces page: one row per surface record of the selected node with its material and
// rendering switches, sortable by number, name and material. The rows the user selects are the
// surface selection the surface tools below the list act on, and the views highlight them while
// the page is on show.
//
// The selection is kept as record ids and looked up again after every refill, so a record a tool
// or an undo removed is never handed out.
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
    int32_t GetSelectedCount() const override { return static_cast<int32_t>(selected_.size()); }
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
    // Columns 1 to 6 written again; with reselect the rows' selection follows the page's.
    void UpdateRows(bool reselect);
    // Every shown record's highlight off; with apply, on for the selected ones; with notify the
    // views are told.
    void SetSelectionFlags(bool apply, bool notify);
    // As a click on the column's header: the sort column again reverses the order.
    void SortBy(int column);

    QorSurfaceInfoList* GetList() const;
    int32_t GetNodeId() const { return nodeId_; }
    const std::vector<int32_t>& GetSelectedIds() const { return selected_; }
    int GetSortColumn() const { return sortColumn_; }
    bool IsAscending() const { return ascending_; }
    QTableWidget* GetTable() const { return table_; }
    QFrame* GetToolsFrame() const { return frame_; }
    QWidget* GetToolsPanel() const { return tools_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

    void Activate() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnRowsSelected();
    void SelectRows();
    void Sort();
    void WriteColumns(int row, const QorSurfaceInfo& record);
    void DestroyTools();
    void MakeTools();
    void UpdateToolPages();
    void FollowSelection();
    void ClearFlags();

    QorGlobal& global_;
    QTableWidget* table_ = nullptr;
    QFrame* frame_ = nullptr;
    QWidget* tools_ = nullptr;

    int32_t nodeId_ = -1;
    // The selected records' ids, in the order they were selected.
    std::vector<int32_t> selected_;
    // The shown records by id, as of the last refill.
    std::unordered_map<int32_t, QorSurfaceInfo*> records_;
    int sortColumn_ = 0;
    bool ascending_ = true;
    bool filling_ = false;
    // Whether the records' highlight flags are set from the selection.
    bool highlighted_ = false;
    QorScriptDeferral deferral_{this};
};
