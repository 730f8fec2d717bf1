/*
 * Edits the general preferences record in place through record_: AddNumberRow ties each number row
 * to a field, and CheckField ties each check box to a byte. When a control reports a change, the
 * handlers move the box states into the record with ReadChecks, pass two values on with Commit and
 * show the record again with FillControls. ReadChecks has to come before FillControls, which would
 * otherwise set a box just clicked back to its old state.
 */
#include "dialogs/preferences/CQorEditPreferencesGeneral.h"

#include "core/QorConfigRecords.h"
#include "dialogs/preferences/QorPreferenceRows.h"
#include "engine/QorGlobal.h"
#include "textures/QorImageIO.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorSpinnerControl.h"
#include "ui/controls/QorControlNotification.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

namespace Rows = QorPreferenceRows;

// The order matches kGeneralCheckCaptions: index 2 is antialiasing in both. A new box needs an
// entry in both arrays and a higher kCheckCount; index must lie between 0 and 4.
uint8_t* CheckField(QorStructPreferences& record, int index) {
    uint8_t* fields[] = {&record.viewTooltips, &record.selectWithLeftButton, &record.antialiasing,
                         &record.showLightCameraObjects, &record.helperTransparency};
    return fields[index];
}

constexpr const char* kGeneralCheckCaptions[] = {
    "Enable ToolTips in Views", "Always Select with LMB", "Enable Antialliasing (if supported)",
    "Show Objects for Lights and Cameras", "Use Alpha Transpareny for Helper Objects"};

} // namespace

CQorEditPreferencesGeneral::CQorEditPreferencesGeneral(const QorPreferencesContext& context, QWidget* parent)
    : CQorEditPreferencesPage(context, parent), record_(*context.global.GetPreferences()) {
    auto* outer = new QVBoxLayout(this);
    auto* all = new QGroupBox(QStringLiteral("General Preferences"));
    outer->addWidget(all);
    auto* allLayout = new QVBoxLayout(all);

    auto addRows = [this](QGridLayout* grid, std::initializer_list<int> rows) {
        // The next line is read once and counted up here, while addChecks asks for rowCount at
        // each box, so rows and boxes can follow each other in either order.
        int line = grid->rowCount();
        for (int row : rows) {
            const Rows::General& r = Rows::kGeneral[row];
            rows_[row] = AddNumberRow(grid, line++, 0, r.label, r.valueType, r.field(record_), r.minimum, r.maximum,
                                      r.dragStep, r.clickStep, r.resetValue);
        }
    };
    auto addChecks = [this](QGridLayout* grid, std::initializer_list<int> checks) {
        for (int index : checks) {
            checks_[index] = new QCheckBox(QString::fromUtf8(kGeneralCheckCaptions[index]));
            grid->addWidget(checks_[index], grid->rowCount(), 0, 1, 2);
        }
    };

    auto* editor = new QGroupBox(QStringLiteral("Editor Preferences"));
    auto* editorGrid = new QGridLayout(editor);
    addRows(editorGrid,
            {Rows::kUndoDepth, Rows::kAcceleration, Rows::kJpegQuality, Rows::kNormalLength, Rows::kSelectScale});
    addChecks(editorGrid, {0, 1});
    allLayout->addWidget(editor);

    auto* rendering = new QGroupBox(QStringLiteral("Rendering/Raytracing Preferences"));
    auto* renderingGrid = new QGridLayout(rendering);
    addRows(renderingGrid, {Rows::kSceneSize});
    allLayout->addWidget(rendering);

    auto* preview = new QGroupBox(QStringLiteral("D3D Preview Preferences - Need Vantor Restart"));
    auto* previewGrid = new QGridLayout(preview);
    addChecks(previewGrid, {2, 3, 4});
    addRows(previewGrid, {Rows::kAdjustment});
    allLayout->addWidget(preview);
    allLayout->addStretch(1);

    // Each entry is dereferenced here, so the calls above must have filled all seven rows and all
    // five boxes.
    for (const NumberRow& row : rows_) {
        connect(row.edit, &CQorNumericEdit::Notify, this, [this](int, int code) {
            if (code == QorControlNotification::kGestureEnd) {
                ReadChecks();
                Commit();
                FillControls();
            }
        });
        connect(row.spinner, &CQorSpinnerControl::Notify, this, [this](int, int code) {
            if (code == QorControlNotification::kValueWritten) {
                // A step only redraws. Dragging the undo depth from 50 to 10 and back to 40 before
                // the release thus sets the history once, to 40.
                FillControls();
            } else if (code == QorControlNotification::kGestureEnd) {
                Commit();
                setFocus(Qt::OtherFocusReason);
            }
        });
    }
    for (QCheckBox* check : checks_) {
        connect(check, &QCheckBox::clicked, this, [this] {
            // setChecked in FillControls does not emit clicked, so this handler does not set
            // itself off again.
            ReadChecks();
            Commit();
            FillControls();
        });
    }
    FillControls();
}

void CQorEditPreferencesGeneral::End() {
    Commit();
}

void CQorEditPreferencesGeneral::ReadChecks() {
    // A box is stored as 0 or 1, while FillControls takes any nonzero byte as ticked: a 2 in the
    // record shows as ticked and becomes 1 at the next read.
    for (int i = 0; i < kCheckCount; ++i)
        *CheckField(record_, i) = checks_[i]->isChecked() ? 1 : 0;
}

void CQorEditPreferencesGeneral::FillControls() {
    for (const NumberRow& row : rows_) {
        row.edit->ShowValue();
        row.spinner->Redraw();
    }
    for (int i = 0; i < kCheckCount; ++i)
        checks_[i]->setChecked(*CheckField(record_, i) != 0);
}

void CQorEditPreferencesGeneral::Commit() {
    context_.global.GetHistory().SetDepth(record_.undoDepth);
    QorImageIO::SetJpegQuality(record_.jpegQuality);
}
