// The parameter dialog framework on the real engine and history, driven through a shown test
// host: commits and their clamping and rounding, one undo step per gesture, gliders, radio groups,
// keys and key colours, construction, the time, invalid numbers and the host's teardown.

#include "dialogs/ParameterDialogTestSupport.h"
#include "modifiers/QorModifierAxial.h"
#include "modifiers/QorModifierMirror.h"
#include "ui/controls/QorControlNotification.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dialogs_test::Control;
using dialogs_test::ParameterDialogFixture;
using dialogs_test::SendMouse;

// Drives the dialogs through real key, mouse and focus events and checks that each user action
// becomes one undo record, with the evaluations and view messages that belong to it. Typed text is
// committed when a field loses the focus, gliders write while they are dragged, and radio buttons
// and checks commit on a click. The tests read values back from the object's parameters as well as
// from the fields, since a field shows a rounded number. Undo can rebuild the dialog, so it is
// fetched anew through Dialog() afterwards. The colours here are the field backgrounds that tell
// the key states apart.
const QColor kNoKey(255, 232, 172);
const QColor kKeyNow(255, 128, 64);
const QColor kKeysElsewhere(255, 180, 80);
// The background of a field that has not yet been filled from a parameter, as a newly constructed
// one shows.
const QColor kNeverExchanged(255, 255, 0);

class ParameterDialogTest : public ParameterDialogFixture {
protected:
    // A click on the button's indicator.
    void ClickRadio(int32_t id) {
        QRadioButton* radio = Control<QRadioButton>(*Dialog(), id);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    }
    // A press on the glider's upper half, a move of dy pixels (up is negative) and the release;
    // returns how many values the glider wrote.
    int GliderGesture(int32_t id, Qt::MouseButton button, int dy, bool upper = true) {
        CQorGliderControl* glider = Glider(id);
        int written = 0;
        // The lambda holds a reference to a local variable, so this connection must be removed
        // before the function returns.
        QObject::connect(glider, &CQorGliderControl::Notify, glider, [&written](int, int code) {
            if (code == QorControlNotification::kValueWritten)
                ++written;
        });
        // The pressed half decides the direction of the step: one pixel below the top edge lies in
        // the upper half, and two above the bottom in the lower.
        const QPoint at(glider->width() / 2, upper ? 1 : glider->height() - 2);
        SendMouse(*glider, QEvent::MouseButtonPress, button, button, at);
        if (dy != 0) {
            // Out of the pressed half first, then on by the rest.
            const QPoint out(at.x(), -1);
            SendMouse(*glider, QEvent::MouseMove, Qt::NoButton, button, out);
            // The distance dy counts from the point just outside the glider. From a press at y =
            // 1, the pointer first goes 2 pixels to -1, so a dy of -20 makes 22 pixels of travel
            // in all.
            SendMouse(*glider, QEvent::MouseMove, Qt::NoButton, button, out + QPoint(0, dy));
        }
        SendMouse(*glider, QEvent::MouseButtonRelease, button, Qt::NoButton, at);
        // The receiver named is the glider itself, so connections to other receivers, such as the
        // dialog, stay in place.
        QObject::disconnect(glider, &CQorGliderControl::Notify, glider, nullptr);
        QApplication::processEvents();
        return written;
    }
};

TEST_F(ParameterDialogTest, KeyColoursFollowTheKeysOfEachParameter) {
    EXPECT_EQ(CQorParameterEdit().GetBackColor(), kNeverExchanged);
    QorModifier* bend = Modifier("QorModifierBend");
    QorController* angle = bend->GetAnimatable().Find("Angle");
    QorController* weight = bend->GetAnimatable().Find("Weight");
    // Angle gets its single key at 10 and Weight its single key at 0.2. The time is left at 0.2
    // when the dialog opens, so the two fields show different key states.
    QorAnimationTime::Get().SetCurrentTime(10.0);
    angle->SetKeyAtCurrentTime();
    QorAnimationTime::Get().SetCurrentTime(0.2);
    weight->SetKeyAtCurrentTime();
    Open("QorModifierBend");
    EXPECT_EQ(Edit(1487)->GetBackColor(), kKeyNow);        // a key 0.2 away
    EXPECT_EQ(Edit(1488)->GetBackColor(), kKeysElsewhere); // a key at 10 only
    EXPECT_EQ(Edit(1489)->GetBackColor(), kNoKey);
    EXPECT_EQ(Check(1493)->GetBackColor(), kNoKey);
    EXPECT_EQ(Edit(1489)->GetTextColor(), QColor(Qt::black));
}

// One typed entry and its two expected outcomes. The text shown and the value held are kept apart
// because rounding to three decimals affects the display alone, while clamping to the range
// affects both.
struct CommitCase {
    const char* name;
    const char* engineClass;
    int32_t id;
    const char* parameter;
    const char* typed;
    const char* shown;
    double held;
};

TEST_F(ParameterDialogTest, TypedValuesAreClampedAndShownTo3Decimals) {
    // The entry 400 is clamped to 360 in both places, but -0.0005 is shown as -0.001 and held as
    // typed. The text 2.00049 shows as "2", so trailing zeros are dropped as well.
    const CommitCase cases[] = {
        {"AngleAboveTheRange", "QorModifierBend", 1488, "Angle", "400", "360", 360.0},
        {"ShownRoundedHeldAsTyped", "QorModifierBend", 1488, "Angle", "-0.0005", "-0.001", -0.0005},
        {"SqueezeCurvatureRounded", "QorModifierSqueeze", 1007, "Taper Curvature", "2.00049", "2", 2.00049},
        {"SqueezeCurvatureAboveTheRange", "QorModifierSqueeze", 1007, "Taper Curvature", "12", "10", 10.0},
        {"TaperCurvatureBelowTheRange", "QorModifierTaper", 1512, "Curvature", "-0.95", "-0.9", -0.9},
        {"ConeSegmentsBelowTheMinimum", "QorModifierCtrCone", 1241, "Radius Segments", "2", "3", 3.0},
    };
    for (const CommitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.engineClass);
        TypeAndTab(c.id, c.typed);
        EXPECT_EQ(Edit(c.id)->text().toStdString(), c.shown);
        EXPECT_EQ(Value(c.parameter), c.held);
        EXPECT_EQ(Records(), 1);
        EXPECT_EQ(NewestRecordText(), "Transformation Change - " + Dialog()->GetObject()->GetName().ToStdString());
        // Dropping the dialog after each case makes the next one start with a newly built dialog,
        // even for the same class.
        host_.Drop();
    }
}

TEST_F(ParameterDialogTest, ATypedValueWithMoreDecimalsIsLeftAsTypedByAnotherFieldsCommit) {
    Open("QorModifierSqueeze");
    TypeAndTab(1007, "2.00049");
    EXPECT_EQ(Value("Taper Curvature"), 2.00049);
    // Leaving another field unchanged commits nothing; a change there reads that field alone.
    Edit(1487)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(Edit(1487), Qt::Key_Tab);
    EXPECT_EQ(Value("Taper Curvature"), 2.00049);
    EXPECT_EQ(Records(), 1);
    TypeAndTab(1487, "1");
    // The first field shows "2" by now, so a commit that read every field would replace 2.00049
    // with 2.
    EXPECT_EQ(Value("Taper Curvature"), 2.00049);
    EXPECT_EQ(Records(), 2);
}

// A field left as it was shown records nothing: an empty step would take the user's next Undo.
TEST_F(ParameterDialogTest, TabThroughAnUnchangedFieldCommitsNothing) {
    Open("QorModifierBend");
    Edit(1487)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // The counts restart once the field has the focus, so what follows measures the Tab alone.
    Mark();
    QTest::keyClick(Edit(1487), Qt::Key_Tab);
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Evaluations(), 0);
    EXPECT_TRUE(Senders(QOR_MESSAGE_UI_VIEW_UPDATE).empty());
    EXPECT_TRUE(Dialog()->GetObject()->IsUndoArmed());
    // Typed and put back as it was, the field commits once.
    const QString shown = Edit(1487)->text();
    // Typing the same text again still counts as an edit: what decides is that the user typed, not
    // whether the number differs.
    TypeAndTab(1487, shown.toLatin1().constData());
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Evaluations(), 1);
}

TEST_F(ParameterDialogTest, ReturnCommitsAndGivesTheFocusToTheActiveView) {
    Open("QorModifierBend");
    const int before = focus_.count;
    TypeAndTab(1488, "10");
    Edit(1488)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    Mark();
    // Places the cursor at the end without selecting, so the 5 is appended to the "10" already
    // there and gives 105.
    Edit(1488)->end(false);
    QTest::keyClicks(Edit(1488), "5");
    QTest::keyClick(Edit(1488), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Value("Angle"), 105.0);
    EXPECT_EQ(Records(), 1);
    EXPECT_GT(focus_.count, before);
    EXPECT_TRUE(host_.View()->hasFocus());
}

TEST_F(ParameterDialogTest, EscapeNeverReachesTheDialog) {
    Open("QorModifierBend");
    Edit(1488)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(Edit(1488), Qt::Key_Escape);
    // Escape closes a QDialog by default, so the key must be stopped before it gets that far.
    EXPECT_TRUE(Dialog()->isVisible());
    EXPECT_EQ(Records(), 0);
}

TEST_F(ParameterDialogTest, APopupTakingTheFocusIsNoFocusLoss) {
    Open("QorModifierBend");
    Edit(1488)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    Mark();
    QTest::keyClicks(Edit(1488), "5");
    // A popup such as a context menu takes the focus for a moment, and the user is still editing,
    // so the typed text must wait. The Tab focus loss sent afterwards commits that same text once.
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(Edit(1488), &out);
    EXPECT_EQ(Records(), 0);
    QFocusEvent realOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Edit(1488), &realOut);
    EXPECT_EQ(Records(), 1);
}

TEST_F(ParameterDialogTest, TextThatIsNoNumberIsPromptedAfterTheFocusLeftAndTheValueKept) {
    Open("QorModifierBend");
    TypeAndTab(1488, "30");
    CQorParameterEdit* edit = Edit(1488);
    edit->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    Mark();
    edit->selectAll();
    QTest::keyClicks(edit, "abc");
    QTest::keyClick(edit, Qt::Key_Tab);
    // The commit has run and restored the field; the prompt waits for the focus change to end.
    EXPECT_EQ(Value("Angle"), 30.0);
    EXPECT_EQ(edit->text(), QString("30"));
    // The rejected text still makes one record, although the value stays at 30.
    EXPECT_EQ(Records(), 1);
    // No prompt may appear yet: it waits in the event queue, because a message box opened in the
    // middle of a focus change would disturb the change itself.
    EXPECT_TRUE(prompts.MessageTexts().empty());
    QApplication::processEvents();
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{CQorEditParameterDialog::kInvalidNumber});
    // The Tab had moved on, so the focus is brought back to the field for the user to correct the
    // entry.
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(Value("Angle"), 30.0);
}

TEST_F(ParameterDialogTest, AGliderPressStepsAtOnceAndAGestureIsOneUndoStep) {
    Open("QorModifierBend");
    TypeAndTab(1487, "0.5");
    Mark();
    CQorGliderControl* glider = Glider(1496);
    // The value has to change on the press itself, before any release: one step of 0.005 takes 0.5
    // to 0.505.
    SendMouse(*glider, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(glider->width() / 2, 1));
    EXPECT_EQ(Value("Weight"), 0.505);
    EXPECT_EQ(Edit(1487)->text(), QString("0.505"));
    SendMouse(*glider, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(glider->width() / 2, 1));
    EXPECT_EQ(Records(), 1);

    Mark();
    const int written = GliderGesture(1496, Qt::LeftButton, -20);
    // The press's step, then 2 pixels out of the upper half and 20 more.
    EXPECT_EQ(written, 4);
    // The press adds 0.005 and the 22 pixels of travel add 0.005 each: 0.505 + 0.005 + 0.11 =
    // 0.62.
    EXPECT_NEAR(Value("Weight"), 0.62, 1e-9);
    EXPECT_EQ(Records(), 1);
    // Each value written is evaluated and redrawn so that the view follows the drag, although the
    // whole gesture has just one record.
    EXPECT_EQ(Evaluations(), written);
    EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), written);
    // The modifier is kept by its own pointer because the dialog may be rebuilt by the undo below.
    QorModifier* bend = Dialog()->GetObject();
    EXPECT_TRUE(bend->IsUndoArmed());
    global.GetHistory().Undo();
    QApplication::processEvents();
    EXPECT_EQ(bend->GetAnimatable().Find("Weight")->GetVariable().GetAddress() != nullptr, true);
    double weight = 0.0;
    bend->GetAnimatable().Find("Weight")->ReadVariable(weight);
    // One undo goes back to the value before the press and not to the value before the last move.
    EXPECT_EQ(weight, 0.505);
}

TEST_F(ParameterDialogTest, ARightClickResetsAGliderToItsDefault) {
    struct Case {
        const char* engineClass;
        int32_t edit;
        int32_t glider;
        const char* parameter;
        double reset;
    };
    // The defaults differ: Taper Curvature goes back to 2.0, so a reset that simply wrote zero
    // would fail there.
    const Case cases[] = {
        {"QorModifierTwist", 1007, 1502, "Start Angle", 0.0},
        {"QorModifierTaper", 1512, 1513, "Curvature", 0.0},
        {"QorModifierSqueeze", 1007, 1521, "Taper Curvature", 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engineClass);
        Open(c.engineClass);
        // Moves the value off its default first, so that the reset is a visible change.
        TypeAndTab(c.edit, "0.5");
        Mark();
        GliderGesture(c.glider, Qt::RightButton, 0);
        EXPECT_EQ(Value(c.parameter), c.reset);
        EXPECT_EQ(Edit(c.edit)->text().toDouble(), c.reset);
        EXPECT_EQ(Records(), 1);
        host_.Drop();
    }
}

TEST_F(ParameterDialogTest, TenPixelsOfDragAddOneSegment) {
    Open("QorModifierCtrCone");
    EXPECT_EQ(Value("Radius Segments"), 24.0);
    // The press takes 24 to 25. The pointer then travels 12 pixels, 2 to leave the glider and 10
    // more, which holds one full step of ten and gives 26.
    GliderGesture(1586, Qt::LeftButton, -10);
    // The press's own click step first, then ten pixels.
    EXPECT_EQ(Value("Radius Segments"), 26.0);
    EXPECT_EQ(Edit(1241)->text(), QString("26"));
    EXPECT_EQ(Records(), 1);
}

TEST_F(ParameterDialogTest, AMirrorPlaneIsOneUndoStep) {
    Open("QorModifierMirror");
    auto* mirror = static_cast<QorModifierMirror*>(Dialog()->GetObject());
    ClickRadio(1516);
    EXPECT_EQ(mirror->GetAxis(), 5);
    // A click in a radio group switches one button on and another off, and the pair must still
    // give a single record, evaluation and view message.
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(NewestRecordText(), "Transformation Change - " + mirror->GetName().ToStdString());
    EXPECT_EQ(Evaluations(), 1);
    EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), 1);
}

TEST_F(ParameterDialogTest, AutoKeySetsAKeyAtTheCurrentTimeOnEveryCommit) {
    // The mode and the time are set before the edit, because the commit takes the key's time from
    // the current time.
    QorAnimationTime::Get().SetAutoKey(true);
    QorAnimationTime::Get().SetCurrentTime(5.0);
    Open("QorModifierBend");
    TypeAndTab(1488, "45");
    QorController* angle = Track("Angle");
    ASSERT_EQ(angle->GetKeyCount(), 1);
    EXPECT_TRUE(angle->HasKeyAt(5.0));
    EXPECT_EQ(Edit(1488)->GetBackColor(), kKeyNow);
    // A single animation message is expected, sent by the parameter table and not by the dialog.
    EXPECT_EQ(Senders(QOR_MESSAGE_ANIMATION_UPDATE), std::vector<std::string>{"QorAnimatable"});

    QTest::mouseClick(Check(1493), Qt::LeftButton);
    EXPECT_EQ(Track("Bounding")->GetKeyCount(), 1);
    EXPECT_EQ(Value("Bounding"), 1.0);

    // With automatic keys off a commit changes the value but adds no key, so the field keeps the
    // colour for no key.
    QorAnimationTime::Get().SetAutoKey(false);
    TypeAndTab(1489, "12");
    EXPECT_EQ(Track("Direction")->GetKeyCount(), 0);
    EXPECT_EQ(Edit(1489)->GetBackColor(), kNoKey);
}

TEST_F(ParameterDialogTest, ConstructionCommitsNothingAndGivesTheFocusToTheView) {
    // The counts start before the dialog is built and ShowNode is called directly, because Open
    // would restart them and hide anything the construction did.
    Mark();
    const int before = focus_.count;
    host_.ShowNode(Node("QorModifierBend"));
    QApplication::processEvents();
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Senders(QOR_MESSAGE_UI_VIEW_UPDATE).size(), 0u);
    EXPECT_EQ(Senders(QOR_MESSAGE_ANIMATION_UPDATE).size(), 0u);
    EXPECT_FALSE(global.GetEditingState()->HasEditFocus());
    // The view gets the focus exactly once for a construction.
    EXPECT_EQ(focus_.count, before + 1);
    EXPECT_TRUE(host_.View()->hasFocus());
}

TEST_F(ParameterDialogTest, TheEditLockSilencesEveryDialog) {
    Open("QorModifierBend");
    // While this lock is held, both the typed value and the click must pass without a record or an
    // evaluation. It is released before the checks.
    global.GetEditingState()->SetEditFocus(true, false);
    TypeAndTab(1488, "20");
    QTest::mouseClick(Check(1493), Qt::LeftButton);
    global.GetEditingState()->SetEditFocus(false, false);
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Evaluations(), 0);
    EXPECT_TRUE(Dialog()->GetObject()->IsUndoArmed());
}

// The axis is the object's, read at each refresh: a copy kept by the dialog would be written back
// over a value set by undo or a script.
TEST_F(ParameterDialogTest, StaleAxisCopyIsNeverWrittenBack) {
    Open("QorModifierBend");
    auto* bend = static_cast<QorModifierAxial*>(Dialog()->GetObject());
    ASSERT_EQ(bend->GetAxis(), QorModifierAxial::kAxisY);
    // Changes the axis without going through the dialog, as an undo or a script would; the refresh
    // then has to move the mark to the X button.
    bend->SetAxis(QorModifierAxial::kAxisX);
    Dialog()->Refresh(true);
    EXPECT_TRUE(Control<QRadioButton>(*Dialog(), 1490)->isChecked());
    // A commit in an unrelated field is the moment at which a stored copy of the old Y axis would
    // be written back.
    TypeAndTab(1487, "0.25");
    EXPECT_EQ(bend->GetAxis(), QorModifierAxial::kAxisX);
    EXPECT_EQ(Value("Weight"), 0.25);
}

TEST_F(ParameterDialogTest, UndoOfAnAxisChangeShowsInTheRebuiltDialog) {
    Open("QorModifierBend");
    auto* bend = static_cast<QorModifierAxial*>(Dialog()->GetObject());
    ClickRadio(1492);
    ASSERT_EQ(bend->GetAxis(), QorModifierAxial::kAxisZ);
    global.GetHistory().Undo();
    // The rebuilt dialog is there after the events have run, so it is fetched again below. The
    // edit that follows checks that the new dialog does not bring the undone Z axis back.
    QApplication::processEvents();
    EXPECT_EQ(bend->GetAxis(), QorModifierAxial::kAxisY);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Control<QRadioButton>(*Dialog(), 1491)->isChecked());
    TypeAndTab(1487, "0.75");
    EXPECT_EQ(bend->GetAxis(), QorModifierAxial::kAxisY);
}

TEST_F(ParameterDialogTest, MovingTheTimeShowsTheAnimatedValueInItsKeyColour) {
    QorController* angle = Modifier("QorModifierBend")->GetAnimatable().Find("Angle");
    QorAnimationTime::Get().SetCurrentTime(0.0);
    // A key takes the value the variable holds at that moment, so the value is written first and
    // the key set after it.
    angle->WriteVariable(0.0);
    angle->SetKeyAtCurrentTime();
    QorAnimationTime::Get().SetCurrentTime(10.0);
    angle->WriteVariable(90.0);
    angle->SetKeyAtCurrentTime();
    QorAnimationTime::Get().SetCurrentTime(0.0);
    // The variable still holds the 90 of the second key, so the track is applied at time 0 before
    // the dialog opens and shows it.
    angle->ApplyAtTime(0.0);
    Open("QorModifierBend");
    EXPECT_EQ(Edit(1488)->text(), QString("0"));

    // The animation bar's path: the time, then the modifier update.
    QorAnimationTime::Get().SetCurrentTime(10.0);
    global.GetBus().Send("CQorEditAnimationBar", QOR_MESSAGE_ANIMATION_SETTIME, 255, 0);
    global.GetBus().Send("CQorEditAnimationBar", QOR_MESSAGE_UI_MODIFIER_UPDATE, 255, 0);
    EXPECT_EQ(Edit(1488)->text(), QString("90"));
    EXPECT_EQ(Edit(1488)->GetBackColor(), kKeyNow);

    // The time alone is enough for a shown dialog.
    QorAnimationTime::Get().SetCurrentTime(5.0);
    global.GetBus().Send("CQorEditAnimationBar", QOR_MESSAGE_ANIMATION_SETTIME, 255, 0);
    // Time 5 lies halfway between the key of 0 at time 0 and the key of 90 at time 10, so the
    // field shows 45. No key lies there, hence the colour for keys elsewhere.
    EXPECT_EQ(Edit(1488)->text(), QString("45"));
    EXPECT_EQ(Edit(1488)->GetBackColor(), kKeysElsewhere);
}

TEST_F(ParameterDialogTest, SweepControlsFollowEnable) {
    Open("QorModifierCtrSphere");
    const std::vector<int32_t> sweep{1246, 1005, 1006, 1239, 1558, 1559, 1590};
    for (int32_t id : sweep)
        EXPECT_FALSE(Control<QWidget>(*Dialog(), id)->isEnabled()) << id;
    // The labels stay enabled while the sweep controls are off.
    for (QLabel* label : Dialog()->findChildren<QLabel*>())
        EXPECT_TRUE(label->isEnabled()) << label->text().toStdString();
    QTest::mouseClick(Check(1245), Qt::LeftButton);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Evaluations(), 1);
    EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), 1);
    for (int32_t id : sweep)
        EXPECT_TRUE(Control<QWidget>(*Dialog(), id)->isEnabled()) << id;

    // Recomputed at a refresh: an undone "Enable" disables them again.
    Track("Enable Sweep")->WriteVariable(0.0);
    Dialog()->Refresh(true);
    for (int32_t id : sweep)
        EXPECT_FALSE(Control<QWidget>(*Dialog(), id)->isEnabled()) << id;
}

TEST_F(ParameterDialogTest, EveryCubeSurfaceCanBeCleared) {
    Open("QorModifierCtrCube");
    const char* surfaces[] = {"Surface Top",   "Surface Bottom", "Surface Left",
                              "Surface Right", "Surface Front",  "Surface Back"};
    for (int32_t id : {1236, 1237, 1721, 1722, 1278, 1279})
        QTest::mouseClick(Check(id), Qt::LeftButton);
    for (const char* surface : surfaces)
        EXPECT_EQ(Value(surface), 0.0) << surface;
    // Each of the six clicks is an action of its own, so they are not merged into one undo step.
    EXPECT_EQ(Records(), 6);
    EXPECT_EQ(Evaluations(), 6);
}

TEST_F(ParameterDialogTest, TheHostsTeardownAfterAnUndoCommitsNothing) {
    Open("QorModifierBend");
    TypeAndTab(1487, "0.5");
    Edit(1488)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // Leaves "30" typed but not committed in the field that holds the focus, which is the state in
    // which destroying the dialog could commit it by accident.
    QTest::keyClicks(Edit(1488), "30");
    ASSERT_TRUE(Edit(1488)->hasFocus());
    Mark();
    // Undo from a menu: the side-bar update rebuilds the dialog while the field holds the focus.
    global.GetHistory().Undo();
    QApplication::processEvents();
    // The undo takes one record off the count and nothing may be added. A commit during the
    // teardown would bring the difference back to 0.
    EXPECT_EQ(Records(), -1);
    // A new record would discard what can be redone, so the step still being there is a second
    // proof that nothing was committed.
    EXPECT_EQ(global.GetHistory().GetRedoCount(), 1);
    EXPECT_EQ(Value("Weight"), 1.0);
    EXPECT_EQ(Value("Angle"), 0.0);
}

TEST_F(ParameterDialogTest, DeletingTheShownNodeDropsTheDialogFirst) {
    Open("QorModifierBend");
    QorModifier* bend = Dialog()->GetObject();
    // The extra reference keeps the modifier alive after its node is deleted, so its parameter
    // table can still be examined. The Release at the end gives it back.
    bend->AddRef();
    ASSERT_TRUE(Run("select QorModifierBend").done);
    ASSERT_TRUE(Run("delete").done);
    EXPECT_EQ(host_.Dialog(), nullptr);
    const QorAnimatable& table = bend->GetAnimatable();
    for (int i = 0; i < table.GetCount(); ++i) {
        // The parameters point to the controls that edit them. Once the dialog is gone these
        // pointers have to be null, or a later update would reach destroyed widgets.
        EXPECT_EQ(table.GetAt(i)->GetEditControl(), nullptr);
        EXPECT_EQ(table.GetAt(i)->GetSliderControl(), nullptr);
    }
    bend->Release();
}

TEST_F(ParameterDialogTest, TheTeapotRecordsAndSendsNothing) {
    Open("QorModifierCtrTeapot");
    // The search covers nested children too, so each widget inside the dialog gets a click,
    // whatever its kind.
    for (QWidget* widget : Dialog()->findChildren<QWidget*>())
        QTest::mouseClick(widget, Qt::LeftButton);
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), 0);
}

} // namespace
