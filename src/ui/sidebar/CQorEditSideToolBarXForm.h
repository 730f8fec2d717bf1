#pragma once

#include "core/QorColor.h"
#include "core/QorMessageClient.h"
#include "ui/QorScriptDeferral.h"
#include "ui/controls/CQorEditDialog.h"

#include <array>
#include <cstdint>
#include <vector>

class CQorCheckButton;
class CQorGliderControl;
class CQorImagePreview;
class CQorParameterEdit;
class CQorWorldTreeCtrl;
class QLabel;
class QLineEdit;
class QPushButton;
class QorCommandTable;
class QorGlobal;
class QorWorldNode;

// The Nodes page: the scene tree above, and below it the one selected node's name, colour, keys,
// transform (translate, rotate, scale and pivot as fields with gliders) and "Visible" switch. Name,
// colour and keys go out as command lines; the transform is edited in place, each change one undo
// record "XForm <name>" pushed first.
class CQorEditSideToolBarXForm : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditSideToolBarXForm";

    // One transform parameter: its field, its glider and the glider's step.
    struct Row {
        const char* label;
        int32_t edit;
        int32_t glider;
        double step;
    };
    static constexpr int kRowCount = 12;
    static const std::array<Row, kRowCount>& Rows();
    static constexpr int32_t kVisibleId = 1211;

    // Neither is owned; both outlive the page.
    CQorEditSideToolBarXForm(QorGlobal& global, const QorCommandTable& commands, QWidget* parent = nullptr);
    ~CQorEditSideToolBarXForm() override;

    // The node shown and edited (-1: none). Looks it up, binds the transform to the controls
    // (or unbinds them), enables the controls and shows the data.
    void SetNode(int32_t id);
    int32_t GetNodeId() const { return nodeId_; }
    // The tree anew from the world: at once while the page is shown, else when it is shown or its
    // tree is read. A hidden page so rebuilds its tree once for a burst of scene changes.
    void RebuildTree();

    // The undo record of the shown node's transform, colour tracks and colour, pushed; nothing
    // when the node is gone.
    void RecordXFormUndo();

    // The tree, up to date with the scene.
    CQorWorldTreeCtrl* GetTree();
    QLineEdit* GetNameEdit() const { return name_; }
    CQorImagePreview* GetColorPreview() const { return preview_; }
    QPushButton* GetSetColorButton() const { return setColor_; }
    QPushButton* GetKeyButton() const { return key_; }
    CQorCheckButton* GetVisibleCheck() const { return visible_; }
    // By the table's row index; null outside it.
    CQorParameterEdit* GetEdit(int row) const;
    CQorGliderControl* GetGlider(int row) const;
    // Whether the controls are bound to a node's transform.
    bool IsBound() const { return bound_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

protected:
    void DoDataExchange(QorControlExchange& exchange) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QorWorldNode* Node() const;
    void Bind(QorWorldNode& node);
    void Unbind();
    void EnableControls(bool enable);
    void ShowColor(const QorColor& color);
    void OnControl(int id, int code, bool glider);
    // Reads the control of the id into the node, one step, the node and the views updated.
    void CommitXForm(int32_t id);
    void CommitName();
    void ChooseColor();
    void MirrorSelection();
    // The engine's selected nodes that the world still holds, in selection order.
    std::vector<int32_t> SelectedNodes() const;
    // The rebuild and the selection the tree owes, done.
    void SettleTree();
    void FollowTreeUpdate();
    void SendViewUpdate();

    QorGlobal& global_;
    CQorWorldTreeCtrl* tree_ = nullptr;
    QLineEdit* name_ = nullptr;
    CQorImagePreview* preview_ = nullptr;
    QPushButton* setColor_ = nullptr;
    QPushButton* key_ = nullptr;
    CQorCheckButton* visible_ = nullptr;
    std::vector<CQorParameterEdit*> edits_;
    std::vector<CQorGliderControl*> gliders_;
    std::vector<QLabel*> labels_;

    int32_t nodeId_ = -1;
    bool bound_ = false;
    bool sorting_ = false;
    bool shown_ = false;
    bool treeOwed_ = false;
    bool mirrorOwed_ = false;
    QorScriptDeferral deferral_{this};
};
