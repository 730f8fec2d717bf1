/*
 * Builds a row of buttons from one static table and keeps buttons_ parallel to it, so one index
 * finds a row, its button and its place in the layout. Clicks go out through OnClick, which either
 * sends a request on the bus or changes the editing state inside RunWhole. OnMessage brings looks
 * and enabled states back by scanning the table for the id. SetToolbarMode positions everything in
 * fixed pixels and moves the filter, snap and layout blocks right when an editor group shows. The
 * order of MakeRows, the SceneIndex values and the flag arrays in SetState must agree.
 */
#include "ui/bars/CQorEditToolBarStatus.h"

#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "scene/QorStructGlobal.h"
#include "ui/bars/QorToolBarIcons.h"
#include "ui/controls/CQorPushButton.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

namespace {

// Large buttons stand alone at y 2; small ones are stacked in two lines at y 0 and y 20, so a
// small height above 20 would make them overlap.
constexpr QSize kLargeButton{34, 36};
constexpr QSize kSmallButton{20, 19};
constexpr int kSeparatorHeight = 32;
// Left edge of whatever follows the lock button, which ends at 340 + 34 = 374: the editor group
// when one shows, else the filters.
constexpr int kGroupLeft = 378;
// Clears the longest group, whose fourth small button starts at 409 + 3 * 21 = 472 and ends at
// 492. A fifth element would end at 513 and need this raised.
constexpr int kFilterLeftWithGroup = 495;

using Row = CQorEditToolBarStatus::Row;
using A = CQorEditToolBarStatus::Action;

// The editor groups' rows: world and local, the element buttons, then the four selection modes.
void AddEditorGroup(std::vector<Row>& rows, int32_t group, int32_t firstRequest, int32_t firstState,
                    std::initializer_list<std::pair<const char*, const char*>> elements) {
    const std::pair<const char*, const char*> coordinates[2] = {{"Use World coordinates", "W"},
                                                                {"Use Local coordinates", "L"}};
    const std::pair<const char*, const char*> modes[4] = {{"Use \"Set\" selection mode", "Set"},
                                                          {"Use \"Add\" selection mode", "Add"},
                                                          {"Use \"Remove\" selection mode", "Rem"},
                                                          {"Use \"Toggle\" selection mode", "Tgl"}};
    // Runs on across the three loops, so a row's ids follow from its place: request, state and
    // enable ids must each be consecutive in this same order.
    int32_t k = 0;
    auto add = [&](const std::pair<const char*, const char*>& entry) {
        // Enable ids lie 0x100 above state ids. "Set" in a group of four elements has k 6, so it
        // gets firstRequest + 6, firstState + 6 and firstState + 0x106.
        rows.push_back({group, entry.first, entry.second, A::kEditorRequest, firstRequest + k, firstState + k,
                        firstState + 0x100 + k, false});
        ++k;
    };
    for (const auto& entry : coordinates)
        add(entry);
    // The element count shifts the modes' ids: "Set" has k 4 after two elements and k 6 after
    // four. elementCount in SetToolbarMode repeats these counts and must change with them.
    for (const auto& entry : elements)
        add(entry);
    for (const auto& entry : modes)
        add(entry);
}

// The push order fixes each row's index, which SceneIndex repeats as constants. A scene row
// inserted here shifts the later ones, so those constants must move with it.
std::vector<Row> MakeRows() {
    // How value is read depends on the action: a constraint number for kAxis, a tool number for
    // kTool, and for kShowAll the flag value itself, 1 for all and 0 for none.
    std::vector<Row> rows = {
        {0, "Use the X Axis", "X", A::kAxis, 0, QOR_MESSAGE_STATUS_TOOLBAR_SET_X, QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_X,
         true},
        {0, "Use the Y Axis", "Y", A::kAxis, 1, QOR_MESSAGE_STATUS_TOOLBAR_SET_Y, QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_Y,
         true},
        {0, "use the Z Axis", "Z", A::kAxis, 2, QOR_MESSAGE_STATUS_TOOLBAR_SET_Z, QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_Z,
         true},
        {0, "Use all XYZ Axes", "XYZ", A::kAxis, 3, QOR_MESSAGE_STATUS_TOOLBAR_SET_XYZ,
         QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_XYZ, true},
        {0, "Selector Tool", "Sel", A::kTool, 0, QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECTOR,
         QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_SELECTOR, true},
        {0, "Move Tool", "Mov", A::kTool, 1, QOR_MESSAGE_STATUS_TOOLBAR_SET_MOVE,
         QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_MOVE, true},
        {0, "Rotate Tool", "Rot", A::kTool, 2, QOR_MESSAGE_STATUS_TOOLBAR_SET_ROTATE,
         QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_ROTATE, true},
        {0, "Scale Tool", "Scl", A::kTool, 3, QOR_MESSAGE_STATUS_TOOLBAR_SET_SCALE,
         QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_SCALE, true},
        {0, "Move Pivot Tool", "MvP", A::kTool, 4, QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_MOVE,
         QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_PIVOT_MOVE, true},
        {0, "Lock Pivot", "Lck", A::kLockPivot, 0, QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_LOCK,
         QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_PIVOT_LOCK, true},
        {0, "Show All", "All", A::kShowAll, 1, QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_ALL,
         QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_SHOW_ALL, false},
        {0, "Show None", "No", A::kShowAll, 0, QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_NONE,
         QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_SHOW_NONE, false},
    };
    const std::pair<const char*, const char*> shows[7] = {
        {"Show Objects", "Obj"}, {"Show Curves", "Crv"}, {"Show Lights", "Lgt"}, {"Show Cameras", "Cam"},
        {"Show Pivots", "Piv"},  {"Show Grid", "Grd"},   {"Show Axis", "Axs"}};
    // k is at once the index into shown in SetState and the offset of both ids, so the three share
    // one order. "Show Lights" has value 2 and toggles show.lights.
    for (int32_t k = 0; k < 7; ++k)
        rows.push_back({0, shows[k].first, shows[k].second, A::kShowKind, k,
                        QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_OBJECTS + k,
                        QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_SHOW_OBJECTS + k, false});
    rows.push_back({0, "Make selectable All", "All", A::kSelectAll, 1, QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_ALL,
                    QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_SELECT_ALL, false});
    rows.push_back({0, "Make selectable None", "No", A::kSelectAll, 0, QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_NONE,
                    QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_SELECT_NONE, false});
    const std::pair<const char*, const char*> selects[4] = {{"Make Objects selectable", "Obj"},
                                                            {"Make Curves selectable", "Crv"},
                                                            {"Make Lights selectable", "Lgt"},
                                                            {"Make Cameras selectable", "Cam"}};
    // These values index picked in SetState, which holds four flags; a value above 3 would read
    // past its end.
    for (int32_t k = 0; k < 4; ++k)
        rows.push_back({0, selects[k].first, selects[k].second, A::kSelectKind, k,
                        QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_OBJECTS + k,
                        QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_SELECT_OBJECTS + k, false});
    // Pivots, grid and axis are never made selectable: these three only show their state.
    const char* const helpers[3] = {"Piv", "Grd", "Axs"};
    // They take indexes 25 to 27, which SetToolbarMode puts right under the pivots, grid and axis
    // buttons of the show line.
    for (int32_t k = 0; k < 3; ++k)
        rows.push_back({0, "", helpers[k], A::kInert, 0, QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_PIVOTS + k,
                        QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_SELECT_PIVOTS + k, false});
    const struct {
        const char* tooltip;
        const char* icon;
        A action;
        int32_t value;
    } snaps[12] = {
        {"Snap to None", "No", A::kPointSnap, 0},
        {"Snap to Points", "Pt", A::kPointSnap, 1},
        {"Snap to Grid", "Gr", A::kPointSnap, 2},
        {"Snap to Subdivided Grid", "Sub", A::kPointSnap, 3},
        {"Snap Angle to None", "A0", A::kAngleSnap, 0},
        {"Snap Angle to 1 Degree", "A1", A::kAngleSnap, 1},
        {"Snap Angle to 5 Degrees", "A5", A::kAngleSnap, 2},
        {"Snap Angle to 15 Degrees", "A15", A::kAngleSnap, 3},
        {"Snap Scale to None", "S0", A::kScaleSnap, 0},
        {"Snap Scale to 0.01", ".01", A::kScaleSnap, 1},
        {"Snap Scale to 0.05", ".05", A::kScaleSnap, 2},
        {"Snap Scale to 0.1", ".1", A::kScaleSnap, 3},
    };
    // Ids run on through all twelve while values restart at 0 for each kind: "Snap Angle to 5
    // Degrees" has k 6 for its ids but hands 2 to SetAngleSnapMode.
    for (int32_t k = 0; k < 12; ++k)
        rows.push_back({0, snaps[k].tooltip, snaps[k].icon, snaps[k].action, snaps[k].value,
                        QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_NONE + k, QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_SNAP_NONE + k,
                        false});
    // State id 0 keeps this row out of FindByState and OnMessage, so no message changes its look.
    // The null tooltip makes the constructor name the button ViewLayout.
    rows.push_back({0, nullptr, "1|4", A::kViewLayout, 0, 0, 0, true});
    // The editor rows come last so that SetToolbarMode can walk from kFirstEditorRow to the end:
    // ten polygon rows from 41, eight NURBS rows from 51 and ten curves rows from 59.
    AddEditorGroup(
        rows, 1, QOR_MESSAGE_EDITPOLY_SET_WORLD, QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_WORLD,
        {{"Work on Vertices", "V"}, {"Work on Edges", "E"}, {"Work on Triangles", "T"}, {"Work on Faces", "F"}});
    AddEditorGroup(rows, 2, QOR_MESSAGE_EDITNURBS_SET_WORLD, QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_WORLD,
                   {{"Work on Control Points", "CP"}, {"Work on Patches", "Pat"}});
    AddEditorGroup(rows, 3, QOR_MESSAGE_EDITCURVES_SET_WORLD, QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_WORLD,
                   {{"Work on Control Points", "CP"},
                    {"Work on Knots (Edit Points)", "Kn"},
                    {"Work on Curve Spans", "Sp"},
                    {"Work on Curves", "Cv"}});
    return rows;
}

// Indexes of the scene rows, in the order of MakeRows.
enum SceneIndex : int {
    // Each start is the one before plus the size of its block. Show and selectable take 2 + 7 rows
    // each, so 10 leads to 19 and then 28, and twelve snaps lead to 40.
    kFirstAxis = 0,
    kFirstTool = 4,
    kPivotMove = 8,
    kLockPivotIndex = 9,
    kFirstShow = 10,
    kFirstSelect = 19,
    kFirstSnap = 28,
    kLayoutIndex = 40,
    kFirstEditorRow = 41,
};

// Positions in separators_. The constructor makes kSeparatorCount lines, so a new name must go
// before that last one.
enum Separator : int { kAfterAxes, kAfterTools, kGroupStart, kGroupMiddle, kFilters, kSnaps, kLayout, kSeparatorCount };

} // namespace

const std::vector<CQorEditToolBarStatus::Row>& CQorEditToolBarStatus::Rows() {
    // Built once at first use and constant afterwards, so references to its rows stay valid in the
    // click handlers.
    static const std::vector<Row> rows = MakeRows();
    return rows;
}

CQorEditToolBarStatus::CQorEditToolBarStatus(QorGlobal& global, QWidget* parent) : QWidget(parent), global_(global) {
    setObjectName(QStringLiteral("CQorEditToolBarStatus"));
    setMinimumHeight(kLargeButton.height() + 4);
    for (const Row& row : Rows()) {
        auto* button = new CQorPushButton(QString(), this);
        if (row.tooltip != nullptr) {
            const QString tip = QString::fromLatin1(row.tooltip);
            button->setToolTip(tip);
            // The editor groups repeat tooltips, so the group number goes in front to keep names
            // apart: "1 Use World coordinates" for polygons, "2 Use World coordinates" for NURBS.
            button->setObjectName(row.group == kScene ? tip : QStringLiteral("%1 %2").arg(row.group).arg(tip));
        } else {
            button->setObjectName(QStringLiteral("ViewLayout"));
        }
        button->setFixedSize(row.large ? kLargeButton : kSmallButton);
        button->setIconSize(row.large ? QSize(24, 24) : QSize(16, 16));
        button->setIcon(QorToolBarIcons::GlyphIcon(QString::fromLatin1(row.icon)));
        // The captured reference is to a row of the static table, so it stays good after the loop
        // ends.
        connect(button, &CQorPushButton::clicked, this, [this, &row] { OnClick(row); });
        buttons_.push_back(button);
    }
    layoutButton_ = buttons_[kLayoutIndex];
    for (int i = 0; i < kSeparatorCount; ++i)
        separators_.push_back(AddSeparator());
    showLabel_ = new QLabel(QStringLiteral("Show"), this);
    selectLabel_ = new QLabel(QStringLiteral("Select"), this);
    for (QLabel* label : {showLabel_, selectLabel_}) {
        label->setFixedSize(38, 16);
        label->setObjectName(label->text());
    }
    // Has to follow the creation of the buttons, separators and labels, since it moves them all.
    SetToolbarMode(0);
    // Joining the bus comes last because OnMessage indexes buttons_ by table row and may lay the
    // bar out again.
    global_.GetBus().AddClient(this);
}

QSize CQorEditToolBarStatus::sizeHint() const {
    // The layout button's left edge in a grouped mode, its width and a margin: 495 + 373 + 34 + 4
    // = 906 wide, and 36 + 4 = 40 high.
    return {kFilterLeftWithGroup + 373 + kLargeButton.width() + 4, kLargeButton.height() + 4};
}

CQorEditToolBarStatus::~CQorEditToolBarStatus() {
    // Leaves the bus while the members still exist, as a message needs buttons_. The child widgets
    // are deleted later by QWidget.
    global_.GetBus().RemoveClient(this);
}

QFrame* CQorEditToolBarStatus::AddSeparator() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedSize(2, kSeparatorHeight);
    return line;
}

CQorPushButton* CQorEditToolBarStatus::GetButton(int index) const {
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    return index >= 0 && index < GetButtonCount() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

CQorPushButton* CQorEditToolBarStatus::FindByState(int32_t stateId) const {
    const std::vector<Row>& rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Id 0 means no state message, so asking for 0 gives null and not the layout button.
        if (rows[i].stateId == stateId && stateId != 0)
            return buttons_[i];
    }
    return nullptr;
}

void CQorEditToolBarStatus::Place(int index, int x, int y) {
    // Has no range check, unlike GetButton: the index must come from the SceneIndex blocks.
    buttons_[static_cast<size_t>(index)]->move(x, y);
}

// Works out each position afresh from the mode, so calling it again with the same mode changes
// nothing. An unknown mode is stored as given but lays out like 0, since no editor row has that
// group.
void CQorEditToolBarStatus::SetToolbarMode(int32_t mode) {
    mode_ = mode;
    // Buttons stand 36 apart, with 6 more between blocks for a separator: the axes end at 112 + 34
    // = 146, the line is at 150 and the tools start at 154.
    const int fixed[10] = {4, 40, 76, 112, 154, 190, 226, 262, 304, 340};
    for (int i = 0; i < 10; ++i)
        Place(kFirstAxis + i, fixed[i], 2);
    separators_[kAfterAxes]->move(150, 4);
    separators_[kAfterTools]->move(300, 4);

    const bool grouped = mode == kPolygon || mode == kNurbs || mode == kCurves;
    const std::vector<Row>& rows = Rows();
    int element = 0;
    int selection = 0;
    // Starting after the scene rows matters: their group is 0, so any grouped mode would hide them
    // here.
    for (size_t i = kFirstEditorRow; i < rows.size(); ++i) {
        CQorPushButton* button = buttons_[i];
        if (rows[i].group != mode) {
            button->hide();
            continue;
        }
        // The offset from the group's first state id gives back the k of AddEditorGroup: 0 and 1
        // are the coordinates, then come the elements, then the selection modes.
        const int32_t k = rows[i].stateId - (mode == kPolygon ? QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_WORLD
                                             : mode == kNurbs ? QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_WORLD
                                                              : QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_WORLD);
        const int32_t elementCount = mode == kNurbs ? 2 : 4;
        // World sits above local. Elements fill the upper line and selection modes the lower, each
        // with its own counter, so both lines start at 409. In NURBS mode k 2 and 3 go up and k 4
        // to 7 go down.
        if (k < 2)
            button->move(kGroupLeft + 4, k == 0 ? 0 : 20);
        else if (k < 2 + elementCount)
            button->move(409 + 21 * element++, 0);
        else
            button->move(409 + 21 * selection++, 20);
        button->show();
    }
    separators_[kGroupStart]->move(kGroupLeft, 4);
    separators_[kGroupMiddle]->move(405, 4);
    separators_[kGroupStart]->setVisible(grouped);
    separators_[kGroupMiddle]->setVisible(grouped);

    // Everything from here on is placed relative to c, so the blocks close up to 378 when no group
    // shows.
    const int c = grouped ? kFilterLeftWithGroup : kGroupLeft;
    separators_[kFilters]->move(c, 4);
    showLabel_->move(c + 4, 2);
    selectLabel_->move(c + 4, 20);
    // The all and none buttons come first, then the kinds. Steps are 21 except for 23 after none,
    // which sets the two parts slightly apart.
    const int pairs[9] = {42, 63, 86, 107, 128, 149, 170, 191, 212};
    for (int k = 0; k < 2; ++k) {
        Place(kFirstShow + k, c + pairs[k], 0);
        Place(kFirstSelect + k, c + pairs[k], 20);
    }
    // Puts rows 12 to 18 above rows 21 to 27, so each kind's show button stands over its
    // selectable one.
    for (int k = 0; k < 7; ++k) {
        Place(kFirstShow + 2 + k, c + pairs[2 + k], 0);
        Place(kFirstSelect + 2 + k, c + pairs[2 + k], 20);
    }
    separators_[kSnaps]->move(c + 235, 4);
    // Three blocks of two by two, for point, angle and scale. Values 0 and 1 are on the upper line
    // and 2 and 3 below: k 6, angle value 2, lands at c + 282, y 20.
    const int snapX[12] = {239, 260, 239, 260, 282, 303, 282, 303, 325, 346, 325, 346};
    const int snapY[12] = {0, 0, 20, 20, 0, 0, 20, 20, 0, 0, 20, 20};
    for (int k = 0; k < 12; ++k)
        Place(kFirstSnap + k, c + snapX[k], snapY[k]);
    separators_[kLayout]->move(c + 369, 4);
    Place(kLayoutIndex, c + 373, 2);
    update();
}

void CQorEditToolBarStatus::SendOwn(int32_t id, int32_t param, intptr_t data) {
    global_.GetBus().SendFromClient(this, id, param, data);
}

void CQorEditToolBarStatus::OnClick(const Row& row) {
    // Without an editing state no click does anything, not even the editor requests and the layout
    // switch, which don't use it.
    QorStructGlobal* state = global_.GetEditingState();
    if (state == nullptr)
        return;
    switch (row.action) {
    // Here the value is a whole message id, and the editing state is left alone.
    case kEditorRequest:
        SendOwn(row.value, 1, 0);
        return;
    case kViewLayout:
        SendOwn(QOR_MESSAGE_UI_VIEW_SWITCH, 1, 0);
        return;
    case kInert:
        return;
    default:
        // The editing state keeps no undo step: a click refused for memory puts back what it set.
        state->RunWhole([&] { SetState(*state, row); });
        return;
    }
}

// Called by OnClick inside RunWhole. Messages go out after the change they report, so a client
// that reads the state on receipt finds the new value.
void CQorEditToolBarStatus::SetState(QorStructGlobal& state, const Row& row) {
    QorDisplayFilter& show = state.showFilter;
    QorDisplayFilter& selectable = state.selectableFilter;
    // The order must match the shows and selects lists in MakeRows, whose values index these
    // arrays.
    uint8_t* const shown[7] = {&show.objects, &show.curves, &show.lights, &show.cameras,
                               &show.pivots,  &show.grid,   &show.axis};
    uint8_t* const picked[4] = {&selectable.objects, &selectable.curves, &selectable.lights, &selectable.cameras};
    switch (row.action) {
    case kAxis:
        // Clicking the current axis sends nothing, which spares the views a redraw.
        if (state.GetAxisConstraint() == row.value)
            return;
        state.SetAxisConstraint(row.value);
        SendOwn(QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0);
        return;
    case kTool:
        state.SetTool(row.value);
        SendOwn(QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
        return;
    case kLockPivot:
        // The message carries the value after the flip: a click on an unlocked pivot stores 1 and
        // sends 1.
        state.pivotLock = state.pivotLock != 0 ? 0 : 1;
        SendOwn(QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_LOCK, 1, state.pivotLock);
        SendOwn(QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
        return;
    case kShowAll:
    case kShowKind:
        // All and none write one value to the seven flags, while a kind button flips its own.
        // "Show None" clears them whatever they were.
        if (row.action == kShowAll) {
            for (uint8_t* flag : shown)
                *flag = static_cast<uint8_t>(row.value);
        } else {
            *shown[row.value] = *shown[row.value] != 0 ? 0 : 1;
        }
        state.BroadcastDisplayFilters();
        SendOwn(QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0);
        return;
    case kSelectAll:
    case kSelectKind:
        // Just the four picked flags change; the pivots, grid and axis flags of the selectable
        // filter keep their values.
        if (row.action == kSelectAll) {
            for (uint8_t* flag : picked)
                *flag = static_cast<uint8_t>(row.value);
        } else {
            *picked[row.value] = *picked[row.value] != 0 ? 0 : 1;
        }
        // Sends no view update, unlike the show filter.
        state.BroadcastDisplayFilters();
        return;
    case kPointSnap:
        state.SetSnapMode(row.value);
        return;
    case kAngleSnap:
        state.SetAngleSnapMode(row.value);
        return;
    case kScaleSnap:
        state.SetScaleSnapMode(row.value);
        return;
    // OnClick settles these before it gets here; naming them keeps the switch complete over
    // Action.
    case kEditorRequest:
    case kViewLayout:
    case kInert:
        return;
    }
}

int CQorEditToolBarStatus::OnMessage(int32_t id, int32_t, intptr_t data) {
    if (id == QOR_MESSAGE_UI_REFRESH) {
        update();
        return 1;
    }
    if (id == QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE) {
        // The mode travels in data; the second parameter is not read.
        SetToolbarMode(static_cast<int32_t>(data));
        return 1;
    }
    const std::vector<Row>& rows = Rows();
    int answered = 0;
    // Rows of hidden editor groups are scanned too, so a group already has the right looks when
    // its mode shows it. The scan goes on after a match, so rows sharing an id would all follow
    // it.
    for (size_t i = 0; i < rows.size(); ++i) {
        // The layout row has 0 for both ids, so without this a message with id 0 would press it.
        if (rows[i].stateId == 0)
            continue;
        if (rows[i].stateId == id) {
            buttons_[i]->SetPressedLook(data != 0);
            answered = 1;
        } else if (rows[i].enableId == id) {
            buttons_[i]->setEnabled(data != 0);
            answered = 1;
        }
    }
    return answered;
}

void CQorEditToolBarStatus::keyPressEvent(QKeyEvent* event) {
    // Enter never acts on a tool bar.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Key_Return is the main key and Key_Enter the keypad's. Accepting the event stops Qt from
        // passing it on to the parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
