#pragma once

#include <QDialog>

class QorProfiler;
class QPushButton;
class QTreeWidget;

// The engine's timing sections as a four-column tree (name, runs, ticks, seconds), with reset,
// expand and collapse all, and a save of the table as text.
class CQorEditDebugProfiler : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "DEBUG - Profiler";

    explicit CQorEditDebugProfiler(QorProfiler& profiler, QWidget* parent = nullptr);

    // Rebuilds the tree from the profiler, every item expanded or every item collapsed.
    void Fill(bool expanded);
    void ResetResults();
    // Asks for a file (asking before replacing one) and writes the table there; a failed write
    // is reported to the user. False when nothing was written.
    bool SaveResults();

    QTreeWidget* GetTree() const { return tree_; }
    QPushButton* GetButton(const QString& caption) const;

private:
    QorProfiler& profiler_;
    QTreeWidget* tree_;
};
