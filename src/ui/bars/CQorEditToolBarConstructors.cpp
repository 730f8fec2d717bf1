/*
 * Builds a bar of create buttons from two fixed tables, one of section titles and one of rows, and
 * runs a script line when a button is clicked. The constructor makes the sections, gives each
 * row's button or gap to its section, adds the sections to the bar and then joins the message bus.
 * A click carries only a command id: RunCommand looks it up in the command table at that moment
 * and passes the entry's line to the script manager. The destructor leaves the bus before the
 * buttons go.
 */
#include "ui/bars/CQorEditToolBarConstructors.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorScriptManager.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "scene/QorStructGlobal.h"
#include "ui/bars/QorToolBarIcons.h"
#include "ui/controls/CQorPushButton.h"

// The position of a title is its key: Row::section and the byte in the editing state's
// toolBarFlags use the same index. Moving a title means renumbering the rows, and it also changes
// which stored byte the section reads.
const std::array<const char*, CQorEditToolBarConstructors::kSectionCount>&
CQorEditToolBarConstructors::SectionTitles() {
    static const std::array<const char*, kSectionCount> titles = {
        "Polygonal Objects Constructors",
        "Polygonal Quick Edit Constructors",
        "NURBS Objects Constructors",
        "Other Objects Constructors",
        "Curves Constructors",
        "Morph Constructors",
        "Boolean Constructors",
        "Lights Constructors",
        "Cameras Constructors",
    };
    return titles;
}

// Rows appear within their section in the order listed here, which need not be id order: 0x140E
// stands between 0x1406 and 0x1407. The section number must stay below kSectionCount, since the
// constructor uses it as an array index unchecked.
const std::vector<CQorEditToolBarConstructors::Row>& CQorEditToolBarConstructors::Rows() {
    static const std::vector<Row> rows = {
        {0, "Create Polygonal Plane", 0x1400, "polyPlane"},
        {0, "Create Polygonal Cube", 0x1401, "polyCube"},
        {0, "Create Polygonal Cone", 0x1402, "polyCone"},
        {0, "Create Polygonal Cylinder", 0x1403, "polyCylinder"},
        {0, "Create Polygonal Sphere", 0x1404, "polySphere"},
        {0, "Create Polygonal Torus", 0x1405, "polyTorus"},
        {0, nullptr, 0, nullptr},
        {0, "Create Polygonal Teapot", 0x1406, "polyTeapot"},
        {0, "Create Polygonal Text Object", 0x140E, "polyText"},
        {0, nullptr, 0, nullptr},
        {0, "Create Polygonal Bevel Object", 0x1407, "polyBevel"},
        {0, "Create Polygonal Birail Object", 0x1408, "polyBirail"},
        {0, "Create Polygonal Extrude Object", 0x1409, "polyExtrude"},
        {0, "Create Polygonal Lathe Object", 0x140A, "polyLathe"},
        {0, "Create Polygonal Loft Object", 0x140B, "polyLoft"},
        {0, "Create Polygonal Planar Object", 0x140C, "polyPlanar"},
        {0, nullptr, 0, nullptr},
        {0, "Create Polygonal Cookie Object", 0x140D, "polyCookie"},
        {1, "Create Polygonal Quick Edit Plane", 0x141A, "rawPlane"},
        {1, "Create Polygonal Quick Edit Tetrahedron", 0x141B, "rawTetra"},
        {1, "Create Polygonal Quick Edit Cube", 0x141C, "rawCube"},
        {2, "Create NURBS Plane", 0x1420, "nurbsPlane"},
        {2, "Create NURBS Cube", 0x1421, "nurbsCube"},
        {2, "Create NURBS Cone", 0x1422, "nurbsCone"},
        {2, "Create NURBS Cylinder", 0x1423, "nurbsCylinder"},
        {2, "Create NURBS Sphere", 0x1424, "nurbsSphere"},
        {2, "Create NURBS Torus", 0x1425, "nurbsTorus"},
        {2, nullptr, 0, nullptr},
        {2, "Create NURBS Teapot", 0x1426, "nurbsTeapot"},
        {2, nullptr, 0, nullptr},
        {2, "Create NURBS Bevel Object", 0x1427, "nurbsBevel"},
        {2, "Create NURBS Birail Object", 0x1428, "nurbsBirail"},
        {2, "Create NURBS Extrude Object", 0x1429, "nurbsExtrude"},
        {2, "Create NURBS Lathe Object", 0x142A, "nurbsLathe"},
        {2, "Create NURBS Loft Object", 0x142B, "nurbsLoft"},
        {3, "Create Uniform Sphere", 0x1440, "sphere"},
        {3, "Create Quadric", 0x1441, "quadric"},
        {3, "Create Uniform Torus", 0x1442, "torus"},
        {3, "Create Heightfield", 0x1443, "heightfield"},
        {4, "Create NURBS Curves", 0x1450, "curves"},
        {5, "Morph Curves", 0x1461, "morphcurves"},
        {5, "Morph Objects", 0x1460, "morphobjects"},
        {6, "Boolean Tool", 0x1462, "boolean"},
        {7, "Create Ambient Light", 0x1470, "lightAmbient"},
        {7, "Create Point Light", 0x1471, "lightPoint"},
        {7, "Create Spot Light", 0x1472, "lightSpot"},
        {7, "Create Directional Light", 0x1473, "lightDirectional"},
        {7, "Create Object Light", 0x1474, "lightObject"},
        {7, "Create Sky Light", 0x1475, "lightSky"},
        {8, "Create Camera", 0x1480, "camera"},
    };
    return rows;
}

CQorEditToolBarConstructors::CQorEditToolBarConstructors(QorGlobal& global, const QorCommandTable& commands,
                                                         QWidget* parent)
    : CQorDialogToolBar(false, parent), global_(global), commands_(commands) {
    setObjectName(QStringLiteral("CQorEditToolBarConstructors"));
    QorStructGlobal* editing = global_.GetEditingState();
    std::array<QorDialogToolBarSection*, kSectionCount> sections{};
    for (int i = 0; i < kSectionCount; ++i) {
        // Without an editing state the flag is null, and the section starts expanded with no byte
        // behind it. Otherwise zero starts it collapsed and any other value expanded.
        uint8_t* flag = editing != nullptr ? &editing->toolBarFlags[static_cast<size_t>(i)] : nullptr;
        sections[static_cast<size_t>(i)] = new QorDialogToolBarSection(
            QString::fromLatin1(SectionTitles()[static_cast<size_t>(i)]), flag == nullptr || *flag != 0, flag);
    }
    for (const Row& row : Rows()) {
        QorDialogToolBarSection* section = sections[static_cast<size_t>(row.section)];
        // A gap has no command and no icon, so it must be handled before the button code reads
        // those. It is not put in buttons_ either.
        if (row.tooltip == nullptr) {
            section->AddControl(nullptr);
            continue;
        }
        auto* button = new CQorPushButton(QString(), this, row.commandId);
        const QString tooltip = QString::fromLatin1(row.tooltip);
        button->setObjectName(tooltip);
        button->setToolTip(tooltip);
        button->setFixedSize(kButtonSize);
        // Leaves a margin of 2 pixels on each side: a 22 x 22 button gets an 18 x 18 icon.
        button->setIconSize(kButtonSize - QSize(4, 4));
        button->setIcon(QorToolBarIcons::ButtonIcon(QString::fromLatin1(row.icon)));
        // The handler keeps the id, not the script line, so the line is looked up afresh on each
        // click.
        const int32_t id = row.commandId;
        connect(button, &CQorPushButton::clicked, this, [this, id] { RunCommand(id); });
        section->AddControl(button);
        buttons_.push_back(button);
    }
    for (QorDialogToolBarSection* section : sections)
        AddSection(section);
    // Joins the bus last, when the buttons and sections are complete.
    global_.GetBus().AddClient(this);
}

CQorEditToolBarConstructors::~CQorEditToolBarConstructors() {
    // Comes first so that the bus no longer holds the bar while its buttons are being deleted. A
    // deleted button also drops out of its Qt parent's child list, so QWidget's own cleanup does
    // not delete it again.
    global_.GetBus().RemoveClient(this);
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it)
        delete *it;
}

// The index counts buttons and skips gaps, so it differs from the position in Rows(): index 6 is
// the polygonal teapot, although a gap makes it row 7.
CQorPushButton* CQorEditToolBarConstructors::GetButton(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons_.size()))
        return nullptr;
    return buttons_[static_cast<size_t>(index)];
}

void CQorEditToolBarConstructors::RunCommand(int32_t commandId) {
    const QorCommand* command = commands_.FindById(commandId);
    if (command == nullptr)
        return;
    // A copy: the line may replace the table the entry lives in.
    const QorString line = command->GetScript();
    global_.GetScriptManager().Execute(line);
    // The line just run may have asked the application to exit; the editing state and its views
    // are then left alone.
    if (global_.ExitRequested().load() != 0)
        return;
    // Fetched again after the script has run rather than kept from before it, and a null state
    // just means no focus change.
    if (QorStructGlobal* editing = global_.GetEditingState())
        editing->FocusActiveView();
}

int CQorEditToolBarConstructors::OnMessage(int32_t id, int32_t, intptr_t) {
    if (id != QOR_MESSAGE_UI_REFRESH)
        return 0;
    // Only schedules a repaint; Qt merges several pending requests into one paint event.
    update();
    return 1;
}
