#pragma once

// The animation editor open offscreen over the keyed scene, with helpers to reach its tree items,
// type into its fields and count its records and messages.

// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "commands/AnimationSceneFixture.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"

#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "editors/animation/CQorEditAnimation.h"

#include "ui/QtTestApp.h"
#include "ui/controls/CQorMultiTree.h"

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

    CQorMultiTree& Tree() { return *editor->GetTree(); }
    // The item reached by the texts from the top.
    QTreeWidgetItem* Item(std::vector<std::string> path) {
        QTreeWidgetItem* item = nullptr;
        for (const std::string& text : path) {
            QTreeWidgetItem* next = nullptr;
            const int count = item != nullptr ? item->childCount() : Tree().topLevelItemCount();
            for (int i = 0; i < count && next == nullptr; ++i) {
                QTreeWidgetItem* child = item != nullptr ? item->child(i) : Tree().topLevelItem(i);
                if (child->text(0).toStdString() == text)
                    next = child;
            }
            EXPECT_NE(next, nullptr) << text;
            if (next == nullptr)
                return nullptr;
            item = next;
        }
        return item;
    }
    std::string Root() const { return global.GetWorld()->GetRoot()->GetName().ToStdString(); }
    // Opens the branch with the keyboard, as a user would, and returns its first child.
    void ExpandByKeys(QTreeWidgetItem* item) {
        Tree().scrollToItem(item);
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, Tree().visualItemRect(item).center());
        QTest::keyClick(&Tree(), Qt::Key_Right);
    }
    void DoubleClick(QTreeWidgetItem* item) {
        Tree().scrollToItem(item);
        const QPoint at = Tree().visualItemRect(item).center();
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Tree().viewport(), Qt::LeftButton, {}, at);
    }
    QTreeWidgetItem* XFormChannel() {
        QTreeWidgetItem* xform = Item({"All", Root(), "Box", "XForm"});
        if (xform == nullptr)
            return nullptr;
        for (QTreeWidgetItem* at = xform; at != nullptr; at = at->parent())
            at->setExpanded(true);
        return xform->child(0);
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
