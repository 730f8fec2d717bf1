#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

#include <cstdint>

class QTableWidget;
class QorDependenciesManager;
class QorGlobal;
class QorWorldNode;

// The Dependencies page: what the selected node takes input from ("Node Inputs") and what takes
// input from it ("Node Outputs"). Read only; a double click on a row selects the node at the other
// end of the link.
class CQorEditSideToolBarDependencies : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditSideToolBarDependencies";
    static constexpr int kColumnCount = 3;

    // Not owned; outlives the page.
    explicit CQorEditSideToolBarDependencies(QorGlobal& global, QWidget* parent = nullptr);
    ~CQorEditSideToolBarDependencies() override;

    // The node's links are shown (none for null).
    void SetNode(QorWorldNode* node);
    void Refresh();
    void FillLists();

    QorDependenciesManager* GetManager() const;
    int32_t GetNodeId() const { return nodeId_; }
    QTableWidget* GetInputs() const { return inputs_; }
    QTableWidget* GetOutputs() const { return outputs_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

private:
    QTableWidget* MakeList(const QString& title, QWidget* parent);
    void OnDoubleClick(QTableWidget* list);

    QorGlobal& global_;
    QTableWidget* inputs_ = nullptr;
    QTableWidget* outputs_ = nullptr;
    int32_t nodeId_ = -1;
};
