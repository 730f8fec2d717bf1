#pragma once

#include <QDialog>

class QorHistoryManager;
class QTreeWidget;

// The undo and redo lists as they stand, newest first, so that the user sees what an undo or redo
// would take back. It only shows: no buttons, nothing written back; Escape or the close box ends it.
class CQorEditHistory : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Undo/Redo Commands";

    explicit CQorEditHistory(QorHistoryManager& history, QWidget* parent = nullptr);

    void Fill();

    QTreeWidget* GetUndoList() const { return undo_; }
    QTreeWidget* GetRedoList() const { return redo_; }

private:
    QorHistoryManager& history_;
    QTreeWidget* undo_;
    QTreeWidget* redo_;
};
