/*
 * Builds the controls of the circular array from a small table and binds them to the tool's
 * fields, then shows the tool's values and builds the array once. The tool has to outlive the
 * dialog, since the controls keep addresses inside it.
 */
#include "dialogs/scenetools/CQorEditToolArrayCircular.h"

#include "scenetools/QorToolArrayCircular.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CQorEditToolArrayCircular::CQorEditToolArrayCircular(QorToolArrayCircular& tool, QWidget* parent)
    : CQorEditToolDialog(tool, "Circular Array Tool", 454, kSenderName, parent), array_(tool) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // After the two ids and the bound field come the lowest and highest value, and the last number
    // is what a reset puts back. Count, for example, runs from 1 to 1000 and resets to 8, so the
    // field cannot ask for an empty array.
    const struct {
        const char* label;
        Field field;
    } rows[] = {
        {"Count", {2271, 2957, 0, &array_.count, 1.0, 1000.0, 0.1, 1.0, 8.0}},
        {"Radius", {1238, 2837, 2, &array_.radius, 0.0, 10000.0, 0.1, 0.1, 1.0}},
        {"Amplitude", {1007, 3002, 2, &array_.amplitude, 0.0, 10000.0, 0.1, 0.1, 0.0}},
        {"Frequency", {1166, 3003, 2, &array_.frequency, 0.0, 100.0, 0.01, 0.01, 0.0}},
    };
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(r.label), this), row, 0);
        AddField(grid, row, 1, r.field);
        ++row;
    }
    layout->addLayout(grid);

    auto* axis = new QGroupBox(QStringLiteral("Axis"), this);
    auto* axisRow = new QHBoxLayout(axis);
    // The axis is not a Field and has no reset value.
    AddChoices(axisRow, {{1490, "X"}, {1491, "Y"}, {1492, "Z"}}, &array_.axis);
    layout->addWidget(axis);

    auto* group = new QGroupBox(QStringLiteral("Array Group"), this);
    auto* groupRow = new QHBoxLayout(group);
    groupRow->addWidget(AddCheck(1714, "Create New Group", &array_.createGroup));
    groupRow->addWidget(new QLabel(QStringLiteral("Name"), this));
    groupRow->addWidget(AddText(2968, &array_.groupName));
    layout->addWidget(group);

    auto* hidden = new CQorNumericEdit(this, 2954);
    hidden->SetValue(CQorNumericEdit::kDouble, &unused_, 0.0, 1.0);
    hidden->hide();

    layout->addLayout(StandardButtons(false));
    // The array is there as soon as the dialog opens.
    ShowValues();
    // Comes last: the first build needs the tool's values already in the controls.
    ApplyTool();
}
