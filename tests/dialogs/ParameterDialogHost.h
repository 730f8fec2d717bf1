#pragma once

// What the Transformations page does with a parameter dialog: it shows the dialog of the selected
// node's current stack entry in its frame, refreshes it on a modifier update, builds a new one when
// the side bar, the stack or the entry changes and drops it when the shown node is deleted. It
// detaches a dialog before it hides or deletes it, so that the focus leaving it commits nothing.

#include "core/QorMessageClient.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/CQorEditDialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace dialogs_test {

class ParameterDialogHost : public QWidget, public QorMessageClient {
public:
    ParameterDialogHost() {
        auto* layout = new QVBoxLayout(this);
        // Stands in for the active 3D view: the focus goes here when a dialog gives it back.
        view_ = new QLineEdit(this);
        view_->setObjectName("view");
        frame_ = new QWidget(this);
        frameLayout_ = new QVBoxLayout(frame_);
        frameLayout_->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(view_);
        layout->addWidget(frame_, 1);
        resize(360, 700);
        if (QorMessageManager* bus = QorMessageManager::Global())
            bus->AddClient(this);
    }
    ~ParameterDialogHost() override {
        if (QorMessageManager* bus = QorMessageManager::Global())
            bus->RemoveClient(this);
        Drop();
    }

    // Shows the dialog of the node's current entry.
    void ShowNode(QorWorldNode* node) {
        node_ = node;
        Rebuild();
    }

    void Rebuild() {
        Drop();
        QorModifier* modifier = node_ != nullptr ? node_->GetStack().GetCurrent() : nullptr;
        if (QorStructGlobal* editing = QorStructGlobal::Global())
            editing->SetEditingModifier(modifier);
        if (modifier == nullptr)
            return;
        dialog_ = static_cast<CQorEditDialog*>(modifier->CreateEditPanel(static_cast<QWidget*>(frame_)));
        if (dialog_ == nullptr)
            return;
        frameLayout_->addWidget(dialog_);
        dialog_->show();
    }

    void Drop() {
        if (dialog_ == nullptr)
            return;
        dialog_->Detach();
        dialog_->hide();
        delete dialog_.data();
        if (QorStructGlobal* editing = QorStructGlobal::Global())
            editing->SetEditingModifier(nullptr);
    }

    int OnMessage(int32_t id, int32_t, intptr_t data) override {
        if (id == QOR_MESSAGE_UI_MODIFIER_UPDATE && dialog_ != nullptr)
            dialog_->Refresh(true);
        else if (id == QOR_MESSAGE_UI_SIDE_BAR_UPDATE || id == QOR_MESSAGE_UI_MODIFIERS_MANAGER_SET ||
                 id == QOR_MESSAGE_UI_MODIFIERS_MANAGER_UPDATE)
            Rebuild();
        else if (id == QOR_MESSAGE_WORLD_NODE_DELETED && node_ != nullptr && data == node_->GetId()) {
            Drop();
            node_ = nullptr;
        }
        return 0;
    }
    QorString GetClientName() const override { return "CQorEditSideToolBarModifiers"; }

    CQorEditDialog* Dialog() const { return dialog_; }
    QLineEdit* View() const { return view_; }

private:
    QorWorldNode* node_ = nullptr;
    QPointer<CQorEditDialog> dialog_;
    QLineEdit* view_ = nullptr;
    QWidget* frame_ = nullptr;
    QVBoxLayout* frameLayout_ = nullptr;
};

} // namespace dialogs_test
