/*
 * Turns a list of control descriptions into live Qt widgets. BuildWidget makes the panel first and
 * then passes its items in list order to the static BuildItem, which picks a widget class from the
 * kind and applies frame, id, geometry and flags by the same steps whatever the kind. The id ends
 * up in the "controlId" property, where QorQtControlExchange::Find looks for it. Items are only
 * read while building, so one template can build several panels.
 */
#include "ui/controls/QorDialogTemplate.h"

#include "ui/QorQtStrings.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorSortedComboBox.h"
#include "ui/controls/CQorSpinnerControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Takes effect on widgets derived from QFrame, such as labels, picture labels and the multi-line
// edit; line edits, buttons and check boxes pass through unchanged. With both staticEdge and
// border set, the sunken panel wins.
void ApplyFrame(QWidget* widget, const QorDialogTemplateItem& item) {
    auto* frame = qobject_cast<QFrame*>(widget);
    if (frame == nullptr)
        return;
    if (item.staticEdge)
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    else if (item.border)
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
}

} // namespace

QorDialogTemplateItem::QorDialogTemplateItem(int32_t kind, const QorString& text, int32_t x, int32_t y, int32_t width,
                                             int32_t height, int32_t id)
    : kind(kind), text(text), x(x), y(y), width(width), height(height), id(id) {}

QorDialogTemplate::QorDialogTemplate(const QorString& caption, int32_t x, int32_t y, int32_t width, int32_t height)
    : caption(caption), x(x), y(y), width(width), height(height) {}

// A null item is refused, so BuildWidget can dereference what the list holds. The returned pointer
// stays valid while more items are added, because the vector moves the owning pointers and not the
// items.
QorDialogTemplateItem* QorDialogTemplate::AddItem(std::unique_ptr<QorDialogTemplateItem> item) {
    if (!item)
        return nullptr;
    items_.push_back(std::move(item));
    return items_.back().get();
}

// Stores a copy: later changes to the caller's item do not reach the template, changes through the
// returned pointer do.
QorDialogTemplateItem* QorDialogTemplate::AddItem(const QorDialogTemplateItem& item) {
    return AddItem(std::make_unique<QorDialogTemplateItem>(item));
}

QWidget* QorDialogTemplate::BuildItem(const QorDialogTemplateItem& item, QWidget* parent) {
    const QString text = ToQString(item.text);
    QWidget* widget = nullptr;
    // An unknown kind falls to a plain QWidget, so the shared steps after the switch have a widget
    // to work on.
    switch (item.kind) {
    case QorDialogTemplateItem::kLabel:
        widget = new QLabel(text, parent);
        break;
    case QorDialogTemplateItem::kEdit:
        if (item.multiLine) {
            auto* edit = new QPlainTextEdit(text, parent);
            edit->setReadOnly(item.readOnly != 0);
            widget = edit;
        } else {
            auto* edit = new QLineEdit(text, parent);
            edit->setReadOnly(item.readOnly != 0);
            widget = edit;
        }
        break;
    case QorDialogTemplateItem::kPushButton: {
        auto* button = new QPushButton(text, parent);
        button->setFlat(item.style8000 != 0);
        widget = button;
        break;
    }
    case QorDialogTemplateItem::kCheckBox:
        widget = new QCheckBox(text, parent);
        break;
    case QorDialogTemplateItem::kIcon:
    case QorDialogTemplateItem::kBitmap:
        // The host sets the picture; the text named a resource.
        widget = new QLabel(parent);
        break;
    case QorDialogTemplateItem::kComboBox:
        // A sorted list keeps its order as items arrive (AddSortedItem); the other one keeps
        // insertion order.
        widget = item.sorted ? new CQorSortedComboBox(parent, item.id) : new QComboBox(parent);
        break;
    case QorDialogTemplateItem::kImagePreview:
        widget = new CQorImagePreview(parent);
        break;
    case QorDialogTemplateItem::kGroupBox:
        widget = new QGroupBox(text, parent);
        break;
    case QorDialogTemplateItem::kGlider:
        widget = new CQorGliderControl(parent, item.id);
        break;
    case QorDialogTemplateItem::kSpinner:
        widget = new CQorSpinnerControl(parent, item.id);
        break;
    default:
        widget = new QWidget(parent);
        break;
    }
    ApplyFrame(widget, item);
    widget->setProperty("controlId", item.id);
    widget->setGeometry(item.x, item.y, item.width, item.height);
    widget->setEnabled(item.disabled == 0);
    // A new item has visible at 0, which hides the widget explicitly, and showing the panel later
    // does not bring it up. With the flag set, the widget appears together with its panel.
    widget->setVisible(item.visible != 0);
    return widget;
}

QWidget* QorDialogTemplate::BuildWidget(QWidget* parent) const {
    auto* panel = new QWidget(parent);
    // A panel without the child flag becomes a window even when it has a parent, which then still
    // deletes it. The flags are set before anything is shown because setWindowFlags hides the
    // widget.
    if (!child) {
        panel->setWindowFlags(toolWindow ? Qt::Tool : Qt::Window);
        panel->setWindowTitle(ToQString(caption));
    }
    panel->setGeometry(x, y, width, height);
    panel->setEnabled(disabled == 0);
    for (const auto& item : items_)
        BuildItem(*item, panel);
    // Shown after the items are built, so the controls appear with it. Without the flag the caller
    // has to show the panel.
    if (visible)
        panel->show();
    return panel;
}
