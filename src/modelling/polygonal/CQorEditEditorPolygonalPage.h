#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

#include <cstdint>
#include <functional>
#include <map>

class CQorEditEditorPolygonal;
class CQorNumericEdit;
class CQorPushButton;
class CQorSpinnerControl;
class QCheckBox;
class QGridLayout;

// What the element pages of the polygonal editor share: the editor they act on, their controls by
// id, and the rows they are built of. A number row commits when its field is left after typing or
// when its spinner writes (the spinner first shows the value in the field); a spinner's release
// gives the focus back to the page, and Enter too. A page sends under its own class name; only the
// pages that listen join the bus.
class CQorEditEditorPolygonalPage : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    CQorEditEditorPolygonalPage(CQorEditEditorPolygonal& editor, QWidget* parent, const char* name);

    QWidget* GetControl(int32_t id) const;
    CQorNumericEdit* GetEdit(int32_t id) const;
    CQorPushButton* GetButton(int32_t id) const;
    QCheckBox* GetCheck(int32_t id) const;

    int OnMessage(int32_t, int32_t, intptr_t) override { return 0; }
    QorString GetClientName() const override { return name_; }

protected:
    CQorNumericEdit* AddNumber(QGridLayout* grid, const char* label, int32_t id, int32_t spinnerId, int32_t valueType,
                               void* value, double minimum, double maximum, double step, double largeStep, double reset,
                               std::function<void()> changed);
    QCheckBox* AddCheck(QGridLayout* grid, const char* label, int32_t id, std::function<void()> clicked);
    CQorPushButton* AddButton(QGridLayout* grid, int row, int column, const char* label, int32_t id,
                              std::function<void()> clicked);
    // The controls of the rows above, for pages that place them in layouts of their own.
    CQorPushButton* MakeButton(QWidget* parent, const char* label, int32_t id, std::function<void()> clicked);
    QCheckBox* MakeCheck(QWidget* parent, const char* label, int32_t id, std::function<void()> clicked);
    // The commit of a number row: a stored typed value or a spinner's write runs changed.
    void BindNumber(CQorNumericEdit* edit, CQorSpinnerControl* spinner, std::function<void()> changed);
    // Every number field shows its variable again.
    void ShowNumbers();
    void OnOK() override;

    CQorEditEditorPolygonal& editor_;
    const char* name_;
    std::map<int32_t, QWidget*> controls_;
};
