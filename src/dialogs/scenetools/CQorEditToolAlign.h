#pragma once

#include "dialogs/scenetools/CQorEditToolDialog.h"

class QComboBox;
class QorToolAlign;

// Lines the selected nodes up with a target node: a point of each (minimum, maximum, centre or
// pivot) on the chosen axes, and optionally their orientation. "Apply" keeps the result as one
// undo step and clears the axes; the space, the points and the target stay.
class CQorEditToolAlign : public CQorEditToolDialog {
    Q_OBJECT
public:
    static constexpr const char* kSenderName = "CQorEditToolAlign";
    static constexpr int32_t kTargetListId = 1460;

    explicit CQorEditToolAlign(QorToolAlign& tool, QWidget* parent = nullptr);

protected:
    void OnApply() override;

private:
    QorToolAlign& align_;
};
