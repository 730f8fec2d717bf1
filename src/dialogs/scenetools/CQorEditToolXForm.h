#pragma once

#include "dialogs/scenetools/CQorEditToolDialog.h"

class QorToolXForm;

// Typed translation, rotation and scale of the selected nodes, about the world axes or their own.
// Opening only shows the values; "Apply" keeps the placement as one undo step and starts again from
// it with the fields at 0, 0 and 100 %.
class CQorEditToolXForm : public CQorEditToolDialog {
    Q_OBJECT
public:
    static constexpr const char* kSenderName = "CQorEditToolXForm";

    explicit CQorEditToolXForm(QorToolXForm& tool, QWidget* parent = nullptr);

protected:
    void OnApply() override;

private:
    QorToolXForm& xform_;
};
