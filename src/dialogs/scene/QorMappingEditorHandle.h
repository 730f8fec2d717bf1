#pragma once

#include "dialogs/scene/CQorEditMapping.h"
#include "scene/QorSurfaceMapping.h"

#include <QPointer>

// What a surface mapping holds of its open panel. Its deletion (CloseEditor, or the mapping's own
// end) detaches the panel and lets it go on the next turn of the event loop, never from inside one
// of the panel's own handlers.
class QorMappingEditorHandle : public QorMappingEditor {
public:
    explicit QorMappingEditorHandle(CQorEditMapping* panel);
    ~QorMappingEditorHandle() override;

    void Activate() override;
    // The panel is going by itself: the handle no longer touches it.
    void Drop() { panel_.clear(); }
    CQorEditMapping* GetPanel() const { return panel_.data(); }

    // The factory the mappings call: the panel, shown without a parent. The engine is
    // QorGlobal::Get().
    static QorMappingEditor* Create(QorSurfaceInfo* record, QorSurfaceMapping* mapping, const QorString& title);

private:
    QPointer<CQorEditMapping> panel_;
};
