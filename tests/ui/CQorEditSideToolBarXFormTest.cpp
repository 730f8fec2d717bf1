// The Nodes page: the shown node follows the engine's selection, the transform fields and gliders
// edit it with one undo record per edit or gesture, and name, colour and keys go out as lines.

#include "support/TestDisplay.h"
#include "SideBarTestSupport.h"

#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "core/QorStructAnimation.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

using sidebar_test::Sent;
using sidebar_test::SideBarFixture;

// Each test gets its own page, already shown and active. The helpers drive it from outside, by bus
// messages and widget events, and the tests then compare the page with the node, the undo list and
// the command lines.
class NodesPage : public SideBarFixture {
protected:
    NodesPage() {
        page = std::make_unique<CQorEditSideToolBarXForm>(global, engine.GetCommandTable());
        page->resize(300, 900);
        page->show();
        // Focus only moves inside the active window: a field left before then records nothing.
        EXPECT_TRUE(vantor_test::user::Activate(page.get()));
    }
    // The selection is changed first and announced second, because the page is expected to read
    // the selection when the update message reaches it.
    void Show(const std::vector<int32_t>& ids) {
        SelectOnly(ids);
        global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
    }
    CQorWorldTreeCtrl& tree() { return *page->GetTree(); }
    // One enabled control is enough for true. The tests therefore use it only for a false answer,
    // which proves that the name, colour, key and visible controls and all rows are disabled.
    bool AnyEditingControlEnabled() {
        bool any = page->GetNameEdit()->isEnabled() || page->GetSetColorButton()->isEnabled() ||
                   page->GetKeyButton()->isEnabled() || page->GetVisibleCheck()->isEnabled();
        for (int i = 0; i < CQorEditSideToolBarXForm::kRowCount; ++i)
            any = any || page->GetEdit(i)->isEnabled() || page->GetGlider(i)->isEnabled();
        return any;
    }
    // The preview's pixels as a plain fill of the colour makes them.
    static bool ShowsColor(const CQorImagePreview& preview, const QorColor& color) {
        // The reference takes the preview's size before its buffer is allocated, since whole
        // buffers are compared and a different size would never match.
        CQorImagePreview reference;
        reference.resize(preview.size());
        reference.AllocateBuffer();
        reference.Fill(color);
        return preview.GetBuffer() == reference.GetBuffer();
    }
    // Moving the real focus also makes the field that had it lose it. The pending events are run
    // so that their effects are there when this returns.
    void Focus(QWidget* widget) {
        widget->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // Only the focus-out event is delivered and the real focus stays where it is, so no other
    // widget reacts. sendEvent is synchronous: whatever the field does on being left is done on
    // return.
    void Leave(QWidget* widget) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(widget, &out);
    }
    // Messages with another id or from another sender are passed over, so only this page's own
    // redraw requests count.
    int ViewUpdatesSince(int32_t mark) {
        int count = 0;
        for (const Sent& sent : MessagesSince(mark))
            count += sent == Sent{QOR_MESSAGE_UI_VIEW_UPDATE, "CQorEditSideToolBarXForm"} ? 1 : 0;
        return count;
    }
    // As in Qt's own events, a move names no button as its cause and reports the pressed ones in
    // held, while a release has nothing held any more. The global position is the same for every
    // event, so only the local one tells how far the drag went.
    void GliderMouse(CQorGliderControl* glider, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, QPoint(400, 300), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(glider, &event);
    }

    // As a member of the derived class the page is destroyed before the base fixture, so the
    // engine and bus it was given outlive it.
    std::unique_ptr<CQorEditSideToolBarXForm> page;
};

TEST_F(NodesPage, OneSelectedNodeIsShownEnabledAndBound) {
    Show({firstBox});
    EXPECT_EQ(page->GetNodeId(), firstBox);
    EXPECT_TRUE(page->IsBound());
    EXPECT_EQ(page->GetNameEdit()->text().toStdString(), "Box");
    EXPECT_TRUE(page->GetEdit(0)->isEnabled());
    EXPECT_TRUE(page->GetGlider(11)->isEnabled());
    // The same controller pointer, not just an equal value: the field must be tied to this very
    // node's transform.
    EXPECT_EQ(page->GetEdit(0)->GetController(), NodeById(firstBox)->GetTransform().GetAt(0));
    ASSERT_EQ(tree().GetSelectedList().size(), 1u);
    EXPECT_EQ(tree().GetSelectedList()[0], tree().ItemOfNode(firstBox));
    EXPECT_TRUE(ShowsColor(*page->GetColorPreview(), NodeById(firstBox)->GetColor()));
}

TEST_F(NodesPage, NoneSelectsTheRootItemAndClearsAndDisablesTheControls) {
    // A node is shown first so that there is something to clear. A page that was blank from the
    // start would prove nothing.
    Show({firstBox});
    Show({});
    EXPECT_EQ(page->GetNodeId(), -1);
    EXPECT_FALSE(page->IsBound());
    EXPECT_EQ(page->GetEdit(0)->GetController(), nullptr);
    EXPECT_EQ(page->GetGlider(0)->GetController(), nullptr);
    ASSERT_EQ(tree().GetSelectedList().size(), 1u);
    EXPECT_EQ(tree().GetSelectedList()[0], tree().GetRootItem());
    EXPECT_FALSE(AnyEditingControlEnabled());
    EXPECT_TRUE(page->GetNameEdit()->text().isEmpty());
    EXPECT_TRUE(ShowsColor(*page->GetColorPreview(), QorColor(0, 0, 0, 1)));
}

TEST_F(NodesPage, TwoSelectedAreBothShownAndTheControlsDisabled) {
    // With several nodes there is no single one to edit, so the node id is -1 just as with none.
    // Only the tree tells the two cases apart.
    Show({Id("Child1"), Id("Spot")});
    EXPECT_EQ(page->GetNodeId(), -1);
    EXPECT_EQ(tree().GetSelectedList().size(), 2u);
    EXPECT_TRUE(tree().IsItemSelected(tree().ItemOfNode(Id("Child1"))));
    EXPECT_TRUE(tree().IsItemSelected(tree().ItemOfNode(Id("Spot"))));
    EXPECT_FALSE(AnyEditingControlEnabled());
}

TEST_F(NodesPage, ATypedTranslateIsOneUndoStepThatUndoPutsBack) {
    Show({firstBox});
    CQorParameterEdit* edit = page->GetEdit(0);
    Focus(edit);
    edit->selectAll();
    QTest::keyClicks(edit, "2");
    // Both marks are taken after the typing, so the undo step and the single view update below
    // belong to leaving the field.
    const int32_t undo = UndoCount();
    const int32_t mark = Mark();
    Leave(edit);
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(NewestUndo(), "XForm Box");
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetKind(), 10);
    EXPECT_DOUBLE_EQ(NodeById(firstBox)->GetTransform().GetTranslate().x, 2.0);
    EXPECT_EQ(ViewUpdatesSince(mark), 1);
    global.GetHistory().Undo();
    EXPECT_DOUBLE_EQ(NodeById(firstBox)->GetTransform().GetTranslate().x, 0.0);
}

// A field left as it was shown records nothing: an empty step would take the user's next Undo.
TEST_F(NodesPage, LeavingUnchangedFieldsRecordsNothingAndClickingVisibleRecordsOnce) {
    Show({firstBox});
    const int32_t undo = UndoCount();
    const int32_t mark = Mark();
    // Each field left for the next one; the last for the name field.
    for (int row : {0, 4, 8})
        Focus(page->GetEdit(row));
    Focus(page->GetNameEdit());
    EXPECT_EQ(UndoCount(), undo);
    EXPECT_EQ(ViewUpdatesSince(mark), 0);
    // The undo count was just found unchanged, so the one new record is the click's. The node
    // starts visible and the click turns that off.
    QTest::mouseClick(page->GetVisibleCheck(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(NewestUndo(), "XForm Box");
    EXPECT_FALSE(NodeById(firstBox)->GetTransform().IsVisible());
}

TEST_F(NodesPage, OneGliderDragIsOneRecordAndOneViewUpdatePerMove) {
    Show({firstBox});
    CQorGliderControl* glider = page->GetGlider(0);
    int written = 0;
    // Counts the glider's notifications with code 0x400. Each of them must be matched by one view
    // update of the page further down.
    QObject::connect(glider, &CQorGliderControl::Notify, [&](int, int code) { written += code == 0x400 ? 1 : 0; });
    const int32_t undo = UndoCount();
    const int32_t mark = Mark();
    const QPoint upper(6, 4);
    GliderMouse(glider, QEvent::MouseButtonPress, upper, Qt::LeftButton);
    // The moves go up in steps of 10 from y = 4, to -6, -16 and so on to -46. They leave the
    // widget but still reach it, because the events are sent to it directly.
    for (int step = 1; step <= 5; ++step)
        GliderMouse(glider, QEvent::MouseMove, upper - QPoint(0, 10 * step), Qt::LeftButton);
    GliderMouse(glider, QEvent::MouseButtonRelease, upper - QPoint(0, 50), Qt::NoButton);
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(NewestUndo(), "XForm Box");
    // Five moves are sent and at least four must write, which allows for one move that changes
    // nothing.
    EXPECT_GT(written, 3);
    EXPECT_EQ(ViewUpdatesSince(mark), written);
    const double moved = NodeById(firstBox)->GetTransform().GetTranslate().x;
    EXPECT_GT(moved, 0.0);
    // An exact comparison: the text in the field has to read back as the very value the drag left
    // in the node.
    EXPECT_EQ(page->GetEdit(0)->text().toDouble(), moved);
}

TEST_F(NodesPage, ADeletedNodeIsNotWrittenByTheRestOfADrag) {
    Show({firstBox});
    QorWorldNode* box = NodeById(firstBox);
    box->AddRef(); // kept alive past the undo list's copy for the check below
    CQorGliderControl* glider = page->GetGlider(0);
    const QPoint upper(6, 4);
    GliderMouse(glider, QEvent::MouseButtonPress, upper, Qt::LeftButton);
    GliderMouse(glider, QEvent::MouseMove, upper - QPoint(0, 20), Qt::LeftButton);
    // Read after the first move, so it already holds what the drag has written up to now.
    const double before = box->GetTransform().GetTranslate().x;
    // The button is still down here. Deleting the node in the middle of the gesture must unbind
    // the controls, or the next move would write to a node that has left the world.
    ASSERT_TRUE(Run("delete").done);
    EXPECT_FALSE(page->IsBound());
    GliderMouse(glider, QEvent::MouseMove, upper - QPoint(0, 60), Qt::LeftButton);
    GliderMouse(glider, QEvent::MouseButtonRelease, upper - QPoint(0, 60), Qt::NoButton);
    EXPECT_EQ(box->GetTransform().GetTranslate().x, before);
    // Gives back the reference taken above, and only after the last read through the pointer.
    box->Release();
}

TEST_F(NodesPage, ANameWithABlankIsSentQuotedOnLeavingTheField) {
    Show({firstBox});
    const int32_t count = HistoryCount();
    QLineEdit* name = page->GetNameEdit();
    Focus(name);
    name->selectAll();
    // The typed text My "Box" arrives as My Box and goes out as rename "My Box". The blank makes
    // the quotes around the name necessary, so the name itself may not bring any.
    QTest::keyClicks(name, "My \"Box\"");
    // The quotes were refused as typed.
    EXPECT_EQ(name->text().toStdString(), "My Box");
    Leave(name);
    EXPECT_EQ(LinesSince(count), (std::vector<std::string>{"rename \"My Box\""}));
    EXPECT_EQ(NodeById(firstBox)->GetName().ToStdString(), "My Box");
    // Left again unchanged: nothing more.
    Leave(page->GetNameEdit());
    // The first leaving added one line, so a total of one more than at the start means that the
    // second added none.
    EXPECT_EQ(HistoryCount(), count + 1);
}

TEST_F(NodesPage, SetColorSendsTheChosenColourAndNothingWhenCancelled) {
    int opened = 0;
    int answer = QDialog::Rejected;
    // The handler answers in place of a user. It captures answer by reference, so changing that
    // variable later changes the reply of the next dialog.
    QorModalRunner::ScopedHandler handler([&](QDialog&) {
        ++opened;
        return answer;
    });
    // No node: the picker never opens.
    Show({});
    // Without a node the button is disabled, and click() on a disabled button does nothing.
    // Enabling it by hand makes the click reach the page, whose own check for a node is what is
    // tested here.
    page->GetSetColorButton()->setEnabled(true);
    page->GetSetColorButton()->click();
    EXPECT_EQ(opened, 0);
    Show({firstBox});
    const int32_t count = HistoryCount();
    page->GetSetColorButton()->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(HistoryCount(), count);
    answer = QDialog::Accepted;
    page->GetSetColorButton()->click();
    EXPECT_EQ(opened, 2);
    const std::vector<std::string> lines = LinesSince(count);
    ASSERT_EQ(lines.size(), 1u);
    // The expected line is built from the colour the node has after the command, so the test
    // depends on no particular colour value.
    QorString expected("color ");
    QorString text;
    text.SetColor(NodeById(firstBox)->GetColor(), 6);
    expected.Append(text);
    EXPECT_EQ(lines[0], expected.ToStdString());
}

TEST_F(NodesPage, TheKeyButtonSendsKey) {
    Show({firstBox});
    const int32_t count = HistoryCount();
    const int focused = focus.count;
    page->GetKeyButton()->click();
    EXPECT_EQ(LinesSince(count), (std::vector<std::string>{"key"}));
    // Greater, not equal: the focus has to reach the view at least once, however many steps hand
    // it over.
    EXPECT_GT(focus.count, focused);
}

TEST_F(NodesPage, AnXFormUpdateShowsTheValuesAtTheNewTime) {
    Show({firstBox});
    QorWorldNode* box = NodeById(firstBox);
    QorStructAnimation& animation = *global.GetAnimation();
    // The time is set before each key command, so that the node's state is recorded there: x = 0
    // with the starting colour at 0, then x = 5 in red at 10.
    animation.SetCurrentTime(0);
    ASSERT_TRUE(Run("key").done);
    animation.SetCurrentTime(10);
    box->GetTransform().SetTranslate(5, 0, 0, 0);
    box->SetColor(QorColor(1, 0, 0, 1));
    ASSERT_TRUE(Run("key").done);
    animation.SetCurrentTime(0);
    // The world has to take on the values of that time before the message goes out, because the
    // page is checked against the node as it is when the update arrives.
    global.GetWorld()->ApplyAtTime(0);
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_XFORM_UPDATE, 255, 0);
    EXPECT_EQ(page->GetEdit(0)->text().toDouble(), 0.0);
    EXPECT_TRUE(ShowsColor(*page->GetColorPreview(), box->GetColor()));
    // The same three steps for the second key. Coming from x = 0, a page that kept its old text
    // would still show 0 and not 5.
    animation.SetCurrentTime(10);
    global.GetWorld()->ApplyAtTime(10);
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_XFORM_UPDATE, 255, 0);
    EXPECT_EQ(page->GetEdit(0)->text().toDouble(), 5.0);
    EXPECT_TRUE(ShowsColor(*page->GetColorPreview(), QorColor(1, 0, 0, 1)));
}

TEST_F(NodesPage, AWorldTreeUpdateSortsFirstOnlyWithAutomaticSort) {
    const int32_t count = HistoryCount();
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_WORLD_TREE_UPDATE, 255, 0);
    EXPECT_EQ(HistoryCount(), count);
    // Two updates are sent in this test, one on each side of this flag, and the single sort line
    // below must come from the second.
    global.GetEditingState()->treeSortFlags[QorStructGlobal::kSortAutomatic] = 1;
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_WORLD_TREE_UPDATE, 255, 0);
    EXPECT_EQ(LinesSince(count), (std::vector<std::string>{"sort"}));
    EXPECT_TRUE(tree().GetRootItem().isValid());
}

TEST_F(NodesPage, EnterGivesTheFocusToTheView) {
    Show({firstBox});
    const int focused = focus.count;
    // The key goes to a field inside the page, not to the page itself, so Enter has to work from
    // within an edit control too.
    Focus(page->GetEdit(1));
    QTest::keyClick(page->GetEdit(1), Qt::Key_Return);
    EXPECT_GT(focus.count, focused);
    EXPECT_TRUE(page->isVisible());
}

} // namespace
