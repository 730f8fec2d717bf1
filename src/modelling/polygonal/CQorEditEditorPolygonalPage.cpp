/*
 * Gives the editor's pages their shared way of making and finding controls. The Add and Make
 * methods create a widget, connect it and enter it in controls_ under its control id, and the Get
 * methods look it up there by id and type. Number controls write straight into storage the caller
 * points to, then the page's change callback runs. Values set from code are put on the fields with
 * ShowNumbers.
 */
#include "modelling/polygonal/CQorEditEditorPolygonalPage.h"

#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/CQorSpinnerControl.h"
#include "ui/controls/QorControlNotification.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include <utility>

CQorEditEditorPolygonalPage::CQorEditEditorPolygonalPage(CQorEditEditorPolygonal& editor, QWidget* parent,
                                                         const char* name)
    : CQorEditDialog(parent), editor_(editor), name_(name) {
    setObjectName(name);
}

// An unknown id gives null. The typed getters below pass that on and also give null when the
// control is of another type, so callers may test the result.
QWidget* CQorEditEditorPolygonalPage::GetControl(int32_t id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

CQorNumericEdit* CQorEditEditorPolygonalPage::GetEdit(int32_t id) const {
    return qobject_cast<CQorNumericEdit*>(GetControl(id));
}

CQorPushButton* CQorEditEditorPolygonalPage::GetButton(int32_t id) const {
    return qobject_cast<CQorPushButton*>(GetControl(id));
}

QCheckBox* CQorEditEditorPolygonalPage::GetCheck(int32_t id) const {
    return qobject_cast<QCheckBox*>(GetControl(id));
}

CQorNumericEdit* CQorEditEditorPolygonalPage::AddNumber(QGridLayout* grid, const char* label, int32_t id,
                                                        int32_t spinnerId, int32_t valueType, void* value,
                                                        double minimum, double maximum, double step, double largeStep,
                                                        double reset, std::function<void()> changed) {
    // A grid knows its parent widget once it has been put into a widget's layout. Until then the
    // page itself serves as the parent.
    QWidget* parent = grid->parentWidget() != nullptr ? grid->parentWidget() : this;
    // Takes the next row after those in use. A new QGridLayout already counts one row, so the
    // first number goes to row 1 and row 0 stays empty, taking no height beyond spacing.
    const int row = grid->rowCount();
    auto* edit = new CQorNumericEdit(parent, id);
    edit->setProperty("controlId", id);
    // The field and the spinner get the same pointer and limits, so both edit one value. The
    // storage must outlive the controls and match valueType.
    edit->SetValue(valueType, value, minimum, maximum);
    auto* spinner = new CQorSpinnerControl(parent, spinnerId);
    spinner->setProperty("controlId", spinnerId);
    spinner->SetValue(valueType, value, minimum, maximum, step, largeStep, reset);
    spinner->SetReturnFocus(false);
    BindNumber(edit, spinner, std::move(changed));
    // Without a label, column 0 stays free and the field still lines up with the others.
    if (label != nullptr && *label != '\0')
        grid->addWidget(new QLabel(QString::fromUtf8(label), parent), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(spinner, row, 2);
    controls_[id] = edit;
    controls_[spinnerId] = spinner;
    return edit;
}

void CQorEditEditorPolygonalPage::BindNumber(CQorNumericEdit* edit, CQorSpinnerControl* spinner,
                                             std::function<void()> changed) {
    // A field left untouched commits nothing: only a stored typed value counts.
    connect(edit, &CQorNumericEdit::Notify, this, [this, changed](int, int code) {
        if (code == QorControlNotification::kValueWritten)
            RunChange(changed, false);
    });
    connect(spinner, &CQorGliderControl::Notify, this, [this, edit, changed](int, int code) {
        // The spinner has already stored the value, so the field needs just to show it. This is
        // done before the callback, which may refresh the page. The end of a drag stores nothing
        // and hands the focus to the page.
        if (code == QorControlNotification::kValueWritten) {
            edit->ShowValue();
            RunChange(changed, false);
        } else if (code == QorControlNotification::kGestureEnd) {
            setFocus(Qt::OtherFocusReason);
        }
    });
}

QCheckBox* CQorEditEditorPolygonalPage::MakeCheck(QWidget* parent, const char* label, int32_t id,
                                                  std::function<void()> clicked) {
    auto* box = new QCheckBox(QString::fromUtf8(label), parent);
    box->setProperty("controlId", id);
    // Clicks, not toggles: showing a value runs nothing.
    connect(box, &QCheckBox::clicked, this, [this, clicked = std::move(clicked)] { RunChange(clicked, false); });
    // An id used twice would replace the earlier entry, and the first control could no longer be
    // found.
    controls_[id] = box;
    return box;
}

QCheckBox* CQorEditEditorPolygonalPage::AddCheck(QGridLayout* grid, const char* label, int32_t id,
                                                 std::function<void()> clicked) {
    QWidget* parent = grid->parentWidget() != nullptr ? grid->parentWidget() : this;
    QCheckBox* box = MakeCheck(parent, label, id, std::move(clicked));
    // Takes a row of its own across the three columns that AddNumber uses for label, field and
    // spinner.
    grid->addWidget(box, grid->rowCount(), 0, 1, 3);
    return box;
}

CQorPushButton* CQorEditEditorPolygonalPage::MakeButton(QWidget* parent, const char* label, int32_t id,
                                                        std::function<void()> clicked) {
    auto* button = new CQorPushButton(QString::fromUtf8(label), parent, id);
    button->setObjectName(label);
    // The callback is called directly and not through RunChange as for checks and numbers: a
    // button starts an action and does not report an edited value.
    connect(button, &CQorPushButton::clicked, this, [clicked = std::move(clicked)] { clicked(); });
    controls_[id] = button;
    return button;
}

CQorPushButton* CQorEditEditorPolygonalPage::AddButton(QGridLayout* grid, int row, int column, const char* label,
                                                       int32_t id, std::function<void()> clicked) {
    QWidget* parent = grid->parentWidget() != nullptr ? grid->parentWidget() : this;
    CQorPushButton* button = MakeButton(parent, label, id, std::move(clicked));
    grid->addWidget(button, row, column);
    return button;
}

void CQorEditEditorPolygonalPage::ShowNumbers() {
    // The map also holds checks, buttons and spinners; the cast passes over them. ShowValue does
    // not run the change callbacks by itself.
    for (const auto& [id, control] : controls_)
        if (auto* edit = qobject_cast<CQorNumericEdit*>(control))
            edit->ShowValue();
}

// The page commits nothing here itself: the field reports kValueWritten if it stored a typed
// value, and BindNumber's handler takes it from there.
void CQorEditEditorPolygonalPage::OnOK() {
    // Enter commits the field by taking the focus to the page.
    setFocus(Qt::OtherFocusReason);
}
