/*
 * Shows the current tool's settings window over a frame on the page and keeps the two aligned.
 * SetTool swaps the window, sizes the frame for it and has the roll-up take the new title and
 * layout. After that the event filter places the window again when the frame moves or resizes. The
 * page deletes the settings window but not the tool.
 */
#include "modelling/polygonal/CQorEditEditorPolygonalTools.h"

#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "raster/tools/QorEditorTool.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorRollupControl.h"

#include <QFrame>
#include <QEvent>
#include <QVBoxLayout>

namespace {

constexpr const char* kTitle = "Tools Settings";

} // namespace

CQorEditEditorPolygonalTools::CQorEditEditorPolygonalTools(CQorEditEditorPolygonal& editor, QWidget* parent)
    : CQorEditEditorPolygonalPage(editor, parent, "CQorEditEditorPolygonalTools") {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    frame_ = new QFrame(this);
    frame_->setObjectName("ToolFrame");
    frame_->setFrameShape(QFrame::StyledPanel);
    // An empty frame keeps just its two insets, 2 * 4 = 8 pixels high.
    frame_->setMinimumHeight(2 * kInset);
    layout->addWidget(frame_);
    frame_->installEventFilter(this);
}

CQorEditEditorPolygonalTools::~CQorEditEditorPolygonalTools() {
    // The tool's window goes before the page it lives in.
    delete settings_.data();
}

QString CQorEditEditorPolygonalTools::GetTitle() const {
    if (tool_ == nullptr)
        return kTitle;
    return QString(kTitle) + " - " + ToQString(tool_->GetName());
}

void CQorEditEditorPolygonalTools::SetTool(QorEditorTool* tool) {
    // Setting the same tool again does nothing while its window lives. If the window was deleted
    // elsewhere, the QPointer reads null and the call goes on to make a new one.
    if (tool == tool_ && (tool == nullptr || settings_ != nullptr))
        return;
    // The old window goes before the new tool is asked for its own, so two are not in the frame
    // together. Deleting null is harmless when there was none.
    delete settings_.data();
    settings_.clear();
    tool_ = tool;
    CQorRollupControl* rollup = editor_.GetRollup();
    if (tool_ != nullptr) {
        settings_ = static_cast<QWidget*>(tool_->CreateDialog(this));
        if (rollup != nullptr)
            rollup->setFocus(Qt::OtherFocusReason);
        if (settings_ != nullptr) {
            // A window with a height hint of 100 gives the frame at least 108, so that the insets
            // taken off in PlaceSettings leave it the full 100.
            frame_->setMinimumHeight(settings_->sizeHint().height() + 2 * kInset);
            PlaceSettings();
            settings_->show();
        }
    }
    // Covers both no tool and a tool that made no window: the frame shrinks back from the previous
    // tool's height.
    if (settings_ == nullptr)
        frame_->setMinimumHeight(2 * kInset);
    // The roll-up keeps the height it last gave the page: the page takes the room of the new settings.
    resize(width(), sizeHint().height());
    // The layout is recalculated after the resize above, so it works with the page's new height.
    if (rollup != nullptr) {
        rollup->SetPageTitle(CQorEditEditorPolygonal::kPageTools, GetTitle());
        rollup->RecalcLayout();
    }
}

void CQorEditEditorPolygonalTools::PlaceSettings() {
    if (settings_ != nullptr)
        settings_->setGeometry(frame_->geometry().adjusted(kInset, kInset, -kInset, -kInset));
}

bool CQorEditEditorPolygonalTools::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frame_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        PlaceSettings();
    return CQorEditEditorPolygonalPage::eventFilter(watched, event);
}
