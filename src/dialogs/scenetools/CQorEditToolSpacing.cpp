/*
 * Builds the controls for spacing copies along a curve and binds them to the tool's variables.
 * After construction the base class does the work: a change to a control ends in ApplyTool, which
 * fills the variables and lets the tool compute. The class has no handlers of its own.
 */
#include "dialogs/scenetools/CQorEditToolSpacing.h"

#include "scene/QorWorldNode.h"
#include "scenetools/QorToolSpacing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CQorEditToolSpacing::CQorEditToolSpacing(QorToolSpacing& tool, QWidget* parent)
    : CQorEditToolDialog(tool, "Spacing Tool", 448, kSenderName, parent), spacing_(tool) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Values follow Field: edit id, spinner id, type, variable, minimum, maximum, drag step, click
    // step, reset value. Count is type 0, an int from 1 to 1000 that drags by 0.1 and clicks by 1;
    // the offsets are doubles from 0 to 100.
    const struct {
        const char* label;
        Field field;
    } rows[] = {
        {"Count", {2271, 2957, 0, &spacing_.count, 1.0, 1000.0, 0.1, 1.0, 1.0}},
        {"Start Offset %", {2955, 2958, 2, &spacing_.startOffset, 0.0, 100.0, 0.1, 0.1, 0.0}},
        {"End Offset %", {2956, 2959, 2, &spacing_.endOffset, 0.0, 100.0, 0.1, 0.1, 0.0}},
    };
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(r.label), this), row, 0);
        AddField(grid, row, 1, r.field);
        ++row;
    }
    grid->addWidget(new QLabel(QStringLiteral("Source Curve"), this), row, 0);
    // Spans two columns to match the edit and spinner pairs above.
    grid->addWidget(AddNodeList(kCurveListId, QorWorldNode::kKindCurves, &spacing_.curveNodeId), row, 1, 1, 2);
    layout->addLayout(grid);

    layout->addWidget(AddCheck(1714, "Align to Curve", &spacing_.align));
    auto* rotation = new QGroupBox(QStringLiteral("Follow Curve Rotation"), this);
    auto* rotationColumn = new QVBoxLayout(rotation);
    rotationColumn->addWidget(AddCheck(1720, "Enable", &spacing_.followRotation));
    rotationColumn->addWidget(AddCheck(1721, "Limit to Primary Axis", &spacing_.limitToPrimaryAxis));
    auto* axisRow = new QHBoxLayout;
    axisRow->addWidget(new QLabel(QStringLiteral("Primary Axis:"), this));
    // The variable receives the position in this list: 0 Auto, 1 X, 2 Y, 3 Z.
    AddChoices(axisRow, {{2970, "Auto"}, {1490, "X"}, {1491, "Y"}, {1492, "Z"}}, &spacing_.primaryAxis);
    rotationColumn->addLayout(axisRow);
    layout->addWidget(rotation);

    auto* group = new QGroupBox(QStringLiteral("Spacing Group"), this);
    auto* groupRow = new QHBoxLayout(group);
    groupRow->addWidget(AddCheck(1888, "Create New Group", &spacing_.createGroup));
    groupRow->addWidget(new QLabel(QStringLiteral("Name"), this));
    groupRow->addWidget(AddText(2968, &spacing_.groupName));
    layout->addWidget(group);

    layout->addLayout(StandardButtons(false));
    // Nothing is spaced before the first change.
    ShowValues();
}
