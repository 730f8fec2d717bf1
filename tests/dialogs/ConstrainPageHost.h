#pragma once

// What the Constraints page does with a constraint's dialog: it asks the chosen constraint for its
// dialog, places it in its frame 2 pixels in from each side, shows it and makes the constraint the
// one view picks go to; it detaches and deletes the dialog when another is chosen or it goes.

#include "scene/QorConstrain.h"
#include "scene/QorStructGlobal.h"
#include "ui/controls/CQorEditDialog.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace dialogs_test {

class ConstrainPageHost : public QWidget {
public:
    static constexpr int kInset = 2;

    ConstrainPageHost() {
        auto* layout = new QVBoxLayout(this);
        view_ = new QLineEdit(this);
        view_->setObjectName("view");
        frame_ = new QGroupBox(this);
        frame_->setMinimumSize(320, 420);
        layout->addWidget(view_);
        layout->addWidget(frame_);
        resize(340, 480);
    }
    ~ConstrainPageHost() override { Drop(); }

    CQorEditDialog* Show(QorConstrain* constraint) {
        Drop();
        if (constraint == nullptr)
            return nullptr;
        dialog_ = static_cast<CQorEditDialog*>(constraint->CreateEditor(frame_));
        if (dialog_ != nullptr) {
            dialog_->setGeometry(frame_->rect().adjusted(kInset, kInset, -kInset, -kInset));
            dialog_->show();
            dialog_->Activate();
        }
        if (QorStructGlobal* editing = QorStructGlobal::Global())
            editing->SetEditingConstrain(constraint);
        return dialog_;
    }
    void Drop() {
        if (dialog_ != nullptr) {
            dialog_->Detach();
            delete dialog_.data();
        }
        if (QorStructGlobal* editing = QorStructGlobal::Global())
            editing->SetEditingConstrain(nullptr);
    }
    CQorEditDialog* Dialog() const { return dialog_; }
    QGroupBox* Frame() const { return frame_; }
    QLineEdit* View() const { return view_; }

private:
    QGroupBox* frame_ = nullptr;
    QLineEdit* view_ = nullptr;
    QPointer<CQorEditDialog> dialog_;
};

} // namespace dialogs_test
