/*
 * Copies the selection state of the polygonal editor onto the page and out as messages, and turns
 * the page's whole-kind commands into editor calls. The Show methods read the modes from the
 * editor's bridge, so the bridge must hold a new mode before they are called. Refresh takes fresh
 * counts from the editor, keeps them in the page's fields, sends them and shows them.
 * OnSelectCommand works the other way: it reads the current kind from the bridge and calls the
 * editor's select, unselect or toggle for that kind.
 */
#include "modelling/polygonal/CQorEditEditorPolygonalSelect.h"

#include "core/QorMessageIds.h"
#include "modelling/common/QorReadOnlyNumber.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "scene/QorEditorBridgePolygonal.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// The tool bar's state messages carry 1, the enabling of element operations 255.
constexpr int32_t kPolySelectToolBarParam = 1;
constexpr int32_t kPolySelectEnableParam = 255;

// Disabled first whatever the kind, then the kind's own enabled.
constexpr int32_t kElementOperations[] = {
    QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_DELETE,    QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_DELETE_ISOLATED,
    QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_COLOR,     QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_WELD,
    QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_SEPARATE,  QOR_MESSAGE_MODELING_POLY_ENABLE_EDGE_DELETE,
    QOR_MESSAGE_MODELING_POLY_ENABLE_EDGE_LOOP_CUT,    QOR_MESSAGE_MODELING_POLY_ENABLET_FACE_DELETE,
    QOR_MESSAGE_MODELING_POLY_ENABLET_FACE_EXTRACT,    QOR_MESSAGE_MODELING_POLY_ENABLE_FACE_FLATTEN,
    QOR_MESSAGE_MODELING_POLY_ENABLE_FACE_FLIP_NORMAL, QOR_MESSAGE_MODELING_POLY_ENABLE_FACE_SPLIT,
};

// One kind's caption and its slice of kElementOperations. The slice is given by position, so
// reordering or inserting ids in that table means changing these numbers too: faces start at 7 and
// take 5 entries, 7 to 11, which ends the table.
struct KindRow {
    const char* caption;
    int32_t firstEnabled;
    int32_t enabledCount;
};
// By selection mode 1 to 4; edges leave the caption to Refresh.
constexpr KindRow kKindRows[] = {
    {"Selected - Vertices", 0, 5},
    {nullptr, 5, 2},
    {"Selected - Triangles", 0, 0},
    {"Selected - Faces", 7, 5},
};

} // namespace

// The editor and the shared page base each declare this constant; the build stops if their values
// drift apart.
static_assert(CQorEditEditorPolygonal::kSelectionChanged == CQorEditSelectPage::kSelectionChanged);

CQorEditEditorPolygonalSelect::CQorEditEditorPolygonalSelect(CQorEditEditorPolygonal& editor, QWidget* parent)
    : CQorEditSelectPage(editor, editor, editor.GetBridge(), parent, "CQorEditEditorPolygonalSelect", Naming::kCaption),
      editor_(editor) {
    AddCoordinateRow();
    AddKindButtons(
        {{kVertices, "Vertices", 1}, {kEdges, "Edges", 2}, {kTriangles, "Triangles", 3}, {kFaces, "Faces", 4}},
        nullptr);
    AddCountRow();
    AddOperationGroup();
    AddCommandRow(nullptr);

    auto* item = new QGroupBox("Selected Item", this);
    auto* itemRow = new QHBoxLayout(item);
    itemRow->addWidget(new QLabel("Current Selection:", item));
    itemField_ = QorReadOnlyNumber(item);
    itemRow->addWidget(itemField_);
    Column()->addWidget(item);

    // The values come last because ShowValues writes to itemField_, which has to exist by then.
    // Until the first Refresh the item field shows -1, the start value of item_.
    ConnectButtons();
    ShowValues();
}

void CQorEditEditorPolygonalSelect::ShowValues() {
    ShowCounts();
    itemField_->setText(QString::number(item_));
}

void CQorEditEditorPolygonalSelect::Refresh(bool redraw) {
    const QorEditorBridgePolygonal& bridge = editor_.GetBridge();
    const QorPolyEditSelection::Counts counts = editor_.CountSelection();
    selected_ = counts.selected;
    total_ = counts.total;
    item_ = counts.item;
    // ShowSelectionMode leaves the caption alone for edges, so this is where the edge caption gets
    // set; between the two calls the previous kind's caption stays.
    if (bridge.elementMode == QorPolyEditSelection::kEdges)
        SetSelectedCaption("Selected - Edges");
    SendCounts(QOR_MESSAGE_MODELING_POLY_SET_SELECT_COUNT, QOR_MESSAGE_MODELING_POLY_SET_SELECT_TOTAL);
    ShowValues();
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorPolygonalSelect::ShowCoordinateMode() {
    QorEditorBridgePolygonal& bridge = editor_.GetBridge();
    // Mode 0 sets localShown to 1 and mode 1 sets it to 0; another value leaves the flag as it
    // was.
    if (bridge.coordinateMode == 0 || bridge.coordinateMode == 1)
        bridge.state.localShown = bridge.coordinateMode == 0 ? 1 : 0;
    ShowCoordinateModeTo(QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_WORLD, QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_LOCAL);
    ShowValues();
}

void CQorEditEditorPolygonalSelect::ShowSelectionMode() {
    QorEditorBridgePolygonal& bridge = editor_.GetBridge();
    PressSelectionMode();
    for (int32_t id : kElementOperations)
        editor_.Send(id, kPolySelectEnableParam, 0);
    const int32_t mode = bridge.elementMode;
    // The check stands after the disabling loop on purpose of order: a mode outside 0 to 4 leaves
    // the element operations disabled, and it must not reach kKindRows, which has four rows. Mode
    // 0 passes and is handled apart, as mode - 1 would index before the table.
    if (mode < 0 || mode > 4)
        return;
    if (mode == 0) {
        SetSelectedCaption("Selected - None");
    } else if (kKindRows[mode - 1].caption != nullptr) {
        SetSelectedCaption(kKindRows[mode - 1].caption);
    }
    bridge.state.elementModeShown = mode != 0 ? 1 : 0;
    constexpr int32_t kKindMessages[] = {
        QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_VERTICES, QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_EDGES,
        QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_TRIANGLES, QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_FACES};
    // The four kinds get a message whichever is current, so the one that was on before is switched
    // off. In mode 3 they receive 0, 0, 1, 0; in mode 0 four zeros.
    for (int32_t k = 0; k < 4; ++k)
        editor_.Send(kKindMessages[k], kPolySelectToolBarParam, mode == k + 1 ? 1 : 0);
    if (mode != 0) {
        const KindRow& row = kKindRows[mode - 1];
        for (int32_t i = 0; i < row.enabledCount; ++i)
            editor_.Send(kElementOperations[row.firstEnabled + i], kPolySelectEnableParam, 1);
    }
    ShowValues();
}

void CQorEditEditorPolygonalSelect::ShowSelectionOperation() {
    const int32_t operation = editor_.GetBridge().selectionOperation;
    if (operation < 0 || operation > 3)
        return;
    constexpr int32_t kMessages[] = {
        QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_SET, QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_ADD,
        QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_REMOVE, QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_TOGGLE};
    ShowSelectionOperationTo(kMessages);
}

void CQorEditEditorPolygonalSelect::OnSelectCommand(int32_t command) {
    // Plain calls: GCC's undefined-behaviour checker misreads a table of member-function pointers.
    const int32_t mode = editor_.GetBridge().elementMode;
    // With command in 0 to 2 and mode in 1 to 4, the sum below runs from 0 to 11. That makes the
    // default branch mean exactly 11, toggle all faces, and not a catch-all for bad input.
    if (command < 0 || command > 2 || mode < 1 || mode > 4)
        return;
    CQorEditEditorPolygonal& e = editor_;
    // Four kinds to a command: command 1 in triangles mode gives 1 * 4 + 3 - 1 = 6, which
    // unselects all triangles.
    switch (command * 4 + mode - 1) {
    case 0:
        e.SelectAllVertices();
        break;
    case 1:
        e.SelectAllEdges();
        break;
    case 2:
        e.SelectAllTriangles();
        break;
    case 3:
        e.SelectAllFaces();
        break;
    case 4:
        e.UnselectAllVertices();
        break;
    case 5:
        e.UnselectAllEdges();
        break;
    case 6:
        e.UnselectAllTriangles();
        break;
    case 7:
        e.UnselectAllFaces();
        break;
    case 8:
        e.ToggleAllVertices();
        break;
    case 9:
        e.ToggleAllEdges();
        break;
    case 10:
        e.ToggleAllTriangles();
        break;
    default:
        e.ToggleAllFaces();
        break;
    }
}
