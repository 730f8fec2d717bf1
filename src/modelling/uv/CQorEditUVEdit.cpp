// The engine's history record names a field "slots", which Qt's headers make a keyword: first.
#include "core/QorHistoryRecord.h"

#include "modelling/uv/CQorEditUVEdit.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorMessageManager.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "modelling/uv/CQorEditUVEditBitmap.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "textures/QorTexture.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/bars/QorToolBarIcons.h"
#include "ui/controls/CQorPushButton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The tool row: its button ids, tooltips, pictograms (QorToolBarIcons::GlyphIcon keys), the choice each
// sets and the group it sets it in.
enum Group : int { kTool, kElement, kSelection, kPositionSnap, kAngleSnap, kScaleSnap };

// One button is one value of one group: a click writes the value to the editor field that Choice
// finds for the group, and the button looks pressed while that field holds the value.
struct ToolButton {
    int id;
    const char* tip;
    const char* glyph;
    Group group;
    int32_t value;
};

// Buttons of the same group have to stay next to each other, because BuildToolRow puts a gap
// wherever the group changes. No element button stands for surface mode; it is reached by clicking
// the pressed element button again.
constexpr ToolButton kToolButtons[25] = {
    {1662, "Selector Tool", "uvSelector", kTool, 0},
    {1660, "Move Tool", "uvMove", kTool, 1},
    {1661, "Rotate Tool", "uvRotate", kTool, 2},
    {1658, "Scale Tool", "uvScale", kTool, 3},
    {2378, "Work on Vertices", "uvVertices", kElement, 1},
    {1449, "Work on Edges", "uvEdges", kElement, 2},
    {1465, "Work on Triangles", "uvTriangles", kElement, 3},
    {1464, "Work on Faces", "uvFaces", kElement, 4},
    {1671, "Work on Patches", "uvPatches", kElement, 5},
    {1466, "Use \"Set\" selection mode", "selectSet", kSelection, 0},
    {1479, "Use \"Add\" selection mode", "selectAdd", kSelection, 1},
    {1444, "Use \"Remove\" selection mode", "selectRemove", kSelection, 2},
    {1665, "Use \"Toggle\" selection mode", "selectToggle", kSelection, 3},
    {1003, "Snap to None", "snapNone", kPositionSnap, 0},
    {1472, "Snap to Pixels", "snapPixels", kPositionSnap, 1},
    {2379, "Snap to Grid", "snapGrid", kPositionSnap, 2},
    {1470, "Snap to Subdivided Grid", "snapSubGrid", kPositionSnap, 3},
    {1450, "Snap Angle to None", "angleSnapNone", kAngleSnap, 0},
    {1469, "Snap Angle to 1 Degree", "angleSnap1", kAngleSnap, 1},
    {1471, "Snap Angle to 5 Degrees", "angleSnap5", kAngleSnap, 2},
    {2380, "Snap Angle to 15 Degrees", "angleSnap15", kAngleSnap, 3},
    {2381, "Snap Scale to None", "scaleSnapNone", kScaleSnap, 0},
    {1473, "Snap Scale to 0.01", "scaleSnap0.01", kScaleSnap, 1},
    {2382, "Snap Scale to 0.05", "scaleSnap0.05", kScaleSnap, 2},
    {2383, "Snap Scale to 0.1", "scaleSnap0.1", kScaleSnap, 3},
};

// Returns a reference, so the same mapping serves the click handler, which writes the choice, and
// RefreshButtons, which reads it.
int32_t& Choice(QorUVEditor& editor, Group group) {
    switch (group) {
    case kTool:
        return editor.tool;
    case kElement:
        return editor.elementMode;
    case kSelection:
        return editor.selectionMode;
    case kPositionSnap:
        return editor.positionSnap;
    case kAngleSnap:
        return editor.angleSnap;
    case kScaleSnap:
    default:
        return editor.scaleSnap;
    }
}

// An idle tool and its running drag share a cursor, so the pointer does not change when the drag
// begins. States not listed get the arrow.
Qt::CursorShape CursorOf(int32_t state) {
    switch (state) {
    case QorUVEditor::kOverElement:
    case QorUVEditor::kCtrlOverElement:
        return Qt::PointingHandCursor;
    case QorUVEditor::kMoveIdle:
    case QorUVEditor::kMoving:
        return Qt::SizeAllCursor;
    case QorUVEditor::kScaleIdle:
    case QorUVEditor::kScaling:
        return Qt::SizeFDiagCursor;
    case QorUVEditor::kRotateIdle:
    case QorUVEditor::kRotating:
    case QorUVEditor::kCtrlIdle:
        return Qt::CrossCursor;
    case QorUVEditor::kPanning:
        return Qt::ClosedHandCursor;
    case QorUVEditor::kZooming:
        return Qt::SizeVerCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Shows at most eight significant digits, so 1/3 appears as 0.33333333. A step on U or V starts
// from this text and not from the stored double.
QString Number(double value) {
    return QString::number(value, 'g', 8);
}

// Pads a single digit with a zero: 7 becomes "07", while 12 stays "12".
QString IdText(int32_t id) {
    return id < 10 ? QStringLiteral("0") + QString::number(id) : QString::number(id);
}

// The values are filled in by position, so Ctrl, Shift, Alt has to match the order of the members
// of QorUVKeys.
QorUVKeys KeysOf(Qt::KeyboardModifiers modifiers) {
    return {modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier),
            modifiers.testFlag(Qt::AltModifier)};
}

// An object without a node gives an empty name.
QorString NodeName(const QorObject& object) {
    const QorWorldNode* node = object.GetNode();
    return node != nullptr ? node->GetName() : QorString();
}

} // namespace

// The dialog joins the message bus only after the controls exist, because a message can lead to a
// redraw, which uses the view.
CQorEditUVEdit::CQorEditUVEdit(QorGlobal& global, QorObject& object, QWidget* parent)
    : QDialog(parent), global_(global), editor_(std::make_unique<QorUVEditor>(&object)) {
    setObjectName(QStringLiteral("CQorEditUVEdit"));
    setModal(false);
    setSizeGripEnabled(true);
    setWindowTitle(QStringLiteral("UV Edit - ") + ToQString(NodeName(object)));
    // The node is remembered by its id, not by pointer, so CheckAlive can ask the world whether it
    // still exists without touching a node that may be gone.
    if (const QorWorldNode* node = object.GetNode())
        nodeId_ = node->GetId();
    editor_->SetColorScheme(global_.GetColorScheme());
    editor_->onViewUpdate = [this] {
        global_.GetBus().SendFromClient(this, QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
    };
    BuildControls();
    global_.GetBus().AddClient(this);
    resize(900, 680);
}

CQorEditUVEdit::~CQorEditUVEdit() {
    // The dialog leaves the bus before its members are destroyed, so no message can reach a
    // half-destroyed window.
    global_.GetBus().RemoveClient(this);
}

// Controls are found by object name, which is their id in decimal. The search covers all
// descendants of the dialog and gives null for an unknown id; callers cast the result without a
// check, so an id has to be named before it is looked up.
QWidget* CQorEditUVEdit::Control(int id) const {
    return findChild<QWidget*>(QString::number(id));
}

void CQorEditUVEdit::BuildControls() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    view_ = new CQorImagePreview(this);
    view_->setObjectName(QStringLiteral("1013"));
    // With tracking on, moves arrive without a pressed button too, which lets the editor follow
    // what lies under the pointer.
    view_->setMouseTracking(true);
    // The mouse and resize events of the view are handled in eventFilter of this dialog.
    view_->installEventFilter(this);
    view_->setMinimumSize(64, 64);
    view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(view_, 0, 0);
    grid->addWidget(BuildSidePanel(), 0, 1);
    grid->addWidget(BuildToolRow(), 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);
    // The fill steps follow the three builders because they write to their controls: the list,
    // fields and texture box of the side panel and the buttons of the tool row.
    FillSurfaceList();
    FillTextureCombo();
    RefreshButtons();
    RefreshFields();
}

QWidget* CQorEditUVEdit::BuildSidePanel() {
    // The panel is a child of the dialog from the start, so Control can already find its buttons
    // when the signals are connected further down.
    auto* side = new QWidget(this);
    side->setFixedWidth(kSideWidth);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const auto button = [&](int id, const QString& text, QWidget* parent) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QString::number(id));
        // Without auto-default, Enter in a field does not press one of these buttons.
        b->setAutoDefault(false);
        // A click leaves the focus in the field being edited. A "-" or "+" therefore reads the
        // typed text and applies it together with its step, without an editingFinished for the
        // same text first.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    const auto check = [&](int id, const QString& text, QWidget* parent) {
        auto* c = new QCheckBox(text, parent);
        c->setObjectName(QString::number(id));
        return c;
    };

    auto* group = new QGroupBox(QStringLiteral("Surfaces Selector"), side);
    auto* g = new QGridLayout(group);
    g->setContentsMargins(2, 2, 2, 2);
    surfaces_ = new QTreeWidget(group);
    surfaces_->setObjectName(QStringLiteral("1830"));
    surfaces_->setRootIsDecorated(false);
    surfaces_->setColumnCount(3);
    surfaces_->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Surface Name"), QStringLiteral("Display")});
    surfaces_->setColumnWidth(0, 25);
    surfaces_->setColumnWidth(1, 80);
    surfaces_->setColumnWidth(2, 55);
    surfaces_->setMaximumHeight(110);
    g->addWidget(surfaces_, 0, 0, 1, 3);
    display_ = check(2377, QStringLiteral("Display"), group);
    g->addWidget(display_, 1, 0);
    swatch_ = new CQorImagePreview(group);
    swatch_->setObjectName(QStringLiteral("2368"));
    swatch_->setToolTip(QStringLiteral("Display Color"));
    swatch_->setFixedSize(28, 18);
    g->addWidget(swatch_, 1, 1);
    auto* set = button(1666, QStringLiteral("Set..."), group);
    g->addWidget(set, 1, 2);
    auto* flipU = button(1667, QStringLiteral("Flip U"), group);
    auto* flipV = button(1668, QStringLiteral("Flip V"), group);
    g->addWidget(flipU, 2, 0);
    g->addWidget(flipV, 2, 1, 1, 2);
    auto* update = button(1669, QStringLiteral("Update Views"), group);
    auto* bitmap = button(1670, QStringLiteral("Create Bitmap"), group);
    g->addWidget(update, 3, 0, 1, 3);
    g->addWidget(bitmap, 4, 0, 1, 3);
    column->addWidget(group);

    // A value field with "-" and "+" beside it.
    const auto field = [&](QGridLayout* layout, int row, const QString& label, int id, int minus, int plus) {
        layout->addWidget(new QLabel(label, side), row, 0);
        auto* edit = new QLineEdit(side);
        edit->setObjectName(QString::number(id));
        layout->addWidget(edit, row, 1);
        auto* down = button(minus, QStringLiteral("-"), side);
        auto* up = button(plus, QStringLiteral("+"), side);
        down->setFixedWidth(20);
        up->setFixedWidth(20);
        layout->addWidget(down, row, 2);
        layout->addWidget(up, row, 3);
        return edit;
    };
    auto* values = new QGridLayout();
    values->setSpacing(2);
    typedU_ = field(values, 0, QStringLiteral("U"), 2370, 1002, 2249);
    typedV_ = field(values, 1, QStringLiteral("V"), 1199, 1463, 1873);
    auto* falloff = new QComboBox(side);
    falloff->setObjectName(QStringLiteral("1052"));
    // The position in this list is stored as the editor's falloff, so the order of the items is
    // part of their meaning.
    falloff->addItems({QStringLiteral("None"), QStringLiteral("Root"), QStringLiteral("Linear"),
                       QStringLiteral("Quadratic"), QStringLiteral("Cubic")});
    values->addWidget(new QLabel(QStringLiteral("Type"), side), 2, 0);
    values->addWidget(falloff, 2, 1, 1, 3);
    range_ = field(values, 3, QStringLiteral("Range"), 2391, 1467, 1664);
    auto* space = new QComboBox(side);
    space->setObjectName(QStringLiteral("2390"));
    // Here too the index is what the editor receives, as its range space.
    space->addItems({QStringLiteral("XYZ"), QStringLiteral("UVW")});
    values->addWidget(space, 4, 1, 1, 3);
    column->addLayout(values);

    auto* displayRow = new QGridLayout();
    displayRow->setSpacing(1);
    // Builds a row of exclusive radio buttons whose values count up from 0 in the order given. For
    // the grid, "Hide" is 0, "Primary" 1 and "Complete" 2. The value is compared with the current
    // setting and is also the button's id in the group, which is what the apply callback receives.
    const auto radios = [&](int row, const QString& title, std::initializer_list<std::pair<int, const char*>> items,
                            int32_t current, auto apply) {
        displayRow->addWidget(new QLabel(title, side), row, 0);
        auto* buttons = new QButtonGroup(side);
        int col = 1;
        int value = 0;
        for (const auto& [id, text] : items) {
            auto* radio = new QRadioButton(QString::fromUtf8(text), side);
            radio->setObjectName(QString::number(id));
            radio->setChecked(value == current);
            buttons->addButton(radio, value++);
            displayRow->addWidget(radio, row, col++);
        }
        connect(buttons, &QButtonGroup::idClicked, this, apply);
    };
    radios(0, QStringLiteral("Grid"), {{1880, "Hide"}, {1881, "Primary"}, {2384, "Complete"}}, editor_->gridDisplay,
           [this](int value) {
               editor_->gridDisplay = value;
               RebuildView();
           });
    radios(1, QStringLiteral("Texture"), {{2385, "Hide"}, {2386, "Single"}, {2387, "Wrap"}}, editor_->textureDisplay,
           [this](int value) {
               editor_->textureDisplay = value;
               RebuildView();
           });
    column->addLayout(displayRow);
    auto* dim = check(2388, QStringLiteral("Dim Texture"), side);
    auto* grey = check(2389, QStringLiteral("Grey Texture"), side);
    autoUpdate_ = check(2392, QStringLiteral("Auto Update Views"), side);
    column->addWidget(dim);
    column->addWidget(grey);
    column->addWidget(autoUpdate_);

    auto* info = new QGridLayout();
    const char* infoNames[4] = {"U", "V", "Angle", "Scale"};
    // Places two label and field pairs in each row: i = 1 goes to row 0, columns 2 and 3, and i =
    // 2 to row 1, columns 0 and 1. RefreshFields fills the fields in the same order of U, V, angle
    // and scale.
    for (int i = 0; i < 4; ++i) {
        info->addWidget(new QLabel(QString::fromUtf8(infoNames[i]), side), i / 2, (i % 2) * 2);
        info_[static_cast<size_t>(i)] = new QLineEdit(side);
        info_[static_cast<size_t>(i)]->setObjectName(QString::number(2372 + i));
        info_[static_cast<size_t>(i)]->setReadOnly(true);
        info->addWidget(info_[static_cast<size_t>(i)], i / 2, (i % 2) * 2 + 1);
    }
    column->addLayout(info);
    auto* texture = new QComboBox(side);
    texture->setObjectName(QStringLiteral("1167"));
    texture->setToolTip(QStringLiteral("Texture"));
    auto* channel = new QComboBox(side);
    channel->setObjectName(QStringLiteral("2367"));
    channel->setToolTip(QStringLiteral("Channel"));
    for (int i = 0; i < 4; ++i)
        channel->addItem(QStringLiteral("Channel %1").arg(i), i);
    column->addWidget(texture);
    column->addWidget(channel);
    column->addStretch(1);

    // The id comes from the item data that FillSurfaceList stored, and -1 stands for no selection.
    // Refilling the list does not get here, as its signals are blocked meanwhile.
    connect(surfaces_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> chosen = surfaces_->selectedItems();
        ChooseSurface(chosen.isEmpty() ? -1 : chosen.front()->data(0, Qt::UserRole).toInt());
    });
    // The clicked signal comes from the user only, so the setChecked calls in FillSurfaceList and
    // ChooseSurface do not run this handler again.
    connect(display_, &QCheckBox::clicked, this, [this](bool on) {
        QorUVSurfaceDisplay* d = editor_->FindDisplay(editor_->currentSurface);
        if (d == nullptr)
            return;
        const bool was = d->display;
        d->display = on;
        try {
            FillSurfaceList();
            RedrawView();
        } catch (const std::bad_alloc&) {
            // Refused: the surface shows as it did, and the list and the box say so.
            d->display = was;
            Refill();
            throw;
        }
    });
    connect(set, &QPushButton::clicked, this, [this] {
        QorUVSurfaceDisplay* d = editor_->FindDisplay(editor_->currentSurface);
        if (d == nullptr)
            return;
        // The picker works on a copy, and the surface takes the colour only when Choose reports
        // success.
        QorColor colour = d->color;
        if (CQorEditColorPicker::Choose(this, colour)) {
            d->color = colour;
            swatch_->ShowColor(colour);
            RedrawView();
        }
    });
    connect(flipU, &QPushButton::clicked, this, [this] {
        if (CheckAlive()) {
            editor_->FlipU();
            AfterGesture();
        }
    });
    connect(flipV, &QPushButton::clicked, this, [this] {
        if (CheckAlive()) {
            editor_->FlipV();
            AfterGesture();
        }
    });
    connect(update, &QPushButton::clicked, this, [this] {
        if (CheckAlive())
            editor_->UpdateViews();
    });
    connect(bitmap, &QPushButton::clicked, this, [this] { CreateBitmap(); });
    // Connects a field and its two buttons to one shared action, for U or for V. The buttons must
    // already exist under their ids.
    const auto typed = [this](QLineEdit* edit, int minus, int plus, bool isU) {
        const auto apply = [this, edit, isU](double step) {
            if (!CheckAlive())
                return;
            double& value = isU ? editor_->typedU : editor_->typedV;
            const double was = value;
            // The step is added to the text in the field, not to the stored value: "0.25" and a
            // click on "+" give 0.26. Text that is no number counts as 0. Finished typing uses the
            // same path with a step of 0.
            value = edit->text().toDouble() + step;
            try {
                if (isU)
                    editor_->SetSelectedU();
                else
                    editor_->SetSelectedV();
                AfterGesture();
            } catch (const std::bad_alloc&) {
                // Refused: the field shows the value in effect before, from which a step goes on.
                value = was;
                Refill();
                throw;
            }
        };
        connect(edit, &QLineEdit::editingFinished, this, [apply] { apply(0.0); });
        connect(static_cast<QPushButton*>(Control(minus)), &QPushButton::clicked, this, [apply] { apply(-0.01); });
        connect(static_cast<QPushButton*>(Control(plus)), &QPushButton::clicked, this, [apply] { apply(0.01); });
    };
    typed(typedU_, 1002, 2249, true);
    typed(typedV_, 1463, 1873, false);
    connect(falloff, &QComboBox::currentIndexChanged, this, [this](int index) { editor_->falloff = index; });
    connect(space, &QComboBox::currentIndexChanged, this, [this](int index) { editor_->rangeSpace = index; });
    // Every change of the range goes through here, which keeps it from falling below kMinRange
    // however often it is halved. The fields are rewritten afterwards so that a raised value
    // shows: from 8, "-" asks for 4 and "+" for 16.
    const auto setRange = [this](double value) {
        editor_->range = std::max(value, QorUVEditor::kMinRange);
        RefreshFields();
    };
    connect(range_, &QLineEdit::editingFinished, this, [this, setRange] { setRange(range_->text().toDouble()); });
    connect(static_cast<QPushButton*>(Control(1467)), &QPushButton::clicked, this,
            [this, setRange] { setRange(editor_->range / 2); });
    connect(static_cast<QPushButton*>(Control(1664)), &QPushButton::clicked, this,
            [this, setRange] { setRange(editor_->range * 2); });
    connect(dim, &QCheckBox::clicked, this, [this](bool on) {
        editor_->dimTexture = on;
        RebuildView();
    });
    connect(grey, &QCheckBox::clicked, this, [this](bool on) {
        editor_->greyTexture = on;
        RebuildView();
    });
    connect(autoUpdate_, &QCheckBox::clicked, this, [this](bool on) { editor_->autoUpdate = on; });
    // The activated signal comes only from a choice by the user, so filling the box does not set a
    // texture. A resource that is not a texture becomes null in the cast.
    connect(texture, &QComboBox::activated, this, [this, texture](int index) {
        const int32_t id = texture->itemData(index).toInt();
        editor_->SetTexture(id, dynamic_cast<const QorTexture*>(global_.GetResourceManager().Find(id, false)));
        RebuildView();
    });
    // A change of channel needs only a redraw; the background is left as it is.
    connect(channel, &QComboBox::activated, this, [this, channel](int index) {
        editor_->channel = channel->itemData(index).toInt();
        RedrawView();
    });
    return side;
}

QWidget* CQorEditUVEdit::BuildToolRow() {
    auto* row = new QWidget(this);
    row->setFixedHeight(kBottomHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(1);
    for (size_t i = 0; i < std::size(kToolButtons); ++i) {
        const ToolButton& t = kToolButtons[i];
        auto* b = new CQorPushButton(QString(), row, t.id);
        b->setObjectName(QString::number(t.id));
        b->setIcon(QorToolBarIcons::GlyphIcon(QString::fromLatin1(t.glyph)));
        b->setIconSize(QSize(22, 22));
        b->setProperty("glyph", QString::fromLatin1(t.glyph));
        b->setToolTip(QString::fromUtf8(t.tip));
        b->setFixedSize(30, 30);
        tools_[i] = b;
        layout->addWidget(b);
        // The gap marks the border between two groups. The index test comes first so that the last
        // button does not read past the table.
        if (i + 1 < std::size(kToolButtons) && kToolButtons[i + 1].group != t.group)
            layout->addSpacing(6);
        connect(b, &QPushButton::clicked, this, [this, t] {
            int32_t& choice = Choice(*editor_, t.group);
            // The current element button returns to surface mode.
            choice = t.group == kElement && choice == t.value ? QorUVEditor::kSurfaces : t.value;
            // All buttons are refreshed, since choosing one value also has to release the button
            // that was pressed in its group.
            RefreshButtons();
            RedrawView();
        });
    }
    layout->addStretch(1);
    return row;
}

// The pressed look is derived from the editor each time and not stored, so the buttons cannot
// disagree with it.
void CQorEditUVEdit::RefreshButtons() {
    for (size_t i = 0; i < std::size(kToolButtons); ++i)
        tools_[i]->SetPressedLook(Choice(*editor_, kToolButtons[i].group) == kToolButtons[i].value);
}

// Setting the text from code does not emit editingFinished, so showing the values does not apply
// them again.
void CQorEditUVEdit::RefreshFields() {
    typedU_->setText(Number(editor_->typedU));
    typedV_->setText(Number(editor_->typedV));
    range_->setText(Number(editor_->range));
    const double values[4] = {editor_->infoU, editor_->infoV, editor_->infoAngle, editor_->infoScale};
    for (size_t i = 0; i < 4; ++i)
        info_[i]->setText(Number(values[i]));
}

void CQorEditUVEdit::FillSurfaceList() {
    // Clearing the list and selecting a row would otherwise report selection changes, and the one
    // for the empty list would lead ChooseSurface to set the current surface to -1 before its row
    // is looked up.
    const QSignalBlocker block(surfaces_);
    const QorObject* object = editor_->GetObject();
    const QorWorldNode* node = object != nullptr ? object->GetNode() : nullptr;
    // The rows are made before the list lets its old ones go: a list that runs out of memory keeps them.
    QList<QTreeWidgetItem*> rows;
    try {
        for (const QorUVSurfaceDisplay& d : editor_->GetDisplays()) {
            const QorSurfaceInfo* info =
                node != nullptr ? const_cast<QorWorldNode*>(node)->GetSurfaceInfos().FindById(d.id) : nullptr;
            auto* item = new QTreeWidgetItem({IdText(d.id), info != nullptr ? ToQString(info->GetName()) : QString(),
                                              d.display ? QStringLiteral("DISPLAY") : QStringLiteral("HIDE")});
            // Appended right after it is made, so the catch below also frees this item if a later
            // step fails.
            rows.append(item);
            // The plain number is kept beside the padded text, so that reading an id back needs no
            // parsing.
            item->setData(0, Qt::UserRole, d.id);
            item->setTextAlignment(2, Qt::AlignCenter);
        }
    } catch (const std::bad_alloc&) {
        // The rows do not belong to the list yet, so they have to be deleted here.
        qDeleteAll(rows);
        throw;
    }
    surfaces_->clear();
    // From here on the list owns the rows; the previous ones were deleted by clear.
    surfaces_->addTopLevelItems(rows);
    for (QTreeWidgetItem* item : rows)
        if (item->data(0, Qt::UserRole).toInt() == editor_->currentSurface)
            item->setSelected(true);
    const QorUVSurfaceDisplay* current = editor_->FindDisplay(editor_->currentSurface);
    display_->setChecked(current != nullptr && current->display);
    // A swatch that is neither visible nor has a buffer is left alone, as during construction,
    // before the dialog is shown.
    if (swatch_->isVisible() || swatch_->HasBuffer())
        swatch_->ShowColor(current != nullptr ? current->color : QorColor(0.0f, 0.0f, 0.0f, 1.0f));
}

// Expects the side panel to be built, since the box is looked up by id. "None" stays on top with
// the id -1 because the textures are gathered and sorted apart from it.
void CQorEditUVEdit::FillTextureCombo() {
    auto* combo = static_cast<QComboBox*>(Control(1167));
    combo->clear();
    combo->addItem(QStringLiteral("None"), -1);
    QorResourceManager& resources = global_.GetResourceManager();
    std::vector<std::pair<QString, int32_t>> textures;
    for (int32_t i = 0; i < resources.GetCount(4, false); ++i)
        if (const QorResource* r = resources.GetByType(4, i, false, false))
            textures.emplace_back(ToQString(r->GetName()), r->GetId());
    // Pairs sort by name and then by id, so two textures with the same name and the ids 12 and 7
    // appear with 7 first.
    std::sort(textures.begin(), textures.end());
    for (const auto& [name, id] : textures)
        combo->addItem(name, id);
}

// An id without display settings, such as -1 for no selection, clears the box and shows black.
void CQorEditUVEdit::ChooseSurface(int32_t id) {
    editor_->currentSurface = id;
    const QorUVSurfaceDisplay* d = editor_->FindDisplay(id);
    display_->setChecked(d != nullptr && d->display);
    swatch_->ShowColor(d != nullptr ? d->color : QorColor(0.0f, 0.0f, 0.0f, 1.0f));
    RedrawView();
}

// To be asked before anything that uses the Object. It refuses for good once the Object is lost,
// but only for the time being while a bitmap is written.
bool CQorEditUVEdit::CheckAlive() {
    if (gone_ || busy_)
        return false;
    QorWorld* world = global_.GetWorld();
    // Both tests are needed: the node may have been removed, or it may still be there with a
    // different Object. The old Object is only compared by address and not read.
    QorWorldNode* node = world != nullptr ? world->FindNode(nodeId_) : nullptr;
    if (node != nullptr && QorSurfaceTool::GetEditableObject(*node) == editor_->GetObject())
        return true;
    // Its Object is gone or replaced: nothing of it may be touched again.
    gone_ = true;
    // The close waits for the event loop, so the handler that asked can finish first. With the
    // dialog as its context, the timer does nothing if the dialog is destroyed before that.
    QTimer::singleShot(0, this, &QWidget::close);
    return false;
}

void CQorEditUVEdit::ShowView() {
    if (!view_->HasBuffer())
        return;
    const std::vector<uint32_t>& pixels = editor_->GetPixels();
    const QorUVViewMapping& m = editor_->GetMapping();
    // The copy is made only when the editor's picture and the view's buffer agree in width, height
    // and pixel count; for 640 by 480 that is 307200 pixels. Otherwise memcpy could read or write
    // past an end, so the buffer keeps its old contents.
    if (m.width == view_->GetBufferWidth() && m.height == view_->GetBufferHeight() &&
        pixels.size() == static_cast<size_t>(m.width) * m.height)
        std::memcpy(view_->GetBufferPixels(), pixels.data(), pixels.size() * sizeof(uint32_t));
    view_->update();
}

// Draws with the background as it stands. Changes that affect the background go through
// RebuildView.
void CQorEditUVEdit::RedrawView() {
    if (gone_ || busy_)
        return;
    editor_->Redraw();
    ShowView();
}

void CQorEditUVEdit::ResolveTexture() {
    // The texture may have gone since it was chosen: the editor only ever holds the one filed now.
    const int32_t id = editor_->GetTextureId();
    editor_->SetTexture(id, dynamic_cast<const QorTexture*>(global_.GetResourceManager().Find(id, false)));
}

// The order matters: the background is built from the texture resolved just before, and the redraw
// then puts the result into the view.
void CQorEditUVEdit::RebuildView() {
    if (gone_ || busy_)
        return;
    ResolveTexture();
    editor_->RebuildBackground();
    RedrawView();
}

// Brings everything that depends on the editor up to date after a change: the fields, the surface
// list with its box and swatch, and the picture.
void CQorEditUVEdit::AfterGesture() {
    RefreshFields();
    FillSurfaceList();
    RedrawView();
}

// Called from handlers that have caught bad_alloc and go on to rethrow it. A second failure has to
// end here, or it would replace the first and leave the handler early.
void CQorEditUVEdit::Refill() {
    try {
        RefreshFields();
        FillSurfaceList();
    } catch (const std::bad_alloc&) {
        // No room to show it again either: the refusal is what matters.
    }
}

void CQorEditUVEdit::UpdateCursor() {
    view_->setCursor(CursorOf(editor_->GetDragState()));
}

bool CQorEditUVEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize: {
        int32_t w = 0, h = 0;
        // The view's buffer is resized even when the editor may not be used. The editor then takes
        // the same size, or 0 by 0 without a buffer, so that ShowView finds the two equal.
        view_->AllocateBuffer(&w, &h);
        if (!gone_ && !busy_) {
            ResolveTexture();
            editor_->Resize(view_->HasBuffer() ? w : 0, view_->HasBuffer() ? h : 0);
            ShowView();
        }
        // False lets the preview handle its own resize as well, whereas handled mouse events
        // return true and stop here.
        return false;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        if (!CheckAlive())
            return true;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The buffer lies inside the preview's 2-pixel frame.
        const double x = mouse->position().x() - 2;
        const double y = mouse->position().y() - 2;
        const QorUVKeys keys = KeysOf(mouse->modifiers());
        if (event->type() == QEvent::MouseMove) {
            // The state is read before the move because OnMouseMove may change it.
            const int32_t before = editor_->GetDragState();
            editor_->OnMouseMove(x, y, keys);
            // This relies on the order of the editor's states: those from kPanning upwards count
            // as ones in which a move can alter the picture. Any other move copies pixels only
            // while a selection rectangle is active, so plain hovering stays cheap.
            const bool changed = before >= QorUVEditor::kPanning;
            RefreshFields();
            if (changed || editor_->IsRectActive())
                ShowView();
        } else if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // The texture is looked up once when a button goes down; the moves that follow do not
            // look it up again.
            ResolveTexture();
            editor_->OnLeftDown(x, y, keys);
            AfterGesture();
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            editor_->OnLeftUp(x, y);
            AfterGesture();
        } else if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
            ResolveTexture();
            editor_->OnRightDown(x, y, keys);
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
            // The right button changes neither the fields nor the surface list here, so only the
            // cursor is updated after it.
            editor_->OnRightUp();
        }
        // Press, move and release can each change the drag state, on which the cursor depends.
        UpdateCursor();
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void CQorEditUVEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter only takes the focus.
        setFocus();
        return;
    case Qt::Key_Escape:
        // Closing takes the path through closeEvent, which also disposes of the dialog.
        close();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The dialog deletes itself, so it has to be created with new, and a plain pointer to it is no
// longer valid once the deferred deletion has run.
void CQorEditUVEdit::closeEvent(QCloseEvent* event) {
    event->accept();
    deleteLater();
}

int CQorEditUVEdit::OnMessage(int32_t id, int32_t param, intptr_t data) {
    // The reset is handled before CheckAlive, which would look into the world that is being reset
    // and would also turn the message away while a bitmap is written.
    if (id == QOR_MESSAGE_RESET && !gone_) {
        // Its Object goes with the scene: nothing of it may be touched again.
        gone_ = true;
        QTimer::singleShot(0, this, &QWidget::close);
        return 0;
    }
    if (!CheckAlive())
        return 0;
    switch (id) {
    case QOR_MESSAGE_UI_REFRESH:
        // Only the picture is drawn anew; the fields and the surface list stay as they are.
        RedrawView();
        return 1;
    case QOR_MESSAGE_UNDOREDO: {
        // The window redraws after its Object's surfaces came back.
        const auto* record = reinterpret_cast<const QorHistoryRecord*>(data);
        const QorObject* object = editor_->GetObject();
        // The redraw is needed only if the record's first surface belongs to this Object. Surfaces
        // are matched by address, and the loop ends at the first match, so there is one redraw at
        // most.
        if (record != nullptr && object != nullptr && record->GetSurface(0) != nullptr)
            for (int i = 0; i < object->GetSurfaceCount(); ++i)
                if (object->GetSurface(i) == record->GetSurface(0)) {
                    RedrawView();
                    break;
                }
        return 0;
    }
    default:
        return 0;
    }
}

void CQorEditUVEdit::CreateBitmap() {
    if (!CheckAlive())
        return;
    CQorEditUVEditBitmap dialog(this);
    // A cancelled dialog returns before the busy flag is set.
    if (!dialog.Ask())
        return;
    // While the flag is set, CheckAlive, RedrawView and RebuildView refuse, so input or messages
    // that arrive during the writing do not use the editor. It has to be cleared afterwards, or
    // the window would stay unresponsive.
    busy_ = true;
    dialog.Write(*editor_);
    busy_ = false;
}
