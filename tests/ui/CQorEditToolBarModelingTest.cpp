// The modelling bars: the three tables as the bars must show them, a click that only asks, the
// looks, counters and enabling that follow the editor's messages, and section states kept in the
// bridges across rebuilds.

#include "ui/bars/CQorEditToolBarModeling.h"

#include "BarsTestSupport.h"
#include "ModelingTestSupport.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using bars_test::BarsFixture;
using modeling_test::RecordingClient;
using Entry = CQorEditToolBarModeling::Entry;

// The bars' content as the user sees it: section, then a tooltip, "#" for a field, "/" or "-" for
// a gap, with the request, state and enable ids.
struct Expected {
    // Index into the section titles in Bars(), from 0. Rows of one section stand together and
    // sections only go up, so a row's place inside its section follows from counting the rows
    // before it.
    int section;
    // Serves both as the kind of row and as the expected text. The three marks are tested first;
    // anything else is taken as a button's tooltip and compared character for character, spaces
    // and case included.
    const char* what;
    // What a click on the button sends. It is 0 for fields and gaps, and the click test uses that
    // 0 to skip them.
    int32_t request;
    // Message that sets a button's look or a field's number; 0 in "/" and "-" rows, where it is
    // not compared.
    int32_t state;
    // Message that enables or disables the control. In these tables it is the state id plus 0x100,
    // for example 0x1600 and 0x1700.
    int32_t enable;
};

// A row's index here is also its index in the bar's own table, so gaps must keep their lines. The
// "#" rows number the fields from 0: the two counters in section 2 are fields 0 and 1, and the one
// in section 6 is field 2, which the enabling test reaches as curves.GetField(2).
const std::vector<Expected> kCurves = {
    {0, "Move Tangent Tool", 0x910, 0x1600, 0x1700},
    {1, "Add Point Tool", 0x920, 0x1610, 0x1710},
    {1, "Insert Point Tool", 0x921, 0x1611, 0x1711},
    {2, "#", 0, 0x1620, 0x1720},
    {2, "/", 0, 0, 0},
    {2, "#", 0, 0x1621, 0x1721},
    {2, "-", 0, 0, 0},
    {2, "Select All", 0x930, 0x1622, 0x1722},
    {2, "Select None", 0x931, 0x1623, 0x1723},
    {2, "Toggle Selection", 0x932, 0x1624, 0x1724},
    {3, "Delete Control Points", 0x940, 0x1630, 0x1730},
    {3, "Split Control Points", 0x941, 0x1631, 0x1731},
    {4, "Delete Knots", 0x950, 0x1640, 0x1740},
    {5, "Insert Points Into Spans Centers", 0x960, 0x1650, 0x1750},
    {5, "Split Into Curves", 0x961, 0x1651, 0x1751},
    {6, "Use Open Knot Type", 0x970, 0x1660, 0x1760},
    {6, "Use Clamped Knot Type", 0x971, 0x1661, 0x1761},
    {6, "Use Closed Knot Type", 0x972, 0x1662, 0x1762},
    {6, "-", 0, 0, 0},
    {6, "#", 0, 0x1663, 0x1763},
    {6, "Increase Curve Degree", 0x973, 0x1664, 0x1764},
    {6, "Decrease Curve Degree", 0x974, 0x1665, 0x1765},
    {6, "-", 0, 0, 0},
    {6, "Delete Curves", 0x975, 0x1666, 0x1766},
    {6, "Reverse Curves", 0x976, 0x1667, 0x1767},
    {6, "Flatten Curves", 0x977, 0x1668, 0x1768},
    {6, "Attach Curve", 0x978, 0x1669, 0x1769},
};

// Four "#" rows, two in section 2 and two in section 3. Their enable ids, 0x1B30, 0x1B31, 0x1B56
// and 0x1B59, are repeated as literals in the enabling test, so a change here must be made there
// too.
const std::vector<Expected> kNURBS = {
    {0, "Move Normal Tool", 0x810, 0x1A00, 0x1B00},
    {1, "Bend Tool", 0x820, 0x1A10, 0x1B10},
    {1, "Skew Tool", 0x821, 0x1A11, 0x1B11},
    {1, "Squeeze Tool", 0x822, 0x1A12, 0x1B12},
    {1, "Stretch Tool", 0x823, 0x1A13, 0x1B13},
    {1, "Taper Tool", 0x824, 0x1A14, 0x1B14},
    {1, "Twist Tool", 0x825, 0x1A15, 0x1B15},
    {1, "Noise Tool", 0x826, 0x1A16, 0x1B16},
    {1, "Smooth Tool", 0x827, 0x1A17, 0x1B17},
    {1, "Pole Tool", 0x828, 0x1A18, 0x1B18},
    {1, "Vortex Tool", 0x829, 0x1A19, 0x1B19},
    {2, "#", 0, 0x1A30, 0x1B30},
    {2, "/", 0, 0, 0},
    {2, "#", 0, 0x1A31, 0x1B31},
    {2, "-", 0, 0, 0},
    {2, "Select All", 0x830, 0x1A32, 0x1B32},
    {2, "Select None", 0x831, 0x1A33, 0x1B33},
    {2, "Toggle Selection", 0x832, 0x1A34, 0x1B34},
    {3, "U - Use Open Knot", 0x850, 0x1A50, 0x1B50},
    {3, "U - Use Clamped Knot", 0x851, 0x1A51, 0x1B51},
    {3, "U - Use Closed Knot", 0x852, 0x1A52, 0x1B52},
    {3, "-", 0, 0, 0},
    {3, "V - Use Open Knot", 0x853, 0x1A53, 0x1B53},
    {3, "V - Use Clamped Knot", 0x854, 0x1A54, 0x1B54},
    {3, "V - Use Closed Knot", 0x855, 0x1A55, 0x1B55},
    {3, "-", 0, 0, 0},
    {3, "#", 0, 0x1A56, 0x1B56},
    {3, "U - Increase Degree", 0x856, 0x1A57, 0x1B57},
    {3, "U - Decrease Degree", 0x857, 0x1A58, 0x1B58},
    {3, "-", 0, 0, 0},
    {3, "#", 0, 0x1A59, 0x1B59},
    {3, "V - Increase Degree", 0x858, 0x1A5A, 0x1B5A},
    {3, "V - Decrease Dgree", 0x859, 0x1A5B, 0x1B5B},
    {3, "-", 0, 0, 0},
    {3, "Delete Patches", 0x860, 0x1A60, 0x1B60},
    {3, "Flip Patches Normals", 0x861, 0x1A61, 0x1B61},
    {3, "Reverse In U Direction", 0x862, 0x1A62, 0x1B62},
    {3, "Reverse In V Direction", 0x863, 0x1A63, 0x1B63},
};

// The tools in section 1 carry the same tooltips as those in the NURBS table but other ids, "Bend
// Tool" being 0x1810 here and 0x1A10 there. That lets a test prove that one bar ignores the
// other's messages. The third "#", in section 8, is field 2.
const std::vector<Expected> kPoly = {
    {0, "Move Normal Tool", 0x710, 0x1800, 0x1900},
    {0, "Scale Normal Tool", 0x711, 0x1801, 0x1901},
    {0, "Move Magnet Tool", 0x712, 0x1802, 0x1902},
    {0, "Move Normal Magnet Tool", 0x713, 0x1803, 0x1903},
    {1, "Bend Tool", 0x720, 0x1810, 0x1910},
    {1, "Skew Tool", 0x721, 0x1811, 0x1911},
    {1, "Squeeze Tool", 0x722, 0x1812, 0x1912},
    {1, "Stretch Tool", 0x723, 0x1813, 0x1913},
    {1, "Taper Tool", 0x724, 0x1814, 0x1914},
    {1, "Twist Tool", 0x725, 0x1815, 0x1915},
    {1, "Noise Tool", 0x726, 0x1816, 0x1916},
    {1, "Smooth Tool", 0x727, 0x1817, 0x1917},
    {1, "Pole Tool", 0x728, 0x1818, 0x1918},
    {1, "Vortex Tool", 0x729, 0x1819, 0x1919},
    {2, "Extrude Tool", 0x730, 0x1820, 0x1920},
    {2, "Inset Tool", 0x731, 0x1821, 0x1921},
    {2, "Bevel Tool", 0x732, 0x1822, 0x1922},
    {3, "#", 0, 0x1830, 0x1930},
    {3, "/", 0, 0, 0},
    {3, "#", 0, 0x1831, 0x1931},
    {3, "-", 0, 0, 0},
    {3, "Select All", 0x740, 0x1832, 0x1932},
    {3, "Select None", 0x741, 0x1833, 0x1933},
    {3, "Toggle Selection", 0x742, 0x1834, 0x1934},
    {4, "Delete Vertices", 0x750, 0x1840, 0x1940},
    {4, "Delete Isolated Vertices", 0x751, 0x1841, 0x1941},
    {4, "Change Vertices Colors", 0x752, 0x1842, 0x1942},
    {4, "Weld Vertices", 0x753, 0x1843, 0x1943},
    {4, "Separate Vertices", 0x754, 0x1844, 0x1944},
    {5, "Delete Edges", 0x760, 0x1850, 0x1950},
    {5, "Loop Cut", 0x761, 0x1851, 0x1951},
    {6, "Delete Faces", 0x770, 0x1860, 0x1960},
    {6, "Extract Faces", 0x771, 0x1861, 0x1961},
    {6, "Flatten Faces", 0x772, 0x1862, 0x1962},
    {6, "Flip Faces Normals", 0x773, 0x1863, 0x1963},
    {6, "Split Faces", 0x774, 0x1864, 0x1964},
    {7, "Enable Mirror Preview", 0x780, 0x1870, 0x1970},
    {7, "Use Mirror X Axis", 0x781, 0x1871, 0x1971},
    {7, "Use Mirror Y Axis", 0x782, 0x1872, 0x1972},
    {7, "Use Mirror Z Axis", 0x783, 0x1873, 0x1973},
    {7, "Create Mirror Surface (Execute)", 0x784, 0x1874, 0x1974},
    {8, "#", 0, 0x1880, 0x1980},
    {8, "Increase Subdivision Iterations", 0x790, 0x1881, 0x1981},
    {8, "Decrease Subdivision Iterations ", 0x791, 0x1882, 0x1982},
    {8, "Freeze Subdivision Contour", 0x792, 0x1883, 0x1983},
    {8, "Use Faces Edges For Subdivision", 0x793, 0x1884, 0x1984},
    {8, "Hide Source Surface", 0x794, 0x1885, 0x1985},
    {8, "Use Selected Faces For Subdivision", 0x795, 0x1886, 0x1986},
    {8, "Subdivide Current Surface (Execute)", 0x796, 0x1887, 0x1987},
};

// One bar under test: what it must be called and contain, and how to build it. The same cases
// drive the table, click and section state tests.
struct BarCase {
    // Compared with the bar's client name and also with the source written in the event log when
    // one of its buttons is clicked.
    const char* name;
    // Titles in the order shown. The length of the list is the expected number of sections, and
    // the last index is the section that the state test collapses.
    std::vector<const char*> sections;
    // Points at one of the constant tables above, which live as long as the program, so copying a
    // case copies no rows.
    const std::vector<Expected>* rows;
    int32_t kind;
    // A plain function pointer, so the lambdas in Bars() must not capture; the global object comes
    // in as the argument instead.
    std::unique_ptr<CQorEditToolBarModeling> (*make)(QorGlobal&);
};

// Builds a fresh list for each call. The loops bind to the returned temporary, which a range-based
// for keeps alive until the loop ends, so the references to its cases stay valid.
std::vector<BarCase> Bars() {
    return {
        {"CQorEditToolBarModelingCurves",
         {"Operators", "Curve Tools", "Selection Tools", "Control Points Tools", "Knots Tools", "Spans Tools",
          "Curves Tools"},
         &kCurves,
         3,
         [](QorGlobal& g) -> std::unique_ptr<CQorEditToolBarModeling> {
             // The lambda names the base pointer as its return type because it has to match the
             // type of make exactly; the derived unique_ptr is converted on return.
             return std::make_unique<CQorEditToolBarModelingCurves>(g);
         }},
        {"CQorEditToolBarModelingNURBS",
         {"Operators", "Tools", "Selection Tools", "Patch Tools"},
         &kNURBS,
         2,
         [](QorGlobal& g) -> std::unique_ptr<CQorEditToolBarModeling> {
             return std::make_unique<CQorEditToolBarModelingNURBS>(g);
         }},
        {"CQorEditToolBarModelingPoly",
         {"Operators", "Tools", "Surface Tools", "Selection Tools", "Vertices Tools", "Edges Tools", "Faces Tools",
          "Mirror Tools", "Subdivision Tools"},
         &kPoly,
         1,
         [](QorGlobal& g) -> std::unique_ptr<CQorEditToolBarModeling> {
             return std::make_unique<CQorEditToolBarModelingPoly>(g);
         }},
    };
}

class CQorEditToolBarModelingTest : public BarsFixture {};

// Walks the expected rows and the bar side by side and checks each row three ways: the bar's own
// table, the control found by row index, and the control found by its position in the section.
TEST_F(CQorEditToolBarModelingTest, EachBarShowsItsTableInOrderWithExactTooltips) {
    for (const BarCase& c : Bars()) {
        SCOPED_TRACE(c.name);
        auto bar = c.make(global);
        EXPECT_EQ(bar->GetClientName().ToStdString(), c.name);
        EXPECT_FALSE(bar->IsVertical());
        // Stops the test on a mismatch, since the loop below runs to the bar's count but indexes
        // the expected titles.
        ASSERT_EQ(bar->GetSectionCount(), static_cast<int>(c.sections.size()));
        for (int s = 0; s < bar->GetSectionCount(); ++s) {
            EXPECT_EQ(bar->GetSection(s)->GetTitle().toStdString(), c.sections[static_cast<size_t>(s)]);
            // The section's own button builds its tooltip from the title, for example "Show/Hide
            // Operators".
            EXPECT_EQ(bar->GetSection(s)->GetButton()->toolTip().toStdString(),
                      std::string("Show/Hide ") + c.sections[static_cast<size_t>(s)]);
            // Nothing has been collapsed in this test, so each section must start open.
            EXPECT_TRUE(bar->GetSection(s)->IsExpanded());
        }
        const std::vector<Expected>& rows = *c.rows;
        // Both tables are indexed with the same i below, so unequal lengths have to end the test
        // here.
        ASSERT_EQ(bar->GetTable().rows.size(), rows.size());
        // Counts the entries met so far in each section. In section 2 of the curves bar the first
        // field gets 0, the slash 1, the second field 2, the gap 3 and "Select All" 4.
        std::vector<int> entries(c.sections.size(), 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            const Expected& e = rows[i];
            SCOPED_TRACE(std::string(e.what) + " at " + std::to_string(i));
            const CQorEditToolBarModeling::Row& row = bar->GetTable().rows[i];
            EXPECT_EQ(row.section, e.section);
            const std::string what = e.what;
            QorDialogToolBarSection* section = bar->GetSection(e.section);
            // Advances before the gap case leaves the loop body, because a gap takes up a position
            // in its section as well.
            const int at = entries[static_cast<size_t>(e.section)]++;
            if (what == "-") {
                // A "-" is checked through the section alone; the code below expects a widget, so
                // the row ends here.
                EXPECT_TRUE(section->IsGap(at));
                continue;
            }
            // Takes the row index over the whole bar, while the section wants its own position.
            // "Delete Knots" is row 12 of the curves bar and entry 0 of section 4, and both
            // lookups must give the same widget.
            QWidget* control = bar->GetControl(static_cast<int>(i));
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(section->GetControl(at), control);
            EXPECT_TRUE(control->isEnabled());
            if (what == "/") {
                // The slash between two counters is a real label, so unlike "-" it has a control
                // and is enabled like the rest.
                auto* label = qobject_cast<QLabel*>(control);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->text(), QStringLiteral("/"));
                EXPECT_TRUE(label->toolTip().isEmpty());
            } else if (what == "#") {
                auto* field = qobject_cast<CQorNumericEdit*>(control);
                ASSERT_NE(field, nullptr);
                // The fields only display what the editor reports; they are read-only and stand at
                // 0 until a message arrives.
                EXPECT_TRUE(field->isReadOnly());
                EXPECT_EQ(field->text(), QStringLiteral("0"));
                EXPECT_TRUE(field->toolTip().isEmpty());
                EXPECT_EQ(row.stateId, e.state);
                EXPECT_EQ(row.enableId, e.enable);
            } else {
                auto* button = qobject_cast<CQorPushButton*>(control);
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->toolTip().toStdString(), what);
                // The released look is the starting point that the click test relies on.
                EXPECT_FALSE(button->GetPressedLook());
                EXPECT_EQ(row.request, e.request);
                EXPECT_EQ(row.stateId, e.state);
                EXPECT_EQ(row.enableId, e.enable);
            }
        }
        // Catches additional entries after the last expected one, which the row loop can't see.
        // Section 2 of the curves bar must count 7, with the slash and the gap included.
        for (size_t s = 0; s < c.sections.size(); ++s)
            EXPECT_EQ(bar->GetSection(static_cast<int>(s))->GetControlCount(), entries[s]);
    }
}

// Clicks each button with no editor on the bus, so that whatever is recorded comes from the click
// itself. Both the message and the name it was logged under are checked.
TEST_F(CQorEditToolBarModelingTest, EveryButtonSendsOnlyItsRequestUnderTheBarsName) {
    // Declared outside the loop, so one recorder serves the three bars and has to be emptied
    // before each click.
    RecordingClient recorder(global.GetBus());
    for (const BarCase& c : Bars()) {
        SCOPED_TRACE(c.name);
        auto bar = c.make(global);
        bar->show();
        for (size_t i = 0; i < c.rows->size(); ++i) {
            const Expected& e = (*c.rows)[i];
            if (e.request == 0)
                continue;
            SCOPED_TRACE(e.what);
            recorder.messages.clear();
            // Id that the next log entry will get. Entries below it belong to earlier clicks and
            // are ignored in the search further down.
            const int32_t mark = global.GetEventLog().GetNextId();
            // An unchecked cast: only rows with a request get here, and the table test proves with
            // qobject_cast that those are push buttons.
            auto* button = static_cast<CQorPushButton*>(bar->GetControl(static_cast<int>(i)));
            Click(button);
            // Exactly one message, so a click may not send the state message along with the
            // request. It also guards the indexing below.
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].id, e.request);
            EXPECT_EQ(recorder.messages[0].param, 255);
            EXPECT_EQ(recorder.messages[0].data, 0);
            // No editor answers: the look stays released.
            EXPECT_FALSE(button->GetPressedLook());
            const QorEventManager& log = global.GetEventLog();
            bool fromBar = false;
            // The log is searched by event code, which equals the message id. The result is
            // assigned, not accumulated, so the last matching event decides if several carry the
            // code.
            for (int k = 0; k < log.GetCount(); ++k)
                if (log.GetEvent(k).GetId() >= mark && log.GetEvent(k).GetCode() == e.request)
                    fromBar = log.GetEvent(k).GetSource().ToStdString() == c.name;
            EXPECT_TRUE(fromBar);
        }
    }
}

// Keeps the three bars on one bus at the same time, so each message also shows which bars leave it
// alone. The number or flag travels in the last argument; 255 is just the second one.
TEST_F(CQorEditToolBarModelingTest, StateValueAndEnableMessagesDriveTheControls) {
    CQorEditToolBarModelingPoly poly(global);
    CQorEditToolBarModelingCurves curves(global);
    CQorEditToolBarModelingNURBS nurbs(global);
    QorMessageManager& bus = global.GetBus();
    const QorString editor("Editor");

    bus.Send(editor, QOR_MESSAGE_MODELING_POLY_SET_SELECT_COUNT, 255, 12);
    bus.Send(editor, QOR_MESSAGE_MODELING_POLY_SET_SELECT_TOTAL, 255, 40);
    // Joins the two fields the way the bar shows them around its slash, "12 / 40", which also
    // proves that count and total aren't swapped.
    EXPECT_EQ(poly.GetField(0)->text() + QStringLiteral(" / ") + poly.GetField(1)->text(), QStringLiteral("12 / 40"));
    EXPECT_EQ(poly.GetFieldValue(0), 12);
    EXPECT_EQ(poly.GetFieldValue(1), 40);
    // A negative number is neither clamped nor hidden: -3 arrives and "-3" is shown.
    bus.Send(editor, QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_ITERATIONS, 255, -3);
    EXPECT_EQ(poly.GetField(2)->text(), QStringLiteral("-3"));
    // Another bar's counters stay.
    EXPECT_EQ(curves.GetField(0)->text(), QStringLiteral("0"));

    // 0 in the last argument disables the field and 1 enables it again.
    bus.Send(editor, QOR_MESSAGE_MODELING_CURVES_ENABLE_DEGREE, 255, 0);
    EXPECT_FALSE(curves.GetField(2)->isEnabled());
    bus.Send(editor, QOR_MESSAGE_MODELING_CURVES_ENABLE_DEGREE, 255, 1);
    EXPECT_TRUE(curves.GetField(2)->isEnabled());

    CQorPushButton* deleteFaces = poly.FindButton("Delete Faces");
    ASSERT_NE(deleteFaces, nullptr);
    // Calls the handler directly and not through the bus, because only then can the test see the
    // return value: 1 for a message the bar has taken.
    EXPECT_EQ(poly.OnMessage(QOR_MESSAGE_MODELING_POLY_ENABLET_FACE_DELETE, 255, 0), 1);
    EXPECT_FALSE(deleteFaces->isEnabled());
    // The neighbour in the same section has its own enable id and must not follow.
    EXPECT_TRUE(poly.FindButton("Extract Faces")->isEnabled());

    // Both the polygon and the NURBS bar have a button with this tooltip, so the lookup has to go
    // through the right bar and only the polygon one may change.
    CQorPushButton* bend = poly.FindButton("Bend Tool");
    bus.Send(editor, QOR_MESSAGE_MODELING_POLY_SET_BEND, 255, 1);
    EXPECT_TRUE(bend->GetPressedLook());
    EXPECT_FALSE(nurbs.FindButton("Bend Tool")->GetPressedLook());
    bus.Send(editor, QOR_MESSAGE_MODELING_POLY_SET_BEND, 255, 0);
    EXPECT_FALSE(bend->GetPressedLook());

    // The NURBS fields follow their enable messages like the other bars'.
    for (int32_t id : {0x1B30, 0x1B31, 0x1B56, 0x1B59}) {
        SCOPED_TRACE(id);
        // Each call must report the message as taken, so an id without a row fails here and not
        // only in the check of the fields below.
        EXPECT_EQ(nurbs.OnMessage(id, 255, 0), 1);
    }
    for (int i = 0; i < nurbs.GetFieldCount(); ++i)
        EXPECT_FALSE(nurbs.GetField(i)->isEnabled());

    // Messages of no row are not answered.
    for (int32_t id :
         {QOR_MESSAGE_UI_VIEW_UPDATE, QOR_MESSAGE_EDITPOLY_SET_BEND, QOR_MESSAGE_MODELING_CURVES_SET_DEGREE})
        EXPECT_EQ(poly.OnMessage(id, 255, 1), 0);
    // The refresh belongs to no row either, yet the bar answers it with 1.
    EXPECT_EQ(poly.OnMessage(QOR_MESSAGE_UI_REFRESH, 255, 0), 1);
}

// Collapses a section, destroys the bar and builds another on the same global object. What
// survives can't have been kept in the widgets, and the bridges' toolBarGroups are then read
// directly.
TEST_F(CQorEditToolBarModelingTest, SectionsComeBackAsTheUserLeftThemFromTheBridge) {
    for (const BarCase& c : Bars()) {
        SCOPED_TRACE(c.name);
        // The last section is 6 for curves, 3 for NURBS and 8 for polygons; these indices return
        // in the checks at the end of the test.
        const int last = static_cast<int>(c.sections.size()) - 1;
        {
            // The inner scope destroys this bar before the next one is built, so the new one has
            // no living bar to copy from.
            auto bar = c.make(global);
            bar->show();
            Click(bar->GetSection(last)->GetButton());
            EXPECT_FALSE(bar->GetSection(last)->IsExpanded());
        }
        auto rebuilt = c.make(global);
        EXPECT_FALSE(rebuilt->GetSection(last)->IsExpanded());
        // The first section was left alone and must still be open, so the state is kept for each
        // section separately.
        EXPECT_TRUE(rebuilt->GetSection(0)->IsExpanded());
    }
    // Bridge 1 is the polygonal one, 2 the NURBS one and 3 the curves one. The static casts depend
    // on that numbering.
    auto* poly = static_cast<QorEditorBridgePolygonal*>(global.GetEditorBridge(1));
    // One entry for each section index: 0 means collapsed and 1 expanded. The loop above has
    // closed section 8 only, so 7 is still 1.
    EXPECT_EQ(poly->state.toolBarGroups[8], 0);
    EXPECT_EQ(poly->state.toolBarGroups[7], 1);
    // "Mirror Tools" collapsed stays collapsed in the next bar.
    {
        CQorEditToolBarModelingPoly bar(global);
        bar.show();
        Click(bar.GetSection(7)->GetButton());
    }
    // Built after the collapsing bar has left its scope, so it starts from the stored 0 in entry
    // 7.
    CQorEditToolBarModelingPoly again(global);
    EXPECT_FALSE(again.GetSection(7)->IsExpanded());
    EXPECT_EQ(poly->state.toolBarGroups[7], 0);
    EXPECT_EQ(static_cast<QorEditorBridgeNURBS*>(global.GetEditorBridge(2))->state.toolBarGroups[3], 0);
    EXPECT_EQ(static_cast<QorEditorBridgeCurves*>(global.GetEditorBridge(3))->state.toolBarGroups[6], 0);
}

} // namespace
