/*
 * Builds the mirror controls and carries their values to and from the MirrorValues kept in the
 * editor; the page holds no copy. A click or a typed threshold is written there first, then
 * OnChange has the editor update its preview. In the other direction, Refresh reports the values
 * by messages and ShowValues puts them on the controls without setting off OnChange. The "Mirror"
 * button goes straight to the editor, which makes the surface.
 */
#include "modelling/polygonal/CQorEditEditorPolygonalMirror.h"

#include "core/QorMessageIds.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
constexpr int32_t kMirrorEnableParam = 255;
}

CQorEditEditorPolygonalMirror::CQorEditEditorPolygonalMirror(CQorEditEditorPolygonal& editor, QWidget* parent)
    : CQorEditEditorPolygonalPage(editor, parent, "CQorEditEditorPolygonalMirror") {
    // The threshold field and its spinner keep a pointer into this struct, so it must stay in
    // place as long as the page lives.
    CQorEditEditorPolygonal::MirrorValues& values = editor_.GetMirrorValues();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    auto* checks = new QGridLayout;
    layout->addLayout(checks);
    AddCheck(checks, "Preview Mirror", kPreview, [this] {
        editor_.GetMirrorValues().preview = GetCheck(kPreview)->isChecked();
        OnChange();
    });
    auto* box = new QGroupBox("Mirror Axis", this);
    auto* radios = new QVBoxLayout(box);
    axes_ = new QButtonGroup(this);
    const struct {
        int32_t id;
        const char* label;
    } kAxes[] = {{kAxisX, "X Axis (YZ Plane)"}, {kAxisY, "Y Axis (XZ Plane)"}, {kAxisZ, "Z Axis (XY Plane)"}};
    // The button's id within the group is the axis number 0 to 2 and is what gets stored. The
    // control id, such as kAxisY, serves for lookup in controls_.
    for (int axis = 0; axis < 3; ++axis) {
        auto* button = new QRadioButton(kAxes[axis].label, box);
        button->setProperty("controlId", kAxes[axis].id);
        axes_->addButton(button, axis);
        radios->addWidget(button);
        controls_[kAxes[axis].id] = button;
    }
    // idClicked comes from user clicks and not from setChecked, so showing a stored axis does not
    // report a change.
    connect(axes_, &QButtonGroup::idClicked, this, [this](int axis) {
        editor_.GetMirrorValues().axis = axis;
        OnChange();
    });
    layout->addWidget(box);
    auto* numbers = new QGridLayout;
    layout->addLayout(numbers);
    AddNumber(numbers, "Axis Threshold", kThreshold, kThresholdSpinner, CQorNumericEdit::kDouble, &values.threshold, 0,
              10, 0.001, 0.01, 0.01, [this] { OnChange(); });
    auto* buttons = new QGridLayout;
    layout->addLayout(buttons);
    AddButton(buttons, 0, 0, "Mirror", kMirror, [this] { OnMirror(); });
    layout->addStretch(1);
    // Comes last because ShowValues looks up the check and the axis buttons without testing that
    // the check exists.
    ShowValues();
}

void CQorEditEditorPolygonalMirror::ShowValues() {
    const CQorEditEditorPolygonal::MirrorValues& values = editor_.GetMirrorValues();
    GetCheck(kPreview)->setChecked(values.preview);
    // An axis outside 0 to 2 has no button, and the radio buttons then stay as they are.
    if (QAbstractButton* button = axes_->button(values.axis)) {
        const QSignalBlocker blocker(axes_);
        button->setChecked(true);
    }
    ShowNumbers();
}

void CQorEditEditorPolygonalMirror::Refresh(bool redraw) {
    const CQorEditEditorPolygonal::MirrorValues& values = editor_.GetMirrorValues();
    Send(QOR_MESSAGE_MODELING_POLY_SET_MIRROR_ENABLE, kMirrorEnableParam, values.preview ? 1 : 0);
    // One of the three messages carries 1 and the others 0: axis 1 sends 0, 1, 0. An axis out of
    // range sends none of them.
    if (values.axis >= 0 && values.axis <= 2) {
        Send(QOR_MESSAGE_MODELING_POLY_SET_MIRROR_X, kMirrorEnableParam, values.axis == 0 ? 1 : 0);
        Send(QOR_MESSAGE_MODELING_POLY_SET_MIRROR_Y, kMirrorEnableParam, values.axis == 1 ? 1 : 0);
        Send(QOR_MESSAGE_MODELING_POLY_SET_MIRROR_Z, kMirrorEnableParam, values.axis == 2 ? 1 : 0);
    }
    ShowValues();
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorPolygonalMirror::OnChange() {
    // Values may be set before the editor is ready; they are stored all the same, and just the
    // update is left out.
    if (!editor_.IsReady())
        return;
    // The preview changes, the positions do not: no normal pass.
    editor_.UpdateAfterEdit(CQorEditEditorPolygonal::kRestored);
}

void CQorEditEditorPolygonalMirror::OnMirror() {
    if (editor_.IsReady())
        editor_.CreateMirrorSurface();
}
