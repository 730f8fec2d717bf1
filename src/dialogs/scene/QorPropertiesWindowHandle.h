#pragma once

#include "dialogs/scene/CQorEditProperties.h"
#include "scene/QorNodeProperties.h"

#include <QPointer>

class QorGlobal;

// What a properties record holds of its window. Its deletion (CloseDialog, or the record's own end
// with its node) detaches the window and lets it go on the next turn of the event loop, never
// from inside one of the window's own handlers.
class QorPropertiesWindowHandle : public QorPropertiesWindow {
public:
    explicit QorPropertiesWindowHandle(CQorEditProperties* window);
    ~QorPropertiesWindowHandle() override;

    void Focus() override;
    // The window is going by itself: the handle no longer touches it.
    void Drop() { window_.clear(); }
    CQorEditProperties* GetWindow() const { return window_.data(); }

    // The factory the records call: the window of the template for the node, shown without a
    // parent. The engine is QorGlobal::Get().
    static QorPropertiesWindow* Create(int32_t templateId, QorWorldNode* node, QorNodeProperties* record);

private:
    QPointer<CQorEditProperties> window_;
};
