// The test layer's input goes where a user's would: a control covered by another widget takes no
// click and is not reachable, one on top is; keys reach the focused field; a drag holds its button.

#include "support/UserInput.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

namespace user = vantor_test::user;

struct PressCounter : QWidget {
    using QWidget::QWidget;
    int presses = 0;
    int movesHeld = 0;
    QPoint lastMove;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton)
            ++movesHeld;
        lastMove = event->position().toPoint();
    }
};

class UserInput : public testing::Test {
protected:
    bool Show() {
        window.resize(300, 200);
        window.show();
        return vantor_test::user::Activate(&window);
    }
    QWidget window;
};

// The fault the layer exists for: a widget made later over a button takes the press.
TEST_F(UserInput, CoveredButtonTakesNoClickAndIsNotReachable) {
    auto* button = new QPushButton("Covered", &window);
    button->setGeometry(10, 10, 100, 30);
    auto* cover = new PressCounter(&window);
    cover->setGeometry(0, 0, 200, 60);
    auto* free = new QPushButton("Free", &window);
    free->setGeometry(10, 100, 100, 30);
    int coveredClicks = 0, freeClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++coveredClicks; });
    QObject::connect(free, &QPushButton::clicked, [&] { ++freeClicks; });
    if (!Show())
        GTEST_SKIP() << "no window can be activated on this display";

    user::Click(button);
    user::Click(free);
    EXPECT_EQ(coveredClicks, 0);
    EXPECT_EQ(cover->presses, 1);
    EXPECT_EQ(freeClicks, 1);
    EXPECT_FALSE(user::Reachable(button));
    EXPECT_TRUE(user::Reachable(free));

    button->raise();
    user::Click(button);
    EXPECT_EQ(coveredClicks, 1);
    EXPECT_TRUE(user::Reachable(button));
}

TEST_F(UserInput, TypedKeysReachTheFocusedField) {
    auto* first = new QLineEdit(&window);
    first->setGeometry(10, 10, 100, 24);
    auto* second = new QLineEdit(&window);
    second->setGeometry(10, 50, 100, 24);
    if (!Show())
        GTEST_SKIP() << "no window can be activated on this display";
    user::Click(second);
    user::Type(second, "2.5");
    user::Key(second, Qt::Key_Tab);
    EXPECT_EQ(second->text(), "2.5");
    EXPECT_TRUE(first->text().isEmpty());
    EXPECT_TRUE(user::WaitFor([&] { return first->hasFocus(); }));
}

TEST_F(UserInput, DragHoldsItsButtonToTheEnd) {
    auto* pad = new PressCounter(&window);
    pad->setGeometry(20, 20, 200, 150);
    if (!Show())
        GTEST_SKIP() << "no window can be activated on this display";
    user::Drag(pad, QPoint(10, 10), QPoint(110, 90), Qt::LeftButton, {}, 4);
    EXPECT_EQ(pad->presses, 1);
    EXPECT_EQ(pad->movesHeld, 4);
    EXPECT_EQ(pad->lastMove, QPoint(110, 90));
}

} // namespace
