#pragma once

#include "dialogs/scenetools/CQorEditToolDialog.h"

class QorToolArrayCircular;

// Copies of the selected node around a circle, built as the dialog opens and rebuilt with every
// change; "Reset" brings count, radius, amplitude and frequency back and keeps the axis and group.
class CQorEditToolArrayCircular : public CQorEditToolDialog {
    Q_OBJECT
public:
    static constexpr const char* kSenderName = "CQorEditToolArrayCircular";

    explicit CQorEditToolArrayCircular(QorToolArrayCircular& tool, QWidget* parent = nullptr);

private:
    QorToolArrayCircular& array_;
    // Bound to the hidden edit that serves nothing.
    double unused_ = 0.0;
};
