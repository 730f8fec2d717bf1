// The dock bar that hosts a tool bar: its size from the child at each edge and floating, the edges it
// may use, the deferred deletion of a replaced child and the docking switch.

#include "ui/bars/CQorSizingControlBar.h"

#include "QtTestApp.h"
#include "support/TestDisplay.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTest>

#include <algorithm>

namespace {

const Qt::DockWidgetAreas kTopBottom = Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea;
const Qt::DockWidgetAreas kLeftRight = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;

class SizingBarFixture : public testing::Test {
protected:
    SizingBarFixture() { frame.resize(900, 700); }

    CQorSizingControlBar* Dock(Qt::DockWidgetArea area, QSize child) {
        const Qt::DockWidgetAreas allowed = (area & kTopBottom) != 0 ? kTopBottom : kLeftRight;
        auto* bar = new CQorSizingControlBar(QStringLiteral("Bar"), allowed, &frame);
        bar->SetChildWindow(Child(child));
        frame.addDockWidget(area, bar);
        frame.show();
        Settle();
        return bar;
    }
    static QWidget* Child(QSize size) {
        auto* child = new QWidget;
        child->setFixedSize(size);
        return child;
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // A bar made floating becomes a window of its own: the X server answers its mapping and its
    // geometry later, and later still on a loaded machine; the bar drops its docked margins once Qt
    // has told it it floats. Waits until the window has the size its layout asks, with the margins
    // the bar gives a floating child.
    static void SettleFloating(CQorSizingControlBar* bar) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar, vantor_test::kWindowWaitMs));
        const auto floatingMargins = [bar] {
            const QSize child = bar->GetChildWindow()->size();
            const int least = CQorSizingControlBar::kMinimumFloating;
            return QMargins(0, 0, std::max(0, least - child.width()), std::max(0, least - child.height()));
        };
        ASSERT_TRUE(vantor_test::user::WaitFor([&] {
            return bar->isFloating() && bar->contentsMargins() == floatingMargins() && bar->size() == bar->sizeHint();
        }));
        Settle();
    }

    QMainWindow frame;
};

TEST_F(SizingBarFixture, DockedAcrossItIsTheChildPlusEdgeAndBorder) {
    const struct {
        Qt::DockWidgetArea area;
        QSize child;
        int across;
    } cases[] = {
        {Qt::TopDockWidgetArea, {200, 40}, 49},
        {Qt::BottomDockWidgetArea, {200, 40}, 49},
        {Qt::LeftDockWidgetArea, {160, 500}, 169},
        {Qt::RightDockWidgetArea, {160, 500}, 169},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        CQorSizingControlBar* bar = Dock(c.area, c.child);
        EXPECT_EQ(bar->GetDockArea(), c.area);
        const bool horizontal = (c.area & kTopBottom) != 0;
        EXPECT_EQ(horizontal ? bar->height() : bar->width(), c.across);
        EXPECT_EQ(bar->GetChildWindow()->size(), c.child);
        // The edge faces the workspace.
        const QRect child = bar->GetChildWindow()->geometry();
        int edge = 0;
        if (c.area == Qt::TopDockWidgetArea)
            edge = bar->height() - child.bottom() - 1;
        else if (c.area == Qt::BottomDockWidgetArea)
            edge = child.top();
        else if (c.area == Qt::LeftDockWidgetArea)
            edge = bar->width() - child.right() - 1;
        else
            edge = child.left();
        EXPECT_EQ(edge, CQorSizingControlBar::kEdge);
        delete bar;
    }
}

TEST_F(SizingBarFixture, MovedToAnotherEdgeTheEdgeFollows) {
    CQorSizingControlBar* bar = Dock(Qt::TopDockWidgetArea, {200, 40});
    frame.addDockWidget(Qt::BottomDockWidgetArea, bar);
    Settle();
    EXPECT_EQ(bar->GetDockArea(), Qt::BottomDockWidgetArea);
    EXPECT_EQ(bar->height(), 49);
    EXPECT_EQ(bar->GetChildWindow()->y(), CQorSizingControlBar::kEdge);
}

TEST_F(SizingBarFixture, FloatingItTakesTheChildsSizeAndNeverLessThan32) {
    CQorSizingControlBar* big = Dock(Qt::TopDockWidgetArea, {200, 40});
    big->setFloating(true);
    SettleFloating(big);
    EXPECT_EQ(big->contentsMargins(), QMargins());
    EXPECT_EQ(big->GetChildWindow()->size(), QSize(200, 40));
    // What the floating window adds around its client area (title, frame) depends on the platform.
    const QSize frameSize = big->size() - QSize(200, 40);

    CQorSizingControlBar* small = Dock(Qt::LeftDockWidgetArea, {20, 12});
    small->setFloating(true);
    SettleFloating(small);
    EXPECT_EQ(small->size() - frameSize, QSize(32, 32));
    EXPECT_EQ(small->GetChildWindow()->size(), QSize(20, 12));
    EXPECT_EQ(small->GetChildWindow()->pos(), big->GetChildWindow()->pos());

    // Docked again, the edge and border come back.
    small->setFloating(false);
    ASSERT_TRUE(vantor_test::user::WaitFor([small] {
        return !small->isFloating() &&
               small->contentsMargins() == CQorSizingControlBar::MarginsFor(Qt::LeftDockWidgetArea);
    }));
    Settle();
    EXPECT_EQ(small->width(), 29);
}

TEST_F(SizingBarFixture, BarsAcceptOnlyTheirAllowedEdges) {
    CQorSizingControlBar top(QStringLiteral("Top"), kTopBottom, &frame);
    CQorSizingControlBar side(QStringLiteral("Side"), kLeftRight, &frame);
    for (Qt::DockWidgetArea area : {Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea}) {
        EXPECT_TRUE(top.isAreaAllowed(area));
        EXPECT_FALSE(side.isAreaAllowed(area));
    }
    for (Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea}) {
        EXPECT_FALSE(top.isAreaAllowed(area));
        EXPECT_TRUE(side.isAreaAllowed(area));
    }
    EXPECT_EQ(top.objectName(), QStringLiteral("Top"));
    EXPECT_EQ(top.windowTitle(), QStringLiteral("Top"));
}

TEST_F(SizingBarFixture, AReplacedChildIsDeletedOnceControlReturns) {
    CQorSizingControlBar* bar = Dock(Qt::TopDockWidgetArea, {200, 40});
    QPointer<QWidget> old = bar->GetChildWindow();
    QWidget* replacement = Child({300, 30});
    bar->SetChildWindow(replacement);
    EXPECT_EQ(bar->GetChildWindow(), replacement);
    ASSERT_FALSE(old.isNull());
    EXPECT_FALSE(old->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    Settle();
    EXPECT_EQ(bar->height(), 39);
}

TEST_F(SizingBarFixture, ADoubleClickFloatsADockedBarOnlyWhileDockingIsOn) {
    CQorSizingControlBar* bar = Dock(Qt::TopDockWidgetArea, {200, 40});
    QWidget* child = bar->GetChildWindow();
    EXPECT_FALSE(bar->IsDockingEnabled());
    EXPECT_FALSE(bar->features().testFlag(QDockWidget::DockWidgetMovable));
    QTest::mouseDClick(child, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(bar->isFloating());

    bar->SetDockingEnabled(true);
    EXPECT_TRUE(bar->features().testFlag(QDockWidget::DockWidgetMovable));
    EXPECT_TRUE(bar->features().testFlag(QDockWidget::DockWidgetFloatable));
    // The gripper of a bar at the top is at its side.
    EXPECT_TRUE(bar->features().testFlag(QDockWidget::DockWidgetVerticalTitleBar));
    QTest::mouseDClick(child, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(bar->isFloating());

    bar->setFloating(false);
    bar->SetDockingEnabled(false);
    Settle();
    EXPECT_FALSE(bar->features().testFlag(QDockWidget::DockWidgetFloatable));
    EXPECT_EQ(bar->height(), 49);
}

} // namespace
