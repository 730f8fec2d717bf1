#pragma once

#include "core/QorMessageClient.h"
#include "scene/QorEditPanelFactory.h"
#include "ui/controls/CQorEditDialogScrollable.h"

#include <cstdint>

class CQorPushButton;
class QLabel;
class QWidget;
class QorWorldNode;

// What the Editors page shows for a node whose geometry cannot be edited yet (a primitive, or a
// stack of transformations): an explanation and the button that collapses the whole stack into one
// editable object, in one undo step, after which the page opens the object's surfaces.
class CQorEditEditorCollapse : public CQorEditDialogScrollable, public QorMessageClient {
    Q_OBJECT
public:
    // Control ids.
    enum : int32_t { kText = 1713, kCreate = 1887 };

    static constexpr const char* kExplanation =
        "In order to use surface editors an Collapsed \"Editable Object\" constructor needs to be created. All "
        "existing transformations will be collapsed and the resulting surfaces will be used as the input for the "
        "constructor. The collapsed transformations can then no longer be changed and all animation tracks will be "
        "lost. The operation is unreversible. ";

    CQorEditEditorCollapse(QorWorldNode* node, QWidget* parent);

    // The button: the stack folded as the "trCollapseAll" word folds it, then the side bar and the
    // views told. A node gone since the page made the panel is left alone.
    void OnCreate();

    int32_t GetNodeId() const { return nodeId_; }
    CQorPushButton* GetCreateButton() const { return create_; }
    QLabel* GetText() const { return text_; }

    int OnMessage(int32_t, int32_t, intptr_t) override { return 0; }
    QorString GetClientName() const override { return "CQorEditEditorCollapse"; }

    // The Editors page's maker (the edit-panel factory's Collapse kind): a panel for the node.
    static QorEditorPanel MakePanel(QorEditorBridge* bridge, QorWorldNode* node, QorObject* object, QorSurface* surface,
                                    QorCurves* curves, QWidget* parent);

private:
    // The node is looked up by id at the click: the panel holds no reference to it.
    int32_t nodeId_ = -1;
    QLabel* text_ = nullptr;
    CQorPushButton* create_ = nullptr;
};
