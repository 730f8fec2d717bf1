/*
 * Builds the page whose buttons call straight into the curves editor, and shows the current
 * curve's degree, parametrization and knot type. Data runs in two directions: a click goes to the
 * editor, while Refresh reads the values back from the current curve, sends them out as messages
 * and, when asked to redraw, puts them into the controls. The page keeps only copies of these
 * values, so they are as fresh as the last Refresh. The button ids of both radio groups are the
 * very numbers the editor and the curve use.
 */
#include "modelling/curves/CQorEditEditorCurvesCurves.h"

#include "core/QorMessageIds.h"
#include "modelling/curves/CQorEditEditorCurves.h"
#include "modelling/curves/QorCurvesPageControls.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Controls = QorCurvesPageControls;

namespace {

constexpr int32_t kBroadcastParam = 255;

// Adds a titled box with three radio buttons to the layout and returns the group that makes them
// exclusive. The page owns both, so the caller deletes nothing.
QButtonGroup* RadioGroup(QWidget* page, QVBoxLayout* layout, const char* title, const char* const (&captions)[3]) {
    auto* box = new QGroupBox(title, page);
    auto* column = new QVBoxLayout(box);
    auto* group = new QButtonGroup(page);
    for (int32_t i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(captions[i], box);
        radio->setObjectName(captions[i]);
        radio->setFocusPolicy(Qt::NoFocus);
        column->addWidget(radio);
        // The position of the caption becomes the button's id. Without an explicit id Qt would
        // hand out negative ones, and neither the click handlers nor Refresh could use them as
        // values.
        group->addButton(radio, i);
    }
    layout->addWidget(box);
    return group;
}

} // namespace

CQorEditEditorCurvesCurves::CQorEditEditorCurvesCurves(CQorEditEditorCurves& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorCurvesCurves");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    // The order of the captions is part of the code: a click on "Chord Length" arrives as id 1 and
    // calls SetParametrization(1). Moving a caption changes the value it sets.
    static constexpr const char* kParametrizations[3] = {"Uniform", "Chord Length", "Centripetal"};
    static constexpr const char* kKnotTypes[3] = {"Open", "Clamped (Multiple End Knots)", "Closed (Periodic)"};
    parametrizations_ = RadioGroup(this, layout, "Parametrization", kParametrizations);
    knotTypes_ = RadioGroup(this, layout, "Knot Vector Type", kKnotTypes);

    auto* degreeRow = new QHBoxLayout;
    degreeField_ = Controls::ReadOnlyNumber(this, "Curve Degree");
    QPushButton* down = Controls::Button(this, "-", kDegreeDown);
    QPushButton* up = Controls::Button(this, "+", kDegreeUp);
    degreeRow->addWidget(new QLabel("Curve Degree", this));
    degreeRow->addWidget(degreeField_);
    degreeRow->addWidget(down);
    degreeRow->addWidget(up);
    layout->addLayout(degreeRow);

    auto* grid = new QGridLayout;
    QPushButton* remove = Controls::Button(this, "Delete", kDelete);
    QPushButton* reverse = Controls::Button(this, "Reverse Order", kReverse);
    QPushButton* flatten = Controls::Button(this, "Flatten", kFlatten);
    QPushButton* toKnots = Controls::Button(this, "* CP's -> Knots *", kToKnots);
    QPushButton* toPoints = Controls::Button(this, "* Knots -> CP's *", kToPoints);
    grid->addWidget(remove, 0, 0);
    grid->addWidget(reverse, 0, 1);
    grid->addWidget(flatten, 1, 0);
    grid->addWidget(toKnots, 2, 0);
    grid->addWidget(toPoints, 2, 1);
    layout->addLayout(grid);

    auto* attachBox = new QGroupBox("Attach Curves", this);
    auto* attachRow = new QHBoxLayout(attachBox);
    bridge_ = new QCheckBox("Bridge Curves", attachBox);
    bridge_->setObjectName("Bridge Curves");
    bridge_->setFocusPolicy(Qt::NoFocus);
    bridge_->setChecked(editor_.GetBridgeCurves());
    QPushButton* attach = Controls::Button(attachBox, "Attach Curves", kAttach);
    attachRow->addWidget(bridge_);
    attachRow->addWidget(attach);
    layout->addWidget(attachBox);

    // idClicked reports clicks by the user only, so the setChecked calls in Refresh do not come
    // back as changes to the curve.
    connect(parametrizations_, &QButtonGroup::idClicked, this,
            [this](int id) { RunChange([this, id] { editor_.SetParametrization(id); }, true); });
    connect(knotTypes_, &QButtonGroup::idClicked, this,
            [this](int id) { RunChange([this, id] { editor_.SetKnotType(id); }, true); });
    // The field is read-only and these two buttons pass a step, not a value: the editor works from
    // the curve's own degree rather than from the text shown here.
    connect(down, &QPushButton::clicked, this, [this] { editor_.StepDegree(-1); });
    connect(up, &QPushButton::clicked, this, [this] { editor_.StepDegree(1); });
    connect(remove, &QPushButton::clicked, this, [this] { editor_.DeleteCurves(); });
    connect(reverse, &QPushButton::clicked, this, [this] { editor_.ReverseCurves(); });
    connect(flatten, &QPushButton::clicked, this, [this] { editor_.FlattenCurves(); });
    connect(toKnots, &QPushButton::clicked, this, [this] { editor_.ControlPointsToKnots(); });
    connect(toPoints, &QPushButton::clicked, this, [this] { editor_.KnotsToControlPoints(); });
    // A click only reads the box: the attach itself reads it when it joins.
    connect(bridge_, &QCheckBox::clicked, this, [this](bool on) { editor_.SetBridgeCurves(on); });
    connect(attach, &QPushButton::clicked, this, [this] { editor_.StartAttach(); });
}

// Without curves or a current curve the page falls back to degree 1, uniform and clamped, so the
// controls and the messages still get definite values.
void CQorEditEditorCurvesCurves::Refresh(bool redraw) {
    const QorCurves* curves = editor_.GetCurves();
    const QorCurve* curve = curves != nullptr ? curves->GetCurve(editor_.GetCurrentCurve()) : nullptr;
    degree_ = curve != nullptr ? curve->GetDegree() : 1;
    parametrization_ = curve != nullptr ? curve->GetParametrization() : QorCurve::kUniform;
    knotType_ = curve != nullptr ? curve->GetKnotType() : QorCurve::kClampedKnots;
    // The messages go out whether or not a redraw was asked for, since listeners don't depend on
    // this page's controls. The knot type is sent as three separate flags: a clamped curve gives
    // open 0, clamped 1, closed 0, which also clears the flag of the type before.
    Send(QOR_MESSAGE_MODELING_CURVES_SET_DEGREE, kBroadcastParam, degree_);
    Send(QOR_MESSAGE_MODELING_CURVES_SET_CURVES_OPEN, kBroadcastParam, knotType_ == QorCurve::kOpenKnots ? 1 : 0);
    Send(QOR_MESSAGE_MODELING_CURVES_SET_CLAMPED, kBroadcastParam, knotType_ == QorCurve::kClampedKnots ? 1 : 0);
    Send(QOR_MESSAGE_MODELING_CURVES_SET_CLOSED, kBroadcastParam, knotType_ == QorCurve::kClosedKnots ? 1 : 0);
    if (redraw) {
        // The group returns null for a value that has no button; the radio checked before then
        // stays checked.
        if (QAbstractButton* b = parametrizations_->button(parametrization_))
            b->setChecked(true);
        if (QAbstractButton* b = knotTypes_->button(knotType_))
            b->setChecked(true);
        degreeField_->setText(QString::number(degree_));
        bridge_->setChecked(editor_.GetBridgeCurves());
    }
    CQorEditDialog::Refresh(redraw);
}
