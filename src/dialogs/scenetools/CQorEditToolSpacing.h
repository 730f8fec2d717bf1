#pragma once

#include "dialogs/scenetools/CQorEditToolDialog.h"

class QorToolSpacing;

// Copies of the selected node spaced along a chosen curve between a start and an end offset.
// Nothing moves until the first change; "Reset" brings count, offsets and the three alignment
// boxes back and keeps the curve, the axis and the group.
class CQorEditToolSpacing : public CQorEditToolDialog {
    Q_OBJECT
public:
    static constexpr const char* kSenderName = "CQorEditToolSpacing";
    static constexpr int32_t kCurveListId = 1460;

    explicit CQorEditToolSpacing(QorToolSpacing& tool, QWidget* parent = nullptr);

private:
    QorToolSpacing& spacing_;
};
