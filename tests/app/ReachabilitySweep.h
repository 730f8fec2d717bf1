#pragma once

// The reachability sweep: every visible, enabled control of a window or page must be what a user's
// click at its centre lands on (or contain it). A control whose centre its own scroll area or roll-up
// clips away is not counted: a user cannot see it there. Roll-up pages are opened by their headers
// and scrolled through by the wheel, as a user would, so that each of their controls is checked
// where it shows; so are the panels that scroll their own content. A control cut off by a parent
// that cannot scroll it into view is a fault like a covered one.

#include "support/UserInput.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorColorField.h"
#include "ui/controls/CQorEditDialogScrollable.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorMultiTree.h"
#include "ui/controls/CQorRollupControl.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace app_test {

class ReachabilitySweep {
public:
    // A control the sweep leaves out, with the reason written where the predicate is made.
    using Exemption = std::function<bool(const QWidget& control)>;

    int windows = 0;
    int pages = 0;
    int controls = 0;
    // Visible, enabled controls whose centre their parents clip away: not counted, not checked.
    int clipped = 0;
    // Controls an exemption left out.
    int exempted = 0;
    std::vector<std::string> faults;
    std::vector<Exemption> exemptions;

    static bool IsControl(const QWidget& widget) {
        const QWidget* parent = widget.parentWidget();
        // The fields inside a spin box or an editable combo box are checked as the box.
        if (qobject_cast<const QLineEdit*>(&widget) != nullptr && parent != nullptr &&
            (qobject_cast<const QAbstractSpinBox*>(parent) != nullptr ||
             qobject_cast<const QComboBox*>(parent) != nullptr))
            return false;
        return qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
               qobject_cast<const QLineEdit*>(&widget) != nullptr ||
               qobject_cast<const QComboBox*>(&widget) != nullptr ||
               qobject_cast<const QAbstractSlider*>(&widget) != nullptr ||
               qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
               dynamic_cast<const CQorCheckButton*>(&widget) != nullptr ||
               dynamic_cast<const CQorGliderControl*>(&widget) != nullptr ||
               dynamic_cast<const CQorColorField*>(&widget) != nullptr ||
               dynamic_cast<const CQorImagePreview*>(&widget) != nullptr ||
               dynamic_cast<const CQorMultiTree*>(&widget) != nullptr;
    }

    // The parent that hides the point of the widget (null when it shows), and whether it hides it
    // sideways rather than above or below.
    static const QWidget* HiddenBy(const QWidget& widget, QPoint at, bool* across = nullptr) {
        for (const QWidget* w = &widget; !w->isWindow(); w = w->parentWidget()) {
            at = w->mapToParent(at);
            const QRect room = w->parentWidget()->rect();
            if (!room.contains(at)) {
                if (across != nullptr)
                    *across = at.x() < room.left() || at.x() > room.right();
                return w->parentWidget();
            }
        }
        return nullptr;
    }

    // Whether the widget's centre lies inside every one of its parents up to its window: only then
    // can a user see that point and click it.
    static bool CentreShown(const QWidget& widget) { return HiddenBy(widget, widget.rect().center()) == nullptr; }

    // Whether a user can bring what the parent hides into view: a scroll area, a roll-up, a panel
    // that scrolls its content, each in the direction it scrolls.
    static bool ScrollsIntoView(const QWidget& by, bool across) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(by.parentWidget());
            area != nullptr && area->viewport() == &by)
            return across ? area->horizontalScrollBar()->maximum() > 0 : area->verticalScrollBar()->maximum() > 0;
        if (across)
            return false;
        if (qobject_cast<const CQorRollupControl*>(&by) != nullptr)
            return true;
        // A panel scrolls only while its scroll bar shows: one given no height hides all it holds.
        const auto* panel = qobject_cast<const CQorEditDialogScrollable*>(&by);
        return panel != nullptr && panel->IsScrollable() && panel->GetScrollBar()->isVisible() &&
               panel->GetScrollBar()->height() > 0;
    }

    // Sweeps a window: counts it, then its controls and the pages of each of its roll-ups.
    void Window(QWidget& root, const std::string& where) {
        ++windows;
        Widgets(root, where);
    }

    // Sweeps a page (a side-bar page, a panel, a dialog's tab): its controls and its roll-ups' pages.
    void Page(QWidget& root, const std::string& where) {
        ++pages;
        Widgets(root, where);
    }

private:
    void Widgets(QWidget& root, const std::string& where) {
        std::set<const QWidget*> seen;
        Controls(root, where, seen);
        for (CQorEditDialogScrollable* panel : root.findChildren<CQorEditDialogScrollable*>())
            if (panel->isVisible() && panel->IsScrollable())
                ScrollThrough(*panel, where, seen);
        // Roll-ups inside a roll-up's page are swept with that page, while it is open.
        for (CQorRollupControl* rollup : root.findChildren<CQorRollupControl*>()) {
            bool nested = false;
            for (const QWidget* p = rollup->parentWidget(); p != nullptr && p != &root; p = p->parentWidget())
                nested = nested || qobject_cast<const CQorRollupControl*>(p) != nullptr;
            if (!nested && rollup->isVisible())
                Rollup(*rollup, where, seen);
        }
    }

    bool Exempt(const QWidget& control) const {
        for (const Exemption& exempt : exemptions)
            if (exempt(control))
                return true;
        return false;
    }

    static std::string Describe(const QWidget& widget) {
        std::string text = widget.metaObject()->className();
        if (!widget.objectName().isEmpty())
            text += " '" + widget.objectName().toStdString() + "'";
        if (const auto* button = qobject_cast<const QAbstractButton*>(&widget);
            button != nullptr && !button->text().isEmpty())
            text += " \"" + button->text().toStdString() + "\"";
        if (const QVariant id = widget.property("controlId"); id.isValid())
            text += " #" + std::to_string(id.toInt());
        return text;
    }

    // The controls shown now; each is counted once per sweep of a window or page.
    void Controls(QWidget& root, const std::string& where, std::set<const QWidget*>& seen) {
        QList<QWidget*> all = root.findChildren<QWidget*>();
        all.prepend(&root);
        for (QWidget* widget : all) {
            if (!IsControl(*widget) || !widget->isVisible() || !widget->isEnabled() ||
                widget->testAttribute(Qt::WA_TransparentForMouseEvents) || seen.count(widget) != 0)
                continue;
            if (Exempt(*widget)) {
                seen.insert(widget);
                ++exempted;
                continue;
            }
            bool across = false;
            const QWidget* by = HiddenBy(*widget, widget->rect().center(), &across);
            // A scroll area is scrolled to the control, as a user drags its bars.
            if (by != nullptr && ScrollsIntoView(*by, across)) {
                if (auto* area = qobject_cast<QScrollArea*>(by->parentWidget())) {
                    area->ensureWidgetVisible(widget);
                    QApplication::processEvents();
                    by = HiddenBy(*widget, widget->rect().center(), &across);
                }
            }
            if (by != nullptr) {
                if (ScrollsIntoView(*by, across)) {
                    ++clipped;
                    continue;
                }
                seen.insert(widget);
                ++controls;
                faults.push_back(where + ": " + Describe(*widget) + " is cut off by " + Describe(*by));
                continue;
            }
            seen.insert(widget);
            ++controls;
            if (!vantor_test::user::Reachable(widget)) {
                const QWidget* found = vantor_test::user::WidgetAt(widget);
                faults.push_back(where + ": " + Describe(*widget) + " lies under " + Describe(*found));
            }
        }
    }

    // A panel that scrolls its content, stepped through by the wheel on its scroll bar and brought
    // back to the top.
    void ScrollThrough(CQorEditDialogScrollable& panel, const std::string& where, std::set<const QWidget*>& seen) {
        QScrollBar* bar = panel.GetScrollBar();
        if (bar == nullptr || !bar->isVisible())
            return;
        for (QWidget* w = panel.parentWidget(); w != nullptr; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w))
                area->ensureWidgetVisible(bar);
        if (!CentreShown(*bar))
            return;
        for (int step = 0; step < 64 && panel.GetPosition() < panel.GetRange(); ++step) {
            const int position = panel.GetPosition();
            vantor_test::user::Wheel(bar, -120);
            if (panel.GetPosition() == position)
                break;
            Controls(panel, where, seen);
        }
        panel.ScrollTo(0);
    }

    // Each enabled page opened by its header, scrolled through by the wheel, and rolled in again
    // when it was closed.
    void Rollup(CQorRollupControl& rollup, const std::string& where, std::set<const QWidget*>& seen) {
        // What lies below the roll-up's visible part could be reached by no scrolling.
        if (HiddenBy(rollup, QPoint(rollup.width() / 2, rollup.height() - 1)) != nullptr)
            faults.push_back(where + ": the roll-up's lower edge is cut off by its parent");
        for (int32_t i = 0; i < rollup.GetPageCount(); ++i) {
            const QorRollupPage* page = rollup.GetPage(i);
            if (page == nullptr || !rollup.IsPageEnabled(i) || page->dialog == nullptr)
                continue;
            const std::string at = where + " / " + page->title.toStdString();
            ++pages;
            // The header brought to the top, as the roll-up's own menu does for a page.
            rollup.ScrollToPage(i, true);
            QToolButton* header = page->button;
            const bool wasOpen = rollup.IsPageExpanded(i);
            if (!wasOpen) {
                if (!vantor_test::user::Reachable(header)) {
                    faults.push_back(at + ": the header lies under " + Describe(*vantor_test::user::WidgetAt(header)));
                    continue;
                }
                vantor_test::user::Click(header);
            }
            if (!rollup.IsPageExpanded(i) || !page->dialog->isVisible()) {
                faults.push_back(at + ": the page does not open from its header");
                continue;
            }
            QWidget& dialog = *page->dialog;
            for (int step = 0; step < 64; ++step) {
                Controls(dialog, at, seen);
                if (dialog.geometry().bottom() <= rollup.height())
                    break;
                // Down by one notch on the strip, where no page lies.
                const int32_t scroll = rollup.GetScroll();
                vantor_test::user::Wheel(&rollup, -120, {}, QPoint(rollup.width() - 2, rollup.height() / 2));
                if (rollup.GetScroll() == scroll)
                    break;
            }
            for (CQorRollupControl* inner : dialog.findChildren<CQorRollupControl*>())
                if (inner->isVisible())
                    Rollup(*inner, at, seen);
            if (!wasOpen) {
                rollup.ScrollToPage(i, true);
                if (vantor_test::user::Reachable(header))
                    vantor_test::user::Click(header);
            }
        }
    }
};

} // namespace app_test
