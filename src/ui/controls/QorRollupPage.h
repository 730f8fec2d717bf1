#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QGroupBox;
class QToolButton;

// One page of a rollup control: the host's dialog with the header button and frame the control made
// for it. A page the control does not own goes back to its host (parentless, hidden) when it leaves.
struct QorRollupPage {
    QString title;
    QPointer<QWidget> dialog;
    QToolButton* button = nullptr;
    QGroupBox* frame = nullptr;
    bool expanded = false;
    // Mirrors expanded; a host keeps it in its settings to reopen the same pages.
    bool* expandedFlag = nullptr;
    // A disabled page shows collapsed with a disabled header.
    bool enabled = true;
    bool ownsDialog = false;
    // What the dialog was before it became a page, to give it back as it came.
    Qt::WindowFlags dialogFlags;
    // The dialog had a cursor of its own, which the drag cursor must not replace.
    bool dialogHadCursor = false;
    // The place the first layout pass gave it, before the scroll.
    int x = 0;
    int y = 0;
};
