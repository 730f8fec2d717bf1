// The mapping panel on a surface record of a NURBS cube: channel stepping within 0..3, a glider
// drag as one undo step, wrap modes that stay chosen, one panel per mapping, a preview that
// follows the time, and a panel that goes with its mapping.

// Before any Qt header: its slots macro would break the record's templates.
#include "core/QorHistoryRecord.h"

#include "dialogs/scene/CQorEditMapping.h"

#include "commands/CommandsTestSupport.h"
#include "core/QorHistoryManager.h"
#include "dialogs/scene/QorMappingEditorHandle.h"
#include "scene/QorMappingChannel.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <string>

namespace {

namespace mapping_user = vantor_test::user;

// Opens the mapping editor of the cube's first surface record, works the panel's controls and
// compares three things: the channel's values, the history's counts and what the panel shows. The
// editor factory is state shared by all mappings, so the constructor installs it and the
// destructor takes it out again.
class CQorEditMappingTest : public commands_test::CommandsFixture {
protected:
    CQorEditMappingTest() {
        QorSurfaceMapping::SetEditorFactory(&QorMappingEditorHandle::Create);
        EXPECT_TRUE(Run("create nurbsCube Nurbs").done);
        // Drops what creating the cube left in the history, so that the tests' undo counts cover
        // only the panel's own steps.
        global.GetHistory().Clear();
    }
    ~CQorEditMappingTest() override {
        QorSurfaceMapping::SetEditorFactory(nullptr);
        // Qt deletes a widget given to deleteLater() only once its DeferredDelete event is
        // delivered. No event loop runs here, so the events are sent by hand, before the base
        // fixture is torn down.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Looks the record up afresh on each call and gives null when the node or its surface record
    // is missing. Mapping() dereferences the result, so it may be called only while the cube
    // exists.
    QorSurfaceInfo* Record() {
        QorWorldNode* node = global.GetWorld()->FindNodeByName(QorString("Nurbs"), false);
        return node != nullptr && node->GetSurfaceInfos().GetCount() > 0 ? node->GetSurfaceInfos().GetAt(0) : nullptr;
    }
    QorSurfaceMapping& Mapping() { return Record()->GetMapping(); }
    // Goes the way the program does: the mapping asks the factory for an editor, and the panel is
    // reached through that handle. The result is null when there is no editor or it is another
    // kind of handle.
    CQorEditMapping* Open() {
        Mapping().OpenEditor(Record(), QorString("Nurbs (Side)"));
        auto* handle = dynamic_cast<QorMappingEditorHandle*>(Mapping().GetEditor());
        return handle != nullptr ? handle->GetPanel() : nullptr;
    }
    int32_t UndoCount() { return global.GetHistory().GetUndoCount(); }
    // Follows Qt's rules for mouse events: a move names no button of its own and carries the
    // pressed ones in held, while a release no longer lists its button there. The global position
    // is the same for every event, so only the local one changes during a drag.
    static void GliderMouse(CQorGliderControl* glider, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, QPoint(400, 300), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(glider, &event);
    }
};

TEST_F(CQorEditMappingTest, CaptionAndWrapEntries) {
    ASSERT_NE(Record(), nullptr);
    CQorEditMapping* panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle().toStdString(), "Adjust Mapping - Nurbs (Side)");
    for (int axis = 0; axis < 3; ++axis) {
        QComboBox* combo = panel->GetWrapCombo(axis);
        ASSERT_EQ(combo->count(), 4);
        const char* entries[] = {"None", "Clamp", "Wrap", "Mirror"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(combo->itemText(i).toStdString(), entries[i]);
        // The combo index is compared with the wrap value itself, so the order of the entries has
        // to follow the wrap constants; Mirror, for example, is both entry 3 and kWrapMirror.
        EXPECT_EQ(combo->currentIndex(), Mapping().GetChannel(0)->GetWrap(axis));
    }
}

TEST_F(CQorEditMappingTest, MinusAndPlusStayWithinTheFourChannels) {
    CQorEditMapping* panel = Open();
    ASSERT_NE(panel, nullptr);
    // Named behind the panel's back while it shows channel 0. The name can appear only if the
    // panel reads the channel when it steps there.
    Mapping().GetChannel(2)->SetName(QorString("Decal"));
    panel->GetPreviousButton()->click();
    EXPECT_EQ(panel->GetChannelIndex(), 0);
    // The last step presses plus on channel 3 and expects to stay there. The field shows the index
    // counted from 0.
    const struct {
        int expected;
        const char* field;
    } steps[] = {{1, "1"}, {2, "2"}, {3, "3"}, {3, "3"}};
    for (const auto& step : steps) {
        panel->GetNextButton()->click();
        EXPECT_EQ(panel->GetChannelIndex(), step.expected);
        EXPECT_EQ(panel->GetChannelField()->text().toStdString(), step.field);
    }
    panel->GetPreviousButton()->click();
    EXPECT_EQ(panel->GetChannelIndex(), 2);
    EXPECT_EQ(panel->GetNameEdit()->text().toStdString(), "Decal");
    // Stepping through the channels only changes what is shown, so it must leave no undo step.
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(CQorEditMappingTest, AGliderDragIsOneStepThatUndoGivesBack) {
    CQorEditMapping* panel = Open();
    ASSERT_NE(panel, nullptr);
    QorMappingChannel* channel = Mapping().GetChannel(0);
    ASSERT_DOUBLE_EQ(channel->GetScale(QorMappingChannel::kU), 1.0);
    CQorGliderControl* glider = panel->GetGlider(CQorEditMapping::kScaleU);
    const int previews = panel->GetPreviewCount();
    // The press is at y = 4 and the last move at y = -196: 200 pixels upwards in ten moves. At
    // 0.01 a pixel that adds 2.0 to the scale of 1.0, hence the 3.0 expected below.
    const QPoint upper(6, 4);
    GliderMouse(glider, QEvent::MouseButtonPress, upper, Qt::LeftButton);
    for (int step = 1; step <= 10; ++step)
        GliderMouse(glider, QEvent::MouseMove, upper - QPoint(0, 20 * step), Qt::LeftButton);
    GliderMouse(glider, QEvent::MouseButtonRelease, upper - QPoint(0, 200), Qt::NoButton);
    EXPECT_NEAR(channel->GetScale(QorMappingChannel::kU), 3.0, 0.02);
    EXPECT_GT(panel->GetPreviewCount(), previews);
    EXPECT_EQ(panel->GetEdit(CQorEditMapping::kScaleU)->text().toDouble(), channel->GetScale(QorMappingChannel::kU));
    // Ten moves changed the value, yet the whole drag from press to release is filed as one
    // record.
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetKind(), 32);
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetDescription().ToStdString(), "Surface Mapping Change");
    EXPECT_TRUE(Record()->IsChanged());

    global.GetHistory().Undo();
    EXPECT_DOUBLE_EQ(Mapping().GetChannel(0)->GetScale(QorMappingChannel::kU), 1.0);
    // The panel has to follow the undo too; a field left at the dragged value would no longer
    // match the channel.
    EXPECT_EQ(panel->GetEdit(CQorEditMapping::kScaleU)->text().toDouble(), 1.0);
}

TEST_F(CQorEditMappingTest, MirrorForWStaysChosenWhenTheChannelIsLoadedAgain) {
    CQorEditMapping* panel = Open();
    ASSERT_NE(panel, nullptr);
    // Setting the index from code emits currentIndexChanged but not activated, so a panel
    // listening to the latter alone would miss this change.
    panel->GetWrapCombo(QorMappingChannel::kW)->setCurrentIndex(3);
    EXPECT_EQ(Mapping().GetChannel(0)->GetWrap(QorMappingChannel::kW), QorMappingChannel::kWrapMirror);
    EXPECT_EQ(UndoCount(), 1);
    // Going to channel 1 and back makes the panel fill the combo from the channel again, which
    // shows that Mirror was stored and not merely left displayed.
    panel->GetNextButton()->click();
    EXPECT_EQ(panel->GetWrapCombo(QorMappingChannel::kW)->currentIndex(), Mapping().GetChannel(1)->GetWrap(2));
    panel->GetPreviousButton()->click();
    EXPECT_EQ(panel->GetWrapCombo(QorMappingChannel::kW)->currentText().toStdString(), "Mirror");
}

TEST_F(CQorEditMappingTest, AFlipIsOneStep) {
    CQorEditMapping* panel = Open();
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->GetFlip(QorMappingChannel::kV), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(Mapping().GetChannel(0)->GetFlip(QorMappingChannel::kV));
    EXPECT_EQ(UndoCount(), 1);
    global.GetHistory().Undo();
    EXPECT_FALSE(Mapping().GetChannel(0)->GetFlip(QorMappingChannel::kV));
}

TEST_F(CQorEditMappingTest, OpeningAnOpenMappingFocusesItsPanel) {
    CQorEditMapping* panel = Open();
    ASSERT_NE(panel, nullptr);
    QorMappingEditor* handle = Mapping().GetEditor();
    EXPECT_EQ(Open(), panel);
    EXPECT_EQ(Mapping().GetEditor(), handle);
    int panels = 0;
    // Only visible panels count, since a closed one can stay in Qt's list of top-level widgets
    // until its deferred delete is delivered.
    for (QWidget* widget : QApplication::topLevelWidgets())
        panels += dynamic_cast<CQorEditMapping*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
    EXPECT_EQ(panels, 1);
}

TEST_F(CQorEditMappingTest, ATimeChangeRedrawsThePreviewWithTheAnimatedValues) {
    CQorEditMapping* panel = Open();
    ASSERT_NE(panel, nullptr);
    panel->resize(300, 500);
    panel->DrawPreview();
    // QImage shares its pixels and copies them on write, so this keeps the old picture when the
    // preview is painted again.
    const QImage before = panel->GetPreview()->GetBuffer();
    ASSERT_FALSE(before.isNull());
    const int previews = panel->GetPreviewCount();
    // Written straight to the channel, so nothing tells the panel until the time message arrives.
    // That message must cause exactly one redraw and refresh the fields as well.
    Mapping().GetChannel(0)->SetOffset(QorMappingChannel::kU, 0.5);
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_ANIMATION_SETTIME, 255, 0);
    EXPECT_EQ(panel->GetPreviewCount(), previews + 1);
    EXPECT_NE(panel->GetPreview()->GetBuffer(), before);
    EXPECT_EQ(panel->GetEdit(CQorEditMapping::kOffsetU)->text().toDouble(), 0.5);
}

TEST_F(CQorEditMappingTest, EscapeClosesThePanelAndTheMappingForgetsIt) {
    // QPointer becomes null when the widget is deleted, so the test can look at the panel after
    // its end; a plain pointer would dangle.
    QPointer<CQorEditMapping> panel = Open();
    ASSERT_FALSE(panel.isNull());
    QTest::keyClick(panel.data(), Qt::Key_Return);
    EXPECT_TRUE(panel->isVisible());
    QTest::keyClick(panel.data(), Qt::Key_Escape);
    // Checked before the deferred deletes are sent: the mapping has to let go of its handle on
    // closing, not when the widget is finally deleted. Otherwise the Open() below could meet a
    // handle whose panel is going away.
    EXPECT_EQ(Mapping().GetEditor(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_NE(Open(), nullptr);
}

TEST_F(CQorEditMappingTest, ANewSceneTakesThePanelWithItsMapping) {
    QPointer<CQorEditMapping> panel = Open();
    ASSERT_FALSE(panel.isNull());
    // The new scene takes the cube with it, so from here on the test looks only at the QPointer
    // and no longer calls Mapping().
    EXPECT_TRUE(Run("new").done);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
}

// A step that changes nothing must not cost the Redo: the panel files a record only when the
// surface record changed, and a commit writes only the field committed. As a user: clicks and keys
// go to the panel's window.
class MappingRedoLostToAStepThatChangedNothing : public CQorEditMappingTest {
protected:
    // Gives null when the window does not become active. A widget has keyboard focus only in the
    // active window, so the focus checks and typed keys would mean nothing without it.
    CQorEditMapping* OpenShown() {
        CQorEditMapping* panel = Open();
        if (panel == nullptr)
            return nullptr;
        panel->resize(360, 700);
        return mapping_user::Activate(panel) ? panel : nullptr;
    }
    // A flip clicked and undone: one step waits to be redone.
    void LeaveARedo(CQorEditMapping* panel) {
        mapping_user::Click(panel->GetFlip(QorMappingChannel::kU), Qt::LeftButton, {}, QPoint(5, 5));
        // The counts 0 undo and 1 redo are the starting point of these tests. A new record empties
        // the redo list, so a redo count that falls to 0 gives away a step filed without need.
        ASSERT_EQ(UndoCount(), 1);
        global.GetHistory().Undo();
        ASSERT_EQ(UndoCount(), 0);
        ASSERT_EQ(global.GetHistory().GetRedoCount(), 1);
    }
    // Focus can arrive some events after the click, hence the wait. Moving it here also takes it
    // from the field that had it, which makes that field commit.
    bool Focus(QWidget* field) {
        mapping_user::Click(field);
        return mapping_user::WaitFor([field] { return field->hasFocus(); });
    }
    int32_t RedoCount() { return global.GetHistory().GetRedoCount(); }
};

TEST_F(MappingRedoLostToAStepThatChangedNothing, FieldsLeftAsTheyWereKeepTheRedo) {
    CQorEditMapping* panel = OpenShown();
    ASSERT_NE(panel, nullptr);
    LeaveARedo(panel);
    // Each field is entered and left without typing. The visit to Offset W at the end is there so
    // that the name field loses the focus too.
    for (CQorEditMapping::Row row : {CQorEditMapping::kOffsetU, CQorEditMapping::kOffsetV, CQorEditMapping::kScaleU})
        ASSERT_TRUE(Focus(panel->GetEdit(row))) << row;
    ASSERT_TRUE(Focus(panel->GetNameEdit()));
    ASSERT_TRUE(Focus(panel->GetEdit(CQorEditMapping::kOffsetW)));
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(RedoCount(), 1);
}

TEST_F(MappingRedoLostToAStepThatChangedNothing, ATypedValueIsOneStepAndWritesOnlyItsField) {
    CQorEditMapping* panel = OpenShown();
    ASSERT_NE(panel, nullptr);
    LeaveARedo(panel);
    // Set while the panel shows the old value, as a command word does: the commit of another field
    // must not write the shown value back.
    QorMappingChannel* channel = Mapping().GetChannel(0);
    channel->SetOffset(QorMappingChannel::kV, 0.75);
    CQorParameterEdit* offsetU = panel->GetEdit(CQorEditMapping::kOffsetU);
    ASSERT_TRUE(Focus(offsetU));
    // Selects the old text, so that the typed value replaces it instead of being added to it.
    mapping_user::Key(panel, Qt::Key_A, Qt::ControlModifier);
    mapping_user::Type(panel, QStringLiteral("0.5"));
    mapping_user::Key(panel, Qt::Key_Tab);
    ASSERT_TRUE(mapping_user::WaitFor([offsetU] { return !offsetU->hasFocus(); }));
    EXPECT_DOUBLE_EQ(channel->GetOffset(QorMappingChannel::kU), 0.5);
    EXPECT_DOUBLE_EQ(channel->GetOffset(QorMappingChannel::kV), 0.75);
    // One record for Offset U alone: the 0.75 was set on the channel directly and filed none.
    // Being a new step, it uses up the waiting redo.
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(RedoCount(), 0);
    global.GetHistory().Undo();
    EXPECT_DOUBLE_EQ(channel->GetOffset(QorMappingChannel::kU), 0.0);
}

// Offset U starts at its lower limit 0: a click on the glider's lower half steps nothing, one on
// its upper half steps it by 0.01.
TEST_F(MappingRedoLostToAStepThatChangedNothing, AGliderClickAtItsLimitAddsNoStep) {
    CQorEditMapping* panel = OpenShown();
    ASSERT_NE(panel, nullptr);
    LeaveARedo(panel);
    CQorGliderControl* glider = panel->GetGlider(CQorEditMapping::kOffsetU);
    QorMappingChannel* channel = Mapping().GetChannel(0);
    ASSERT_DOUBLE_EQ(channel->GetOffset(QorMappingChannel::kU), 0.0);
    // Two pixels above the bottom edge, so in the lower half. The step down from 0 is held at 0,
    // the record stays as it was and nothing is filed.
    mapping_user::Click(glider, Qt::LeftButton, {}, QPoint(glider->width() / 2, glider->height() - 2));
    EXPECT_DOUBLE_EQ(channel->GetOffset(QorMappingChannel::kU), 0.0);
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(RedoCount(), 1);

    // One pixel below the top edge: the value goes from 0 to 0.01, a real change, so a step is
    // filed and the redo is lost.
    mapping_user::Click(glider, Qt::LeftButton, {}, QPoint(glider->width() / 2, 1));
    EXPECT_NEAR(channel->GetOffset(QorMappingChannel::kU), 0.01, 1e-9);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(RedoCount(), 0);
}

} // namespace
