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
#include "ui/controls/CQorMultiTreeView.h"
#include "ui/controls/CQorRollupControl.h"

#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "dialogs/framework/CQorEditParameterDialog.h"
#include "scene/QorConstrain.h"
#include "scene/QorModifier.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorEditColorPicker.h"

#include <QRadioButton>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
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

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace app_test {

// The scene tool entries of the menu, each run with the selection it works on: the type-in, the arrays
// and the spacing tool on the one node "First", the others on every object.
inline void EachSceneToolEntry(const std::function<void(const char* selection)>& select,
                               const std::function<void(int32_t id)>& run) {
    for (const char* selection : {"select First", "select -allobjects"}) {
        select(selection);
        const bool one = selection == std::string("select First");
        for (int32_t id : {0x1200, 0x1210, 0x1211, 0x1213, 0x1212, 0x1220, 0x1221})
            if (one == (id <= 0x1211 || id == 0x1213))
                run(id);
    }
}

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
               dynamic_cast<const CQorMultiTreeView*>(&widget) != nullptr;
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

// One value of the record behind a page: the ids of the controls that edit it, how it is read, and
// how a word or another window sets it (null: nothing outside the page does).
struct RecordField {
    std::string name;
    std::set<int32_t> controls;
    std::function<double()> get;
    std::function<void(double)> set;
    double minimum = -1e6;
    double maximum = 1e6;
    bool whole = false;
    // The values a radio group or a fixed list offers; empty for a number.
    std::vector<double> choices;
};

struct PageRecord {
    std::vector<RecordField> fields;
    // Undo steps one committed change files.
    int undoSteps = 1;
};

// A colour of the record edited through the picker its swatch button opens: its red part is the
// button's field, its green and blue parts are set from outside like any other value.
inline void AddColourFields(PageRecord& record, const std::string& name, int32_t button,
                            const std::function<QorColor()>& get, const std::function<void(const QorColor&)>& set) {
    for (int part = 0; part < 3; ++part) {
        RecordField field;
        field.name = name + (part == 0 ? " red" : part == 1 ? " green" : " blue");
        if (part == 0)
            field.controls = {button};
        field.minimum = 0.0;
        field.maximum = 1.0;
        float QorColor::*member = part == 0 ? &QorColor::r : part == 1 ? &QorColor::g : &QorColor::b;
        field.get = [get, member] { return static_cast<double>(get().*member); };
        field.set = [get, set, member](double value) {
            QorColor colour = get();
            colour.*member = static_cast<float>(value);
            set(colour);
        };
        record.fields.push_back(std::move(field));
    }
}

// The tracks of an animatable table, each edited by its field and its glider.
inline void AddTrackFields(PageRecord& record, QorAnimatable& table) {
    for (int32_t i = 0; i < table.GetCount(); ++i) {
        QorController* track = table.GetAt(i);
        if (track == nullptr || track->GetVariable().IsNull())
            continue;
        RecordField field;
        field.name = track->GetName().ToStdString();
        for (int32_t id : {track->GetEditControlId(), track->GetSliderControlId()})
            if (id > 0)
                field.controls.insert(id);
        field.get = [track] {
            double value = 0.0;
            track->ReadVariable(value);
            return value;
        };
        field.set = [track](double value) { track->WriteVariable(value); };
        const int32_t type = track->GetValueType();
        field.whole = type == QorController::kTypeInt || type == QorController::kTypeBool ||
                      type == QorController::kTypeIntUnclamped;
        if (type == QorController::kTypeBool)
            field.choices = {0.0, 1.0};
        else if (type != QorController::kTypeIntUnclamped && track->GetMaximum() > track->GetMinimum()) {
            field.minimum = track->GetMinimum();
            field.maximum = track->GetMaximum();
        }
        record.fields.push_back(std::move(field));
    }
}

// The record behind a parameter page: its object's tracks, and for a modifier its own fields and
// radio choice as the page's template lists them.
inline PageRecord ParameterPageRecord(const CQorEditParameterDialog& page) {
    PageRecord record;
    if (QorConstrain* constraint = page.GetConstrain()) {
        AddTrackFields(record, constraint->GetAnimatable());
        return record;
    }
    QorModifier* object = page.GetObject();
    if (object == nullptr)
        return record;
    AddTrackFields(record, object->GetAnimatable());
    using Row = QorParameterDialogRow;
    const QorParameterDialogTemplate& layout = page.GetTemplate();
    std::map<const QorParameterDialogField*, size_t> byField;
    RecordField* choice = nullptr;
    for (const Row& row : layout.rows) {
        if (row.kind == Row::kRadio && row.field == nullptr && layout.choice.get != nullptr) {
            if (choice == nullptr) {
                RecordField field;
                field.name = std::string("choice ") + layout.title;
                field.whole = true;
                const QorParameterDialogChoice chosen = layout.choice;
                field.get = [object, chosen] { return static_cast<double>(chosen.get(*object)); };
                if (chosen.set != nullptr)
                    field.set = [object, chosen](double value) { chosen.set(*object, static_cast<int32_t>(value)); };
                record.fields.push_back(std::move(field));
                choice = &record.fields.back();
            }
            choice->controls.insert(row.id);
            choice->choices.push_back(row.value);
            continue;
        }
        if (row.field == nullptr || row.field->get == nullptr)
            continue;
        const bool fits = row.kind == Row::kField || row.kind == Row::kFieldCheck || row.kind == Row::kRadio ||
                          row.kind == Row::kStepper || (row.kind == Row::kList && !row.items.empty());
        if (!fits)
            continue;
        auto found = byField.find(row.field);
        if (found == byField.end()) {
            RecordField field;
            // Named with its first control: two sources' rows carry the same labels.
            field.name = std::string("field ") + row.label + " #" + std::to_string(row.id);
            const QorParameterDialogField* source = row.field;
            field.get = [object, source] { return source->get(*object); };
            if (source->set != nullptr)
                field.set = [object, source](double value) { source->set(*object, value); };
            field.whole = source->integer || row.kind != Row::kField;
            if (row.kind == Row::kFieldCheck)
                field.choices = {0.0, 1.0};
            if (row.kind == Row::kStepper) {
                field.minimum = row.stepMinimum;
                field.maximum = row.stepMaximum;
            }
            if (row.kind == Row::kList)
                for (size_t i = 0; i < row.items.size(); ++i)
                    field.choices.push_back(static_cast<double>(i));
            record.fields.push_back(std::move(field));
            found = byField.emplace(row.field, record.fields.size() - 1).first;
            choice = nullptr;
        }
        RecordField& field = record.fields[found->second];
        field.controls.insert(row.id);
        if (row.kind == Row::kRadio)
            field.choices.push_back(row.value);
    }
    return record;
}

class WriteSweep {
public:
    // A button that opens the colour picker for a colour of the record carries this property. Its
    // field is the colour's red part; the picker's scripted answer changes that part of the colour
    // it was opened with and keeps the rest.
    static constexpr const char* kColourSwatch = "colourSwatch";

    // Marks a colour swatch button for the sweep with the id it finds it by.
    static void MarkSwatch(QWidget* button, int32_t id) {
        ASSERT_NE(button, nullptr);
        button->setProperty("controlId", id);
        button->setProperty(kColourSwatch, true);
    }

    // A value another may change with the one the control edits (a limit, a derived value): the
    // page's place, the value edited and the other. Each is made with its reason.
    using Derived = std::function<bool(const std::string& where, const std::string& edited, const std::string& other)>;
    // A control the sweep leaves out, with its reason where the predicate is made.
    using Exemption = std::function<bool(const QWidget& control)>;

    int windows = 0;
    int pages = 0;
    int controls = 0;
    int exempted = 0;
    // Value controls no click of a user reaches here (the reachability sweep holds where they show).
    int outOfReach = 0;
    std::vector<std::string> faults;
    std::vector<Derived> derived;
    std::vector<Exemption> exemptions;
    // One Undo and one Redo as a user gives them, and the steps on file.
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<int()> undoCount;
    // Runs a change from outside the page as a word runs it: through the command line, which ends
    // the step of the edit before it.
    std::function<void(const std::function<void()>& change)> outside;
    // After each control's edit every other value is set from outside, and the edit's Undo must give
    // back the control's value alone, its Redo the edited value again (off where the page's records
    // still give back whole copies).
    bool laterValuesKept = true;
    // Pages whose steps still give back their own settings outside the tracks whole when the edit
    // changed one of them (the row is left out there).
    std::function<bool(const std::string& where)> settingsGoBackWhole;
    // The key that leaves a field after its number is typed: Tab, or Return, which commits the field
    // where it is.
    Qt::Key commitKey = Qt::Key_Tab;

    // Sweeps the value controls under root (found again by id before each, as an undo may rebuild
    // the page) against the record the maker returns (made again for each control for the same reason).
    // within, when given, holds the sweep to the controls it answers true for: a page whose parts
    // reuse each other's control ids is swept part by part.
    void Page(const std::function<QWidget*()>& root, const std::function<PageRecord()>& record,
              const std::string& where, bool window = false, const Exemption& within = nullptr) {
        within_ = within;
        ++(window ? windows : pages);
        QWidget* top = root();
        if (top == nullptr) {
            faults.push_back(where + ": no page");
            return;
        }
        OpenRollups(*top);
        // The controls by id, in the page's order, each once.
        std::vector<int32_t> ids;
        std::set<int32_t> seen;
        const PageRecord first = record();
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            const int32_t id = widget->property("controlId").toInt();
            if (id <= 0 || seen.count(id) != 0 || !IsValueControl(*widget) || (within_ != nullptr && !within_(*widget)))
                continue;
            // An exempted control is counted even when the record names no value of it: a page's own
            // setting is no record's.
            if (Exempt(*widget)) {
                seen.insert(id);
                ++exempted;
                continue;
            }
            if (FieldOf(first, id) == nullptr)
                continue;
            seen.insert(id);
            ids.push_back(id);
        }
        for (int32_t id : ids)
            Control(root, record, where, id);
    }

    // A page that holds buttons and read-only fields only: counted, and any value control found on it
    // that is not exempted is a fault, as the sweep would leave it unchecked.
    void PageWithoutValues(QWidget* root, const std::string& where) {
        ++pages;
        if (root == nullptr) {
            faults.push_back(where + ": no page");
            return;
        }
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (!IsValueControl(*widget))
                continue;
            if (Exempt(*widget))
                ++exempted;
            else
                faults.push_back(where + ": " + widget->metaObject()->className() + " '" +
                                 widget->objectName().toStdString() + "' is a value control no row operates");
        }
    }

    // The control brought into view as a user scrolls to it: its roll-up page, its scrolling panel;
    // whether a click reaches it then.
    static bool BringIntoView(QWidget& control) {
        if (vantor_test::user::Reachable(&control))
            return true;
        for (QWidget* up = control.parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (auto* rollup = qobject_cast<CQorRollupControl*>(up)) {
                for (int32_t i = 0; i < rollup->GetPageCount(); ++i)
                    if (const QorRollupPage* page = rollup->GetPage(i);
                        page != nullptr && page->dialog != nullptr && page->dialog->isAncestorOf(&control))
                        rollup->ScrollToPage(i, true);
                // Down a notch at a time on the strip, where no page lies, as far as the roll-up goes.
                for (int step = 0; step < 64 && !vantor_test::user::Reachable(&control); ++step) {
                    const int32_t scroll = rollup->GetScroll();
                    vantor_test::user::Wheel(rollup, -120, {}, QPoint(rollup->width() - 2, rollup->height() / 2));
                    if (rollup->GetScroll() == scroll)
                        break;
                }
            }
            if (auto* panel = qobject_cast<CQorEditDialogScrollable*>(up); panel != nullptr && panel->IsScrollable())
                panel->ScrollTo(std::max(0, control.mapTo(panel->GetContent(), QPoint(0, 0)).y() - 8));
            if (auto* area = qobject_cast<QScrollArea*>(up))
                area->ensureWidgetVisible(&control);
            QApplication::processEvents();
            if (vantor_test::user::Reachable(&control))
                return true;
        }
        return vantor_test::user::Reachable(&control);
    }

protected:
    static bool IsValueControl(const QWidget& widget) {
        if (widget.property(kColourSwatch).toBool())
            return true;
        if (const auto* edit = qobject_cast<const QLineEdit*>(&widget))
            return !edit->isReadOnly() && ReachabilitySweep::IsControl(widget);
        return qobject_cast<const QRadioButton*>(&widget) != nullptr ||
               qobject_cast<const QCheckBox*>(&widget) != nullptr ||
               qobject_cast<const QComboBox*>(&widget) != nullptr ||
               dynamic_cast<const CQorCheckButton*>(&widget) != nullptr ||
               dynamic_cast<const CQorGliderControl*>(&widget) != nullptr;
    }

    static const RecordField* FieldOf(const PageRecord& record, int32_t id) {
        for (const RecordField& field : record.fields)
            if (field.controls.count(id) != 0)
                return &field;
        return nullptr;
    }

    bool Exempt(const QWidget& control) const {
        for (const Exemption& exempt : exemptions)
            if (exempt(control))
                return true;
        return false;
    }

    bool IsDerived(const std::string& where, const std::string& edited, const std::string& other) const {
        for (const Derived& rule : derived)
            if (rule(where, edited, other))
                return true;
        return false;
    }

    // Another value of the field: one of its choices, a whole step, or a quarter of a unit.
    static double Other(const RecordField& field, double value) {
        for (double choice : field.choices)
            if (choice != value)
                return choice;
        if (field.whole)
            return value + 1.0 <= field.maximum ? value + 1.0 : value - 1.0;
        const double step = std::round(std::min(0.25, (field.maximum - field.minimum) / 4.0) * 1000.0) / 1000.0;
        const double from = std::round(value * 1000.0) / 1000.0;
        return from + step <= field.maximum ? from + step : from - step;
    }

    static void OpenRollups(QWidget& root) {
        for (CQorRollupControl* rollup : root.findChildren<CQorRollupControl*>())
            for (int32_t i = 0; i < rollup->GetPageCount(); ++i)
                if (rollup->isVisible() && rollup->IsPageEnabled(i) && !rollup->IsPageExpanded(i)) {
                    rollup->ScrollToPage(i, true);
                    if (vantor_test::user::Reachable(rollup->GetPage(i)->button))
                        vantor_test::user::Click(rollup->GetPage(i)->button);
                }
    }

    QWidget* Find(QWidget& root, int32_t id) const {
        for (QWidget* widget : root.findChildren<QWidget*>())
            if (widget->property("controlId").toInt() == id && IsValueControl(*widget) && widget->isVisible() &&
                (within_ == nullptr || within_(*widget)))
                return widget;
        return nullptr;
    }

    static std::map<std::string, double> Read(const PageRecord& record) {
        std::map<std::string, double> values;
        for (const RecordField& field : record.fields)
            values[field.name] = field.get();
        return values;
    }

    // A choice control changes its value only from the state it shows: its own value is set from
    // outside to what it shows (a radio button's to another choice), so that the click changes it.
    static void Align(QWidget& control, const RecordField& field) {
        if (field.set == nullptr)
            return;
        if (const auto* check = dynamic_cast<const CQorCheckButton*>(&control))
            field.set(check->IsChecked() ? 1.0 : 0.0);
        else if (const auto* box = qobject_cast<const QCheckBox*>(&control))
            field.set(box->isChecked() ? 1.0 : 0.0);
        else if (const auto* radio = qobject_cast<const QRadioButton*>(&control);
                 radio != nullptr && radio->group() != nullptr &&
                 field.get() == radio->group()->id(const_cast<QRadioButton*>(radio)))
            field.set(Other(field, field.get()));
        else if (const auto* list = qobject_cast<const QComboBox*>(&control);
                 list != nullptr && list->currentIndex() >= 0)
            field.set(list->currentData().isValid() ? list->currentData().toDouble() : list->currentIndex());
    }

    // What a user does to the control: a different number typed and the commit key, one glider step,
    // one click, the next entry of a list. False when the control offers no change.
    bool Operate(QWidget& control, const RecordField& field) const {
        namespace user = vantor_test::user;
        // A click into another window makes it the active one.
        if (!control.window()->isActiveWindow() && !user::Activate(&control))
            return false;
        if (control.property(kColourSwatch).toBool()) {
            const double red = Other(field, field.get());
            bool answered = false;
            QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
                auto* picker = dynamic_cast<CQorEditColorPicker*>(&dialog);
                if (picker == nullptr) {
                    dialog.reject();
                    return dialog.result();
                }
                QorColor colour = picker->GetColor();
                colour.r = static_cast<float>(red);
                picker->SetColor(colour);
                answered = true;
                dialog.accept();
                return dialog.result();
            });
            user::Click(&control);
            return answered;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
            user::Click(edit);
            if (!user::WaitFor([&] { return edit->hasFocus(); }, 2000))
                return false;
            user::Key(edit, Qt::Key_A, Qt::ControlModifier);
            const double value = Other(field, field.get());
            user::Type(edit,
                       field.whole ? QString::number(static_cast<long long>(value)) : QString::number(value, 'f', 3));
            user::Key(edit, commitKey);
            return true;
        }
        if (dynamic_cast<CQorGliderControl*>(&control) != nullptr) {
            // The upper half steps up, the lower down: down when the value is at its top.
            const bool up = field.get() + 1e-9 < field.maximum;
            user::Click(&control, Qt::LeftButton, {},
                        QPoint(control.width() / 2, up ? control.height() / 4 : control.height() * 3 / 4));
            return true;
        }
        if (auto* box = qobject_cast<QCheckBox*>(&control)) {
            user::Click(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
            return true;
        }
        if (auto* radio = qobject_cast<QRadioButton*>(&control)) {
            if (radio->isChecked())
                return false;
            // On its circle: a button stretched by its layout takes clicks on its circle and text only.
            user::Click(radio, Qt::LeftButton, {}, QPoint(radio->height() / 2, radio->height() / 2));
            return true;
        }
        if (auto* list = qobject_cast<QComboBox*>(&control)) {
            if (list->count() < 2)
                return false;
            user::Click(list);
            QWidget* popup = list->view()->window();
            if (!user::WaitFor([&] { return popup->isVisible(); }, 2000))
                return false;
            user::Key(popup, list->currentIndex() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
            user::Key(popup, Qt::Key_Return);
            user::WaitFor([&] { return !popup->isVisible(); }, 2000);
            return true;
        }
        user::Click(&control);
        return true;
    }

    void Control(const std::function<QWidget*()>& root, const std::function<PageRecord()>& make,
                 const std::string& where, int32_t id) {
        QWidget* top = root();
        if (top == nullptr)
            return;
        OpenRollups(*top);
        QWidget* control = Find(*top, id);
        const PageRecord record = make();
        const RecordField* field = FieldOf(record, id);
        if (control == nullptr || field == nullptr || !control->isEnabled())
            return;
        const std::string at =
            where + ": " + control->metaObject()->className() + " #" + std::to_string(id) + " (" + field->name + ")";
        // Every other value set from outside, as a word sets it while the page shows the older one.
        for (const RecordField& other : record.fields)
            if (&other != field && other.set != nullptr)
                other.set(Other(other, other.get()));
        if (!BringIntoView(*control)) {
            ++outOfReach;
            return;
        }
        Align(*control, *field);
        // A value whose holder is not there (a source's sampling before a curve is picked) takes
        // nothing: the page has nothing to write it into.
        if (field->set != nullptr) {
            const double held = field->get();
            field->set(Other(*field, held));
            const bool takes = field->get() != held;
            field->set(held);
            Align(*control, *field);
            if (!takes) {
                ++exempted;
                return;
            }
        }
        const std::map<std::string, double> before = Read(record);
        const int steps = undoCount();
        if (!Operate(*control, *field))
            return;
        ++controls;
        const std::map<std::string, double> after = Read(record);
        if (after.at(field->name) == before.at(field->name))
            faults.push_back(at + ": its value did not change");
        for (const auto& [name, value] : after)
            if (name != field->name && value != before.at(name) && !IsDerived(where, field->name, name))
                faults.push_back(at + ": also changed " + name + " from " + std::to_string(before.at(name)) + " to " +
                                 std::to_string(value));
        const int filed = undoCount() - steps;
        if (filed != record.undoSteps) {
            faults.push_back(at + ": " + std::to_string(filed) + " undo steps");
            return;
        }
        if (filed == 0)
            return;
        if (filed == 1 && laterValuesKept && outside && !(settingsGoBackWhole && settingsGoBackWhole(where))) {
            UndoKeepsLaterValues(make, *field, where, at, before, after);
            return;
        }
        undo();
        const std::map<std::string, double> undone = Read(make());
        for (const auto& [name, value] : undone)
            if (before.count(name) != 0 && value != before.at(name))
                faults.push_back(at + ": Undo left " + name + " at " + std::to_string(value) + ", not " +
                                 std::to_string(before.at(name)));
    }

    // The Undo row: every other value set from outside after the edit; the edit's Undo gives back the
    // control's value alone, and its Redo the edited value, the values set since staying through both.
    void UndoKeepsLaterValues(const std::function<PageRecord()>& make, const RecordField& field,
                              const std::string& where, const std::string& at,
                              const std::map<std::string, double>& before, const std::map<std::string, double>& after) {
        const PageRecord record = make();
        outside([&] {
            for (const RecordField& other : record.fields)
                if (other.name != field.name && other.set != nullptr && !IsDerived(where, field.name, other.name))
                    other.set(Other(other, other.get()));
        });
        std::map<std::string, double> set = Read(record);
        const auto check = [&](const char* step, double expected) {
            const std::map<std::string, double> now = Read(make());
            for (const auto& [name, value] : now) {
                if (set.count(name) == 0)
                    continue;
                if (name == field.name) {
                    if (value != expected)
                        faults.push_back(at + ": " + step + " left it at " + std::to_string(value) + ", not " +
                                         std::to_string(expected));
                } else if (value != set.at(name) && !IsDerived(where, field.name, name)) {
                    faults.push_back(at + ": " + step + " took " + name + " from " + std::to_string(set.at(name)) +
                                     " to " + std::to_string(value));
                }
            }
        };
        undo();
        check("Undo", before.at(field.name));
        if (!redo)
            return;
        redo();
        check("Redo", after.at(field.name));
        // The page's state as the other rows expect it: the edit taken back.
        undo();
    }

    Exemption within_;
};

} // namespace app_test
