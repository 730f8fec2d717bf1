/*
 * Drives the boolean tool from its dialog: two operand lists, an operation, the way the surfaces
 * are joined and a threshold. A new operand or operation goes to the tool first, then the controls
 * are refreshed and ApplyTool builds the preview. The rebuild button calls the tool's Compute
 * directly instead. The display choice is kept in the dialog and handed over in PrepareCompute.
 * Six read-only counts, in one fixed order throughout, report the size of both operands and the
 * result.
 */
#include "dialogs/scenetools/CQorEditToolBoolean.h"

#include "core/QorMessageIds.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorToolBoolean.h"
#include "ui/controls/CQorSpinnerControl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Vertices and triangles of A, of B and of the result.
constexpr int32_t kCountIds[6] = {2984, 1006, 1007, 1468, 1852, 2981};

} // namespace

CQorEditToolBoolean::CQorEditToolBoolean(QorToolBoolean& tool, QWidget* parent)
    : CQorEditToolDialog(tool, "Boolean Tool", 451, kSenderName, parent), boolean_(tool), displayChoice_(tool.display) {
    auto* layout = new QVBoxLayout(this);
    // Makes one pair of read-only counts, where first is the place of the vertex count in
    // kCountIds and counts_. The calls with 0, 2 and 4 together fill all six entries, which
    // ShowOwnValues uses without a null check.
    const auto countRow = [this](QBoxLayout* into, int first) {
        auto* row = new QHBoxLayout;
        const char* labels[2] = {"Vertices", "Triangles"};
        for (int i = 0; i < 2; ++i) {
            auto* count = new QLineEdit(this);
            count->setProperty("controlId", kCountIds[first + i]);
            count->setReadOnly(true);
            counts_[static_cast<size_t>(first + i)] = count;
            row->addWidget(new QLabel(QString::fromUtf8(labels[i]), this));
            row->addWidget(count);
        }
        into->addLayout(row);
    };

    auto* operands = new QHBoxLayout;
    auto* a = new QGroupBox(QStringLiteral("Primary Object (Object A)"), this);
    auto* aColumn = new QVBoxLayout(a);
    listA_ = OperandList(kListAId, boolean_.GetOperandA());
    aColumn->addWidget(listA_);
    countRow(aColumn, 0);
    operands->addWidget(a);
    auto* b = new QGroupBox(QStringLiteral("Secondary Object (Object B)"), this);
    auto* bColumn = new QVBoxLayout(b);
    listB_ = OperandList(kListBId, boolean_.GetOperandB());
    bColumn->addWidget(listB_);
    countRow(bColumn, 2);
    operands->addWidget(b);
    layout->addLayout(operands);
    // Connected only after OperandList has filled the list and selected the operand, so that
    // filling it does not start a build. The same holds for the second list.
    connect(listA_, &QComboBox::currentIndexChanged, this, [this] {
        boolean_.SetOperandA(ChosenId(listA_));
        ShowValues();
        ApplyTool();
    });
    connect(listB_, &QComboBox::currentIndexChanged, this, [this] {
        boolean_.SetOperandB(ChosenId(listB_));
        ShowValues();
        ApplyTool();
    });

    auto* settings = new QHBoxLayout;
    auto* operation = new QGroupBox(QStringLiteral("Boolean Operation"), this);
    auto* operationColumn = new QVBoxLayout(operation);
    // The order of this list is the numbering of the operations, as a button's id is its place.
    // "Inside Surface A" is number 4 and has to match kFirstSingleSurface; an entry added before
    // it would shift the single-surface operations.
    QButtonGroup* operations = AddChoices(operationColumn,
                                          {{1880, "Union (ADD)"},
                                           {1881, "Intersection (AND)"},
                                           {2974, "Subtraction (A-B)"},
                                           {2975, "Subtraction (B-A)"},
                                           {2989, "Inside Surface A"},
                                           {2990, "Inside Surface B"},
                                           {2978, "Outside Surface A"},
                                           {2979, "Outside Surface B"}},
                                          &boolean_.operation, false);
    // OnOperation stores the choice itself, because a new operation also changes which joins are
    // available.
    connect(operations, &QButtonGroup::idClicked, this, [this](int chosen) { OnOperation(chosen); });
    settings->addWidget(operation);

    auto* right = new QVBoxLayout;
    auto* output = new QGroupBox(QStringLiteral("Output Surfaces (*)"), this);
    auto* outputColumn = new QVBoxLayout(output);
    joining_ = AddChoices(outputColumn,
                          {{2991, "Leave Seperated"},
                           {2992, "Join (Vertices Seperated)"},
                           {2993, "Join (Weld Vertices)"},
                           {2994, "Join (Combine Vertices)"}},
                          &boolean_.outputMode);
    outputColumn->addWidget(new QLabel(QStringLiteral(" * When two surfaces are produced (ADD, AND, A-B, B-A)"), this));
    right->addWidget(output);

    auto* constructed = new QGroupBox(QStringLiteral("Constructed Boolean Object"), this);
    auto* constructedColumn = new QVBoxLayout(constructed);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name"), this));
    nameRow->addWidget(AddText(2982, &boolean_.name));
    constructedColumn->addLayout(nameRow);
    countRow(constructedColumn, 4);
    right->addWidget(constructed);

    auto* display = new QGroupBox(QStringLiteral("Display"), this);
    auto* displayRow = new QHBoxLayout(display);
    // Bound to the dialog's copy and not to the tool's display field, so that a change reaches the
    // tool through SetDisplay.
    display_ = AddChoices(displayRow, {{2986, "Source Objects Only"}, {2987, "Result Object Only"}}, &displayChoice_);
    right->addWidget(display);

    auto* optimize = new QGroupBox(QStringLiteral("Optimize"), this);
    auto* optimizeGrid = new QGridLayout(optimize);
    optimizeGrid->addWidget(AddCheck(2000, "Optimize Surfaces", &boolean_.optimise), 0, 0, 1, 3);
    optimizeGrid->addWidget(new QLabel(QStringLiteral("Thresh. (1/1000)"), this), 1, 0);
    // The threshold is only taken over: a rebuild is asked for with its button.
    const FieldPair threshold =
        AddField(optimizeGrid, 1, 1, {2996, 2997, 2, &boolean_.threshold, 0.0001, 10000.0, 0.01, 0.01, 0.01}, false);
    threshold.spinner->setEnabled(true);
    QPushButton* rebuild = AddButton(kRebuildId, "Rebuild Surface(s)");
    optimizeGrid->addWidget(rebuild, 2, 0, 1, 3);
    connect(rebuild, &QPushButton::clicked, this, [this] { OnRebuild(); });
    right->addWidget(optimize);
    settings->addLayout(right);
    layout->addLayout(settings);

    layout->addLayout(StandardButtons(false, false));
    // Brings the dialog into its opening state by the same path as a click: it sets the joins for
    // the tool's current operation, shows the values and builds the first preview. It has to come
    // last, since it uses joining_ and the count fields.
    OnOperation(boolean_.operation);
}

QComboBox* CQorEditToolBoolean::OperandList(int32_t id, int32_t operandId) {
    auto* list = new QComboBox(this);
    list->setProperty("controlId", id);
    // Only object nodes are asked for, with the tool's current operand as the one to select.
    FillNodeList(list, QorWorldNode::kKindObject, operandId);
    return list;
}

void CQorEditToolBoolean::OnOperation(int operation) {
    // The controls are read before the new operation is stored, so nothing read from them can
    // replace it.
    ReadControls();
    boolean_.operation = operation;
    const bool single = operation >= kFirstSingleSurface;
    if (single)
        joining_->button(0)->setChecked(true);
    // Starts at 1 because "Leave Seperated" is available for every operation. Choosing operation 5
    // disables the three joins, and going back to 2 enables them again.
    for (int i = 1; i < 4; ++i)
        joining_->button(i)->setEnabled(!single);
    ShowValues();
    ApplyTool();
}

// Builds without ApplyTool, so it refreshes the counts and notifies the views itself, in that
// order after the build.
void CQorEditToolBoolean::OnRebuild() {
    boolean_.Compute();
    ShowValues();
    Broadcast();
}

void CQorEditToolBoolean::PrepareCompute() {
    // Handed over ahead of the build, so the preview comes up with the chosen objects showing.
    boolean_.SetDisplay(displayChoice_);
}

void CQorEditToolBoolean::ShowOwnValues() {
    // The order has to match kCountIds and the countRow calls: vertices before triangles, for A, B
    // and then the result.
    const int32_t values[6] = {boolean_.vertexCountA,   boolean_.triangleCountA,    boolean_.vertexCountB,
                               boolean_.triangleCountB, boolean_.resultVertexCount, boolean_.resultTriangleCount};
    for (size_t i = 0; i < counts_.size(); ++i)
        counts_[i]->setText(QString::number(values[i]));
}

void CQorEditToolBoolean::Broadcast() {
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, QorSceneTool::kBroadcastParam);
}
