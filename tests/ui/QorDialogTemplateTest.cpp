// The run-time panel builder: the widget each kind becomes, where it goes, its id and flags.

#include "ui/controls/QorDialogTemplate.h"

#include "QtTestApp.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorSortedComboBox.h"
#include "ui/controls/CQorSpinnerControl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>
#include <string>

namespace {

using Item = QorDialogTemplateItem;

// Finds a built control by its controlId property, or gives nullptr. The isValid test matters
// because an absent property also converts to 0 and would match id 0. The search stays on direct
// children, so the inner widgets of a composite control cannot be taken for an item.
QWidget* Built(const QWidget* panel, int id) {
    for (QWidget* w : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->property("controlId").isValid() && w->property("controlId").toInt() == id)
            return w;
    return nullptr;
}

// className is the name the Qt meta-object reports, which can be that of a base class: the image
// preview reports QWidget.
struct KindCase {
    int32_t kind;
    const char* className;
};

TEST(QorDialogTemplate, EachKindBecomesItsWidgetAtItsPlaceWithItsId) {
    const KindCase cases[] = {
        {Item::kLabel, "QLabel"},
        {Item::kEdit, "QLineEdit"},
        {Item::kPushButton, "QPushButton"},
        {Item::kCheckBox, "QCheckBox"},
        {Item::kIcon, "QLabel"},
        {Item::kComboBox, "QComboBox"},
        {Item::kBitmap, "QLabel"},
        {Item::kImagePreview, "QWidget"},
        {Item::kGroupBox, "QGroupBox"},
        {Item::kGlider, "CQorGliderControl"},
        {Item::kSpinner, "CQorSpinnerControl"},
        {42, "QWidget"},
    };
    QWidget parent;
    QorDialogTemplate tmpl("Inputs", 0, 0, 300, 400);
    tmpl.child = 1;
    int32_t id = 1000;
    for (const KindCase& c : cases) {
        // The y position follows the id, 1000 giving 20 and 1011 giving 31, so a control that
        // received another item's id or place fails the geometry check below.
        auto item = std::make_unique<Item>(c.kind, "Text", 10, 20 + id - 1000, 50, 12, id);
        ++id;
        item->visible = 1;
        // The item has been moved into the template, so its kind is read through the pointer
        // AddItem returns.
        EXPECT_EQ(tmpl.AddItem(std::move(item))->kind, c.kind);
    }
    ASSERT_EQ(tmpl.GetItemCount(), 12);
    std::unique_ptr<QWidget> panel(tmpl.BuildWidget(&parent));
    EXPECT_EQ(panel->parentWidget(), &parent);
    EXPECT_FALSE(panel->isWindow());
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 300, 400));
    id = 1000;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        QWidget* w = Built(panel.get(), id);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), c.className);
        EXPECT_EQ(w->geometry(), QRect(10, 20 + id - 1000, 50, 12));
        // The parent is never shown, so isVisible would be false even for a control switched on;
        // isHidden looks at the control's own state.
        EXPECT_FALSE(w->isHidden());
        ++id;
    }
    // The class name cannot tell an image preview from the bare QWidget that the unknown kind 42
    // becomes, so a C++ cast has to.
    EXPECT_NE(dynamic_cast<CQorImagePreview*>(Built(panel.get(), 1007)), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(Built(panel.get(), 1000))->text(), QStringLiteral("Text"));
    EXPECT_EQ(qobject_cast<QGroupBox*>(Built(panel.get(), 1008))->title(), QStringLiteral("Text"));
}

// multiLine picks the widget class, QPlainTextEdit instead of QLineEdit, while readOnly works on
// either. The third item sets neither flag and must stay an editable single line.
TEST(QorDialogTemplate, EditFlagsGiveAReadOnlyMultiLineEdit) {
    QorDialogTemplate tmpl("", 0, 0, 100, 100);
    Item multi(Item::kEdit, "line", 0, 0, 80, 40, 1);
    multi.multiLine = 1;
    multi.readOnly = 1;
    tmpl.AddItem(multi);
    Item single(Item::kEdit, "x", 0, 50, 80, 12, 2);
    single.readOnly = 1;
    tmpl.AddItem(single);
    tmpl.AddItem(Item(Item::kEdit, "y", 0, 70, 80, 12, 3));
    std::unique_ptr<QWidget> panel(tmpl.BuildWidget(nullptr));
    auto* text = qobject_cast<QPlainTextEdit*>(Built(panel.get(), 1));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("line"));
    EXPECT_TRUE(qobject_cast<QLineEdit*>(Built(panel.get(), 2))->isReadOnly());
    EXPECT_FALSE(qobject_cast<QLineEdit*>(Built(panel.get(), 3))->isReadOnly());
}

TEST(QorDialogTemplate, AComboSortsOnlyWhenFlagged) {
    QorDialogTemplate tmpl("", 0, 0, 100, 100);
    // The full constructor clears the sorted flag like the empty one.
    tmpl.AddItem(Item(Item::kComboBox, "", 0, 0, 80, 60, 1));
    Item sorted(Item::kComboBox, "", 0, 0, 80, 60, 2);
    sorted.sorted = 1;
    tmpl.AddItem(sorted);
    EXPECT_EQ(Item().sorted, 0);
    std::unique_ptr<QWidget> panel(tmpl.BuildWidget(nullptr));
    auto* plain = qobject_cast<QComboBox*>(Built(panel.get(), 1));
    ASSERT_NE(plain, nullptr);
    // Without the flag the control is an ordinary combo box, and the names stay in the order they
    // were added.
    EXPECT_EQ(qobject_cast<CQorSortedComboBox*>(plain), nullptr);
    for (const char* name : {"pear", "apple", "fig"})
        plain->addItem(QString::fromLatin1(name));
    EXPECT_EQ(plain->itemText(0), QStringLiteral("pear"));
    EXPECT_EQ(plain->itemText(2), QStringLiteral("fig"));
    // The flag changes the class of the control; the ordering itself is done as each name goes
    // through AddSortedItem, so pear, apple, fig ends as apple, fig, pear.
    auto* ordered = qobject_cast<CQorSortedComboBox*>(Built(panel.get(), 2));
    ASSERT_NE(ordered, nullptr);
    for (const char* name : {"pear", "apple", "fig"})
        ordered->AddSortedItem(QString::fromLatin1(name));
    EXPECT_EQ(ordered->itemText(0), QStringLiteral("apple"));
    EXPECT_EQ(ordered->itemText(1), QStringLiteral("fig"));
    EXPECT_EQ(ordered->itemText(2), QStringLiteral("pear"));
}

TEST(QorDialogTemplate, FlagsHideDisableAndFlattenAndGliderAndSpinnerKeepTheirIds) {
    QorDialogTemplate tmpl("Window", 5, 6, 100, 90);
    tmpl.toolWindow = 1;
    // visible is left alone here, unlike for the glider and the spinner, and that is why the
    // button is expected to be hidden.
    Item hidden(Item::kPushButton, "B", 0, 0, 20, 20, 7);
    hidden.disabled = 1;
    hidden.style8000 = 1;
    tmpl.AddItem(hidden);
    Item glider(Item::kGlider, "", 0, 0, 13, 20, 8);
    glider.visible = 1;
    tmpl.AddItem(glider);
    Item spinner(Item::kSpinner, "", 20, 0, 13, 20, 9);
    spinner.visible = 1;
    tmpl.AddItem(spinner);
    std::unique_ptr<QWidget> panel(tmpl.BuildWidget(nullptr));
    // toolWindow makes the panel a top-level window with the template's text as its title. It
    // still stays off screen, because the template's own visible flag was not set.
    EXPECT_TRUE(panel->isWindow());
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Window"));
    EXPECT_EQ(panel->windowType(), Qt::Tool);
    EXPECT_FALSE(panel->isVisible());
    auto* button = qobject_cast<QPushButton*>(Built(panel.get(), 7));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->isFlat());
    auto* g = qobject_cast<CQorGliderControl*>(Built(panel.get(), 8));
    auto* s = qobject_cast<CQorSpinnerControl*>(Built(panel.get(), 9));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(s, nullptr);
    // The spinner is a glider too; the builder made the spinner itself.
    EXPECT_STREQ(s->metaObject()->className(), "CQorSpinnerControl");
    EXPECT_STREQ(g->metaObject()->className(), "CQorGliderControl");
}

TEST(QorDialogTemplate, AnEmptyTemplateBuildsAnEmptyPanelAndAVisibleOneShows) {
    QorDialogTemplate tmpl("Empty", 0, 0, 40, 30);
    tmpl.visible = 1;
    tmpl.disabled = 1;
    std::unique_ptr<QWidget> panel(tmpl.BuildWidget(nullptr));
    // This search goes through all levels, so it also shows that the builder adds no helper
    // widgets of its own.
    EXPECT_TRUE(panel->findChildren<QWidget*>().isEmpty());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isEnabled());
    // A null item is refused: nullptr comes back and the count stays 0, so no empty slot is left
    // for BuildWidget to meet.
    EXPECT_EQ(tmpl.AddItem(std::unique_ptr<Item>()), nullptr);
    EXPECT_EQ(tmpl.GetItemCount(), 0);
}

} // namespace
