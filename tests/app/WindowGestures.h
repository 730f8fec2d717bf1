#pragma once

// Gestures the interface tests make in the main window and its pages as a user does: right-button
// menus answered from a timer, roll-up pages opened and turned to, buttons found by their text, combo
// lists chosen from their popups, fields typed over, and views redrawn and read back as pixels.

#include "app/CQorEditView.h"
#include "core/QorColor.h"
#include "support/TestDisplay.h"
#include "support/UserInput.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/CQorRollupControl.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace app_test {

// Answers the popup menus a gesture opens, from a timer, as a user does: records the entries of the
// first one, then clicks the entries of the path one by one (a submenu's entry opens it), or closes
// the popup when the path is empty. A popup still open after the bound is closed, so a menu that
// goes astray never leaves the test waiting.
class PopupAnswer : public QObject {
public:
    explicit PopupAnswer(QStringList path) : path_(std::move(path)) {
        connect(&timer_, &QTimer::timeout, this, &PopupAnswer::Step);
        timer_.start(20);
    }
    ~PopupAnswer() override { CloseAll(); }

    bool Opened() const { return !entries_.isEmpty(); }
    const QStringList& Entries() const { return entries_; }
    bool Done() const { return path_.isEmpty() && (Opened() || gaveUp_); }

private:
    static void CloseAll() {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    // The entry's text without the shortcut the label carries after a tab.
    static QString Caption(const QAction* action) { return action->text().section(QLatin1Char('\t'), 0, 0); }

    void Step() {
        if (++ticks_ > kBoundTicks) {
            gaveUp_ = true;
            CloseAll();
            timer_.stop();
            return;
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible() || menu == last_)
            return;
        if (entries_.isEmpty()) {
            for (QAction* action : menu->actions())
                entries_ << (action->isSeparator() ? QStringLiteral("---") : Caption(action));
        }
        if (path_.isEmpty()) {
            menu->close();
            timer_.stop();
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || Caption(action) != path_.front())
                continue;
            last_ = menu;
            path_.pop_front();
            const QPoint at = menu->actionGeometry(action).center();
            vantor_test::user::Move(menu, at);
            vantor_test::user::Click(menu, Qt::LeftButton, {}, at);
            if (path_.isEmpty())
                timer_.stop();
            return;
        }
        // No such entry: the test's assertion on the entries says which.
        path_.clear();
        CloseAll();
        timer_.stop();
    }

    static constexpr int kBoundTicks = 3000;
    QStringList path_;
    QStringList entries_;
    QTimer timer_;
    QMenu* last_ = nullptr;
    int ticks_ = 0;
    bool gaveUp_ = false;
};

// A right click at the view point, its popup answered along the path (closed when empty); the entries
// of the first popup.
inline QStringList RightClickMenu(CQorEditView& view, QPoint at, const QStringList& path = {}) {
    PopupAnswer answer(path);
    vantor_test::user::Click(view.GetPane(), Qt::RightButton, {}, at);
    vantor_test::user::WaitFor([&] { return answer.Done(); }, 20000);
    QCoreApplication::processEvents();
    return answer.Entries();
}

// Redraws the view and waits for the frame; its pixels.
inline QImage Painted(CQorEditView& view) {
    const int before = view.GetFrameCounter();
    view.Redraw(true);
    vantor_test::user::WaitFor([&] { return view.GetFrameCounter() > before; });
    return vantor_test::user::Grab(view.GetPane());
}

// The picture below the view's title strip, which counts the frames and so changes with every paint.
inline QImage BelowTitleStrip(const QImage& image) {
    const int strip = static_cast<int>(30 * image.devicePixelRatio());
    return image.copy(0, strip, image.width(), image.height() - strip);
}

inline QPoint ScreenOf(CQorEditView& view, const QorVector& world) {
    const auto at = view.WorldToScreen(world);
    return {at[0], at[1]};
}

// Whether a pixel within `radius` of the view point has the colour.
inline bool ShowsColour(const QImage& image, QPoint at, const QorColor& colour, int radius = 4) {
    const double ratio = image.devicePixelRatio();
    const int r = static_cast<int>(std::lround(colour.r * 255.0f));
    const int g = static_cast<int>(std::lround(colour.g * 255.0f));
    const int b = static_cast<int>(std::lround(colour.b * 255.0f));
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = static_cast<int>((at.x() + dx) * ratio);
            const int y = static_cast<int>((at.y() + dy) * ratio);
            if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
                continue;
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - r) <= 12 && std::abs(c.green() - g) <= 12 && std::abs(c.blue() - b) <= 12)
                return true;
        }
    return false;
}

// Turns the roll-up's wheel until the widget lies within it and on top; whether it does.
inline bool ScrollTo(CQorRollupControl& rollup, QWidget& target) {
    for (int turn = 0; turn < 60; ++turn) {
        if (vantor_test::user::Reachable(&target))
            return true;
        const int y = target.mapTo(&rollup, QPoint(0, 0)).y();
        vantor_test::user::Wheel(&rollup, y < 0 ? 120 : -120, {}, QPoint(rollup.width() / 2, 4));
    }
    return vantor_test::user::Reachable(&target);
}

// The page's controls in view: its header brought into view and clicked open, then the roll-up
// turned to the controls.
inline void ShowPage(CQorRollupControl& rollup, int32_t index, QWidget& inside) {
    const QorRollupPage* page = rollup.GetPage(index);
    ASSERT_NE(page, nullptr);
    if (!rollup.IsPageExpanded(index)) {
        ASSERT_TRUE(ScrollTo(rollup, *page->button)) << page->title.toStdString();
        vantor_test::user::Click(page->button);
        ASSERT_TRUE(vantor_test::user::WaitFor([&] { return rollup.IsPageExpanded(index); }))
            << page->title.toStdString();
    }
    ASSERT_TRUE(ScrollTo(rollup, inside)) << page->title.toStdString();
}

// The shown button of the text below the widget; null without one.
template <typename Button = QAbstractButton> Button* ButtonOf(const QWidget& page, const QString& text) {
    for (Button* button : page.findChildren<Button*>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

// Opens the combo's list with a click and clicks its entry of the text; whether the entry is chosen.
inline bool ChooseInCombo(QComboBox& combo, const QString& text) {
    const int index = combo.findText(text);
    if (index < 0)
        return false;
    vantor_test::user::Click(&combo);
    QAbstractItemView* list = combo.view();
    if (!vantor_test::user::WaitFor([list] { return list->isVisible(); }, 10000))
        return false;
    const QModelIndex item = list->model()->index(index, combo.modelColumn(), combo.rootModelIndex());
    list->scrollTo(item);
    vantor_test::user::Click(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    return vantor_test::user::WaitFor([&] { return !list->isVisible() && combo.currentIndex() == index; }, 10000);
}

// Typed over the field's text and ended with the key (Tab or Return), as a user does.
inline void TypeInto(QWidget& field, const QString& text, Qt::Key end = Qt::Key_Tab) {
    vantor_test::user::Click(&field);
    vantor_test::user::WaitFor([&] { return field.hasFocus(); }, 10000);
    vantor_test::user::Key(&field, Qt::Key_A, Qt::ControlModifier);
    vantor_test::user::Type(&field, text);
    vantor_test::user::Key(&field, end);
    QApplication::processEvents();
}

// The window's tab of the tool tip (the side bar's tabs show icons and name their pages so), clicked; the
// tab's page, or null without such a tab.
inline QWidget* ClickTabOfTip(QWidget& window, const QString& tip) {
    for (QTabBar* bar : window.findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabToolTip(i) == tip) {
                vantor_test::user::Click(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                auto* tabs = qobject_cast<QTabWidget*>(bar->parentWidget());
                return tabs != nullptr ? tabs->widget(i) : nullptr;
            }
    return nullptr;
}

// The shown parameter field of the label's text below the widget; null without one.
inline CQorParameterEdit* ParameterField(const QWidget& inside, const QString& label) {
    for (QLabel* shown : inside.findChildren<QLabel*>())
        if (shown->text() == label && shown->isVisible())
            if (auto* edit = qobject_cast<CQorParameterEdit*>(shown->buddy()))
                return edit;
    return nullptr;
}

// The shown top-level window of the class; null while none shows.
template <typename Window> Window* ShownWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<Window*>(top); found != nullptr && found->isVisible())
            return found;
    return nullptr;
}

// The top-level window of the class once it shows and is on the display; null when none comes.
template <typename Window> Window* WaitShownWindow() {
    Window* found = nullptr;
    vantor_test::user::WaitFor([&] { return (found = ShownWindow<Window>()) != nullptr; });
    return found != nullptr && QTest::qWaitForWindowExposed(found, vantor_test::kWindowWaitMs) ? found : nullptr;
}

// The tree's item of the text below an item of the ancestor's text, its branch opened and scrolled into
// view; null without one.
inline QTreeWidgetItem* TreeItemUnder(QTreeWidget& tree, const QString& ancestor, const QString& text) {
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        if ((*it)->text(0) != text)
            continue;
        bool under = false;
        for (QTreeWidgetItem* up = (*it)->parent(); up != nullptr && !under; up = up->parent())
            under = up->text(0) == ancestor;
        if (!under)
            continue;
        for (QTreeWidgetItem* up = (*it)->parent(); up != nullptr; up = up->parent())
            up->setExpanded(true);
        tree.scrollToItem(*it);
        return *it;
    }
    return nullptr;
}

// The same for a view over an item model: the row, or an invalid index.
inline QModelIndex TreeIndexUnder(QTreeView& tree, const QString& ancestor, const QString& text,
                                  const QModelIndex& parent = {}) {
    const QAbstractItemModel& model = *tree.model();
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex at = model.index(r, 0, parent);
        if (at.data().toString() == text) {
            bool under = false;
            for (QModelIndex up = at.parent(); up.isValid() && !under; up = up.parent())
                under = up.data().toString() == ancestor;
            if (under) {
                for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
                    tree.expand(up);
                tree.scrollTo(at);
                return at;
            }
        }
        if (const QModelIndex found = TreeIndexUnder(tree, ancestor, text, at); found.isValid())
            return found;
    }
    return {};
}

// Every row of the model, each before the rows under it, whether its branch is open or not.
inline std::vector<QModelIndex> AllRows(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    std::vector<QModelIndex> rows;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        rows.push_back(model.index(r, 0, parent));
        for (const QModelIndex& below : AllRows(model, rows.back()))
            rows.push_back(below);
    }
    return rows;
}

} // namespace app_test
