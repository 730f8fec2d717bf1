/*
 * Turns a flat table of rows into a menu tree, then fits that tree to one snapshot of the editor's
 * state. BuildTree nests the rows with a stack of open groups; Prepare afterwards finds commands
 * by id to mark, rename or enable them, and finds groups by name to remove them. Prepare neither
 * puts a removed group back nor resets a label, so a new state needs a newly built tree. The ids
 * in the table must stay in step with the header's constants, because Prepare reaches neighbouring
 * commands by adding an offset to the first id of a run.
 */
#include "modelling/curves/QorCurvesContextMenu.h"

#include "command/QorMenuItem.h"

#include <cstdio>
#include <string>
#include <vector>

namespace QorCurvesContextMenu {

namespace {

// Only kOpenGroup and kCloseGroup change the nesting; the other two add an entry to whichever
// group is open.
enum RowKind : int32_t { kCommand, kSeparator, kOpenGroup, kCloseGroup };

// The name is null for separators and closing rows, and BuildTree reads neither name nor id for
// them.
struct Row {
    RowKind kind;
    const char* name;
    int32_t id;
};

constexpr Row S() {
    return {kSeparator, nullptr, 0};
}
// A group without an id of its own gets -1, the same value the root carries, so it has to be
// looked up by name.
constexpr Row G(const char* name, int32_t id = -1) {
    return {kOpenGroup, name, id};
}
constexpr Row E() {
    return {kCloseGroup, nullptr, 0};
}
constexpr Row C(const char* name, int32_t id) {
    return {kCommand, name, id};
}

// The camera, spot-light and orbit groups carry the ids the view's menu preparation looks for.
const Row kTree[] = {
    G("Quick Mode Change"),
    C("Select", 0x2000),
    S(),
    C("Translate", 0x2001),
    C("Rotate", 0x2002),
    C("Scale", 0x2003),
    S(),
    C("Move Pivot", 0x2004),
    S(),
    C("Lock Pivot", 0x2006),
    S(),
    C("Add Points", 0x2010),
    C("Insert Points", 0x2011),
    C("Move Tangent", 0x2012),
    E(),
    S(),
    G("Select View Type"),
    C("X-Y (Front)", 0x2100),
    C("X-Z (Top)", 0x2101),
    C("Z-Y (Side)", 0x2102),
    C("Ortho-Ball", 0x2103),
    E(),
    G("Select Camera", 0x2200),
    E(),
    G("Select Spot Light", 0x2300),
    E(),
    G("Select Orbit Node", 0x21A0),
    E(),
    S(),
    G("Freeze View Updates"),
    C("Enable", 0x2120),
    E(),
    S(),
    G("Snap To"),
    C("None", 0x2130),
    C("Points", 0x2131),
    C("Grid", 0x2132),
    C("Subdivided Grid", 0x2133),
    E(),
    G("Snap Angles"),
    C("None", 0x2140),
    C("To 1 Degree", 0x2141),
    C("To 5 Degree", 0x2142),
    C("To 15 Degree", 0x2143),
    E(),
    G("Snap Scale"),
    C("None", 0x2150),
    C("To 0.01", 0x2151),
    C("To 0.05", 0x2152),
    C("To 0.1", 0x2153),
    E(),
    S(),
    G("Show"),
    C("All", 0x2160),
    C("None", 0x2161),
    S(),
    C("Objects", 0x2162),
    C("Curves", 0x2163),
    C("Lights", 0x2164),
    C("Cameras", 0x2165),
    C("Pivots", 0x2166),
    C("Grid", 0x2167),
    C("Axis", 0x2168),
    E(),
    G("Selectable"),
    C("All", 0x2170),
    C("None", 0x2171),
    S(),
    C("Objects", 0x2172),
    C("Curves", 0x2173),
    C("Lights", 0x2174),
    C("Cameras", 0x2175),
    E(),
    S(),
    G("Lighting"),
    C("Use Default", 0x2180),
    C("Use All", 0x2181),
    C("Use Selected", 0x2182),
    E(),
    S(),
    G("Coordinate System"),
    C("World Coordinates", 0x3301),
    C("Local Coordinates", 0x3300),
    E(),
    G("Editor Mode"),
    C("Control Points", 0x3310),
    C("Knots", 0x3311),
    C("Spans", 0x3312),
    C("Curves", 0x3313),
    E(),
    G("Selection Mode"),
    C("Set Mode", 0x3320),
    C("Add Mode", 0x3321),
    C("Remove Mode", 0x3322),
    C("Toggle Mode", 0x3323),
    E(),
    S(),
    G("Select"),
    C("All", 0x3330),
    C("None", 0x3331),
    C("Toggle", 0x3332),
    E(),
    S(),
    G("Control Points"),
    C("Increase Index", 0x3340),
    C("Decrease Index", 0x3341),
    S(),
    C("Increase Weight", 0x3342),
    C("Decrease Weight", 0x3343),
    S(),
    C("Delete", 0x3344),
    C("Split", 0x3345),
    E(),
    G("Knots"),
    C("Increase Index", 0x3350),
    C("Decrease Index", 0x3351),
    S(),
    C("Delete", 0x3352),
    E(),
    G("Spans"),
    C("Insert Center Control Point", 0x3360),
    C("Split Curves", 0x3361),
    E(),
    S(),
    G("Curves"),
    G("Parametrization"),
    C("Uniform", 0x3370),
    C("Chord Length", 0x3371),
    C("Centripetal", 0x3372),
    E(),
    G("Knot Vector Type"),
    C("Open", 0x3373),
    C("Clamped", 0x3374),
    C("Closed", 0x3375),
    E(),
    S(),
    C("Increase Degree", 0x3376),
    C("Decrease Degree", 0x3377),
    S(),
    C("Delete", 0x3378),
    C("Reverse Order", 0x3379),
    C("Flatten", 0x337A),
    S(),
    C("Attach (Move)", 0x337B),
    C("Attach (Bridge)", 0x337C),
    E(),
    S(),
    G("Display Options"),
    C("Control Points", 0x3380),
    C("Knots", 0x3381),
    C("Spans", 0x3382),
    C("Tangents", 0x3383),
    C("Curves", 0x3384),
    S(),
    C("Control Points", 0x3385),
    C("Knots", 0x3386),
    C("Spans", 0x3387),
    C("Tangents", 0x3388),
    C("Curves", 0x3389),
    S(),
    C("Low", 0x338A),
    C("Normal", 0x338B),
    C("High", 0x338C),
    E(),
};

// An id that the tree lacks is passed over, so callers need not test for it first.
void Check(QorMenuItem& tree, int32_t id, bool on) {
    if (QorMenuItem* item = tree.FindById(id))
        item->SetFlag(QorMenuItem::kChecked, on);
}

// The item stores the opposite sense: on clears kDisabled, off sets it.
void Enable(QorMenuItem& tree, int32_t id, bool on) {
    if (QorMenuItem* item = tree.FindById(id))
        item->SetFlag(QorMenuItem::kDisabled, !on);
}

void Rename(QorMenuItem& tree, int32_t id, const QorString& name) {
    if (QorMenuItem* item = tree.FindById(id))
        item->SetName(name);
}

// The search covers the root's direct groups only, so removing "Control Points" leaves the
// commands of that name under "Editor Mode" and "Display Options" alone.
void Remove(QorMenuItem& tree, const char* group) {
    if (QorMenuItem* item = FindGroup(tree, group))
        tree.RemoveChild(item);
}

} // namespace

QorString ValueLabel(const char* text, int32_t value) {
    return QorString(text) + " to " + QorString(std::to_string(value).c_str());
}

// Narrowing to float first makes the text show the value at single precision. Even the largest
// float needs only 39 digits, a point and four decimals, so the 64 bytes suffice.
QorString WeightLabel(const char* text, double weight) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(static_cast<float>(weight)));
    return QorString(text) + " to " + buffer;
}

QorMenuItem* FindGroup(QorMenuItem& tree, const char* name) {
    for (int32_t i = 0; i < tree.GetChildCount(); ++i) {
        QorMenuItem* child = tree.GetChild(i);
        // The kind test keeps a command with the same text from being taken for the group; among
        // groups of equal name the first one wins.
        if (child != nullptr && child->GetKind() == QorMenuItem::kGroup && child->GetName() == QorString(name))
            return child;
    }
    return nullptr;
}

std::unique_ptr<QorMenuItem> BuildTree() {
    auto root = std::make_unique<QorMenuItem>(QorMenuItem::kCategory, QorString(kRootName), -1, 0);
    // The last entry is the group now being filled. Inside "Parametrization" the stack holds root,
    // "Curves" and "Parametrization"; the closing row drops the last, so "Increase Degree" lands
    // in "Curves" again.
    std::vector<QorMenuItem*> open{root.get()};
    for (const Row& row : kTree) {
        QorMenuItem* parent = open.back();
        switch (row.kind) {
        case kCommand:
            parent->AddCommand(QorString(row.name), row.id, 0);
            break;
        case kSeparator:
            parent->AddSeparator();
            break;
        case kOpenGroup: {
            QorMenuItem* group = parent->AddGroup(QorString(row.name), 0);
            group->SetCommandId(row.id);
            open.push_back(group);
            break;
        }
        case kCloseGroup:
            // Each closing row must match an earlier opening row. One too many would pop the root,
            // and back() on an empty vector is undefined.
            open.pop_back();
            break;
        }
    }
    return root;
}

void Prepare(QorMenuItem& tree, const State& state) {
    // Tools other than 13, 14 and 6 leave all three of these commands unmarked.
    Check(tree, 0x2010, state.tool == 13);
    Check(tree, 0x2011, state.tool == 14);
    Check(tree, 0x2012, state.tool == 6);
    Check(tree, 0x2006, state.pivotLocked);
    Check(tree, 0x2168, state.showAxis);
    Check(tree, kWorld, state.coordinateMode == 1);
    Check(tree, kLocal, state.coordinateMode == 0);
    // Element modes count from 1 and operations from 0, hence i + 1 in one test and i in the
    // other. Mode 2 marks 0x3311, Knots; mode 0 marks nothing.
    for (int32_t i = 0; i < 4; ++i) {
        Check(tree, kModePoints + i, state.elementMode == i + 1);
        Check(tree, kOperationSet + i, state.selectionOperation == i);
    }
    // The ten switches form two runs of five in the same order, first for selected, then for
    // unselected. With i = 3 the two Tangents entries, 0x3383 and 0x3388, are set.
    for (int32_t i = 0; i < 5; ++i) {
        Check(tree, kDisplaySwitch + i, state.showSelected[static_cast<size_t>(i)] != 0);
        Check(tree, kDisplaySwitch + 5 + i, state.showUnselected[static_cast<size_t>(i)] != 0);
    }
    for (int32_t q = 0; q < 3; ++q)
        Check(tree, kQualityLow + q, state.quality == q);

    if (!state.hasCurve || state.elementMode != 1) {
        Remove(tree, "Control Points");
    } else {
        // All four start disabled, and only the steps that apply are enabled again below. Delete
        // and Split are left as built.
        for (int32_t id : {kPointIndexUp, kPointIndexDown, kWeightUp, kWeightDown})
            Enable(tree, id, false);
        // With five points and point 4 selected, 4 + 1 < 5 fails and the upward step stays
        // disabled, while the downward one reads "Decrease Index to 3".
        if (state.point >= 0) {
            // A step that leads nowhere keeps its plain text.
            if (state.point + 1 < state.pointCount) {
                Rename(tree, kPointIndexUp, ValueLabel("Increase Index", state.point + 1));
                Enable(tree, kPointIndexUp, true);
            }
            if (state.point > 0) {
                Rename(tree, kPointIndexDown, ValueLabel("Decrease Index", state.point - 1));
                Enable(tree, kPointIndexDown, true);
            }
            // The steps double and halve the weight: from 1.0 the labels end in 2.0000 and 0.5000.
            Rename(tree, kWeightUp, WeightLabel("Increase Weight", state.weight * 2.0));
            Rename(tree, kWeightDown, WeightLabel("Decrease Weight", state.weight * 0.5));
            Enable(tree, kWeightUp, true);
            Enable(tree, kWeightDown, true);
        }
    }
    if (!state.hasCurve || state.elementMode != 2) {
        Remove(tree, "Knots");
    } else {
        for (int32_t id : {kKnotIndexUp, kKnotIndexDown, kKnotDelete})
            Enable(tree, id, false);
        // The state holds no knot count, so the two free flags decide whether a step exists.
        // Deleting needs only a single selected knot.
        if (state.knot >= 0) {
            if (state.knotUpFree) {
                Rename(tree, kKnotIndexUp, ValueLabel("Increase Index", state.knot + 1));
                Enable(tree, kKnotIndexUp, true);
            }
            if (state.knotDownFree) {
                Rename(tree, kKnotIndexDown, ValueLabel("Decrease Index", state.knot - 1));
                Enable(tree, kKnotIndexDown, true);
            }
            Enable(tree, kKnotDelete, true);
        }
    }
    if (!state.hasCurve || state.elementMode != 3)
        Remove(tree, "Spans");

    // The hasCurve test matters because the state's defaults, 0 and 1, would otherwise mark
    // Uniform and Clamped with no curve at hand.
    for (int32_t i = 0; i < 3; ++i) {
        Check(tree, kUniform + i, state.hasCurve && state.parametrization == i);
        Check(tree, kOpen + i, state.hasCurve && state.knotType == i);
    }
    // These limits keep the resulting degree within 1 to 8: degree 8 cannot go up and degree 1
    // cannot go down.
    Enable(tree, kDegreeUp, state.hasCurve && state.degree <= 7);
    Enable(tree, kDegreeDown, state.hasCurve && state.degree >= 2);
    // The conditions repeat those of the enabling above, so a disabled entry keeps its plain text.
    if (state.hasCurve && state.degree <= 7)
        Rename(tree, kDegreeUp, ValueLabel("Increase Degree", state.degree + 1));
    if (state.hasCurve && state.degree >= 2)
        Rename(tree, kDegreeDown, ValueLabel("Decrease Degree", state.degree - 1));
}

} // namespace QorCurvesContextMenu
