/*
 * Shows nine typed values, three axes each for translation, rotation and scale, as a grid
 * generated from a small table. Edits reach the tool through the base class's apply step; the
 * Apply button instead lets the tool keep its result and then refreshes the dialog without
 * computing again. The rows of kXFormRows must stay in the order of the value table in the
 * constructor, since both are read with the same index.
 */
#include "dialogs/scenetools/CQorEditToolXForm.h"

#include "scenetools/QorToolXForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Per row: label, the three edits, the three spinners, range, steps and the spinner's reset value.
struct XFormRow {
    const char* label;
    int32_t edits[3];
    int32_t spinners[3];
    // The upper limit is 10000 for all rows and is passed in the constructor.
    double minimum;
    // Used for both dragging and clicking the spinner.
    double step;
    double resetValue;
};

constexpr XFormRow kXFormRows[] = {
    {"Translation", {1005, 1006, 1007}, {2854, 2840, 2841}, -10000.0, 0.1, 0.0},
    {"Rotation", {1202, 1203, 1204}, {2842, 2843, 2844}, -10000.0, 1.0, 0.0},
    {"Scale", {1205, 1206, 1207}, {2845, 2846, 2847}, 0.0, 1.0, 100.0},
};

} // namespace

CQorEditToolXForm::CQorEditToolXForm(QorToolXForm& tool, QWidget* parent)
    : CQorEditToolDialog(tool, "XForm Type-In Tool", 446, kSenderName, parent), xform_(tool) {
    auto* layout = new QVBoxLayout(this);

    auto* context = new QGroupBox(QStringLiteral("Transformation Context"), this);
    auto* contextRow = new QHBoxLayout(context);
    AddChoices(contextRow, {{1880, "Global Coordinates"}, {1881, "Local Coordinates"}}, &xform_.space);
    layout->addWidget(context);

    auto* grid = new QGridLayout;
    const char* axes[] = {"X", "Y", "Z"};
    // A field takes two columns, so X, Y and Z start at columns 1, 3 and 5, with the row label in
    // column 0.
    for (int a = 0; a < 3; ++a)
        grid->addWidget(new QLabel(QString::fromUtf8(axes[a]), this), 0, 1 + 2 * a);
    double* values[3][3] = {{&xform_.translationX, &xform_.translationY, &xform_.translationZ},
                            {&xform_.rotationX, &xform_.rotationY, &xform_.rotationZ},
                            {&xform_.scaleX, &xform_.scaleY, &xform_.scaleZ}};
    for (int r = 0; r < 3; ++r) {
        const XFormRow& row = kXFormRows[r];
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), this), r + 1, 0);
        for (int a = 0; a < 3; ++a) {
            AddField(grid, r + 1, 1 + 2 * a,
                     {row.edits[a], row.spinners[a], 2, values[r][a], row.minimum, 10000.0, row.step, row.step,
                      row.resetValue});
        }
    }
    layout->addLayout(grid);
    layout->addLayout(StandardButtons(true));
    // Opening shows the values and moves nothing.
    ShowValues();
}

// Apply must come first: ContinueAfterApply shows the values it leaves behind.
void CQorEditToolXForm::OnApply() {
    xform_.Apply();
    ContinueAfterApply();
}
