/*
 * Ties a mapping panel's life to its handle: Create builds and shows the panel, the constructor
 * attaches the handle to it, and the destructor detaches, hides and disposes of it.
 */
#include "dialogs/scene/QorMappingEditorHandle.h"

#include "engine/QorGlobal.h"

QorMappingEditorHandle::QorMappingEditorHandle(CQorEditMapping* panel) : panel_(panel) {
    panel->Attach(this);
}

QorMappingEditorHandle::~QorMappingEditorHandle() {
    if (CQorEditMapping* panel = panel_.data()) {
        // Cleared first, so a call to Activate during the steps below finds no panel. Deletion
        // waits for the event loop.
        panel_.clear();
        panel->Detach();
        panel->hide();
        panel->deleteLater();
    }
}

void QorMappingEditorHandle::Activate() {
    if (CQorEditMapping* panel = panel_.data()) {
        panel->show();
        panel->raise();
        panel->activateWindow();
        panel->setFocus(Qt::OtherFocusReason);
    }
}

QorMappingEditor* QorMappingEditorHandle::Create(QorSurfaceInfo* record, QorSurfaceMapping* mapping,
                                                 const QorString& title) {
    QorGlobal* global = QorGlobal::Get();
    if (global == nullptr || record == nullptr || mapping == nullptr)
        return nullptr;
    auto* panel = new CQorEditMapping(*global, record, mapping, title);
    auto* handle = new QorMappingEditorHandle(panel);
    panel->show();
    return handle;
}
