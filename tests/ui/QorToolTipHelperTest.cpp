// Tool tips of drawn areas: hit tests with the edges included, ids, removal, and the text shown for the
// widget's tool-tip event.

#include "ui/controls/QorToolTipHelper.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace {

// The four numbers are edges, not a position and a size: Area(10, 20, 30, 40) ends at x 30 and y
// 40.
QorToolTipItem Area(int left, int top, int right, int bottom, const char* text) {
    QorToolTipItem item;
    item.left = left;
    item.top = top;
    item.right = right;
    item.bottom = bottom;
    item.text = text;
    return item;
}

// The two areas share only the corner 30,40. There the one added first is found, while 31,41 lies
// past its edges and falls to the second. The misses lie one pixel outside an edge.
TEST(QorToolTipHelper, HitTestsIncludeEveryEdge) {
    QWidget widget;
    QorToolTipHelper tips(&widget);
    EXPECT_EQ(tips.AddTool(Area(10, 20, 30, 40, "Color")), 0);
    EXPECT_EQ(tips.AddTool(Area(30, 40, 50, 60, "Alpha")), 1);
    const struct {
        int x, y;
        const char* found;
    } cases[] = {
        {10, 20, "Color"}, {30, 30, "Color"}, {20, 40, "Color"}, {30, 40, "Color"}, // the first area wins
        {31, 41, "Alpha"}, {50, 60, "Alpha"}, {9, 30, nullptr},  {51, 50, nullptr}, {40, 61, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const QorToolTipItem* hit = tips.HitTest(c.x, c.y);
        // A miss must be a null pointer. For a hit the pointer is tested before its text is read,
        // because EXPECT_TRUE does not end the test.
        if (c.found == nullptr)
            EXPECT_EQ(hit, nullptr);
        else
            EXPECT_TRUE(hit != nullptr && hit->text == c.found);
    }
}

// Ids count up from 0 and are not given again after a single removal: with id 0 gone, two tools
// remain, yet the next one gets 3. Only removing all of them starts again at 0.
TEST(QorToolTipHelper, RemovingAllToolsRestartsTheIds) {
    QWidget widget;
    QorToolTipHelper tips(&widget);
    tips.AddTool(Area(0, 0, 5, 5, "a"));
    tips.AddTool(Area(0, 0, 5, 5, "b"));
    EXPECT_EQ(tips.AddTool(Area(0, 0, 5, 5, "c")), 2);
    tips.RemoveTool(0);
    EXPECT_EQ(tips.GetToolCount(), 2);
    // GetTool goes by position, not id. "b" has moved up to position 0, and position 2 is past the
    // end although the tool with id 2 is still there.
    EXPECT_EQ(tips.GetTool(0)->text, "b");
    EXPECT_EQ(tips.GetTool(2), nullptr);
    EXPECT_EQ(tips.AddTool(Area(0, 0, 5, 5, "d")), 3);
    tips.RemoveAllTools();
    EXPECT_EQ(tips.GetToolCount(), 0);
    EXPECT_EQ(tips.HitTest(1, 1), nullptr);
    EXPECT_EQ(tips.AddTool(Area(0, 0, 5, 5, "e")), 0);
}

// The events are sent to the widget, not to the helper, so this also checks that constructing the
// helper is enough to connect the two. The point 20,20 is the area's last corner, which still
// counts as inside.
TEST(QorToolTipHelper, TheWidgetsToolTipEventShowsTheAreasText) {
    QWidget widget;
    widget.resize(100, 100);
    widget.show();
    QorToolTipHelper tips(&widget);
    tips.AddTool(Area(10, 10, 20, 20, "Diffuse Color"));
    QHelpEvent inside(QEvent::ToolTip, QPoint(20, 20), widget.mapToGlobal(QPoint(20, 20)));
    EXPECT_TRUE(QApplication::sendEvent(&widget, &inside));
    EXPECT_EQ(QToolTip::text(), "Diffuse Color");
    // This point is inside the widget but in no area, so the event must be left unaccepted.
    QHelpEvent outside(QEvent::ToolTip, QPoint(60, 60), widget.mapToGlobal(QPoint(60, 60)));
    QApplication::sendEvent(&widget, &outside);
    EXPECT_FALSE(outside.isAccepted());
    // The tool tip belongs to the whole application, so it is hidden here to keep its text out of
    // later tests.
    QToolTip::hideText();
}

} // namespace
