#include "modelling/nurbs/CQorEditEditorNURBSTools.h"

#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "raster/tools/QorEditorTool.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorRollupControl.h"

#include <QFrame>
#include <QVBoxLayout>

CQorEditEditorNURBSTools::CQorEditEditorNURBSTools(CQorEditEditorNURBS& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorNURBSTools");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    frame_ = new QFrame(this);
    frame_->setObjectName(QString::number(kFrame));
    frame_->setMinimumHeight(2 * kInset);
    // The panel fills the frame but for the inset on every side.
    auto* inside = new QVBoxLayout(frame_);
    inside->setContentsMargins(kInset, kInset, kInset, kInset);
    layout->addWidget(frame_);
}

CQorEditEditorNURBSTools::~CQorEditEditorNURBSTools() {
    DeleteSettings();
}

void CQorEditEditorNURBSTools::DeleteSettings() {
    if (settings_ == nullptr)
        return;
    if (auto* dialog = qobject_cast<CQorEditDialog*>(settings_))
        dialog->Detach();
    delete settings_;
    settings_ = nullptr;
}

void CQorEditEditorNURBSTools::ShowTool(QorEditorTool* tool) {
    DeleteSettings();
    CQorRollupControl* rollup = editor_.GetRollup();
    const QString title = CQorEditEditorNURBS::GetPageTitle(CQorEditEditorNURBS::kPageTools);
    if (tool == nullptr) {
        Refit();
        if (rollup != nullptr)
            rollup->SetPageTitle(CQorEditEditorNURBS::kPageTools, title);
        return;
    }
    // The factory hands the panel back as the panel base.
    settings_ = static_cast<CQorEditDialog*>(tool->CreateDialog(frame_));
    if (rollup != nullptr)
        rollup->setFocus(Qt::OtherFocusReason);
    if (settings_ != nullptr) {
        frame_->layout()->addWidget(settings_);
        settings_->show();
    }
    Refit();
    if (rollup != nullptr)
        rollup->SetPageTitle(CQorEditEditorNURBS::kPageTools, title + " - " + ToQString(tool->GetName()));
}

void CQorEditEditorNURBSTools::Refit() {
    // The frame's layout took the new settings, but the page's layout still holds the frame's old size:
    // Qt tells it only through a posted event, and not at all while the page is hidden.
    frame_->updateGeometry();
    layout()->invalidate();
    // The roll-up keeps the height it last gave the page: the page takes the room of its settings.
    resize(width(), sizeHint().height());
    if (CQorRollupControl* rollup = editor_.GetRollup())
        rollup->RecalcLayout();
}

void CQorEditEditorNURBSTools::OnOK() {
    setFocus(Qt::OtherFocusReason);
}
