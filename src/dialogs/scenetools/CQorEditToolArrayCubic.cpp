/*
 * Lets the user type a grid array either by steps or by totals and keeps both forms in agreement.
 * The nine columns, three dimensions by translation, rotation and scale, point into the tool's own
 * data, so a typed value or a mode change lands there directly. PrepareCompute derives the untyped
 * form from the typed one and the counts, and has to run before the tool computes. ComputeTool
 * then builds the copies and falls back to the last built counts if the build was declined.
 * ShowOwnValues brings the total count and the enabled fields in line with the result.
 */
#include "dialogs/scenetools/CQorEditToolArrayCubic.h"

#include "core/QorPolySolver.h"
#include "scenetools/QorToolArrayCubic.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorSpinnerControl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The ids of one column of a dimension's group, X, Y, Z in order.
struct ColumnIds {
    // Steps and totals have separate edits because both forms stay visible, with just the typed
    // one enabled.
    int32_t stepEdits[3];
    int32_t stepSpinners[3];
    int32_t totalEdits[3];
    int32_t totalSpinners[3];
    int32_t incrementalRadio;
    int32_t totalRadio;
};

// By dimension, then translation, rotation, scale.
constexpr ColumnIds kColumns[9] = {
    {{2880, 2881, 2882}, {2884, 2885, 2886}, {1008, 1009, 1010}, {2855, 2848, 2849}, 2883, 1463},
    {{2887, 2888, 2889}, {2890, 2891, 2892}, {1208, 1209, 1210}, {2850, 2851, 2852}, 1464, 1449},
    {{2893, 2894, 2895}, {2896, 2897, 2898}, {1211, 1212, 1213}, {2853, 2856, 2857}, 1465, 1466},
    {{2899, 2900, 2901}, {2908, 2909, 2910}, {1011, 1012, 1013}, {2917, 2854, 2918}, 2919, 1467},
    {{2902, 2903, 2904}, {2911, 2912, 2913}, {1214, 1215, 1216}, {2920, 2921, 2922}, 1469, 1450},
    {{2905, 2906, 2907}, {2914, 2915, 2916}, {1217, 1218, 1219}, {2923, 2924, 2925}, 1470, 1471},
    {{2926, 2927, 2928}, {2935, 2936, 2937}, {1014, 1015, 1016}, {2944, 2945, 2946}, 2947, 1472},
    {{2929, 2930, 2931}, {2938, 2939, 2940}, {1220, 1221, 1222}, {2948, 2949, 2950}, 1473, 1451},
    {{2932, 2933, 2934}, {2941, 2942, 2943}, {1223, 1224, 1225}, {2951, 2952, 2953}, 1474, 1475},
};
constexpr int32_t kCountEdits[3] = {1468, 1851, 1852};
constexpr int32_t kCountSpinners[3] = {2859, 2860, 2861};
// By dimension: translation, rotation, scale.
constexpr int32_t kJitterEdits[3][3] = {{2862, 2865, 2866}, {2863, 2870, 2872}, {2864, 2871, 2873}};
constexpr int32_t kJitterSpinners[3][3] = {{2867, 2868, 2869}, {2874, 2876, 2878}, {2875, 2877, 2879}};

constexpr const char* kGroupTitles[3] = {"1st Dimension Offsets", "2nd Dimension Offsets", "3rd Dimension Offsets"};
constexpr const char* kColumnTitles[3] = {"Translation", "Rotation", "Scale"};
constexpr const char* kCubicAxes[3] = {"X", "Y", "Z"};

} // namespace

// Scale compounds from copy to copy, so the total is a power and not a product. An increment of
// 110 percent over 2 steps gives 100 * 1.1 * 1.1 = 121 percent.
double CQorEditToolArrayCubic::ScaleTotal(double increment, int32_t n) {
    return 100.0 * QorPolySolver::PowInt(increment * 0.01, n);
}

// The inverse of ScaleTotal, by the n-th root: a total of 121 percent over 2 steps gives back 110.
// It needs n of at least 1, which PrepareCompute checks, and a total that is not negative, since
// std::pow gives NaN for a negative base with a fractional exponent.
double CQorEditToolArrayCubic::ScaleIncrement(double total, int32_t n) {
    return 100.0 * std::pow(total * 0.01, 1.0 / static_cast<double>(n));
}

CQorEditToolArrayCubic::CQorEditToolArrayCubic(QorToolArrayCubic& tool, QWidget* parent)
    : CQorEditToolDialog(tool, "Cubic Array Tool", 447, kSenderName, parent), cubic_(tool), builtCount_(tool.count) {
    auto* layout = new QVBoxLayout(this);
    for (int d = 0; d < 3; ++d) {
        auto* box = new QGroupBox(QString::fromUtf8(kGroupTitles[d]), this);
        auto* grid = new QGridLayout(box);
        for (int a = 0; a < 3; ++a)
            grid->addWidget(new QLabel(QString::fromUtf8(kCubicAxes[a]), this), 2 + a, 0);
        for (int c = 0; c < 3; ++c) {
            // Both tables are laid out by dimension first: the scale column of the second
            // dimension (d = 1, c = 2) is entry 5.
            const ColumnIds& ids = kColumns[3 * d + c];
            Column& column = columns_[static_cast<size_t>(3 * d + c)];
            // These arrays only choose the field by column and may be locals: what the controls
            // keep are addresses inside the tool.
            QorToolArrayCubic::Vector3* steps[3] = {&cubic_.translationStep[d], &cubic_.rotationStep[d],
                                                    &cubic_.scaleStep[d]};
            QorToolArrayCubic::Vector3* totals[3] = {&cubic_.translationTotal[d], &cubic_.rotationTotal[d],
                                                     &cubic_.scaleTotal[d]};
            int32_t* modes[3] = {&cubic_.translationMode[d], &cubic_.rotationMode[d], &cubic_.scaleMode[d]};
            column.mode = modes[c];
            const bool scale = c == 2;
            // Scale is a percentage, so its neutral value is 100 and it may not go below 0, where
            // ScaleIncrement has no root. Translation and rotation are neutral at 0 and may be
            // negative.
            const double minimum = scale ? 0.0 : -10000.0;
            const double resetValue = scale ? 100.0 : 0.0;
            // Grid column 0 holds the axis labels, and each kind then takes four: edit and spinner
            // of the step, edit and spinner of the total. Rotation (c = 1) starts at 5, with its
            // totals at 7.
            const int base = 1 + 4 * c;
            grid->addWidget(new QLabel(QString::fromUtf8(kColumnTitles[c]), this), 0, base, 1, 4, Qt::AlignCenter);
            auto* radios = new QHBoxLayout;
            // No value is bound to these radios (nullptr): SetMode stores the mode itself, so that
            // it can switch the fields as well. A button's id is its place in the list, which
            // makes 0 incremental and 1 total, the same numbers the mode uses.
            QButtonGroup* group =
                AddChoices(radios, {{ids.incrementalRadio, "Incremental"}, {ids.totalRadio, "Total"}}, nullptr, false);
            column.incremental = group->button(0);
            column.total = group->button(1);
            // Capturing the column by reference is sound because it names an element of the member
            // array columns_, which neither moves nor grows.
            connect(group, &QButtonGroup::idClicked, this, [this, &column](int mode) { SetMode(column, mode); });
            grid->addLayout(radios, 1, base, 1, 4);
            for (int a = 0; a < 3; ++a) {
                column.steps[static_cast<size_t>(a)] =
                    AddField(grid, 2 + a, base,
                             {ids.stepEdits[a], ids.stepSpinners[a], 2, &(*steps[c])[static_cast<size_t>(a)], minimum,
                              10000.0, 0.1, 0.1, resetValue});
                column.totals[static_cast<size_t>(a)] =
                    AddField(grid, 2 + a, base + 2,
                             {ids.totalEdits[a], ids.totalSpinners[a], 2, &(*totals[c])[static_cast<size_t>(a)],
                              minimum, 10000.0, 0.1, 0.1, resetValue});
            }
        }
        layout->addWidget(box);
    }

    auto* lower = new QHBoxLayout;
    auto* dimensions = new QGroupBox(QStringLiteral("Array Dimensions"), this);
    auto* dimensionGrid = new QGridLayout(dimensions);
    for (int d = 0; d < 3; ++d) {
        dimensionGrid->addWidget(new QLabel(QString::number(d + 1) + QStringLiteral("D"), this), d, 0);
        AddField(dimensionGrid, d, 1,
                 {kCountEdits[d], kCountSpinners[d], 0, &cubic_.count[d], 1.0, 100.0, 0.1, 1.0, 1.0});
    }
    dimensionGrid->addWidget(new QLabel(QStringLiteral("Total Count"), this), 3, 0);
    totalCount_ = new QLineEdit(this);
    totalCount_->setProperty("controlId", kTotalCountId);
    totalCount_->setReadOnly(true);
    dimensionGrid->addWidget(totalCount_, 3, 1, 1, 2);
    lower->addWidget(dimensions);

    auto* jitter = new QGroupBox(QStringLiteral("Array Randomization Percentage Ratio"), this);
    auto* jitterGrid = new QGridLayout(jitter);
    // Each ratio array has one entry per dimension, not per axis, so c picks the array and d the
    // entry.
    std::array<double, 3>* ratios[3] = {&cubic_.translationJitter, &cubic_.rotationJitter, &cubic_.scaleJitter};
    for (int c = 0; c < 3; ++c)
        jitterGrid->addWidget(new QLabel(QString::fromUtf8(kColumnTitles[c]), this), 0, 1 + 2 * c, 1, 2);
    for (int d = 0; d < 3; ++d) {
        jitterGrid->addWidget(new QLabel(QString::number(d + 1) + QStringLiteral("D"), this), 1 + d, 0);
        for (int c = 0; c < 3; ++c) {
            AddField(jitterGrid, 1 + d, 1 + 2 * c,
                     {kJitterEdits[d][c], kJitterSpinners[d][c], 2, &(*ratios[c])[static_cast<size_t>(d)], 0.0, 100.0,
                      0.01, 0.01, 0.0});
        }
    }
    lower->addWidget(jitter);

    auto* group = new QGroupBox(QStringLiteral("Array Group"), this);
    auto* groupColumn = new QVBoxLayout(group);
    groupColumn->addWidget(AddCheck(1714, "Create New Group", &cubic_.createGroup));
    groupColumn->addWidget(new QLabel(QStringLiteral("Name"), this));
    groupColumn->addWidget(AddText(2968, &cubic_.groupName));
    lower->addWidget(group);
    layout->addLayout(lower);

    auto* hidden = new CQorNumericEdit(this, 2954);
    hidden->SetValue(CQorNumericEdit::kDouble, &unused_, 0.0, 1.0);
    hidden->hide();

    layout->addLayout(StandardButtons(false));
    // Every column starts incremental, and the array is there as soon as the dialog opens.
    for (Column& column : columns_)
        *column.mode = 0;
    ShowValues();
    ApplyTool();
}

// Clicking the form already chosen changes nothing. Otherwise no number is touched here: the newly
// enabled fields still hold what the last apply derived, so the array keeps its shape until one of
// them is edited.
void CQorEditToolArrayCubic::SetMode(Column& column, int32_t mode) {
    if (*column.mode == mode)
        return;
    *column.mode = mode;
    ShowMode(column);
}

void CQorEditToolArrayCubic::ShowMode(const Column& column) {
    const bool total = *column.mode == 1;
    // setChecked does not emit idClicked, so showing a mode does not come back through SetMode.
    column.incremental->setChecked(!total);
    column.total->setChecked(total);
    for (size_t a = 0; a < 3; ++a) {
        for (const FieldPair& field : {column.steps[a], column.totals[a]}) {
            // True for the total field in total mode and for the step field in incremental mode.
            // In incremental mode the step edit gives (false == false), enabled, and the total
            // edit (true == false), disabled.
            const bool typed = (field.edit == column.totals[a].edit) == total;
            field.edit->setEnabled(typed);
            field.spinner->setEnabled(typed);
            field.spinner->Redraw();
        }
    }
}

// Overwrites the derived form in every dimension, so it can be repeated safely after a count
// changes. The typed form stays fixed: with a typed total of 20, going from 5 to 10 copies turns
// the step from 4 into 2, while with a typed step of 2 the total grows from 10 to 20.
void CQorEditToolArrayCubic::PrepareCompute() {
    for (size_t d = 0; d < 3; ++d) {
        const int32_t n = cubic_.count[d];
        // A count below 1 would divide by zero below; both forms of that dimension are left as
        // they are.
        if (n < 1)
            continue;
        for (size_t e = 0; e < 3; ++e) {
            for (auto* pair : {&cubic_.translationStep, &cubic_.rotationStep}) {
                const bool isTranslation = pair == &cubic_.translationStep;
                double& step = (*pair)[d][e];
                double& total = isTranslation ? cubic_.translationTotal[d][e] : cubic_.rotationTotal[d][e];
                const int32_t mode = isTranslation ? cubic_.translationMode[d] : cubic_.rotationMode[d];
                // The total covers n steps, not the n - 1 gaps between n copies: a total of 10
                // with n = 4 gives a step of 2.5.
                if (mode == 1)
                    step = total / static_cast<double>(n);
                else
                    total = step * static_cast<double>(n);
            }
            if (cubic_.scaleMode[d] == 1)
                cubic_.scaleStep[d][e] = ScaleIncrement(cubic_.scaleTotal[d][e], n);
            else
                cubic_.scaleTotal[d][e] = ScaleTotal(cubic_.scaleStep[d][e], n);
        }
    }
}

// The number of copies present is compared with the number the counts ask for, and a difference
// means the build did not go through.
void CQorEditToolArrayCubic::ComputeTool() {
    cubic_.Compute();
    // The user declined a larger array: the fields go back to the counts the array still has.
    if (cubic_.GetCopies().GetCount() != cubic_.GetCopyCount()) {
        cubic_.count = builtCount_;
        // The derived values were worked out for the declined counts, so they have to be derived
        // again before the second build. With a step of 2, going back from 100 to 5 returns the
        // total from 200 to 10.
        PrepareCompute();
        cubic_.Compute();
    }
    // Recorded only after the check, so a declined count never becomes the one to go back to.
    builtCount_ = cubic_.count;
}

void CQorEditToolArrayCubic::ShowOwnValues() {
    // The cast on the first factor makes the whole product 64-bit. With the fields' limit of 100
    // each, it reaches at most 1,000,000.
    const int64_t total = static_cast<int64_t>(cubic_.count[0]) * cubic_.count[1] * cubic_.count[2];
    totalCount_->setText(QString::number(total));
    for (const Column& column : columns_)
        ShowMode(column);
}
