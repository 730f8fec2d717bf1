/*
 * Ties a node's properties record to the window open for it, so that either may go first. Create
 * picks the window class by template number and wraps the window in a handle, whose constructor
 * attaches it to the window. From then on the record works through the handle: Focus brings the
 * window forward and deleting the handle closes it. The QPointer turns null once the window is
 * destroyed, and Focus and the destructor then do nothing.
 */
#include "dialogs/scene/QorPropertiesWindowHandle.h"

#include "dialogs/scene/CQorEditProperties.h"
#include "dialogs/scene/CQorEditPropertiesCamera.h"
#include "dialogs/scene/CQorEditPropertiesCurves.h"
#include "dialogs/scene/CQorEditPropertiesLight.h"
#include "dialogs/scene/CQorEditPropertiesObject.h"
#include "engine/QorGlobal.h"
#include "scene/QorNodePropertiesCurves.h"
#include "scene/QorNodePropertiesObject.h"

QorPropertiesWindowHandle::QorPropertiesWindowHandle(CQorEditProperties* window) : window_(window) {
    window->Attach(this);
}

QorPropertiesWindowHandle::~QorPropertiesWindowHandle() {
    if (CQorEditProperties* window = window_.data()) {
        // Cleared before Detach, so whatever Detach sets off already finds GetWindow() null.
        window_.clear();
        window->Detach();
        window->hide();
        window->deleteLater();
    }
}

void QorPropertiesWindowHandle::Focus() {
    if (CQorEditProperties* window = window_.data()) {
        window->show();
        window->raise();
        window->activateWindow();
        window->setFocus(Qt::OtherFocusReason);
    }
}

QorPropertiesWindow* QorPropertiesWindowHandle::Create(int32_t templateId, QorWorldNode* node,
                                                       QorNodeProperties* record) {
    QorGlobal* global = QorGlobal::Get();
    if (global == nullptr || node == nullptr || record == nullptr)
        return nullptr;
    CQorEditProperties* window = nullptr;
    switch (templateId) {
    case 179:
        // A record of another class leaves the window null, and Create then returns nullptr: there
        // is no fallback to the plain window of the default case.
        if (auto* object = dynamic_cast<QorNodePropertiesObject*>(record))
            window = new CQorEditPropertiesObject(*global, node, object);
        break;
    case 290:
        if (auto* curves = dynamic_cast<QorNodePropertiesCurves*>(record))
            window = new CQorEditPropertiesCurves(*global, node, curves);
        break;
    case 261:
        window = new CQorEditPropertiesLight(*global, node, record);
        break;
    case 262:
        window = new CQorEditPropertiesCamera(*global, node, record);
        break;
    default:
        window = new CQorEditProperties(*global, node, record);
        break;
    }
    if (window == nullptr)
        return nullptr;
    auto* handle = new QorPropertiesWindowHandle(window);
    // Opened from the main window, which keeps the focus unless the new window asks for it: it
    // would open behind.
    window->show();
    window->raise();
    window->activateWindow();
    return handle;
}
