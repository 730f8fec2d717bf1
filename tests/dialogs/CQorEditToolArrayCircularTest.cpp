// The circular array dialog: the array is there as soon as the dialog opens and follows every
// change; "Cancel" removes it, "OK", Escape and the close box keep it as one undo step.

#include "SceneToolDialogTestSupport.h"

#include "dialogs/scenetools/CQorEditToolArrayCircular.h"
#include "scenetools/QorToolArrayCircular.h"
#include "ui/controls/CQorSpinnerControl.h"

#include <functional>
#include <memory>

namespace {

using namespace tooldialogs_test;

// Showing the dialog in SetUp already builds the array, so each test begins with seven copies in
// the scene. Tests then change fields or close the dialog and count the copies again.
class CircularDialogTest : public ToolDialogFixture {
protected:
    CircularDialogTest() {
        Select({box});
        tool = std::make_unique<QorToolArrayCircular>(Context());
        dialog = std::make_unique<CQorEditToolArrayCircular>(*tool);
    }
    void SetUp() override { Show(*dialog); }
    // The dialog refers to the tool and must go before it. Both pointers are null afterwards,
    // which the loop over the closing cases uses to know when to build new ones.
    void Finish() {
        dialog.reset();
        tool.reset();
    }
    // The copies in the scene, by their names Box_0, Box_1, ...
    int CopiesInScene() {
        // Stops at the first name that is missing, so the copies must be numbered from 0 without a
        // gap. Box_0 to Box_6 gives 7.
        int n = 0;
        while (Find(("Box_" + std::to_string(n)).c_str()) != nullptr)
            ++n;
        return n;
    }

    std::unique_ptr<QorToolArrayCircular> tool;
    std::unique_ptr<CQorEditToolArrayCircular> dialog;
};

TEST_F(CircularDialogTest, OpeningBuildsEightAroundY) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Circular Array Tool"));
    EXPECT_EQ(Shown(*dialog, 2271), QStringLiteral("8"));
    EXPECT_EQ(Shown(*dialog, 1238), QStringLiteral("1"));
    EXPECT_TRUE(Checked(*dialog, 1491));
    EXPECT_TRUE(Checked(*dialog, 1714));
    EXPECT_EQ(Shown(*dialog, 2968), QStringLiteral("Array Group"));
    // The count of 8 includes the selected box itself, so 7 copies are added.
    EXPECT_EQ(CopiesInScene(), 7);
    // The whole list is compared, so opening must send exactly these two messages in this order.
    EXPECT_EQ(SentBy(CQorEditToolArrayCircular::kSenderName),
              (std::vector<int32_t>{QOR_MESSAGE_UI_VIEW_UPDATE, QOR_MESSAGE_UI_XFORM_UPDATE}));
}

// All cases share one scene, so each must leave it without copies and with an empty history for
// the next.
TEST_F(CircularDialogTest, HowTheDialogClosesDecidesWhatStays) {
    struct Case {
        const char* name;
        std::function<void(CQorEditToolArrayCircular&)> close;
        int copies;
        std::vector<std::string> undo;
    };
    const Case cases[] = {
        {"Cancel", [](CQorEditToolArrayCircular& d) { Click(d, CQorEditToolDialog::kCancelId); }, 0, {}},
        {"OK", [](CQorEditToolArrayCircular& d) { Click(d, CQorEditToolDialog::kOkId); }, 7, {"Tool Array (Circular)"}},
        {"Escape",
         [](CQorEditToolArrayCircular& d) { QTest::keyClick(&d, Qt::Key_Escape); },
         7,
         {"Tool Array (Circular)"}},
        {"close box", [](CQorEditToolArrayCircular& d) { d.close(); }, 7, {"Tool Array (Circular)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case uses the dialog the fixture made. Finish has destroyed it by the next
        // one, so tool and dialog are built again in the same order as in the constructor.
        if (dialog == nullptr) {
            Select({box});
            tool = std::make_unique<QorToolArrayCircular>(Context());
            dialog = std::make_unique<CQorEditToolArrayCircular>(*tool);
            Show(*dialog);
        }
        ASSERT_EQ(CopiesInScene(), 7);
        c.close(*dialog);
        // Has to be read before Finish, which destroys the dialog.
        EXPECT_FALSE(dialog->isVisible());
        Finish();
        EXPECT_EQ(CopiesInScene(), c.copies);
        EXPECT_EQ(UndoDescriptions(), c.undo);
        if (!c.undo.empty()) {
            // The copies went into their group, which undo takes out again.
            EXPECT_NE(Find("Array Group"), nullptr);
            // Besides checking undo, this removes the kept copies, so that the next case starts
            // again from the plain box.
            History().Undo();
            EXPECT_EQ(CopiesInScene(), 0);
        }
        // Drops the step just undone, so that the next comparison of descriptions sees only its
        // own.
        History().Clear();
    }
}

TEST_F(CircularDialogTest, ResetKeepsTheAxisAndTheGroup) {
    Type(*dialog, 2271, "4");
    // A count of 4 means the box and 3 copies.
    EXPECT_EQ(CopiesInScene(), 3);
    Type(*dialog, 1238, "2");
    Type(*dialog, 1007, "0.5");
    Type(*dialog, 1166, "3");
    // 1492 selects axis 2, and the click on 1714 below turns off the group box that is checked on
    // opening.
    Click(*dialog, 1492);
    Click(*dialog, 1714);
    Type(*dialog, 2968, "Ring");
    EXPECT_EQ(tool->groupName.ToStdString(), "Ring");
    EXPECT_EQ(tool->axis, 2);
    Click(*dialog, CQorEditToolDialog::kResetId);
    EXPECT_EQ(Shown(*dialog, 2271), QStringLiteral("8"));
    EXPECT_EQ(Shown(*dialog, 1238), QStringLiteral("1"));
    EXPECT_EQ(Shown(*dialog, 1007), QStringLiteral("0"));
    EXPECT_EQ(Shown(*dialog, 1166), QStringLiteral("0"));
    EXPECT_TRUE(Checked(*dialog, 1492));
    EXPECT_FALSE(Checked(*dialog, 1714));
    EXPECT_EQ(Shown(*dialog, 2968), QStringLiteral("Ring"));
    EXPECT_EQ(tool->axis, 2);
    // Reset also rebuilds: the count is 8 again, so there are 7 copies instead of 3.
    EXPECT_EQ(CopiesInScene(), 7);
    Click(*dialog, CQorEditToolDialog::kOkId);
    Finish();
    // Without a group the copies stay under the root.
    EXPECT_EQ(Find("Ring"), nullptr);
    EXPECT_EQ(CopiesInScene(), 7);
}

TEST_F(CircularDialogTest, TheCountSpinnerStepsAndRebuilds) {
    auto* spinner = Control<CQorSpinnerControl>(*dialog, 2957);
    ASSERT_NE(spinner, nullptr);
    // One pixel below the top edge, in the upper half of the spinner, where a click steps up: 8
    // becomes 9.
    const QPoint upper(spinner->width() / 2, 1);
    QTest::mousePress(spinner, Qt::LeftButton, Qt::NoModifier, upper);
    QTest::mouseRelease(spinner, Qt::LeftButton, Qt::NoModifier, upper);
    EXPECT_EQ(tool->count, 9);
    EXPECT_EQ(Shown(*dialog, 2271), QStringLiteral("9"));
    EXPECT_EQ(CopiesInScene(), 8);
    // A typed count beyond the range is clamped by the field.
    Type(*dialog, 2271, "5000");
    // The field holds at most 1000, so 5000 is cut to that.
    EXPECT_EQ(Shown(*dialog, 2271), QStringLiteral("1000"));
}

} // namespace
