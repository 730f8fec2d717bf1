#pragma once

// The animation editor open offscreen over the keyed scene, with helpers to reach its tree rows,
// type into its fields and count its records and messages.

// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "commands/AnimationSceneFixture.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"

#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "editors/animation/CQorEditAnimation.h"

#include "support/UserInput.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorMultiTreeView.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace editors_test {

using commands_test::AnimationSceneFixture;

class EditAnimation : public AnimationSceneFixture {
protected:
    EditAnimation() {
        editor = std::make_unique<CQorEditAnimation>(global, engine.GetCommandTable());
        editor->resize(900, 420);
        editor->show();
        QApplication::processEvents();
        listener->messages.clear();
        // As the main window answers while its editor is open.
        global.GetScriptManager().GetProcessor().SetAnimationEditorQuery([this] { return editor != nullptr; });
    }
    ~EditAnimation() override {
        global.GetScriptManager().GetProcessor().SetAnimationEditorQuery(nullptr);
        editor.reset();
    }

    CQorMultiTreeView& Tree() { return *editor->GetTree(); }
    const QAbstractItemModel& Model() { return *Tree().model(); }
    // The row reached by the texts from the top.
    QModelIndex Item(std::vector<std::string> path) {
        QModelIndex item;
        for (const std::string& text : path) {
            QModelIndex next;
            const int count = Model().rowCount(item);
            for (int i = 0; i < count && !next.isValid(); ++i) {
                const QModelIndex child = Model().index(i, 0, item);
                if (child.data().toString().toStdString() == text)
                    next = child;
            }
            EXPECT_TRUE(next.isValid()) << text;
            if (!next.isValid())
                return {};
            item = next;
        }
        return item;
    }
    QModelIndex Child(const QModelIndex& item, int row) { return Model().index(row, 0, item); }
    std::string Text(const QModelIndex& item) { return item.data().toString().toStdString(); }
    // Opens every branch above the row.
    void Open(const QModelIndex& item) {
        for (QModelIndex at = item; at.isValid(); at = at.parent())
            Tree().expand(at);
    }
    std::string Root() const { return global.GetWorld()->GetRoot()->GetName().ToStdString(); }
    // Opens the branch with the keyboard, as a user would, and returns its first child.
    void ExpandByKeys(const QModelIndex& item) {
        Tree().scrollTo(item);
        vantor_test::user::Click(Tree().viewport(), Qt::LeftButton, {}, Tree().visualRect(item).center());
        QTest::keyClick(&Tree(), Qt::Key_Right);
    }
    void DoubleClick(const QModelIndex& item) {
        Tree().scrollTo(item);
        const QPoint at = Tree().visualRect(item).center();
        vantor_test::user::Click(Tree().viewport(), Qt::LeftButton, {}, at);
        vantor_test::user::DoubleClick(Tree().viewport(), Qt::LeftButton, {}, at);
    }
    // The row brought into sight, then clicked at window coordinates.
    void ClickRow(const QModelIndex& item) {
        Tree().scrollTo(item);
        vantor_test::user::Click(Tree().viewport(), Qt::LeftButton, {}, Tree().visualRect(item).center());
    }
    QModelIndex XFormChannel() {
        const QModelIndex xform = Item({"All", Root(), "Box", "XForm"});
        if (!xform.isValid())
            return {};
        Open(xform);
        return Child(xform, 0);
    }
    QorController* XFormTrack() { return box->GetTransform().GetAt(0); }
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->setText(text);
        emit edit->editingFinished();
    }
    int Updates() {
        int n = 0;
        for (const auto& m : listener->messages)
            n += m.id == QOR_MESSAGE_ANIMATION_UPDATE && m.param == 255 ? 1 : 0;
        return n;
    }
    int ChannelRecords() const {
        int n = 0;
        for (int i = 0; i < global.GetHistory().GetUndoCount(); ++i) {
            if (global.GetHistory().GetUndoAt(i)->GetDescription().ToStdString().rfind("Controller Change ", 0) == 0)
                ++n;
        }
        return n;
    }
    int Hits(int32_t kind) {
        int n = 0;
        for (const QorCurveView::HitRecord& hit : editor->GetView().GetHits())
            n += hit.kind == kind ? 1 : 0;
        return n;
    }

    std::unique_ptr<CQorEditAnimation> editor;
};

} // namespace editors_test
