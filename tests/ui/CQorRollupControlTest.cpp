// The rollup: where headers, frames and pages go for each window and set of pages, the page operations and
// their edge cases, scrolling by wheel, strip and drag, the context menu, and who deletes which dialog.

#include "ui/controls/CQorRollupControl.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>
#include <string>
#include <vector>

namespace {

// What Fill needs for one page: the height its dialog is made with and whether the page starts
// open. A width is left out because the layout sets it: a dialog made 150 wide comes out 188 wide
// in a 200 pixel column.
struct PageShape {
    int dialogHeight;
    bool expanded;
};

// A dialog page of the given height, as a host makes one.
QDialog* MakeDialog(int height) {
    // Made without a parent, so nothing deletes it until InsertPage takes it over.
    auto* dialog = new QDialog;
    dialog->resize(150, height);
    return dialog;
}

// The control is never shown. Tests read the geometry its layout assigns and send events straight
// to the widgets, so no step has to wait for a window system.
class Rollup : public testing::Test {
protected:
    // Pages the control owns, added at the end and expanded as asked.
    void Fill(int width, int height, const std::vector<PageShape>& pages, bool multiColumn = false) {
        // Size and column mode go first because both decide where pages land; the layout at the
        // end then works on settled values.
        rollup.resize(width, height);
        rollup.SetMultiColumn(multiColumn);
        for (size_t i = 0; i < pages.size(); ++i) {
            const int32_t index =
                rollup.InsertPage(QString("Page %1").arg(i), MakeDialog(pages[i].dialogHeight), true, -1, false);
            rollup.ExpandPage(index, pages[i].expanded, false, false);
        }
        // One layout after the loop, so the positions read next take in the height and the open or
        // closed state of every page.
        rollup.RecalcLayout();
    }
    // GetPage answers null for an index out of range, so Header and Dialog may only be called with
    // the index of an existing page.
    QToolButton* Header(int index) const { return rollup.GetPage(index)->button; }
    QWidget* Dialog(int index) const { return rollup.GetPage(index)->dialog; }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (int i = 0; i < rollup.GetPageCount(); ++i)
            titles.push_back(rollup.GetPage(i)->title.toStdString());
        return titles;
    }
    // The delta is in Qt's wheel units, 120 to a notch, and a negative one moves towards the lower
    // pages. The event goes to the control itself, whichever page lies under the point.
    void Wheel(int delta) {
        const QPointF at(10, 10);
        QWheelEvent event(at, rollup.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&rollup, &event);
    }
    // The point is in the target's own coordinates. The button is the one that changed and the
    // held set is what is down after the event: a release passes no held button, a move passes no
    // changed one. Delivery is synchronous, so the next line can check the effect.
    static void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    CQorRollupControl rollup;
};

// All three rectangles are in the control's coordinates, so a dialog's position does not count
// from its frame.
struct PagePlace {
    QRect header;
    QRect frame;
    QRect dialog; // empty when the page is collapsed (hidden)
};

// One window and the layout expected in it. The total is the height of the tallest column, and the
// strip is expected when that total exceeds the window's height.
struct LayoutCase {
    const char* name;
    int width;
    int height;
    bool multiColumn;
    std::vector<PageShape> pages;
    std::vector<PagePlace> places;
    int total;
    bool strip;
};

// Positions follow from two steps: an open page takes its dialog's height plus 31, a closed one
// 23. In the first case 100 + 31 puts the second header at 131, 23 more puts the third at 154, and
// 80 + 31 ends the stack at 265. An open page's frame starts level with its header and its dialog
// 22 below; a closed page's frame starts 4 above the header.
TEST_F(Rollup, PlacesHeadersFramesAndPagesForEachWindow) {
    // In one column the column is the window's width less 6, so 106 gives 100 and a header of 88.
    // With several columns allowed it keeps its 200: a window 300 wide has no room for a second.
    // At 500 the second page would end at 262, past 150, and starts a column at x 200. The third
    // stays below it though it ends at 154, since a third column would need 600.
    const LayoutCase cases[] = {
        {"one column, open, closed, open",
         206,
         400,
         false,
         {{100, true}, {50, false}, {80, true}},
         {{{6, 0, 188, 18}, {2, 0, 197, 124}, {6, 22, 188, 100}},
          {{6, 131, 188, 18}, {2, 127, 197, 20}, {}},
          {{6, 154, 188, 18}, {2, 154, 197, 104}, {6, 176, 188, 80}}},
         265,
         false},
        {"taller than the window",
         106,
         100,
         false,
         {{60, true}, {40, false}},
         {{{6, 0, 88, 18}, {2, 0, 97, 84}, {6, 22, 88, 60}}, {{6, 91, 88, 18}, {2, 87, 97, 20}, {}}},
         114,
         true},
        {"narrow window keeps one column",
         300,
         150,
         true,
         {{100, true}, {100, true}},
         {{{6, 0, 188, 18}, {2, 0, 197, 124}, {6, 22, 188, 100}},
          {{6, 131, 188, 18}, {2, 131, 197, 124}, {6, 153, 188, 100}}},
         262,
         true},
        {"wide window starts a second column",
         500,
         150,
         true,
         {{100, true}, {100, true}, {50, false}},
         {{{6, 0, 188, 18}, {2, 0, 197, 124}, {6, 22, 188, 100}},
          {{206, 0, 188, 18}, {202, 0, 197, 124}, {206, 22, 188, 100}},
          {{206, 131, 188, 18}, {202, 127, 197, 20}, {}}},
         154,
         true},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one control, so the pages of the case before must go first.
        rollup.RemoveAllPages();
        Fill(c.width, c.height, c.pages, c.multiColumn);
        ASSERT_EQ(rollup.GetPageCount(), static_cast<int>(c.places.size()));
        for (int i = 0; i < rollup.GetPageCount(); ++i) {
            SCOPED_TRACE(i);
            const PagePlace& place = c.places[static_cast<size_t>(i)];
            EXPECT_EQ(Header(i)->geometry(), place.header);
            EXPECT_EQ(rollup.GetPage(i)->frame->geometry(), place.frame);
            // The checked state of the header has to agree with the page: an empty dialog
            // rectangle in the table stands for a closed page, whose dialog is hidden.
            EXPECT_EQ(Header(i)->isChecked(), !place.dialog.isEmpty());
            // isHidden reads the dialog's own flag; isVisible would be false for every page here,
            // as the control itself is not shown.
            EXPECT_EQ(Dialog(i)->isHidden(), place.dialog.isEmpty());
            if (!place.dialog.isEmpty()) {
                EXPECT_EQ(Dialog(i)->geometry(), place.dialog);
            }
        }
        EXPECT_EQ(rollup.GetTotalHeight(), c.total);
        EXPECT_EQ(rollup.GetScroll(), 0);
        EXPECT_EQ(rollup.HasScrollStrip(), c.strip);
    }
}

// Scroll runs from 0 down to the window's height less the total. When a page closes, the total
// shrinks and the old scroll can lie beyond the new limit, so it must be pulled back or blank
// space would stay under the last page.
TEST_F(Rollup, CollapsingTheLastPageOfAScrolledStackLeavesNoGapUnderIt) {
    Fill(206, 200, {{100, true}, {100, true}, {100, true}});
    ASSERT_EQ(rollup.GetTotalHeight(), 393);
    // Ten notches ask for 300 pixels, but three open pages of 131 make 393, so the scroll stops at
    // 200 - 393 = -193.
    Wheel(-120 * 10);
    EXPECT_EQ(rollup.GetScroll(), 200 - 393);
    rollup.ExpandPage(2, false);
    // Closing a page of 100 saves 131 - 23 = 108 pixels: 393 - 108 = 285.
    EXPECT_EQ(rollup.GetTotalHeight(), 285);
    EXPECT_EQ(rollup.GetScroll(), 200 - 285);
    // The last header starts at 262 in the stack and shows at 262 - 85 = 177; with the 23 of a
    // closed page it ends exactly at the window's bottom.
    EXPECT_EQ(Header(2)->y() + CQorRollupControl::kCollapsedHeight, 200);
}

// The answer is the index the page really got. Both -1 and an index past the end append, any other
// index inserts before the page now there, and a missing dialog gives -1 and adds no page.
TEST_F(Rollup, InsertPlacesByIndexAndRefusesAMissingDialog) {
    rollup.resize(206, 300);
    EXPECT_EQ(rollup.InsertPage("A", MakeDialog(10), true), 0);
    EXPECT_EQ(rollup.InsertPage("B", MakeDialog(10), true, -1), 1);
    EXPECT_EQ(rollup.InsertPage("C", MakeDialog(10), true, 7), 2);
    // D goes in before C, giving A, B, D, C, and E then moves them all up by one.
    EXPECT_EQ(rollup.InsertPage("D", MakeDialog(10), true, 2), 2);
    EXPECT_EQ(rollup.InsertPage("E", MakeDialog(10), true, 0), 0);
    EXPECT_EQ(rollup.InsertPage("F", nullptr, false), -1);
    // The second form of InsertPage takes a function that makes the dialog. It is handed the
    // parent to use, and a null result is refused like a null dialog.
    EXPECT_EQ(rollup.InsertPage("G", [](QWidget*) -> QWidget* { return nullptr; }), -1);
    EXPECT_EQ(rollup.InsertPage("H", [](QWidget* parent) -> QWidget* { return new QDialog(parent); }), 5);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"E", "A", "B", "D", "C", "H"}));
    EXPECT_EQ(Dialog(5)->parentWidget(), &rollup);
    // A dialog made through the function belongs to the control without the caller asking for it.
    EXPECT_TRUE(rollup.GetPage(5)->ownsDialog);
    EXPECT_FALSE(rollup.IsPageExpanded(0));
    EXPECT_TRUE(rollup.IsPageEnabled(0));
    // Out of range indexes are answered with null, false or -1, so callers can ask without
    // checking the count first.
    EXPECT_EQ(rollup.GetPage(-1), nullptr);
    EXPECT_EQ(rollup.GetPage(6), nullptr);
    EXPECT_FALSE(rollup.IsPageExpanded(6));
    EXPECT_FALSE(rollup.IsPageEnabled(-1));
    EXPECT_EQ(rollup.FindPageByButton(Header(3)), 3);
    EXPECT_EQ(rollup.FindPageByButton(&rollup), -1);
    EXPECT_TRUE(rollup.SetPageTitle(1, "A2"));
    EXPECT_EQ(Header(1)->text(), "A2");
    EXPECT_FALSE(rollup.SetPageTitle(6, "none"));
}

// Moving a page onto itself, or from an index that does not exist, answers -1. A target past the
// end is cut to the last index, so 9 becomes 2 with three pages.
TEST_F(Rollup, MoveAnswersTheNewIndexOrMinusOne) {
    Fill(206, 300, {{10, false}, {10, false}, {10, false}});
    EXPECT_EQ(rollup.MovePage(1, 1), -1);
    EXPECT_EQ(rollup.MovePage(3, 0), -1);
    EXPECT_EQ(rollup.MovePage(-1, 0), -1);
    EXPECT_EQ(rollup.MovePage(0, 9), 2);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Page 1", "Page 2", "Page 0"}));
    EXPECT_EQ(rollup.MovePage(2, 0), 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Page 0", "Page 1", "Page 2"}));
    // Moving also lays the stack out again: the third closed page stands at 2 * 23 = 46.
    EXPECT_EQ(Header(2)->y(), 46);
}

// A refused width leaves the old one in force, here the default of 200.
TEST_F(Rollup, ColumnWidthBelowSeventeenIsRefused) {
    EXPECT_FALSE(rollup.SetColumnWidth(16));
    EXPECT_EQ(rollup.GetColumnWidth(), 200);
    EXPECT_TRUE(rollup.SetColumnWidth(17));
    EXPECT_EQ(rollup.GetColumnWidth(), 17);
}

// The control keeps the address given to SetPageExpandedFlag and writes through it on later
// clicks, so the variable must live as long as the page can be toggled.
TEST_F(Rollup, AHeaderClickExpandsWritesTheFlagAndTakesNoFocus) {
    Fill(206, 300, {{40, false}, {40, false}});
    bool flag = false;
    rollup.SetPageExpandedFlag(0, &flag);
    EXPECT_EQ(Header(0)->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(Header(0), Qt::LeftButton);
    EXPECT_TRUE(rollup.IsPageExpanded(0));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(Header(0)->isChecked());
    EXPECT_FALSE(Dialog(0)->isHidden());
    // The open page of 40 takes 40 + 31 = 71, so the layout has already run when the click
    // returns.
    EXPECT_EQ(Header(1)->y(), 71);
    QTest::mouseClick(Header(0), Qt::LeftButton);
    EXPECT_FALSE(rollup.IsPageExpanded(0));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(Dialog(0)->isHidden());
}

// Disabling closes the page but leaves the caller's flag alone, so the user's own choice is not
// lost. While disabled, a click, the menu command, ExpandPage and ExpandAllPages all leave it
// closed.
TEST_F(Rollup, ADisabledPageStaysCollapsedAndKeepsItsFlag) {
    Fill(206, 300, {{40, true}, {40, false}});
    bool flag = true;
    rollup.SetPageExpandedFlag(0, &flag);
    rollup.EnablePage(0, false);
    EXPECT_FALSE(rollup.IsPageExpanded(0));
    EXPECT_FALSE(rollup.IsPageEnabled(0));
    EXPECT_TRUE(flag) << "disabling is not the user closing the page";
    EXPECT_FALSE(Header(0)->isEnabled());
    EXPECT_FALSE(Header(0)->isChecked());
    EXPECT_TRUE(Dialog(0)->isHidden());

    QTest::mouseClick(Header(0), Qt::LeftButton);
    EXPECT_FALSE(rollup.IsPageExpanded(0));
    // The command counts as handled, as its page exists, even though a disabled page does not
    // open.
    EXPECT_TRUE(rollup.ActOnCommand(CQorRollupControl::kTogglePage + 0));
    EXPECT_FALSE(rollup.IsPageExpanded(0));
    rollup.ExpandPage(0, true);
    EXPECT_FALSE(rollup.IsPageExpanded(0));
    rollup.ExpandAllPages(true);
    EXPECT_FALSE(rollup.IsPageExpanded(0));
    EXPECT_TRUE(rollup.IsPageExpanded(1));
    // A check mark left on the header after a refused toggle would show the page as open.
    EXPECT_FALSE(Header(0)->isChecked());

    rollup.EnablePage(0, true);
    EXPECT_TRUE(Header(0)->isEnabled());
    rollup.ExpandPage(0, true);
    EXPECT_TRUE(rollup.IsPageExpanded(0));
}

// Opened, the second page runs from 23 to 154 in a window of 120, so the stack scrolls by -23 and
// its header comes to the top. The limit allows this: the total is 3 * 23 + 131 = 200, so the
// scroll may go down to -80.
TEST_F(Rollup, AHeaderClickOnAPageReachingBelowScrollsItToTheTop) {
    Fill(206, 120, {{100, false}, {100, false}, {100, false}, {100, false}});
    QTest::mouseClick(Header(1), Qt::LeftButton);
    EXPECT_TRUE(rollup.IsPageExpanded(1));
    EXPECT_EQ(rollup.GetScroll(), -23);
    EXPECT_EQ(Header(1)->y(), 0);
    // A page that fits stays where it is.
    QTest::mouseClick(Header(0), Qt::LeftButton);
    QTest::mouseClick(Header(0), Qt::LeftButton);
    rollup.ExpandPage(1, false);
    // With the third argument false the page opens without being scrolled to. The scroll is 0 by
    // then because four closed pages take 92 and fit into 120.
    rollup.ExpandPage(1, true, false);
    EXPECT_EQ(rollup.GetScroll(), 0);
    EXPECT_EQ(Header(1)->y(), 23);
}

// A stack of 81 in a window of 200 has nothing to scroll, so wheel and strip do nothing and the
// pages keep the arrow cursor. At 393 all three ways work and the pages show the vertical sizing
// cursor.
TEST_F(Rollup, WheelStripAndDragScrollOnlyATallStack) {
    Fill(206, 200, {{50, true}});
    EXPECT_FALSE(rollup.HasScrollStrip());
    Wheel(-120);
    EXPECT_EQ(rollup.GetScroll(), 0);
    Mouse(&rollup, QEvent::MouseButtonPress, {203, 150}, Qt::LeftButton, Qt::LeftButton);
    Mouse(&rollup, QEvent::MouseButtonRelease, {203, 150}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(rollup.GetScroll(), 0);
    EXPECT_EQ(Dialog(0)->cursor().shape(), Qt::ArrowCursor);

    rollup.RemoveAllPages();
    Fill(206, 200, {{100, true}, {100, true}, {100, true}});
    EXPECT_TRUE(rollup.HasScrollStrip());
    EXPECT_EQ(Dialog(0)->cursor().shape(), Qt::SizeVerCursor);
    Wheel(-120);
    EXPECT_EQ(rollup.GetScroll(), -30);
    // Part of a notch scrolls in proportion, 30 pixels to 120 units, so 12 units give 3. Fine
    // wheels and touchpads depend on this.
    Wheel(-12);
    EXPECT_EQ(rollup.GetScroll(), -33);
    Wheel(240);
    EXPECT_EQ(rollup.GetScroll(), 0);

    // A press below the thumb brings the thumb's bottom to the point.
    Mouse(&rollup, QEvent::MouseButtonPress, {203, 195}, Qt::LeftButton, Qt::LeftButton);
    // One strip pixel is worth about two of the stack, as 393 is nearly twice 200. A press 5
    // pixels above the strip's end leaves the scroll at -190, 3 short of the limit.
    EXPECT_EQ(rollup.GetScroll(), -190);
    Mouse(&rollup, QEvent::MouseButtonRelease, {203, 195}, Qt::LeftButton, Qt::NoButton);
    // A press left of the strip is no strip press.
    Mouse(&rollup, QEvent::MouseButtonPress, {100, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(rollup.GetScroll(), -190);
    Mouse(&rollup, QEvent::MouseButtonRelease, {100, 10}, Qt::LeftButton, Qt::NoButton);

    // Dragging a page's background moves the stack with the hand.
    QWidget* page = Dialog(1);
    Mouse(page, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    Mouse(page, QEvent::MouseButtonRelease, {20, 20}, Qt::LeftButton, Qt::NoButton);
    const QPoint start = page->mapToGlobal(QPoint(20, 20));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), start, Qt::MiddleButton, Qt::MiddleButton,
                      Qt::NoModifier);
    QApplication::sendEvent(page, &press);
    // The local point stays the same while the global one moves by 50, as it does when the page
    // travels with the pointer. The drag must therefore measure global positions: -190 + 50 =
    // -140.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), start + QPoint(0, 50), Qt::NoButton, Qt::MiddleButton,
                     Qt::NoModifier);
    QApplication::sendEvent(page, &move);
    EXPECT_EQ(rollup.GetScroll(), -140);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), start + QPoint(0, 50), Qt::MiddleButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(page, &release);
    // The middle button is still reported as held, so it is the release that must have ended the
    // drag.
    QMouseEvent after(QEvent::MouseMove, QPointF(20, 20), start + QPoint(0, 90), Qt::NoButton, Qt::MiddleButton,
                      Qt::NoModifier);
    QApplication::sendEvent(page, &after);
    EXPECT_EQ(rollup.GetScroll(), -140);
}

// The press itself shifts the stack by 2. From there 50 pixels of pointer give 100 of scroll, a
// pointer far below the window stops at the limit of -193, and after the release moves do nothing.
TEST_F(Rollup, TheThumbFollowsAStripDrag) {
    Fill(206, 200, {{100, true}, {100, true}, {100, true}});
    // Grabbed 50 pixels into the thumb, which starts at the top.
    Mouse(&rollup, QEvent::MouseButtonPress, {203, 50}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(rollup.GetScroll(), -2);
    Mouse(&rollup, QEvent::MouseMove, {203, 100}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(rollup.GetScroll(), -102);
    Mouse(&rollup, QEvent::MouseMove, {203, 400}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(rollup.GetScroll(), 200 - 393);
    Mouse(&rollup, QEvent::MouseButtonRelease, {203, 400}, Qt::LeftButton, Qt::NoButton);
    Mouse(&rollup, QEvent::MouseMove, {203, 0}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(rollup.GetScroll(), 200 - 393);
}

// A page that removes itself from a button of its own: the dialog must outlive the click.
TEST_F(Rollup, AnOwnedPageRemovedFromItsOwnHandler) {
    rollup.resize(206, 300);
    QDialog* dialog = MakeDialog(60);
    auto* close = new QPushButton("Close", dialog);
    close->setGeometry(10, 10, 60, 20);
    QObject::connect(close, &QPushButton::clicked, &rollup, [this] { rollup.RemovePage(0); });
    // The pointer clears itself when the dialog is deleted, which lets the test tell hidden from
    // gone.
    QPointer<QDialog> watched = dialog;
    rollup.InsertPage("Self", dialog, true);
    rollup.ExpandPage(0, true);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(rollup.GetPageCount(), 0);
    // The click handler was still running inside the dialog's button when RemovePage was called,
    // so the dialog is only hidden at first. Deleting it there would destroy the button under its
    // own signal.
    EXPECT_TRUE(dialog->isHidden());
    // No event loop runs here, so the deferred deletion is carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

// The caller owns the menu it gets. Commands 256 and 257 act on all pages and page i has 258 + i,
// so 259 toggles the second page; with two pages 260 is refused, as is 255.
TEST_F(Rollup, TheMenuListsTheCommandsAndOnePerPage) {
    std::unique_ptr<QMenu> empty(rollup.BuildContextMenu());
    const QList<QAction*> commands = empty->actions();
    ASSERT_EQ(commands.size(), 3);
    EXPECT_EQ(commands[0]->text(), "Expand All Pages...");
    EXPECT_EQ(commands[0]->data().toInt(), 256);
    EXPECT_EQ(commands[1]->text(), "Collapse All Pages...");
    EXPECT_EQ(commands[1]->data().toInt(), 257);
    EXPECT_TRUE(commands[2]->isSeparator());

    Fill(206, 1000, {{30, false}, {30, true}});
    std::unique_ptr<QMenu> menu(rollup.BuildContextMenu());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[3]->text(), "Page 0");
    EXPECT_EQ(actions[3]->data().toInt(), 258);
    EXPECT_FALSE(actions[3]->isChecked());
    EXPECT_EQ(actions[4]->data().toInt(), 259);
    EXPECT_TRUE(actions[4]->isChecked());

    EXPECT_TRUE(rollup.ActOnCommand(CQorRollupControl::kExpandAll));
    EXPECT_TRUE(rollup.IsPageExpanded(0) && rollup.IsPageExpanded(1));
    EXPECT_TRUE(rollup.ActOnCommand(CQorRollupControl::kCollapseAll));
    EXPECT_FALSE(rollup.IsPageExpanded(0) || rollup.IsPageExpanded(1));
    EXPECT_TRUE(rollup.ActOnCommand(259));
    EXPECT_TRUE(rollup.IsPageExpanded(1));
    EXPECT_FALSE(rollup.ActOnCommand(260));
    EXPECT_FALSE(rollup.ActOnCommand(255));
}

// An unowned dialog must be let go on both ways out, by removing its page and by destroying the
// control. Qt deletes the children of a destroyed widget, so a dialog still parented to the
// control would be deleted there and again by the host's pointer.
TEST_F(Rollup, AnUnownedDialogOutlivesItsPageAndTheControl) {
    auto host = std::make_unique<QDialog>();
    host->resize(150, 40);
    QPointer<QDialog> owned = MakeDialog(40);
    {
        CQorRollupControl local;
        local.resize(206, 300);
        local.InsertPage("Host", host.get(), false);
        local.InsertPage("Owned", owned, true);
        local.ExpandPage(0, true);
        EXPECT_EQ(host->parentWidget(), &local);
        local.RemoveAllPages(false);
        // Without a parent the dialog is a window again; it is hidden so that it does not appear
        // on its own.
        EXPECT_EQ(host->parentWidget(), nullptr);
        EXPECT_TRUE(host->isHidden());
        EXPECT_TRUE(host->isWindow());
        // The owned page was removed in the same call, but its dialog goes only with the deferred
        // deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(owned.isNull());

        local.InsertPage("Host again", host.get(), false);
        local.ExpandPage(0, true);
        EXPECT_FALSE(host->isHidden());
    }
    ASSERT_NE(host.get(), nullptr);
    EXPECT_EQ(host->parentWidget(), nullptr);
    EXPECT_TRUE(host->isHidden());
    // The control may give a page its own cursor for dragging; none of that may stay on a dialog
    // handed back.
    EXPECT_EQ(host->cursor().shape(), Qt::ArrowCursor);
}

// Here no deferred deletion is run: the owned dialog has to be gone as soon as the control's
// destructor returns.
TEST_F(Rollup, AnOwnedDialogGoesWithTheControl) {
    QPointer<QDialog> owned = MakeDialog(40);
    {
        CQorRollupControl local;
        local.InsertPage("Owned", owned, true);
    }
    EXPECT_TRUE(owned.isNull());
}

} // namespace
