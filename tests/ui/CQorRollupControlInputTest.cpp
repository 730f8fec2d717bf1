// A roll-up page answers the user through the window, whatever its parent when it was inserted and
// whatever the roll-up did with it since: a check box on it toggles on a click, a line edit on it
// takes the typed keys, and no other field of the window sees them.

#include "ui/controls/CQorRollupControl.h"

#include "support/UserInput.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>

namespace {

namespace user = vantor_test::user;

// A page with one check box over one line edit, 60 pixels tall.
struct RollupInputPage : QWidget {
    explicit RollupInputPage(QWidget* parent) : QWidget(parent) {
        check = new QCheckBox(QStringLiteral("Cast"), this);
        check->setGeometry(8, 6, 120, 20);
        edit = new QLineEdit(this);
        edit->setGeometry(8, 32, 120, 22);
        resize(180, 60);
    }
    QCheckBox* check = nullptr;
    QLineEdit* edit = nullptr;
};

// A window with a line edit above a roll-up: keys that miss the page land in that edit.
struct RollupInputWindow {
    RollupInputWindow() {
        window.resize(300, 260);
        outside = new QLineEdit(&window);
        outside->setGeometry(0, 0, 280, 24);
        rollup = new CQorRollupControl(&window);
        rollup->setGeometry(0, 30, 260, 220);
    }

    // A page made with the roll-up as its parent, inserted at once, owned by the roll-up.
    RollupInputPage* AddFiller(bool expanded) {
        auto* page = new RollupInputPage(rollup);
        const int32_t index = rollup->InsertPage(QStringLiteral("Filler"), page, true);
        rollup->ExpandPage(index, expanded, false);
        return page;
    }

    bool Show() {
        if (!vantor_test::user::Activate(&window))
            return false;
        outside->setFocus();
        return vantor_test::user::WaitFor([this] { return outside->hasFocus(); });
    }

    QToolButton* Header(const QWidget* page) const {
        for (int32_t i = 0; i < rollup->GetPageCount(); ++i)
            if (rollup->GetPage(i)->dialog == page)
                return rollup->GetPage(i)->button;
        return nullptr;
    }

    // Rolls the page out by a click on its header, unless it is open already; whether it shows.
    bool OpenByHeader(const QWidget* page) {
        QToolButton* header = Header(page);
        if (header == nullptr)
            return false;
        if (!header->isChecked())
            user::Click(header);
        return page->isVisible();
    }

    // What a user does with the page: a click on the box, a click on the field and a number typed.
    void ExpectThePageAnswers(RollupInputPage& page, const QString& typed) {
        EXPECT_TRUE(user::Reachable(page.check));
        EXPECT_TRUE(user::Reachable(page.edit));
        // On the box itself: a check box takes a click only on its box and its text.
        user::Click(page.check, Qt::LeftButton, {}, QPoint(6, page.check->height() / 2));
        EXPECT_TRUE(page.check->isChecked());
        user::Click(page.edit);
        user::Type(page.edit, typed);
        EXPECT_EQ(page.edit->text(), typed);
        EXPECT_TRUE(outside->text().isEmpty());
    }

    QWidget window;
    QLineEdit* outside = nullptr;
    CQorRollupControl* rollup = nullptr;
};

struct PageHistory {
    const char* name;
    // Makes and inserts the page under test.
    std::function<RollupInputPage*(RollupInputWindow&)> make;
};

TEST(RollupPageInput, EveryOpenPageTakesClicksAndKeysWhateverItsHistory) {
    const PageHistory histories[] = {
        {"made with the roll-up as parent",
         [](RollupInputWindow& w) {
             auto* page = new RollupInputPage(w.rollup);
             w.rollup->InsertPage(QStringLiteral("Target"), page, true);
             return page;
         }},
        {"made without a parent",
         [](RollupInputWindow& w) {
             auto* page = new RollupInputPage(nullptr);
             w.rollup->InsertPage(QStringLiteral("Target"), page, true);
             return page;
         }},
        {"made with the roll-up as parent, inserted after later pages",
         [](RollupInputWindow& w) {
             auto* page = new RollupInputPage(w.rollup);
             w.AddFiller(false);
             w.AddFiller(false);
             w.rollup->InsertPage(QStringLiteral("Target"), page, true, 0);
             return page;
         }},
        {"removed and inserted again",
         [](RollupInputWindow& w) {
             // Unowned at first, so that it outlives its first page.
             auto* page = new RollupInputPage(w.rollup);
             w.rollup->InsertPage(QStringLiteral("Target"), page, false);
             w.AddFiller(false);
             w.rollup->RemovePage(0);
             w.rollup->InsertPage(QStringLiteral("Target"), page, true);
             return page;
         }},
        {"moved to the top",
         [](RollupInputWindow& w) {
             w.AddFiller(true);
             auto* page = new RollupInputPage(w.rollup);
             w.rollup->InsertPage(QStringLiteral("Target"), page, true);
             w.rollup->MovePage(1, 0);
             return page;
         }},
    };
    for (const PageHistory& history : histories) {
        SCOPED_TRACE(history.name);
        RollupInputWindow w;
        RollupInputPage* page = history.make(w);
        RollupInputPage* below = w.AddFiller(true);
        if (!w.Show())
            GTEST_SKIP() << "no window can be activated on this display";
        ASSERT_TRUE(w.OpenByHeader(page));
        // Rolled in and out again by the user: the page must still answer.
        user::Click(w.Header(page));
        ASSERT_FALSE(page->isVisible());
        ASSERT_TRUE(w.OpenByHeader(page));
        w.ExpectThePageAnswers(*page, QStringLiteral("1.5"));
        EXPECT_TRUE(below->edit->text().isEmpty());
        EXPECT_FALSE(below->check->isChecked());
    }
}

// A page below the window's edge, brought up by the wheel and its header, answers where it lands.
TEST(RollupPageInput, APageScrolledIntoViewTakesClicksAndKeys) {
    RollupInputWindow w;
    RollupInputPage* first = w.AddFiller(true);
    for (int i = 0; i < 3; ++i)
        w.AddFiller(true);
    auto* page = new RollupInputPage(w.rollup);
    w.rollup->InsertPage(QStringLiteral("Target"), page, true);
    if (!w.Show())
        GTEST_SKIP() << "no window can be activated on this display";
    ASSERT_TRUE(w.rollup->HasScrollStrip());
    EXPECT_FALSE(w.Header(page)->geometry().intersects(w.rollup->rect()));

    user::Wheel(w.Header(first), -960);
    ASSERT_LT(w.rollup->GetScroll(), 0);
    ASSERT_TRUE(w.Header(page)->geometry().intersects(w.rollup->rect()));
    ASSERT_TRUE(w.OpenByHeader(page));
    ASSERT_TRUE(w.rollup->rect().contains(page->geometry().center()));
    w.ExpectThePageAnswers(*page, QStringLiteral("7"));
}

} // namespace
