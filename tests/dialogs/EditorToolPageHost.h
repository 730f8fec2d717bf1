#pragma once

// What the Tools page of the polygon and NURBS editors does with a tool's settings dialog: it asks
// the chosen tool for its dialog, deletes the previous one first, places the new one in its frame
// 4 pixels in from each side and titles the page "Tools Settings - " and the tool's name.

#include "raster/tools/QorEditorTool.h"
#include "ui/controls/CQorEditDialog.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace dialogs_test {

class EditorToolPageHost : public QWidget {
public:
    static constexpr int kInset = 4;

    EditorToolPageHost() {
        auto* layout = new QVBoxLayout(this);
        view_ = new QLineEdit(this);
        view_->setObjectName("view");
        frame_ = new QGroupBox(QStringLiteral("Tools Settings"), this);
        frame_->setMinimumSize(300, 400);
        layout->addWidget(view_);
        layout->addWidget(frame_);
        resize(320, 460);
    }
    ~EditorToolPageHost() override { Drop(); }

    CQorEditDialog* ShowTool(QorEditorTool* tool) {
        Drop();
        if (tool == nullptr)
            return nullptr;
        dialog_ = static_cast<CQorEditDialog*>(tool->CreateDialog(frame_));
        frame_->setTitle(QStringLiteral("Tools Settings - ") + QString::fromStdString(tool->GetName().ToStdString()));
        if (dialog_ != nullptr) {
            dialog_->setGeometry(frame_->rect().adjusted(kInset, kInset, -kInset, -kInset));
            dialog_->show();
            dialog_->Activate();
        }
        return dialog_;
    }
    void Drop() {
        if (dialog_ != nullptr) {
            dialog_->Detach();
            delete dialog_.data();
        }
        frame_->setTitle(QStringLiteral("Tools Settings"));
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
