/*
 * Describes the tool dialogs as data: a class name, an id, a sender and the rows from top to
 * bottom. Small builders make the parts that several dialogs share, and Join puts them in order.
 * Each value row carries an accessor made from F, through which the dialog reaches the field in
 * the tool. All and Find hand out the finished templates, which stay owned here.
 */
#include "dialogs/tools/QorEditorToolDialogTemplates.h"

#include "raster/tools/QorEditorToolBend.h"
#include "raster/tools/QorEditorToolMagnet.h"
#include "raster/tools/QorEditorToolNoise.h"
#include "raster/tools/QorEditorToolPole.h"
#include "raster/tools/QorEditorToolSkew.h"
#include "raster/tools/QorEditorToolSqueeze.h"
#include "raster/tools/QorEditorToolStretch.h"
#include "raster/tools/QorEditorToolTaper.h"
#include "raster/tools/QorEditorToolTwist.h"
#include "raster/tools/QorEditorToolVortex.h"
#include "raster/tools/QorEditorToolSmooth.h"

#include <cstring>
#include <iterator>

namespace QorEditorToolDialogTemplates {

namespace {

using namespace QorEditorToolDialogRows;
using Row = QorEditorToolDialogRow;
using Rows = std::vector<Row>;

// The field of the tool the dialog is made for; the factory pairs each dialog with its tool.
template <typename Tool, typename Value, Value Tool::*Member> Value* F(QorEditorTool& tool) {
    // The cast is unchecked, so the tool must really be a Tool. Fields every tool has use
    // QorEditorTool itself. Each field has its own instantiation, and Build relies on that address
    // to tell one radio run from the next.
    return &(static_cast<Tool&>(tool).*Member);
}

// Flattens the parts in the order given. Parts that open a group also close it, so rows of a
// following part do not slip into that box.
Rows Join(std::initializer_list<Rows> parts) {
    Rows rows;
    for (const Rows& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// The field is in the base class, so the row fits any tool. Only the label varies, as some dialogs
// use a shorter one.
Row Weight(const char* label = "Weight (0.0 - 1.0)") {
    return Number(1487, label, &F<QorEditorTool, double, &QorEditorTool::weight>, 0.0, 1.0, 2828, 0.01, 0.1, 1.0);
}

// The spinner id can be changed because kNoise already uses 2834 for its "Maximum Thr." spinner
// and passes 2836 instead. The lower limit of 0.01 keeps the rate above zero.
Row Rate(int32_t spinner = 2834) {
    return Number(2835, "Tool Adjust Rate", &F<QorEditorTool, double, &QorEditorTool::rate>, 0.01, 100.0, spinner,
                  0.01, 0.1, 1.0);
}

// The four buttons share one accessor and so form one group. X, Y and Z have their axis code as
// index, while View has index 3 and is stored as axis 6.
template <typename Tool> Rows AxisRows(const Rows& extra = {}) {
    constexpr auto axis = &F<Tool, int32_t, &Tool::axisCode>;
    Rows rows{Group("Axis"), Radio(1490, "X", 0, axis, Row::kAxis), Radio(1491, "Y", 1, axis, Row::kAxis),
              Radio(1492, "Z", 2, axis, Row::kAxis), Radio(1880, "View", kViewIndex, axis, Row::kAxis)};
    // Added before the end row, so the extra rows appear inside the Axis box, below the buttons.
    rows.insert(rows.end(), extra.begin(), extra.end());
    rows.push_back(EndGroup());
    return rows;
}

// The two ranges meet only at 0, so the lower bound can never be set above the upper one here.
template <typename Tool> Rows Bounds() {
    return {Group("Boundaries"), Check(1493, "Enable Bounding", &F<Tool, bool, &Tool::bounding>),
            Number(1494, "Upper Bound", &F<Tool, double, &Tool::upperBound>, 0.0, 10000.0, 2832, 0.01, 0.1, 1.0),
            Number(1495, "Lower Bound", &F<Tool, double, &Tool::lowerBound>, -10000.0, 0.0, 2833, 0.01, 0.1, -1.0),
            EndGroup()};
}

// Allows a full turn either way, with coarser steps than the other numbers: 1 degree for a drag
// step and 10 for a click.
template <typename Tool> Row Direction() {
    return Number(1489, "Direction (deg)", &F<Tool, double, &Tool::direction>, -360.0, 360.0, 2830, 1.0, 10.0, 0.0);
}

template <typename Tool> Row Curvature() {
    return Number(1512, "Curvature", &F<Tool, double, &Tool::curvature>, -0.9, 0.9, 2836, 0.01, 0.1, 0.0);
}

// Ids have to be unique only within one dialog: 2837 is the edit here but the "Radius Scale"
// spinner in kSqueeze, which has no Range row.
template <typename Tool> Row Range() {
    return Number(2837, "Range", &F<Tool, double, &Tool::range>, 0.0, 10000.0, 2839, 0.01, 0.1, 1.0);
}

// The tool stores the position of the entry, for example 2 for "Linear", so reordering the names
// changes what a stored value means.
template <typename Tool> Rows Falloff(const Rows& extra = {}) {
    Rows rows{Group("Falloff"), Combo(1057, "Type", &F<Tool, int32_t, &Tool::falloff>,
                                      {"None", "Root", "Linear", "Quadratic", "Cubic"})};
    rows.insert(rows.end(), extra.begin(), extra.end());
    rows.push_back(EndGroup());
    return rows;
}

// Uses id 1880 like the "View" button and 1881 like a button of kNoise, so it cannot share a
// dialog with either.
Rows ButtonMode() {
    constexpr auto mode = &F<QorEditorTool, int32_t, &QorEditorTool::leftButtonMode>;
    return {Group("Left Mouse Button Mode"), Radio(1880, "Primary (Default)", 0, mode, Row::kMode),
            Radio(1881, "Secondary (MMB)", 1, mode, Row::kMode), EndGroup()};
}

} // namespace

// The plain rows come first, then the Axis and Boundaries boxes. The sender is a name different
// from the dialog's class, and view updates go out under it.
const QorEditorToolDialogTemplate kBend{
    "CQorEditEditorToolBend", 411, "CQorEditModifierBend",
    Join({{Weight(), Rate(), Direction<QorEditorToolBend>()}, AxisRows<QorEditorToolBend>(),
          Bounds<QorEditorToolBend>()})};

const QorEditorToolDialogTemplate kSkew{
    "CQorEditEditorToolSkew", 415, "CQorEditModifierSkew",
    Join({{Weight(), Rate(), Direction<QorEditorToolSkew>()}, AxisRows<QorEditorToolSkew>(),
          Bounds<QorEditorToolSkew>()})};

const QorEditorToolDialogTemplate kStretch{
    "CQorEditEditorToolStretch", 413, "CQorEditModifierStretch",
    Join({{Weight(), Rate(),
           Number(1519, "Multiplier", &F<QorEditorToolStretch, double, &QorEditorToolStretch::multiplier>, 0.0,
                  100.0, 2831, 0.01, 0.1, 1.0)},
          AxisRows<QorEditorToolStretch>(), Bounds<QorEditorToolStretch>()})};

// The three checks go in as extra rows and so share the Axis box with the radio buttons.
const QorEditorToolDialogTemplate kTaper{
    "CQorEditEditorToolTaper", 416, "CQorEditModifierTaper",
    Join({{Weight(), Rate(), Curvature<QorEditorToolTaper>()},
          AxisRows<QorEditorToolTaper>(
              {Check(1714, "PAxis1", &F<QorEditorToolTaper, bool, &QorEditorToolTaper::primaryAxis1>),
               Check(1720, "PAxis2", &F<QorEditorToolTaper, bool, &QorEditorToolTaper::primaryAxis2>),
               Check(1510, "Symmtr.", &F<QorEditorToolTaper, bool, &QorEditorToolTaper::symmetric>)}),
          Bounds<QorEditorToolTaper>()})};

const QorEditorToolDialogTemplate kSqueeze{
    "CQorEditEditorToolSqueeze", 417, "CQorEditModifierSqueeze",
    Join({{Weight(), Rate(), Curvature<QorEditorToolSqueeze>(),
           Number(1238, "Radius Scale", &F<QorEditorToolSqueeze, double, &QorEditorToolSqueeze::radiusScale>, 0.0,
                  10000.0, 2837, 0.01, 0.1, 1.0)},
          AxisRows<QorEditorToolSqueeze>(), Bounds<QorEditorToolSqueeze>()})};

const QorEditorToolDialogTemplate kTwist{
    "CQorEditEditorToolTwist", 412, "CQorEditModifierTwist",
    Join({{Weight("Weight (0-1)"), Rate()}, AxisRows<QorEditorToolTwist>(), Bounds<QorEditorToolTwist>()})};

// The deformation type is an index run: 0 or 1 is stored without axis conversion, and a click
// still updates the views. Both buttons name the same field, which keeps them in one group.
const QorEditorToolDialogTemplate kNoise{
    "CQorEditEditorToolNoise", 414, "CQorEditModifierNoise",
    Join({{Group("Deformation Type"),
           Radio(1881, "Normal Vector Deformation", 0,
                 &F<QorEditorToolNoise, int32_t, &QorEditorToolNoise::deformationType>, Row::kIndex),
           Radio(2041, "Uniform Deformation", 1,
                 &F<QorEditorToolNoise, int32_t, &QorEditorToolNoise::deformationType>, Row::kIndex),
           EndGroup(), Group("Deformation Parameters"), Rate(2836),
           Number(2342, "Center", &F<QorEditorToolNoise, double, &QorEditorToolNoise::centre>, 0.0, 1.0, 2832, 0.01,
                  0.1, 0.5),
           Number(2343, "Minimum Thr.", &F<QorEditorToolNoise, double, &QorEditorToolNoise::minimum>, 0.0, 1.0, 2833,
                  0.01, 0.1, 0.0),
           Number(2344, "Maximum Thr.", &F<QorEditorToolNoise, double, &QorEditorToolNoise::maximum>, 0.0, 1.0, 2834,
                  0.01, 0.1, 1.0),
           EndGroup()}})};

// The axes are separate flags here, not a radio run, so several can be on at once.
const QorEditorToolDialogTemplate kPole{
    "CQorEditEditorToolPole", 419, "CQorEditModifierPole",
    Join({{Weight("Weight (0-1)"), Rate(), Range<QorEditorToolPole>(), Group("Apply"),
           Check(1714, "X Axis", &F<QorEditorToolPole, bool, &QorEditorToolPole::xAxis>),
           Check(1720, "Y Axis", &F<QorEditorToolPole, bool, &QorEditorToolPole::yAxis>),
           Check(1721, "Z Axis", &F<QorEditorToolPole, bool, &QorEditorToolPole::zAxis>), EndGroup()},
          Falloff<QorEditorToolPole>()})};

const QorEditorToolDialogTemplate kVortex{
    "CQorEditEditorToolVortex", 420, "CQorEditModifierVortex",
    Join({{Weight("Weight (0-1)"), Rate(), Range<QorEditorToolVortex>()}, Falloff<QorEditorToolVortex>(),
          AxisRows<QorEditorToolVortex>()})};

// Range is the only row that leads to a view update: the button mode and both combo boxes are just
// stored.
const QorEditorToolDialogTemplate kMagnet{
    "CQorEditEditorToolMagnet", 418, "CQorEditModifierMagnet",
    Join({{Range<QorEditorToolMagnet>()}, ButtonMode(),
          Falloff<QorEditorToolMagnet>({Combo(2838, "Space", &F<QorEditorToolMagnet, int32_t, &QorEditorToolMagnet::space>,
                                              {"XYZ Distance", "Edge Distance"})})})};

// Has no group and no shared block of rows, so the list is written directly without Join.
const QorEditorToolDialogTemplate kSmooth{
    "CQorEditEditorToolSmooth", 421, "CQorEditModifierSmooth",
    {Weight(), Rate(), Check(1714, "Use Faces Edges", &F<QorEditorToolSmooth, bool, &QorEditorToolSmooth::useFaceEdges>)}};

// Needs no sender, because its only rows are a mode run, which sends nothing.
const QorEditorToolDialogTemplate kGeneric{"CQorEditEditorToolGeneric", 424, nullptr, ButtonMode()};

namespace {

// Find and All see only what is listed here. The factory has its own table, so a new dialog has to
// be entered in both.
const QorEditorToolDialogTemplate* const kAll[] = {&kBend,  &kSkew,  &kStretch, &kTaper,  &kSqueeze, &kTwist,
                                                   &kNoise, &kPole,  &kVortex,  &kMagnet, &kSmooth,  &kGeneric};

} // namespace

// The array is static, so the caller frees nothing; count receives its length.
const QorEditorToolDialogTemplate* const* All(size_t& count) {
    count = std::size(kAll);
    return kAll;
}

// A null name is tested before strcmp and finds nothing, just like an unknown one.
const QorEditorToolDialogTemplate* Find(const char* className) {
    for (const QorEditorToolDialogTemplate* layout : kAll)
        if (className != nullptr && std::strcmp(layout->className, className) == 0)
            return layout;
    return nullptr;
}

} // namespace QorEditorToolDialogTemplates
