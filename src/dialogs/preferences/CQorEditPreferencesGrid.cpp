/*
 * Edits two grid records in place, the view grid through view_ and the animation grid through
 * animation_. The number rows are bound to the record fields, so a control changes the record
 * first and OnValueChanged then applies the uniform rule and shows the fields again. OnUniform
 * handles the check box, storing the flag before EnableVertical reads it. The apply button does
 * not gather values, since the records already hold them; it calls SaveAndRefresh.
 */
#include "dialogs/preferences/CQorEditPreferencesGrid.h"

#include "core/QorConfigRecords.h"
#include "dialogs/preferences/QorPreferenceRows.h"
#include "engine/QorGlobal.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/CQorSpinnerControl.h"
#include "ui/controls/QorControlNotification.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

namespace Rows = QorPreferenceRows;

} // namespace

CQorEditPreferencesGrid::CQorEditPreferencesGrid(const QorPreferencesContext& context, QWidget* parent)
    : CQorEditPreferencesPage(context, parent), view_(*context.global.GetViewGrid()),
      animation_(*context.global.GetAnimationGrid()) {
    auto* outer = new QVBoxLayout(this);

    auto* viewFrame = new QGroupBox(QStringLiteral("View Grid Preferences"));
    auto* viewLayout = new QVBoxLayout(viewFrame);
    auto* viewProperties = new QGroupBox(QStringLiteral("Grid Properties"));
    auto* viewPropertiesGrid = new QGridLayout(viewProperties);
    auto* viewLines = new QGroupBox(QStringLiteral("Grid Lines Properties (Software Preview Mode)"));
    auto* viewLinesGrid = new QGridLayout(viewLines);
    for (int i = 0; i < kViewRowCount; ++i) {
        const Rows::Grid& r = Rows::kViewGrid[i];
        QGridLayout* grid = i < 3 ? viewPropertiesGrid : viewLinesGrid;
        viewRows_[i] = AddNumberRow(grid, i % 3, 0, r.label, r.valueType, r.field(view_), r.minimum, r.maximum,
                                    r.dragStep, r.clickStep, r.resetValue);
    }
    viewLayout->addWidget(viewProperties);
    viewLayout->addWidget(viewLines);
    outer->addWidget(viewFrame);

    auto* animationFrame = new QGroupBox(QStringLiteral("Animation Grid Preferences"));
    auto* animationLayout = new QVBoxLayout(animationFrame);
    auto* animationProperties = new QGroupBox(QStringLiteral("Grid Properties"));
    auto* propertiesGrid = new QGridLayout(animationProperties);
    propertiesGrid->addWidget(new QLabel(QStringLiteral("Horizontal (Primary)")), 0, 1);
    propertiesGrid->addWidget(new QLabel(QStringLiteral("Vertical (Secondary)")), 0, 2);
    auto* animationLines = new QGroupBox(QStringLiteral("Grid Lines Properties"));
    auto* linesGrid = new QGridLayout(animationLines);
    for (int i = 0; i < kAnimationRowCount; ++i) {
        const Rows::Grid& r = Rows::kAnimationGrid[i];
        void* field = r.field(animation_);
        if (i <= Rows::kSubdivisionsVertical) {
            // Horizontal and vertical share a row: the label once, the vertical pair in the third column.
            const int row = 1 + i / 2;
            const bool vertical = (i % 2) != 0;
            animationRows_[i] =
                AddNumberRow(propertiesGrid, row, vertical ? 1 : 0, vertical ? nullptr : r.label, r.valueType, field,
                             r.minimum, r.maximum, r.dragStep, r.clickStep, r.resetValue);
        } else {
            animationRows_[i] = AddNumberRow(linesGrid, i - Rows::kAxisThickness, 0, r.label, r.valueType, field,
                                             r.minimum, r.maximum, r.dragStep, r.clickStep, r.resetValue);
        }
    }
    uniform_ = new QCheckBox(QStringLiteral("Uniform Grid"));
    propertiesGrid->addWidget(uniform_, 3, 1);
    animationLayout->addWidget(animationProperties);
    animationLayout->addWidget(animationLines);
    outer->addWidget(animationFrame);

    apply_ = new CQorPushButton(QStringLiteral("Apply the Changes"));
    apply_->setAutoDefault(false);
    outer->addWidget(apply_);
    outer->addStretch(1);

    auto listen = [this](const NumberRow& row) {
        connect(row.edit, &CQorNumericEdit::Notify, this, [this](int, int code) {
            if (code == QorControlNotification::kGestureEnd)
                OnValueChanged();
        });
        // A spinner runs OnValueChanged at each value written, so the vertical fields can follow
        // during a drag. The end of the gesture just moves the focus to the page.
        connect(row.spinner, &CQorSpinnerControl::Notify, this, [this](int, int code) {
            if (code == QorControlNotification::kValueWritten)
                OnValueChanged();
            else if (code == QorControlNotification::kGestureEnd)
                setFocus(Qt::OtherFocusReason);
        });
    };
    for (const NumberRow& row : viewRows_)
        listen(row);
    for (const NumberRow& row : animationRows_)
        listen(row);
    connect(uniform_, &QCheckBox::clicked, this, [this] { OnUniform(); });
    connect(apply_, &QPushButton::clicked, this, [this] { SaveAndRefresh(kSenderName); });

    FillControls();
    EnableVertical();
}

void CQorEditPreferencesGrid::OnValueChanged() {
    animation_.uniform = uniform_->isChecked() ? 1 : 0;
    if (animation_.uniform != 0) {
        // The copy goes one way, from horizontal to vertical: with the flag set, a primary density
        // changed from 10 to 20 makes the secondary one 20 as well. It comes before FillControls,
        // so the vertical fields show the new values.
        animation_.secondaryDensity = animation_.primaryDensity;
        animation_.secondarySubdivisions = animation_.primarySubdivisions;
    }
    FillControls();
}

// Ticking the box copies nothing yet: with densities of 10 and 4 the vertical field still shows 4
// until OnValueChanged next runs, which a change in a view grid row sets off too. Unticking does
// not bring back vertical values that were overwritten.
void CQorEditPreferencesGrid::OnUniform() {
    animation_.uniform = uniform_->isChecked() ? 1 : 0;
    EnableVertical();
    FillControls();
    update();
}

void CQorEditPreferencesGrid::EnableVertical() {
    // The flag is read from the record, not from the box.
    const bool enabled = animation_.uniform == 0;
    for (int row : {Rows::kDensityVertical, Rows::kSubdivisionsVertical}) {
        animationRows_[row].edit->setEnabled(enabled);
        animationRows_[row].spinner->setEnabled(enabled);
        animationRows_[row].spinner->Redraw();
    }
}

// Shows every row again, not just the one edited, because OnValueChanged may have altered two more
// fields. setChecked does not emit clicked, so OnUniform is not run from here.
void CQorEditPreferencesGrid::FillControls() {
    for (const NumberRow& row : viewRows_)
        row.edit->ShowValue();
    for (const NumberRow& row : animationRows_)
        row.edit->ShowValue();
    uniform_->setChecked(animation_.uniform != 0);
}
