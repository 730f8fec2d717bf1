// The animation tool bar's time fields in the main window, passed through as a user does (a click
// into a field, Tab, nothing typed) after the time was set by its word or came with an opened
// scene: the time stays, and so does the keyed cube's place.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "command/QorScriptManager.h"
#include "core/QorController.h"
#include "core/QorStructAnimation.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "ui/bars/CQorEditToolBarAnimation.h"

#include <QApplication>
#include <QLineEdit>

#include <string>

namespace {

using app_test::AppFixture;
namespace user = vantor_test::user;

class TimeFieldsPassTest : public AppFixture {
protected:
    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }
    QLineEdit* Field(int field) { return Frame().GetAnimationBar()->GetField(field); }
    // A click into the field and Tab out of it, typing nothing.
    void PassThrough(int field) {
        QLineEdit* edit = Field(field);
        ASSERT_TRUE(user::Reachable(edit));
        user::Click(edit);
        ASSERT_TRUE(user::WaitFor([edit] { return edit->hasFocus(); }));
        user::Key(edit, Qt::Key_Tab);
        ASSERT_TRUE(user::WaitFor([edit] { return !edit->hasFocus(); }));
        QApplication::processEvents();
    }
    double CubeX() {
        const QorWorldNode* cube = Global().GetWorld()->FindNodeByName(QorString("Slider"), false);
        return cube != nullptr ? cube->GetWorldMatrix().m[0][3] : -1e9;
    }
};

// Fault: the fields kept the values shown before, and leaving any of them wrote all five back.
TEST_F(TimeFieldsPassTest, ATimeSetByItsWordOrOpenedWithASceneSurvivesAPassThroughTheFields) {
    using Bar = CQorEditToolBarAnimation;
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(Run("create polyCube \"Slider\""));
    QorController* x = Global().GetWorld()->FindNodeByName(QorString("Slider"), false)->GetTransform().GetAt(0);
    x->InsertKey(QorControllerKey(0.0f, 0.0));
    x->InsertKey(QorControllerKey(40.0f, 4.0));
    QorStructAnimation& animation = *Global().GetAnimation();

    ASSERT_TRUE(Run("time 20"));
    EXPECT_EQ(Field(Bar::kCurrentField)->text(), QStringLiteral("20"));
    const double atTwenty = CubeX();
    EXPECT_NEAR(atTwenty, 2.0, 1e-6);
    PassThrough(Bar::kStartField);
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 20);
    EXPECT_NEAR(CubeX(), atTwenty, 1e-9);

    ASSERT_TRUE(Run("timeend 50"));
    ASSERT_TRUE(Run("timeplaybackend 40"));
    PassThrough(Bar::kPlaybackStartField);
    EXPECT_DOUBLE_EQ(animation.GetEnd(), 50);
    EXPECT_DOUBLE_EQ(animation.GetPlaybackEnd(), 40);

    // Saved at time 10, opened again after the time moved on: the opened time stays.
    ASSERT_TRUE(Run("time 10"));
    const std::string path = vantor_test::MakeTempDir() + "/at_ten.yvf";
    ASSERT_TRUE(Run("saveas -file \"" + path + "\""));
    ASSERT_TRUE(Run("time 30"));
    ASSERT_TRUE(Run("open -file \"" + path + "\""));
    QApplication::processEvents();
    ASSERT_DOUBLE_EQ(animation.GetCurrentTime(), 10);
    EXPECT_EQ(Field(Bar::kCurrentField)->text(), QStringLiteral("10"));
    const double atTen = CubeX();
    PassThrough(Bar::kStartField);
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 10);
    EXPECT_DOUBLE_EQ(animation.GetEnd(), 50);
    EXPECT_NEAR(CubeX(), atTen, 1e-9);
}

} // namespace
