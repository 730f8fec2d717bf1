// "Cancel" in a scene tool dialog takes the preview back, and the views (their pixels) and the Nodes
// page show the scene as it was before the dialog opened, without another selection to refresh them.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "dialogs/scenetools/CQorEditToolAlign.h"
#include "dialogs/scenetools/CQorEditToolDialog.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/UserInput.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

namespace {

using app_test::AppFixture;
namespace user = vantor_test::user;

// What a user sees of the scene: every view's last picture, the Nodes page's tree and fields.
struct SceneShown {
    // One pixel buffer for each view, in the order of GetViews(). Whole buffers are kept, so a
    // single differing pixel is enough to make two pictures unequal.
    std::vector<std::vector<uint32_t>> views;
    QStringList tree;
    // Only rows that have an edit are added, so an index here is not the page's row number.
    QStringList fields;
    // The defaulted comparison takes in all three members, so a scene counts as restored only when
    // pictures, tree rows and field texts match together, order included.
    bool operator==(const SceneShown&) const = default;
};

// Finds a control by its "controlId" property. Hidden widgets are passed over, so an id also
// carried by a control out of view gives the visible one. A widget without the property reads as
// 0, so ids passed here must not be 0. Returns null when nothing matches.
QWidget* CancelTestControl(QWidget& dialog, int32_t id) {
    for (QWidget* widget : dialog.findChildren<QWidget*>())
        if (widget->property("controlId").toInt() == id && widget->isVisible())
            return widget;
    return nullptr;
}

// Types into the dialog's field and leaves it with Tab, as a user does.
void CancelTestType(QWidget& dialog, int32_t id, const QString& text) {
    // The cast of a null pointer is null too, so the next check covers both a missing control and
    // one of another type.
    auto* field = qobject_cast<QLineEdit*>(CancelTestControl(dialog, id));
    ASSERT_NE(field, nullptr) << id;
    ASSERT_TRUE(user::Reachable(field)) << id;
    user::Click(field);
    // The keys below are meant for this field, so they wait until it has the focus.
    ASSERT_TRUE(user::WaitFor([field] { return field->hasFocus(); })) << id;
    // Selects the old text so that the typed text replaces it instead of being added to it.
    user::Key(field, Qt::Key_A, Qt::ControlModifier);
    user::Type(field, text);
    user::Key(field, Qt::Key_Tab);
}

// A radio button or check box reacts over its mark.
void CancelTestMark(QWidget& dialog, int32_t id) {
    auto* button = qobject_cast<QAbstractButton*>(CancelTestControl(dialog, id));
    ASSERT_NE(button, nullptr) << id;
    // Six pixels in from the left edge and halfway down: a button 20 pixels high is clicked at (6,
    // 10).
    user::Click(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Chooses the list's item of the text from its popup.
void CancelTestChoose(QWidget& dialog, int32_t id, const QString& text) {
    auto* list = qobject_cast<QComboBox*>(CancelTestControl(dialog, id));
    ASSERT_NE(list, nullptr) << id;
    // findText gives -1 when no entry has the text, which the next check turns into a failure
    // before the index is used.
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    user::Click(list);
    QAbstractItemView* view = list->view();
    // The item's rectangle is read only once the popup is showing, as the click needs its place on
    // screen.
    ASSERT_TRUE(user::WaitFor([view] { return view->isVisible(); }));
    // visualRect is in the viewport's coordinates, so the click goes to the viewport and not to
    // the view around it.
    const QRect item = view->visualRect(list->model()->index(index, 0));
    user::Click(view->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_TRUE(user::WaitFor([list, index] { return list->currentIndex() == index; }));
}

// One dialog to open and cancel: the name for the failure trace, the menu command that opens it,
// the nodes selected beforehand and the steps that bring up its preview.
struct CancelCase {
    const char* name;
    int32_t menuId;
    std::vector<const char*> selection;
    // What the user does in the dialog to see a preview (none: the dialog previews as it opens).
    std::function<void(QWidget&)> preview;
};

// Shows the main window with two cubes, "Box" at x = 0 and "Far" at x = 3, and offers the
// snapshots and frame counts by which the test tells a fresh picture from an old one.
class SceneToolCancelTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(Start({}, true));
        Frame().resize(1280, 900);
        Frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
        Make("Box", 0.0);
        Make("Far", 3.0);
    }
    // A failed assertion here leaves only this method, but as it is called from SetUp, googletest
    // then skips the test's body.
    void Make(const char* name, double x) {
        ASSERT_TRUE(
            Global().GetScriptManager().Execute(QorString(("create polyCube \"" + std::string(name) + "\"").c_str())));
        QorWorldNode* node = Node(name);
        ASSERT_NE(node, nullptr);
        node->GetTransform().SetTranslate(x, 0.0, 0.0, 0.0);
        // The pivot moves with the cube: for "Far" both are at x = 3. UpdateTransform follows once
        // both are written.
        node->GetTransform().SetPivot(x, 0.0, 0.0, 1.0);
        node->UpdateTransform();
    }
    QorWorldNode* Node(const char* name) { return Global().GetWorld()->FindNodeByName(QorString(name), false); }
    // Replaces the selection and then sends the refresh messages by hand. Each name must be a node
    // that exists, as the lookup's result is used directly. The test calls this only before a
    // dialog opens, so nothing here helps the views or the page after Cancel.
    void Select(const std::vector<const char*>& names) {
        Global().GetSelection().Clear();
        for (const char* name : names)
            Global().GetSelection().Add(Node(name)->GetId());
        Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
        Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_XFORM_UPDATE, 255, 0);
        Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0);
    }
    // Reads what is showing at this moment without running the event loop, so callers wait around
    // it. Without a Nodes page the tree and fields stay empty.
    SceneShown Shown() {
        SceneShown shown;
        for (CQorEditView* view : Frame().GetViews())
            shown.views.push_back(view->GetPixels());
        auto* page = Frame().findChild<CQorEditSideToolBarXForm*>();
        if (page != nullptr) {
            for (const QModelIndex& row : app_test::AllRows(*page->GetTree()->model()))
                shown.tree.append(row.data().toString());
            for (int row = 0; row < CQorEditSideToolBarXForm::kRowCount; ++row)
                if (CQorParameterEdit* edit = page->GetEdit(row))
                    shown.fields.append(edit->text());
        }
        return shown;
    }
    // Every view painted since the mark.
    bool Painted(const std::vector<int32_t>& frames) {
        // Compares by position with the counts from Frames(), and a view must have gone past its
        // mark: marks {4, 4} with counters 5 and 4 give false.
        for (size_t i = 0; i < frames.size(); ++i)
            if (Frame().GetViews()[i]->GetFrameCounter() <= frames[i])
                return false;
        return true;
    }
    std::vector<int32_t> Frames() {
        std::vector<int32_t> frames;
        for (CQorEditView* view : Frame().GetViews())
            frames.push_back(view->GetFrameCounter());
        return frames;
    }
};

TEST_F(SceneToolCancelTest, CancelLeavesTheViewsAndTheNodesPageShowingTheSceneAsItWas) {
    const CancelCase cases[] = {
        {"XForm", 0x1200, {"Box"}, [](QWidget& d) { CancelTestType(d, 1005, QStringLiteral("2")); }},
        {"Cubic Array", 0x1210, {"Box"}, [](QWidget& d) { CancelTestType(d, 1468, QStringLiteral("3")); }},
        {"Circular Array", 0x1211, {"Box"}, nullptr},
        {"Align",
         0x1212,
         {"Box"},
         [](QWidget& d) {
             // The target is chosen before the mark is clicked, so the preview has "Far" to align
             // "Box" to.
             CancelTestChoose(d, CQorEditToolAlign::kTargetListId, QStringLiteral("Far"));
             CancelTestMark(d, 1714);
         }},
        {"Boolean",
         0x1221,
         {"Box", "Far"},
         [](QWidget& d) {
             CancelTestMark(d, 1880);
             CancelTestMark(d, 2987);
         }},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selection);
        // Read after Select, so every view has to paint once more before the snapshot. Otherwise
        // it could hold the picture of the preceding case's selection.
        const std::vector<int32_t> marks = Frames();
        ASSERT_TRUE(user::WaitFor([&] { return Painted(marks); }));
        const SceneShown before = Shown();
        bool previewed = false;
        {
            // Installed before RunMenuCommand, because it has to be there when the dialog opens.
            // The block's end removes it before the next case sets its own.
            QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
                // EXPECT and not ASSERT throughout the handler: it returns the dialog's result,
                // and ASSERT's bare return does not compile in a function that returns a value.
                EXPECT_TRUE(user::Activate(&dialog));
                if (c.preview)
                    c.preview(dialog);
                // A timeout only leaves this false. Cancel is still clicked, so the dialog closes
                // and the failure is reported after the command has returned.
                previewed = user::WaitFor([&] { return Shown().views != before.views; });
                auto* cancel = qobject_cast<QAbstractButton*>(CancelTestControl(dialog, CQorEditToolDialog::kCancelId));
                EXPECT_NE(cancel, nullptr);
                if (cancel != nullptr) {
                    EXPECT_TRUE(user::Reachable(cancel));
                    user::Click(cancel);
                }
                // No wait here: the dialog must be hidden by the time the click returns.
                EXPECT_FALSE(dialog.isVisible());
                return dialog.result();
            });
            ASSERT_TRUE(Frame().RunMenuCommand(c.menuId));
        }
        EXPECT_TRUE(previewed) << "the preview never showed";
        // Repeats the snapshot until it equals the first one or the time runs out. The message
        // takes new snapshots, and only on failure.
        EXPECT_TRUE(user::WaitFor([&] { return Shown() == before; }))
            << "tree " << Shown().tree.join(QStringLiteral(", ")).toStdString() << " was "
            << before.tree.join(QStringLiteral(", ")).toStdString() << "; fields "
            << Shown().fields.join(QStringLiteral(" ")).toStdString() << " were "
            << before.fields.join(QStringLiteral(" ")).toStdString() << "; views same "
            << (Shown().views == before.views);
    }
}

} // namespace
