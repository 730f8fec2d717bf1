// The "UI Colors" page: the scheme in use, single elements, the colour picker answered by a handler.

#include "core/QorConfigColorScheme.h"
#include "dialogs/PreferencesTestSupport.h"
#include "dialogs/preferences/CQorEditPreferencesColors.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorPushButton.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace {

using preferences_test::Choose;
using preferences_test::ClickItem;
using preferences_test::PreferencesFixture;
using Tabs = CQorPreferencesTabCtrl;

// Compares all four channels exactly, which suits colours that should be the very values of a
// scheme. The colour that comes back from the picker is compared with a tolerance instead.
bool Same(const QorColor& a, const QorColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class CQorEditPreferencesColorsTest : public PreferencesFixture {
protected:
    // The scheme of the fixture's configuration, which the page edits directly. The tests both
    // prepare it and read the results through this call.
    QorColorScheme& Scheme() { return *global.GetColorScheme(); }
    CQorEditPreferencesColors& Page(CQorEditPreferences& dialog) {
        return PageOf<CQorEditPreferencesColors>(dialog, Tabs::kColors);
    }
};

TEST_F(CQorEditPreferencesColorsTest, TreeListsTheNineCategoriesAndEveryElement) {
    auto dialog = OpenOn(Tabs::kColors);
    QTreeWidget& tree = *Page(*dialog).GetTree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), "UI Colors");
    ASSERT_EQ(root->childCount(), 9);
    EXPECT_EQ(root->child(0)->text(0), "Main UI");
    EXPECT_EQ(root->child(8)->text(0), "UV Edit");
    int elements = 0;
    for (int i = 0; i < root->childCount(); ++i) {
        EXPECT_TRUE(root->child(i)->font(0).bold());
        // Adds up the children of all nine categories, so an element left out of the tree makes
        // the total fall short of kElementCount.
        elements += root->child(i)->childCount();
    }
    EXPECT_EQ(elements, QorColorScheme::kElementCount);
    QComboBox& schemes = *Page(*dialog).GetSchemes();
    ASSERT_EQ(schemes.count(), 2);
    // The rows run opposite to the scheme numbers: "Dark Blue" is row 0 but scheme 1, and
    // "Standard" is row 1 but scheme 0. The other tests therefore find the row by its text.
    EXPECT_EQ(schemes.itemText(0), "Dark Blue");
    EXPECT_EQ(schemes.itemText(1), "Standard");
}

TEST_F(CQorEditPreferencesColorsTest, RootOrCategoryClearsTheSelectionAndTheButtonsDoNothing) {
    auto dialog = OpenOn(Tabs::kColors);
    CQorEditPreferencesColors& page = Page(*dialog);
    QTreeWidget& tree = *page.GetTree();
    int pickerRuns = 0;
    // The handler answers in place of the user, so a picker that did open would be counted and
    // rejected rather than block the test.
    QorModalRunner::ScopedHandler handler([&](QDialog&) {
        ++pickerRuns;
        return int(QDialog::Rejected);
    });
    // Runs once for the root and once for a category. Each round first selects element 5 again, so
    // that there is a real selection to clear.
    for (QTreeWidgetItem* cleared : {tree.topLevelItem(0), tree.topLevelItem(0)->child(2)}) {
        ClickItem(tree, page.FindElementItem(5));
        ASSERT_EQ(page.GetSelected(), 5);
        EXPECT_FALSE(page.GetElementText()->text().isEmpty());
        const QorColor before = Scheme().GetColor(5);

        ClickItem(tree, cleared);
        EXPECT_EQ(page.GetSelected(), -1);
        // With no element selected the swatch falls back to opaque black.
        EXPECT_TRUE(Same(page.GetSwatchColor(), QorColor(0, 0, 0, 1)));
        EXPECT_TRUE(page.GetCategoryText()->text().isEmpty());
        EXPECT_TRUE(page.GetElementText()->text().isEmpty());
        // Neither button may act on element 5, which was selected last: no picker runs and its
        // colour stays as it was before the clearing click.
        QTest::mouseClick(page.GetChange(), Qt::LeftButton);
        QTest::mouseClick(page.GetUseDefault(), Qt::LeftButton);
        EXPECT_EQ(pickerRuns, 0);
        EXPECT_TRUE(Same(Scheme().GetColor(5), before));
    }
}

TEST_F(CQorEditPreferencesColorsTest, DarkBlueRecoloursEveryElementEditedOnesIncluded) {
    // Gives one element a colour of its own before the page opens. Choosing a scheme must
    // overwrite such edits as well as the untouched elements.
    Scheme().SetColor(3, 0.25f, 0.5f, 0.75f, 1.0f);
    auto dialog = OpenOn(Tabs::kColors);
    CQorEditPreferencesColors& page = Page(*dialog);
    ClickItem(*page.GetTree(), page.FindElementItem(3));
    Choose(*page.GetSchemes(), page.GetSchemes()->findText("Dark Blue"));
    EXPECT_EQ(Scheme().GetScheme(), 1);
    for (int i = 0; i < QorColorScheme::kElementCount; ++i)
        EXPECT_TRUE(Same(Scheme().GetColor(i), Scheme().GetElement(i).defaults[1])) << i;
    // The swatch of the selected element has to follow the scheme change without another click in
    // the tree.
    EXPECT_TRUE(Same(page.GetSwatchColor(), Scheme().GetElement(3).defaults[1]));
}

TEST_F(CQorEditPreferencesColorsTest, UseDefaultGivesTheDefaultOfTheSchemeNowInUse) {
    // An element whose two schemes differ, so that the wrong scheme would show.
    int element = 0;
    // Stops at the first element whose two defaults differ. If all were the same, element would
    // end at kElementCount, and the assertion below stops the test before that index is used.
    while (element < QorColorScheme::kElementCount &&
           Same(Scheme().GetElement(element).defaults[0], Scheme().GetElement(element).defaults[1]))
        ++element;
    ASSERT_LT(element, QorColorScheme::kElementCount);
    auto dialog = OpenOn(Tabs::kColors);
    CQorEditPreferencesColors& page = Page(*dialog);
    ClickItem(*page.GetTree(), page.FindElementItem(element));
    Choose(*page.GetSchemes(), page.GetSchemes()->findText("Dark Blue"));
    // Moves the element away from its scheme colour. Without this it would already hold the Dark
    // Blue default, and the click on Use Default would prove nothing.
    Scheme().SetColor(element, 0.1f, 0.2f, 0.3f, 1.0f);
    QTest::mouseClick(page.GetUseDefault(), Qt::LeftButton);
    // Index 1 is Dark Blue, the scheme chosen after the page opened. A page that remembered the
    // scheme it opened with would give defaults[0] here.
    const QorColor darkBlue = Scheme().GetElement(element).defaults[1];
    EXPECT_TRUE(Same(Scheme().GetColor(element), darkBlue));
    EXPECT_TRUE(Same(page.GetSwatchColor(), darkBlue));
}

TEST_F(CQorEditPreferencesColorsTest, ThePickerOwnedByTheDialogChangesTheElementOnlyOnOk) {
    auto dialog = OpenOn(Tabs::kColors);
    CQorEditPreferencesColors& page = Page(*dialog);
    ClickItem(*page.GetTree(), page.FindElementItem(10));
    const QorColor before = Scheme().GetColor(10);
    const QorColor chosen(0.5f, 0.25f, 0.125f, 1.0f);
    // The handler captures this by reference, so the one handler rejects the first picker and
    // accepts the second once the flag is turned on.
    bool accept = false;
    QWidget* owner = nullptr;
    QorModalRunner::ScopedHandler handler([&](QDialog& picker) {
        owner = picker.parentWidget();
        if (!accept)
            return int(QDialog::Rejected);
        // The cast is to a reference, so a dialog of another type throws std::bad_cast instead of
        // being taken for the picker.
        dynamic_cast<CQorEditColorPicker&>(picker).SetColor(chosen);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(page.GetChange(), Qt::LeftButton);
    // The picker's parent must be the whole preferences dialog, not the page inside it.
    EXPECT_EQ(owner, dialog.get());
    EXPECT_TRUE(Same(Scheme().GetColor(10), before));
    accept = true;
    QTest::mouseClick(page.GetChange(), Qt::LeftButton);
    // The chosen colour may pick up small rounding on its way through the picker. The tolerance of
    // 0.001 is still finer than one 8-bit step, which is 1/255 or about 0.0039.
    EXPECT_NEAR(Scheme().GetColor(10).r, chosen.r, 1e-3);
    EXPECT_NEAR(Scheme().GetColor(10).g, chosen.g, 1e-3);
    EXPECT_NEAR(page.GetSwatchColor().b, chosen.b, 1e-3);
}

// With "Dark Blue" in use the list must offer "Standard" as a change, or the user cannot get back.
TEST_F(CQorEditPreferencesColorsTest, TheListShowsTheSchemeInUseAndSwitchesBack) {
    // Applied before the dialog opens, so the list has to read the scheme in use and cannot rely
    // on a choice made in it.
    Scheme().ApplyScheme(1);
    auto dialog = OpenOn(Tabs::kColors);
    QComboBox& schemes = *Page(*dialog).GetSchemes();
    EXPECT_EQ(schemes.currentText(), "Dark Blue");
    Choose(schemes, schemes.findText("Standard"));
    EXPECT_EQ(Scheme().GetScheme(), 0);
    // The scheme number alone is not enough: the colours must have gone back as well, and element
    // 0 is the sample.
    EXPECT_TRUE(Same(Scheme().GetColor(0), Scheme().GetElement(0).defaults[0]));
}

TEST_F(CQorEditPreferencesColorsTest, ApplyAndClosingWriteTheFileAndRefreshFromTheColourPage) {
    auto dialog = OpenOn(Tabs::kColors);
    QTest::mouseClick(Page(*dialog).GetApply(), Qt::LeftButton);
    EXPECT_TRUE(ConfigWritten());
    // Apply alone causes exactly one refresh, sent under the page's class name.
    EXPECT_EQ(RefreshSenders(), std::vector<std::string>{"CQorEditPreferencesColors"});
    // Changes the scheme after Apply has written the file, so that the file holds scheme 1 only if
    // closing the dialog writes it again.
    Scheme().ApplyScheme(1);
    dialog->reject();
    dialog.reset();
    // The second entry comes from ending the dialog. The list keeps the senders of the whole test,
    // so the one from Apply is still there.
    EXPECT_EQ(RefreshSenders(), (std::vector<std::string>{"CQorEditPreferencesColors", "CQorEditPreferencesColors"}));
    // Puts the scheme in memory back to 0. The 1 found after LoadConfig can then come from the
    // file alone.
    Scheme().ApplyScheme(0);
    global.LoadConfig();
    EXPECT_EQ(Scheme().GetScheme(), 1);
}

} // namespace
