/*
 * Builds the controls of the align tool and binds each to a field of the tool by address, so the
 * dialog holds no settings of its own. Because of those addresses and the reference in align_, the
 * tool has to outlive the dialog. The constructor creates all the controls first and fills them
 * from the tool with ShowValues at the end. OnApply is the one step that carries the alignment
 * out.
 */
#include "dialogs/scenetools/CQorEditToolAlign.h"

#include "scenetools/QorToolAlign.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

CQorEditToolAlign::CQorEditToolAlign(QorToolAlign& tool, QWidget* parent)
    : CQorEditToolDialog(tool, "Align Tool", 449, kSenderName, parent), align_(tool) {
    auto* layout = new QVBoxLayout(this);

    auto* spaceRow = new QHBoxLayout;
    AddChoices(spaceRow, {{1880, "Global Coordinates"}, {1881, "Local Coordinates"}}, &align_.space);
    layout->addLayout(spaceRow);

    auto* filter = new QGroupBox(QStringLiteral("Alignment Filter"), this);
    auto* filterRow = new QHBoxLayout(filter);
    filterRow->addWidget(AddCheck(1714, "X Axis", &align_.alignX));
    filterRow->addWidget(AddCheck(1720, "Y Axis", &align_.alignY));
    filterRow->addWidget(AddCheck(1721, "Z Axis", &align_.alignZ));
    layout->addWidget(filter);

    // These lists stay valid until the constructor ends, because the array behind a named
    // initializer_list lives as long as the list. Target and sources show the same four labels but
    // need separate ids, and each set writes to its own field.
    const std::initializer_list<Choice> targetPoints = {
        {2960, "Minimum"}, {2961, "Maximum"}, {2962, "Center"}, {2963, "Pivot Point"}};
    const std::initializer_list<Choice> sourcePoints = {
        {2964, "Minimum"}, {2965, "Maximum"}, {2966, "Center"}, {2967, "Pivot Point"}};
    auto* points = new QHBoxLayout;
    auto* target = new QGroupBox(QStringLiteral("Alignment Target"), this);
    auto* targetColumn = new QVBoxLayout(target);
    targetColumn->addWidget(AddNodeList(kTargetListId, -1, &align_.targetId));
    AddChoices(targetColumn, targetPoints, &align_.targetPoint);
    points->addWidget(target);
    auto* sources = new QGroupBox(QStringLiteral("Alignment Sources"), this);
    auto* sourceColumn = new QVBoxLayout(sources);
    AddChoices(sourceColumn, sourcePoints, &align_.sourcePoint);
    points->addWidget(sources);
    layout->addLayout(points);

    auto* orientation = new QGroupBox(QStringLiteral("Orientation Alignment (Local)"), this);
    auto* orientationRow = new QHBoxLayout(orientation);
    orientationRow->addWidget(AddCheck(1722, "X Axis", &align_.orientX));
    orientationRow->addWidget(AddCheck(2971, "Y Axis", &align_.orientY));
    orientationRow->addWidget(AddCheck(2972, "Z Axis", &align_.orientZ));
    layout->addWidget(orientation);

    layout->addLayout(StandardButtons(true));
    ShowValues();
}

// The alignment is applied before ContinueAfterApply, which therefore goes on from the finished
// result.
void CQorEditToolAlign::OnApply() {
    align_.Apply();
    ContinueAfterApply();
}
