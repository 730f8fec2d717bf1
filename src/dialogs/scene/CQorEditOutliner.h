#pragma once

#include "core/QorMessageClient.h"

#include <QDialog>

class CQorWorldTreeCtrl;
class QLineEdit;
class QorCommandTable;
class QorGlobal;

// The whole scene as a tree in a window of its own, with the side bar's selection, drags and node
// menu, and a "Name" field that renames the one selected node. The bus keeps it in step with the
// scene while it is open.
class CQorEditOutliner : public QDialog, public QorMessageClient {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Outliner";
    static constexpr const char* kClientName = "CQorEditOutliner";

    // Neither is owned; both outlive the window.
    CQorEditOutliner(QorGlobal& global, const QorCommandTable& commands, QWidget* parent = nullptr);
    ~CQorEditOutliner() override;

    void Rebuild();
    // Shows the engine's selection in the tree and the one selected node's name in the field.
    void MirrorSelection();
    // Renames the selected node to the field's text through the "rename" word.
    void CommitName();

    CQorWorldTreeCtrl* GetTree() const { return tree_; }
    QLineEdit* GetNameEdit() const { return name_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

public slots:
    // Enter must not end the window: it only takes the focus, which commits the name.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QorGlobal& global_;
    CQorWorldTreeCtrl* tree_;
    QLineEdit* name_;
    // The node the field shows; -1 while it is empty.
    int32_t nodeId_ = -1;
    // The sort announces its own tree update, which the rebuild after it answers.
    bool sorting_ = false;
};
